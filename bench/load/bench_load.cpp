// Many workstations at once against one vendor database.
//
//   kvor-bench-load [--workstations N] [--per-company N] [--history N] [--port P --dir DIR]
//
// Starts a vendor database of its own (scripts/vendor-server.sh, with connections enough for every
// workstation; stopped again at the end), or uses the one that vendor-server.sh started in DIR on
// port P. It makes one account per company (per-company workstations each, default 5), registers
// the workstations, gives each company earlier requests (--history, default 200) and a result
// document, then starts N workstations at the same moment, each a thread with a connection and a
// program folder of its own, which runs the program's own server code without windows:
//   company lookup and usage log, a code-list refresh, 20 submissions, after every fourth a print
//   to a partner (the copy through the export queue), 3 history listings, 2 result documents.
// It prints submissions per second, the 50th, 95th and 99th percentile of each operation's time,
// the errors by kind, and then checks on the server, with the shared account: every request that a
// workstation submitted is there once, with the final number the workstation got and no number
// twice; every copy sent is one register row and one partner row; every lookup one usage-log row;
// every row belongs to the company of the workstation that wrote it; the rows of companies outside
// the run are byte for byte as before. Exit status 0 only when every invariant holds.
#include "../BenchServer.h"
#include "history/ResultDocument.h"
#include "server/CodeLists.h"
#include "server/CompanyLookup.h"
#include "server/ExportQueue.h"
#include "server/ServerSql.h"
#include "server/Submission.h"
#include "support/RequestRecord.h"
#include "tablestore/DsDbfTable.h"
#include "tablestore/DsMemTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <barrier>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace kvor;
using namespace Qt::StringLiterals;

namespace {

// Indexes each Outcome's timing array and kOpNames. kOps counts the operations and sizes both
// arrays, so a new operation goes before it, with its name added at the same position.
enum Op { Lookup, CodeListRefresh, Submission, Export, HistoryListing, ResultDocument, kOps };
// Names in Op order. They head the printed table and begin each error key.
const std::array<const char*, kOps> kOpNames{
    "company lookup + usage log", "code-list refresh", "submission",
    "print with partner export",  "history listing",   "result document"};

constexpr int kSubmissions = 20;
// A print follows s = 3, 7, 11, 15 and 19, because the test in run is (s + 1) % 4 == 0.
constexpr int kPrintEvery = 4; // 5 prints of the 20 requests
constexpr int kHistoryListings = 3;
constexpr int kDocuments = 2;
// The partner office written into each request's POOT field.
const QString kPartnerOffice = u"Osiva Haná a.s., laboratoř Kroměříž"_s;
// The partner's ICO, passed to every export step.
const QString kPartnerIco = u"46347801"_s;
// The number of the single result document that prepare stores for each company and that each
// workstation fetches.
const QString kDocumentUlc = u"13/0001"_s;

// Defaults apply to any option not given. Port 0 makes the bench start a database of its own.
struct Options {
    int workstations = 200;
    int perCompany = 5;
    int history = 200;
    int port = 0;
    QString dir;
};

// Reads the arguments as name-value pairs from index 1. An unknown name is skipped with its value,
// and a last name without a value is ignored. A value that is not a number reads as 0, so
// --workstations x gives 1 and --history x gives 0.
Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int n = args[i + 1].toInt();
        if (args[i] == u"--workstations") o.workstations = std::max(1, n);
        if (args[i] == u"--per-company") o.perCompany = std::max(1, n);
        if (args[i] == u"--history") o.history = std::max(0, n);
        if (args[i] == u"--port") o.port = n;
        if (args[i] == u"--dir") o.dir = args[i + 1];
    }
    return o;
}

struct Company {
    QString ico;
    QString password;
};

// Company c gets ICO 93000000 + c, so c = 2 gives 93000002. Workstation w belongs to company w /
// perCompany.
QString companyIco(int c) {
    return QString::number(93000000 + c);
}
// Workstation 42 is LOAD-PC-00042. check reads the number back from the ninth character on.
QString computerName(int w) {
    return u"LOAD-PC-%1"_s.arg(w, 5, 10, QLatin1Char('0'));
}
// The lot of a workstation's submission; the workstation's number is part of it, so that a row
// names the workstation that wrote it.
QString lotOf(int w, int s) {
    // Workstation 7 with submission 3 gives 13-0007-00003-01. The 13- prefix sets these lots apart
    // from the 12- lots of the earlier requests that prepare writes.
    return u"13-%1-%2-01"_s.arg(w, 4, 10, QLatin1Char('0')).arg(s, 5, 10, QLatin1Char('0'));
}
int workstationOfLot(const QString& lot) {
    // Reads the four digits after "13-", so 0007 gives 7. The round trip holds while the
    // workstation number has at most four digits.
    return lot.mid(3, 4).toInt();
}

// What one workstation did.
struct Outcome {
    // The milliseconds of each call that succeeded, per operation. Failures go to errors instead.
    std::array<std::vector<double>, kOps> ms;
    // Maps an error key, made by timed from the operation name and errorKind, to its count.
    QMap<QString, int> errors;
    QMap<QString, QString> submitted; // lot -> final request number
    QStringList exportedLots;         // each copy that left the queue
    // Counts only lookups that found the company. check compares the sum with the usage-log rows.
    int lookups = 0;
};

// Runs SQL as root through vendor-server.sh sql.
bool rootSql(const QString& dir, const QString& database, const QByteArray& sql) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(u"bash"_s, {QStringLiteral(KVOR_VENDOR_SCRIPT), u"sql"_s, dir, database});
    // The statements go to the script's standard input. Closing the channel lets the script see
    // their end.
    p.write(sql);
    p.closeWriteChannel();
    // Waits up to 900 s, long enough for a large setup. It returns true only on a normal exit with
    // status 0.
    return p.waitForFinished(900000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Groups errors by kind. An SQL error is keyed by its server errno and its message cut to 70
// characters; other errors by their message cut to 80. Keeping only the text before the first
// carriage return lets errors of the same kind add up under one key.
QString errorKind(const std::exception& e) {
    if (const auto* sqlError = dynamic_cast<const ESqlError*>(&e))
        return u"SQL %1: %2"_s.arg(sqlError->ServerErrno())
            .arg(sqlError->message().section(u'\r', 0, 0).left(70));
    if (const auto* kvorError = dynamic_cast<const EKvorError*>(&e))
        return kvorError->message().section(u'\r', 0, 0).left(80);
    return QString::fromUtf8(e.what()).left(80);
}

// One simulated workstation. It is built on the main thread before the start barrier and then run
// on a thread of its own. It has its own connection, temporary program folder and tables, and
// writes only to the Outcome it is given.
class Workstation {
public:
    Workstation(int index, const Company& company, const TServerConfig& shared)
        : m_index(index), m_ico(company.ico), m_config(shared) {
        // Account and database are both named firma_ plus the ICO, as prepare creates them. The
        // other settings of the shared configuration are kept.
        m_config.User = m_config.Database = u"firma_"_s + company.ico;
        m_config.Password = company.password;
        // The identity the lookup sends. It uses the user zatez and the computer name that prepare
        // registered for this workstation.
        m_identity = {m_ico, u"Zátěžová firma %1"_s.arg(m_ico), u"310"_s, u"zatez"_s, computerName(index)};
    }

    void run(Outcome& out) {
        TServerLink link(m_config);
        // The folder and everything written into it are removed when run returns.
        QTemporaryDir folder;
        TDsDatabase database;
        database.SetName(u"Database1"_s);
        QDir(folder.path()).mkpath(u"data"_s);
        database.SetDatabaseName(folder.filePath(u"data"_s));
        TDsDbfTable Dbf5, DbfEx;
        TDsMemTable DsMemTable33;
        const auto place = [&database](TDsDbfTable& t, const QString& name, const QString& file) {
            t.SetName(name);
            t.SetDatabase(&database);
            t.SetTableName(file);
        };
        place(Dbf5, u"Dbf5"_s, u"zadost.dbf"_s);
        place(DbfEx, u"DbfEx"_s, u"zadostex.dbf"_s);
        DsMemTable33.SetName(u"DsMemTable33"_s);
        // The request table has the request record's fields. The queue table has the same fields
        // plus an export key as its last field, numbered by its 1-based position.
        Dbf5.SetFieldDefs(testing::requestRecordDefs());
        Dbf5.CreateTable();
        TFieldDefs queueDefs = testing::requestRecordDefs();
        queueDefs << exportKeyFieldDef();
        queueDefs.last().FieldNo = int(queueDefs.size());
        DbfEx.SetFieldDefs(queueDefs);
        DbfEx.CreateTable();
        Dbf5.SetExclusive(true);

        // Set by the lookup and passed on to later calls. It stays 0 if the lookup failed.
        int idFirma = 0;
        QStringList queued; // lots in the export queue
        timed(out, Lookup, [&] {
            // A false result is treated as the server being out of reach and counted as an error.
            if (!test_firma(link, m_identity, idFirma)) throw EDatabaseError(u"offline"_s);
            ++out.lookups;
        });
        timed(out, CodeListRefresh, [&] {
            aDBF(link, database.DatabaseName(), DsMemTable33, false, folder.filePath(u"kvor.ini"_s));
        });
        // Dbf5 is emptied before each request, so it holds only the one record that odesliZadost
        // sends.
        for (int s = 0; s < kSubmissions; ++s) {
            const QString lot = lotOf(m_index, s);
            Dbf5.Open();
            Dbf5.Zap();
            Dbf5.Append();
            fillRequest(Dbf5, lot, s);
            Dbf5.Post();
            timed(out, Submission, [&] {
                const TSubmitOutcome o = odesliZadost(link, Dbf5, m_ico, idFirma, folder.path());
                if (!o.Online) throw EDatabaseError(u"offline"_s);
                // The number the server gave the request. check expects to find it on this lot's
                // row.
                out.submitted.insert(lot, o.IdTrivan);
            });
            if ((s + 1) % kPrintEvery == 0) {
                // The print job's copy into the queue, then the export step.
                DbfEx.Open();
                DbfEx.Append();
                // Copies the current request into the queue file, which is closed again before
                // udelejData uses it.
                CopyCurrentRecord(Dbf5, DbfEx, true);
                DbfEx.Post();
                DbfEx.Close();
                // Lots collect in queued until an export succeeds. That export then adds all of
                // them to exportedLots at once.
                queued << lot;
                // Copies that a failed step left in the queue go with the next one.
                timed(out, Export, [&] {
                    const TExportOutcome o =
                        udelejData(link, DbfEx, {m_ico, m_identity.Name, kPartnerIco}, folder.path());
                    if (!o.Online) throw EDatabaseError(u"offline"_s);
                    // A copy left waiting was not delivered, so this call counts as failed and its
                    // lots stay queued.
                    if (!o.Waiting.isEmpty()) throw EDatabaseError(u"copy waits for its office"_s);
                    out.exportedLots << queued;
                    queued.clear();
                });
            }
            Dbf5.Close();
        }
        // Each of these three history variants' listing statements runs once.
        const std::array<THistoryVariant, kHistoryListings> windows{
            THistoryVariant::TFhisto1, THistoryVariant::TFhisto1c, THistoryVariant::TFhisto2c};
        for (const THistoryVariant v : windows)
            timed(out, HistoryListing, [&] {
                // Checks the connection first. The listing then runs on the link's own query
                // object.
                if (!link.TestSQLjakje()) throw EDatabaseError(u"offline"_s);
                link.SetUpSession();
                TZQuery& q = link.ZQuery1;
                q.Close();
                q.SQL() = sql::historyListing(v, idFirma, m_ico, QString());
                q.Open();
                int rows = 0;
                // Walking the whole result puts the fetch of every row into the measured time.
                for (q.First(); !q.Eof(); q.Next())
                    ++rows;
                q.Close();
                // Each company starts with prepare's earlier requests plus its workstations'
                // submissions, so an empty listing is counted as an error.
                if (rows == 0) throw EDatabaseError(u"empty history listing"_s);
            });
        for (int d = 0; d < kDocuments; ++d)
            timed(out, ResultDocument, [&] {
                if (!link.TestSQLjakje()) throw EDatabaseError(u"offline"_s);
                link.SetUpSession();
                // Exactly one document under this number is expected per company, matching what
                // prepare stores.
                if (countResultDocuments(link.ZQuery1, m_ico, kDocumentUlc) != 1)
                    throw EDatabaseError(u"result document missing"_s);
                const std::optional<QByteArray> pdf = fetchResultDocument(link.ZQuery1, m_ico, kDocumentUlc);
                if (!pdf || pdf->isEmpty()) throw EDatabaseError(u"result document empty"_s);
                // Writing the file into the workstation's folder is part of the timed operation.
                writeResultDocument(folder.filePath(QString::fromLatin1(kResultDocumentFile)), *pdf);
            });
    }

private:
    // Times one operation. On success it records the milliseconds. On a std::exception it adds one
    // to the count for that error's kind and does not rethrow, so the workstation goes on with its
    // next step.
    template <typename F> static void timed(Outcome& out, Op op, F&& f) {
        QElapsedTimer t;
        t.start();
        try {
            f();
            out.ms[op].push_back(double(t.nsecsElapsed()) / 1e6);
        } catch (const std::exception& e) {
            ++out.errors[u"%1: %2"_s.arg(QString::fromLatin1(kOpNames[op]), errorKind(e))];
        }
    }

    // Fills the request from a fixed set of values, with the lot's parts in PODNIK and PRIHLASKA.
    // Quantity, gross weight and count grow with s, so each request of a workstation differs.
    void fillRequest(TDataSet& r, const QString& lot, int s) {
        // For lot 13-0007-00003-01, PODNIK becomes 0007 and PRIHLASKA 00003.
        const QMap<QString, QVariant> values{
            {u"ZADOST_O"_s, u"U"_s},
            {u"STREDISKO"_s, u"310"_s},
            {u"ROK"_s, u"2013"_s},
            {u"PODNIK"_s, lot.mid(3, 4)},
            {u"PRIHLASKA"_s, lot.mid(8, 5)},
            {u"DIL"_s, u"01"_s},
            {u"PARTIECELA"_s, lot},
            {u"POOT"_s, kPartnerOffice},
            {u"ODRUDA"_s, u"01008"_s},
            {u"DRUH"_s, u"1"_s},
            {u"NAZ_DRU"_s, u"Pšenice ozimá"_s},
            {u"NAZ_ODRU"_s, u"Bohemia"_s},
            {u"STUPEN"_s, u"C1"_s},
            {u"MNOZSTVI"_s, 10.5 + s},
            {u"BRUTTO"_s, 10.75 + s},
            {u"MJ"_s, u"t"_s},
            {u"OBALY_TXT"_s, u"vak 1000 kg"_s},
            {u"POCET"_s, 11 + s},
            {u"DATUMODBER"_s, QDate(2013, 3, 5)},
            {u"DATUM"_s, QDate(2013, 3, 6)},
            {u"MISTOODBER"_s, u"sklad Kolín"_s},
        };
        for (auto it = values.begin(); it != values.end(); ++it)
            r.FieldByName(it.key())->SetValue(it.value());
    }

    int m_index;
    QString m_ico;
    TServerConfig m_config;
    TWorkstation m_identity;
};

// Takes the vector by value, so sorting leaves the caller's copy alone, and picks the rounded
// nearest rank. With 20 values, p = 0.95 gives 0.95 × 19 + 0.5 = 18.55, which becomes index 18,
// and p = 0.5 gives index 10. An empty vector gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The first three fields of /proc/loadavg, which are the 1-, 5- and 15-minute averages. The result
// is empty if the file cannot be read.
QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

// Sets up the companies, their workstations, earlier requests and result documents as root.
bool prepare(const QString& dir, const QList<Company>& companies, const Options& o) {
    // One script run against vendor_admin creates every account. Each user is dropped first, so a
    // rerun replaces the account with the new password. build_company then sets up the company.
    QByteArray accounts;
    for (const Company& c : companies)
        accounts += u"DROP USER IF EXISTS 'firma_%1'@'%';\nCREATE USER 'firma_%1'@'%' IDENTIFIED BY '%2';\n"
                    "CALL build_company('%1');\n"_s.arg(c.ico, c.password)
                        .toUtf8();
    if (!rootSql(dir, u"vendor_admin"_s, accounts)) return false;

    QStringList firmy, workstations, documents, earlier;
    QByteArray pdf(64 * 1024, 'x');
    pdf.replace(0, 8, "%PDF-1.4");
    for (int c = 0; c < companies.size(); ++c) {
        const QString& ico = companies[c].ico;
        firmy << u"('%1', 'Zátěžová firma %1')"_s.arg(ico);
        // Each company gets one document of type 19 under kDocumentUlc. The server fills its
        // content with 65536 x characters through REPEAT.
        documents << u"(19, '%1', '%2', REPEAT('x', %3))"_s.arg(ico, kDocumentUlc).arg(pdf.size());
        // For c = 1 and h = 4, the row gets ULC 12/0004, lot 12-0001-00004-01, an id_trivan of the
        // ICO followed by 33 and 00000004, and the date 2012-5-1. Every third h gets an empty ULC.
        for (int h = 0; h < o.history; ++h)
            earlier << u"('%1', 0, 'U', '%2', '12-%3-%4-01', '%5', '2012-%6-1')"_s.arg(ico)
                           .arg(h % 3 == 0 ? QString() : u"12/%1"_s.arg(h, 4, 10, QLatin1Char('0')))
                           .arg(c % 10000, 4, 10, QLatin1Char('0'))
                           .arg(h, 5, 10, QLatin1Char('0'))
                           .arg(ico + u"33"_s + QString::number(h).rightJustified(8, u'0'))
                           .arg(1 + h % 12);
    }
    // Workstation w is registered for company w / perCompany under its computer name and the user
    // zatez. With 5 per company, workstations 0 to 4 go to the first company.
    for (int w = 0; w < o.workstations; ++w)
        workstations << u"('%1', 'zatez', '%2', 'Zátěžová firma')"_s.arg(companyIco(w / o.perCompany),
                                                                         computerName(w));
    QByteArray rows = "SET NAMES utf8mb4;\n";
    // INSERT IGNORE keeps any company row that is already there.
    rows += ("INSERT IGNORE INTO firmy (ICO, nazev) VALUES " + firmy.join(u',') + u";\n"_s).toUtf8();
    rows += ("INSERT INTO kvor_firmy (ICO, computeruser, computername, nazev) VALUES " +
             workstations.join(u',') + u";\n"_s)
                .toUtf8();
    rows +=
        ("INSERT INTO kvor_doklady (typ, ICO, cislodokladu, obsah) VALUES " + documents.join(u',') + u";\n"_s)
            .toUtf8();
    // The earlier requests go in INSERT statements of at most 2000 rows each.
    for (qsizetype from = 0; from < earlier.size(); from += 2000)
        rows +=
            ("INSERT INTO kvor_zadost (ICO, id_firma, ZADOST_O, ULC, PARTIECELA, id_trivan, DATUM) VALUES " +
             earlier.mid(from, 2000).join(u',') + u";\n"_s)
                .toUtf8();
    // All rows are written in one script run against the pelmar database.
    return rootSql(dir, u"pelmar"_s, rows);
}

// The invariants, checked with the shared account; prints each and returns whether all hold.
bool check(TServerLink& link, const QList<Company>& companies, const Options& o,
           const QList<Outcome>& outcomes, const QString& othersBefore,
           const std::function<QString()>& othersNow) {
    TZQuery& q = link.ZQuery1;
    // Runs one statement on the shared query and returns every row as a list of field texts.
    const auto rows = [&q](const QString& sql) {
        QList<QStringList> out;
        q.Close();
        q.SQL() = QStringList{sql};
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList r;
            for (int i = 0; i < q.FieldCount(); ++i)
                r << q.Fields(i)->AsString();
            out << r;
        }
        q.Close();
        return out;
    };
    QStringList icos;
    for (const Company& c : companies)
        icos << u"'%1'"_s.arg(c.ico);
    // The run's ICOs as an SQL list, such as ('93000000','93000001'). Each query uses it to keep
    // to the run's companies.
    const QString ours = u"(%1)"_s.arg(icos.join(u','));
    const auto companyOf = [&o](int w) { return companyIco(w / o.perCompany); };

    QMap<QString, QString> submitted; // lot -> number
    QMap<QString, int> exported;      // lot -> copies
    int lookups = 0;
    // Merges the outcomes. Lots are unique per workstation, so the merged map loses no lot.
    // exported counts the copies reported sent for each lot.
    for (const Outcome& out : outcomes) {
        for (auto it = out.submitted.begin(); it != out.submitted.end(); ++it)
            submitted.insert(it.key(), it.value());
        lookups += out.lookups;
        for (const QString& lot : out.exportedLots)
            ++exported[lot];
    }
    bool all = true;
    const auto report = [&all](bool holds, const QString& what) {
        std::printf("  [%s] %s\n", holds ? "ok" : "BROKEN", qPrintable(what));
        all = all && holds;
    };

    // Requests: once each, with the client's number, numbers unique, rows of the writer's company.
    QMap<QString, int> seen;
    QSet<QString> numbers;
    int foreign = 0, wrongNumber = 0, twice = 0;
    // Reads only 13- lots, which are the workstations' submissions. A row is foreign when its
    // lot's workstation belongs to another company. It counts as twice when its lot or its number
    // appears again, and as wrong when its number differs from the one the workstation got.
    for (
        const QStringList& r : rows(
            u"select ICO, PARTIECELA, id_trivan from kvor_zadost where ICO in %1 and PARTIECELA like '13-%'"_s
                .arg(ours))) {
        if (companyOf(workstationOfLot(r[1])) != r[0]) ++foreign;
        if (++seen[r[1]] == 2) ++twice;
        if (submitted.value(r[1]) != r[2]) ++wrongNumber;
        if (numbers.contains(r[2])) ++twice;
        numbers.insert(r[2]);
    }
    // Any lot reported as submitted but absent from the table counts as missing.
    int missing = 0;
    for (auto it = submitted.begin(); it != submitted.end(); ++it)
        if (!seen.contains(it.key())) ++missing;
    report(
        missing == 0 && twice == 0 && wrongNumber == 0,
        u"%1 submitted requests: %2 missing, %3 twice (or a number twice), %4 with another number than the client got"_s
            .arg(submitted.size())
            .arg(missing)
            .arg(twice)
            .arg(wrongNumber));

    // Exports: one register row per copy sent, keys unique, one partner row per request sent.
    int copies = 0;
    for (const int n : exported)
        copies += n;
    // Per company and document number, it fetches the rows, the distinct keys and the keys that
    // are null.
    const QList<QStringList> register_ =
        rows(u"select EX_ICO, cislodokla, count(*), count(distinct klic), sum(klic is null) from historie "
             "where EX_ICO in %1 group by EX_ICO, cislodokla"_s.arg(ours));
    int registered = 0, keyless = 0, mismatched = 0;
    for (const QStringList& r : register_) {
        // The register's document number is read as the lot followed by two characters, which
        // chopped(2) removes before matching against the exported lots.
        const QString lot = r[1].chopped(2);
        registered += r[2].toInt();
        keyless += r[4].toInt();
        // Counts a lot whose register rows differ from its copies sent, or whose keys are not all
        // distinct.
        if (r[2].toInt() != exported.value(lot) || r[3].toInt() != r[2].toInt()) ++mismatched;
        if (companyOf(workstationOfLot(lot)) != r[0]) ++foreign;
    }
    const QList<QStringList> partnerRows = rows(
        u"select EX_ICO, PARTIECELA, count(*) from ex_zadost where EX_ICO in %1 group by EX_ICO, PARTIECELA"_s
            .arg(ours));
    int partnerTwice = 0;
    for (const QStringList& r : partnerRows) {
        // Each request sent must appear exactly once in the partner table, however many copies of
        // it were sent.
        if (r[2].toInt() != 1) ++partnerTwice;
        if (companyOf(workstationOfLot(r[1])) != r[0]) ++foreign;
    }
    report(
        registered == copies && mismatched == 0 && keyless == 0 && partnerRows.size() == exported.size() &&
            partnerTwice == 0,
        u"%1 copies sent: %2 register rows (%3 requests with another count or a key twice, %4 without key), "
        "%5 partner rows for %6 requests (%7 twice)"_s.arg(copies)
            .arg(registered)
            .arg(mismatched)
            .arg(keyless)
            .arg(partnerRows.size())
            .arg(exported.size())
            .arg(partnerTwice));

    // Usage log: one row per lookup, each of the workstation's own company.
    int logged = 0;
    for (const QStringList& r :
         rows(u"select ICO, computername, count(*) from kvor_historiem where ICO in %1 "
              "group by ICO, computername"_s.arg(ours))) {
        logged += r[2].toInt();
        // Reads the workstation number from the computer name after LOAD-PC-. A log row is foreign
        // when that workstation belongs to another company.
        if (companyOf(r[1].mid(8).toInt()) != r[0]) ++foreign;
    }
    report(logged == lookups, u"%1 lookups: %2 usage-log rows"_s.arg(lookups).arg(logged));
    report(foreign == 0, u"%1 rows of one company written under another company's ICO"_s.arg(foreign));
    // Compares the checksums of the other companies' rows with those taken before the run.
    const QString after = othersNow();
    report(after == othersBefore,
           u"rows of the companies outside the run unchanged (%1)"_s.arg(after.left(12)));
    return all;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    // A socket and a few files per workstation.
    rlimit files{};
    // Raises the soft limit on open files to the hard limit. If that fails, the run goes on with
    // the old limit.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // The server takes every workstation's connection at once, and the shared account's.
    qputenv("KVOR_VENDOR_MAX_CONNECTIONS", QByteArray::number(o.workstations + 20));
    const bench::BenchVendorDb db(o.port);
    if (!db.ok()) return 1;
    // With --port, the database's folder comes from --dir, because rootSql passes it to
    // vendor-server.sh sql.
    const QString dir = o.port ? o.dir : QStringLiteral(KVOR_BENCH_DB_DIR);

    QList<Company> companies;
    // Rounds up: 7 workstations at 5 per company give 2 companies, the last with 2 workstations.
    const int companyCount = (o.workstations + o.perCompany - 1) / o.perCompany;
    for (int c = 0; c < companyCount; ++c)
        companies << Company{companyIco(c),
                             QString::number(QRandomGenerator::global()->generate64(), 36) +
                                 QString::number(QRandomGenerator::global()->generate64(), 36)};
    QElapsedTimer setup;
    setup.start();
    if (!prepare(dir, companies, o)) {
        std::fprintf(stderr, "setting up the companies failed\n");
        return 1;
    }
    std::fprintf(stderr, "%d companies with %d workstations set up in %.1f s\n", companyCount, o.workstations,
                 double(setup.elapsed()) / 1000);

    TServerLink admin(db.config());
    bench::openSession(admin, db.config());
    // Takes an md5 over the other companies' rows in the request, register and partner tables,
    // ordered by id, and joins the three sums with '-'. Any change, insertion or deletion in those
    // rows changes the result.
    const auto othersNow = [&admin, &companies] {
        QStringList icos;
        for (const Company& c : companies)
            icos << u"'%1'"_s.arg(c.ico);
        TZQuery& q = admin.ZQuery1;
        QStringList sums;
        for (const QString& t :
             {u"select md5(group_concat(concat_ws('|', id, ICO, PARTIECELA, id_trivan, ULC) "
              "order by id)) from kvor_zadost where ICO not in (%1)"_s,
              u"select md5(group_concat(concat_ws('|', id, EX_ICO, cislodokla) order by id)) "
              "from historie where EX_ICO not in (%1)"_s,
              u"select md5(group_concat(concat_ws('|', id, EX_ICO, PARTIECELA) order by id)) "
              "from ex_zadost where EX_ICO not in (%1)"_s}) {
            q.Close();
            q.SQL() = QStringList{t.arg(icos.join(u','))};
            q.Open();
            sums << q.Fields(0)->AsString();
            q.Close();
        }
        return sums.join(u'-');
    };
    const QString othersBefore = othersNow();

    // Sized before the threads start, so each thread writes only its own element and the list
    // never grows while they run.
    QList<Outcome> outcomes(o.workstations);
    std::vector<std::thread> threads;
    // Counts the main thread as well, so the wall clock starts only once every workstation is
    // built and waiting.
    std::barrier start(o.workstations + 1);
    const QString loadBefore = loadAverage();
    for (int w = 0; w < o.workstations; ++w)
        threads.emplace_back([&, w] {
            // Built before the barrier, so constructing the workstation is not part of the
            // measured time.
            Workstation ws(w, companies[w / o.perCompany], db.config());
            start.arrive_and_wait();
            try {
                ws.run(outcomes[w]);
            } catch (const std::exception& e) {
                // Catches anything that escapes run itself and counts it under its kind.
                ++outcomes[w].errors[u"workstation: "_s + errorKind(e)];
            }
        });
    QElapsedTimer wall;
    start.arrive_and_wait();
    wall.start();
    for (std::thread& t : threads)
        t.join();
    // Covers the time from the common start to the end of the last thread.
    const double seconds = double(wall.elapsed()) / 1000;

    std::array<std::vector<double>, kOps> all;
    QMap<QString, int> errors;
    int submissions = 0;
    for (const Outcome& out : outcomes) {
        for (int op = 0; op < kOps; ++op)
            all[op].insert(all[op].end(), out.ms[op].begin(), out.ms[op].end());
        for (auto it = out.errors.begin(); it != out.errors.end(); ++it)
            errors[it.key()] += it.value();
        // Counts only the submissions that succeeded.
        submissions += int(out.submitted.size());
    }
    std::printf("\n%d workstations (%d companies), %.1f s; load average before %s, after %s; %d cores\n",
                o.workstations, companyCount, seconds, qPrintable(loadBefore), qPrintable(loadAverage()),
                QThread::idealThreadCount());
    // Divided by the wall time of the whole run, which includes all the other operations.
    std::printf("submissions: %d, %.1f per second\n\n", submissions, submissions / seconds);
    std::printf("| %-28s | %6s | %9s | %9s | %9s |\n", "operation", "count", "p50 ms", "p95 ms", "p99 ms");
    std::printf("|%s|%s|%s|%s|%s|\n", "------------------------------", "--------", "-----------",
                "-----------", "-----------");
    for (int op = 0; op < kOps; ++op)
        std::printf("| %-28s | %6zu | %9.1f | %9.1f | %9.1f |\n", kOpNames[op], all[op].size(),
                    percentile(all[op], 0.50), percentile(all[op], 0.95), percentile(all[op], 0.99));
    std::printf("\nerrors:%s\n", errors.isEmpty() ? " none" : "");
    for (auto it = errors.begin(); it != errors.end(); ++it)
        std::printf("  %5d  %s\n", it.value(), qPrintable(it.key()));
    std::printf("\ninvariants:\n");
    QElapsedTimer checking;
    checking.start();
    const bool holds = check(admin, companies, o, outcomes, othersBefore, othersNow);
    std::fprintf(stderr, "invariants checked in %.1f s\n", double(checking.elapsed()) / 1000);
    // Exit status 2 marks a broken invariant, kept apart from 1 for a failed setup.
    return holds ? 0 : 2;
}
