/*
 * Wires the one connection to its query and script runner and provides the steps run around server
 * work. These are a fresh connect that records the online status, the session set-up sent one
 * statement at a time, and scripts run through a Windows-1250 file with CR LF line ends.
 */
#include "server/ServerLink.h"

#include "platform/Cp1250.h"

#include <QFile>

namespace kvor {

TServerLink::TServerLink(const TServerConfig& config) {
    ZConnection1.SetName(QStringLiteral("ZConnection1"));
    ZConnection1.SetConfig(config);
    ZQuery1.SetName(QStringLiteral("ZQuery1"));
    ZQuery1.SetConnection(&ZConnection1);
    ZSQLProcessor1.SetName(QStringLiteral("ZSQLProcessor1"));
    ZSQLProcessor1.SetConnection(&ZConnection1);
}

bool TServerLink::TestSQLjakje() {
    ZQuery1.Close();
    ZConnection1.Disconnect();
    // Set before the attempt so that the status ends false both when the connect raises and when
    // it returns without an open connection.
    m_online = true;
    try {
        ZConnection1.Connect();
    } catch (const std::exception&) {
        m_online = false;
    }
    if (!ZConnection1.Connected()) m_online = false;
    return m_online;
}

namespace {

// The session set-up that every server operation sends first, one statement after the other.
const QStringList kSessionSetUp{QStringLiteral("set @@session.sql_mode=\"\""),
                                QStringLiteral("SET names cp1250;")};

} // namespace

void TServerLink::SetUpSession() {
    ZQuery1.Close();
    for (const QString& statement : kSessionSetUp) {
        // Each statement replaces the query's text instead of being appended, so every ExecSQL
        // sends exactly one statement.
        ZQuery1.SQL() = QStringList{statement};
        ZQuery1.ExecSQL();
    }
    ZQuery1.SQL().clear();
}

void reopenSession(TZConnection& connection) {
    connection.Connect();
    // Each set-up statement waits at most the connect timeout for its answer; a silent server gets
    // the connection closed and the lost connection raised.
    for (const QString& statement : kSessionSetUp)
        connection.ExecuteDirect(statement, connection.Config().ConnectTimeout);
}

void TServerLink::RunScript(const QStringList& lines, const QString& path) {
    writeScriptFile(path, lines);
    ZSQLProcessor1.LoadFromFile(path);
    try {
        ZSQLProcessor1.Execute();
    } catch (...) {
        // Without this the failed transaction would stay open on the connection that the history
        // windows go on using, until the next connection attempt.
        ZConnection1.RollbackQuietly();
        throw;
    }
}

void writeScriptFile(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EDatabaseError(QStringLiteral("Soubor %1 nelze vytvořit").arg(path));
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1250::encode(line) + "\r\n";
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EDatabaseError(QStringLiteral("Soubor %1 nelze zapsat").arg(path));
}

} // namespace kvor
