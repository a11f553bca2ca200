#pragma once
// The test vendor database of the vendor_db fixture, the accounts of its companies for the code under
// test, and a second, independent connection with the shared account for reading back what the
// code under test sent.
#include "server/ServerLink.h"

#include "support/HostTool.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <QVariant>

#ifndef KVOR_TEST_DB_PORT
#define KVOR_TEST_DB_PORT 33061
#endif

namespace kvor::testing {

inline TServerConfig vendorDbConfig() {
    TServerConfig c = TServerConfig::defaults();
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = KVOR_TEST_DB_PORT;
    return c;
}

// Runs a command of the vendor script on the test server, as the vendor would; input goes to its
// standard input. Raises when the script fails.
// dir: the folder of the server (the fixture's by default).
inline QByteArray vendorScript(const QStringList& args, const QByteArray& input = {},
                               const QString& dir = QStringLiteral(KVOR_TEST_DB_DIR)) {
    QStringList all{QStringLiteral(KVOR_VENDOR_SCRIPT), args.value(0), dir};
    all += args.mid(1);
    const HostRun p = runHost(QStringLiteral("bash"), all, input);
    if (!p.ok())
        throw ESqlError(
            QStringLiteral("vendor-server.sh %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.err)), 0);
    return p.out;
}

// Makes the companies' views anew (all, or those of the ICOs given), after the test changed the
// columns of a shared table. A company left out keeps views of the columns it had.
inline void refreshCompanies(const QStringList& icos = {}) {
    vendorScript(QStringList{QStringLiteral("refresh-companies")} + icos);
}

// The [Server] lines of a company's account: made by the vendor script the first time a test asks
// for the company on this server, then kept beside the test server (a throwaway one, whose root
// has no password at all) for the other test programs of the run. dir and port: another server's.
inline QStringList companyServerLines(const QString& ico,
                                      const QString& serverDir = QStringLiteral(KVOR_TEST_DB_DIR),
                                      int port = KVOR_TEST_DB_PORT) {
    const QDir dir(serverDir);
    dir.mkpath(QStringLiteral("companies"));
    QLockFile lock(dir.filePath(QStringLiteral("companies/lock")));
    if (!lock.lock()) throw ESqlError(QStringLiteral("company accounts locked"), 0);
    const QString path = dir.filePath(QStringLiteral("companies/%1.ini").arg(ico));
    auto read = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    };
    auto works = [port](const QStringList& lines) {
        if (lines.size() != 4) return false;
        TServerConfig c = vendorDbConfig();
        c.Port = port;
        c.User = lines[1].section(u'=', 1);
        c.Password = lines[2].section(u'=', 1);
        c.Database = lines[3].section(u'=', 1);
        return TServerLink(c).TestSQLjakje();
    };
    QStringList lines = read();
    if (works(lines)) return lines;
    // A server made anew since: the account is made anew too.
    vendorScript({QStringLiteral("remove-company"), ico}, {}, dir.path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(vendorScript({QStringLiteral("add-company"), ico}, {}, dir.path())) <= 0)
        throw ESqlError(QStringLiteral("cannot keep the account of %1").arg(ico), 0);
    f.close();
    lines = read();
    if (!works(lines)) throw ESqlError(QStringLiteral("the account of %1 does not log in").arg(ico), 0);
    return lines;
}

// The client's connection as the company of this ICO has it.
inline TServerConfig companyDbConfig(const QString& ico,
                                     const QString& serverDir = QStringLiteral(KVOR_TEST_DB_DIR),
                                     int port = KVOR_TEST_DB_PORT) {
    const QStringList lines = companyServerLines(ico, serverDir, port);
    TServerConfig c = vendorDbConfig();
    c.Port = port;
    c.User = lines[1].section(u'=', 1);
    c.Password = lines[2].section(u'=', 1);
    c.Database = lines[3].section(u'=', 1);
    return c;
}

// The lines of [Server] in a kvor.ini below the section name: the test server and the company's account.
inline QStringList companyIniLines(const QString& ico) {
    const int port = KVOR_TEST_DB_PORT;
    QStringList lines = companyServerLines(ico).mid(1);
    lines.prepend(QStringLiteral("Port=%1").arg(port));
    lines.prepend(QStringLiteral("Host=127.0.0.1"));
    return lines;
}

// A connection of its own, set up like the client's session; every call raises on failure.
class TVendorDb {
public:
    explicit TVendorDb(const TServerConfig& config = vendorDbConfig()) : m_link(config) {
        if (!m_link.TestSQLjakje()) throw ESqlError(QStringLiteral("vendor database not reachable"), 0);
        m_link.SetUpSession();
    }

    TServerLink& link() { return m_link; }

    void exec(const QString& statement) {
        m_link.ZQuery1.Close();
        m_link.ZQuery1.SQL() = QStringList{statement};
        m_link.ZQuery1.ExecSQL();
    }

    // Every row of a query, each as a list of values.
    QList<QVariantList> rows(const QString& query) {
        TZQuery& q = m_link.ZQuery1;
        q.Close();
        q.SQL() = QStringList{query};
        q.Open();
        QList<QVariantList> out;
        for (q.First(); !q.Eof(); q.Next()) {
            QVariantList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << q.Fields(i)->Value();
            out << row;
        }
        q.Close();
        return out;
    }

    // The first column of the first row (null when there is no row).
    QVariant value(const QString& query) {
        QList<QVariantList> r = rows(query);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }

    qint64 count(const QString& fromWhere) {
        return value(QStringLiteral("select count(*) ") + fromWhere).toLongLong();
    }

private:
    TServerLink m_link;
};

} // namespace kvor::testing
