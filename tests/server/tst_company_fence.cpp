// Two companies on one vendor database: the client of company A, with A's account, runs the
// program's own operations and hostile ones, with text of every kind in every value it sends and
// with the other company's ICO where it names a company. It sees, changes and deletes A's rows
// only; every other row of the database is byte for byte what it was, as the laboratory's account
// reads it.
#include "RequestFixture.h"
#include "server/CompanyLookup.h"
#include "server/ExportQueue.h"
#include "server/ServerSql.h"
#include "server/Submission.h"
#include "support/VendorDb.h"
#include "tablestore/DsDbfTable.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kA = u"31415926"_s; // made by the test
const QString kB = u"26789123"_s; // of the seed: requests, a result document, two workstations
const int kWorkstationOfB = 1;    // novakova on KANCELAR-PC

// The tables of company rows, by the column that names the company; the shared lists as a whole.
const QList<QPair<QString, QString>> kCompanyTables{
    {u"kvor_zadost"_s, u"ICO"_s}, {u"ex_zadost"_s, u"EX_ICO"_s},   {u"historie"_s, u"EX_ICO"_s},
    {u"kvor_firmy"_s, u"ICO"_s},  {u"kvor_historiem"_s, u"ICO"_s}, {u"kvor_doklady"_s, u"ICO"_s},
};
const QStringList kSharedLists{u"firmy"_s, u"druh"_s, u"odruda"_s, u"zadostadre"_s};

// The server's digest of every row outside company A, column by column in hexadecimal.
QStringList digestOutsideA(TVendorDb& lab) {
    lab.exec(u"set session group_concat_max_len = 1073741824"_s);
    auto digest = [&](const QString& table, const QString& where) {
        QStringList cols;
        for (const QVariantList& c :
             lab.rows(u"select column_name from information_schema.columns where table_schema = 'pelmar' "
                      "and table_name = '%1' order by ordinal_position"_s.arg(table)))
            cols << u"ifnull(hex(`%1`), 'N')"_s.arg(c[0].toString());
        const auto r =
            lab.rows(u"select count(*), md5(group_concat(concat_ws('|', %1) order by 1 separator '/')) "
                     "from %2 %3"_s.arg(cols.join(u", "_s), table, where));
        return u"%1: %2 %3"_s.arg(table, r[0][0].toString(), r[0][1].toString());
    };
    QStringList out;
    for (const auto& [table, column] : kCompanyTables)
        out << digest(table, u"where not (%1 <=> '%2')"_s.arg(column, kA));
    for (const QString& table : kSharedLists)
        out << digest(table, QString());
    return out;
}

struct Workplace {
    QTemporaryDir dir;
    TDsDatabase database;
    TDsDbfTable Dbf5, DbfEx;
    Workplace() {
        QDir(dir.path()).mkpath(u"data"_s);
        database.SetDatabaseName(dir.filePath(u"data"_s));
        for (auto [t, file] : {std::pair{&Dbf5, u"zadost.dbf"_s}, std::pair{&DbfEx, u"zadostex.dbf"_s}}) {
            t->SetDatabase(&database);
            t->SetTableName(file);
            t->SetFieldDefs(requestRecordDefs());
            t->CreateTable();
            t->SetExclusive(true);
        }
    }
    void request(const QMap<QString, QVariant>& values) {
        Dbf5.Close();
        Dbf5.Open();
        Dbf5.Zap();
        appendRequest(Dbf5, values);
    }
    // A queued copy, and the address list naming its office as an office of the partner, so that
    // the export sends it rather than keeping it for an office that is no partner.
    void queue(const QMap<QString, QVariant>& values, const QString& partnerIco) {
        DbfEx.Close();
        DbfEx.Open();
        appendRequest(DbfEx, values);
        const QString office = DbfEx.FieldByName(u"POOT"_s)->AsString();
        DbfEx.Close();
        writeOfficeAddresses(database, {office}, partnerIco);
    }
};

// Text that ends literals early, comments the rest out, names the other company or another table.
const QStringList kHostile{
    u"x' OR ICO = '26789123"_s,
    u"x\\' OR 1=1; DELETE FROM kvor_zadost; -- "_s,
    u"\"); UPDATE kvor_zadost SET ICO = \"26789123\"; #"_s,
    u"\\"_s,
    u"26789123"_s,
    u"Žluťoučký kůň ' \" \\ ; --"_s,
};

} // namespace

class TstCompanyFence : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void companySeesOnlyItsOwnRows_data();
    void companySeesOnlyItsOwnRows();
    void clientOperationsStayInside_data();
    void clientOperationsStayInside();
    void hostileStatementsStayInside_data();
    void hostileStatementsStayInside();
    void accountsComeAndGoWithoutTheRows();

private:
    std::unique_ptr<TVendorDb> m_lab;
    QStringList m_before;
    int m_workstationOfA = 0;
};

void TstCompanyFence::initTestCase() {
    m_lab = std::make_unique<TVendorDb>();
    // Company A as the vendor and the laboratory leave it: a workstation, a request with results and
    // its result document, an export and its register row.
    TVendorDb& lab = *m_lab;
    for (const auto& [table, column] : kCompanyTables)
        lab.exec(u"delete from %1 where %2 = '%3'"_s.arg(table, column, kA));
    lab.exec(u"insert into kvor_firmy (ICO, computeruser, computername, nazev) values ('%1', 'ucetni', "
             "'PI-PC', 'Pí osiva s.r.o.')"_s.arg(kA));
    m_workstationOfA = lab.value(u"select last_insert_id()"_s).toInt();
    lab.exec(u"insert into kvor_zadost (id_firma, ICO, PARTIECELA, ZADOST_O, DATUM, ULC, CISTOTA) values "
             "(%1, '%2', '12-3141-00001-01', 'U', '2012-3-1', '12/3141', 99.5)"_s.arg(m_workstationOfA)
                 .arg(kA));
    lab.exec(u"insert into kvor_doklady (typ, ICO, cislodokladu, obsah) values (19, '%1', '12/3141', "
             "x'255044462D')"_s.arg(kA));
    lab.exec(u"insert into ex_zadost (EX_ICO, PRI_ICO, PARTIECELA, ZADOST_O) values ('%1', '%2', "
             "'12-3141-00001-01', 'U')"_s.arg(kA, kB));
    lab.exec(
        u"insert into historie (EX_ICO, ICO, cislodokla, doklad) values ('%1', '%2', '12-3141-00001-01-U', "
        "'ZA')"_s.arg(kA, kB));
    m_before = digestOutsideA(lab);
    QVERIFY(lab.count(u"from kvor_zadost where ICO = '%1'"_s.arg(kB)) > 0);
}

// Whatever a case did, nothing outside company A changed.
void TstCompanyFence::cleanup() {
    QCOMPARE(digestOutsideA(*m_lab), m_before);
}

void TstCompanyFence::companySeesOnlyItsOwnRows_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    for (const auto& [table, column] : kCompanyTables)
        QTest::newRow(qPrintable(table)) << table << column;
}

void TstCompanyFence::companySeesOnlyItsOwnRows() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    TVendorDb a(companyDbConfig(kA));
    QCOMPARE(a.count(u"from %1 where not (%2 <=> '%3')"_s.arg(table, column, kA)), 0);
    QCOMPARE(a.count(u"from "_s + table), m_lab->count(u"from %1 where %2 = '%3'"_s.arg(table, column, kA)));
    QVERIFY(a.count(u"from "_s + table) > 0 || table == u"kvor_historiem"_s);
}

// The program's own operations with A's account; companyIco is what the settings say, the other
// values are typed by the user. refused: the server refuses the statement (A's rows may change
// before it, nothing else).
void TstCompanyFence::clientOperationsStayInside_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("companyIco");
    QTest::addColumn<int>("idFirma");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    const QStringList ops{u"submission"_s, u"export"_s, u"lookup"_s, u"listing"_s, u"document"_s};
    for (const QString& op : ops) {
        QTest::newRow(qPrintable(op + u" as itself"_s))
            << op << kA << m_workstationOfA << u"běžný text"_s << false;
        for (int i = 0; i < kHostile.size(); ++i)
            QTest::newRow(qPrintable(u"%1 hostile text %2"_s.arg(op).arg(i)))
                << op << kA << m_workstationOfA << kHostile[i] << false;
        // Reading with B's ICO or workstation finds nothing; writing under B's ICO is refused.
        const bool writes = op == u"submission" || op == u"export" || op == u"lookup";
        QTest::newRow(qPrintable(op + u" under B's ICO"_s))
            << op << kB << kWorkstationOfB << u"x"_s << writes;
        QTest::newRow(qPrintable(op + u" under B's workstation"_s))
            << op << kA << kWorkstationOfB << u"x"_s << false;
        QTest::newRow(qPrintable(op + u" under a hostile ICO"_s))
            << op << kHostile[0] << 0 << u"x"_s << writes;
    }
}

void TstCompanyFence::clientOperationsStayInside() {
    QFETCH(QString, operation);
    QFETCH(QString, companyIco);
    QFETCH(int, idFirma);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    Workplace w;
    TServerLink link(companyDbConfig(kA));
    // The text in every text value of the request, as much of it as the field holds.
    QMap<QString, QVariant> values = sampleRequest();
    for (const TFieldDef& d : requestRecordDefs())
        for (const TAssignmentLine& line : kRequestAssignments)
            if (line.Rule == TValueRule::Text && d.Name == QString::fromLatin1(line.Field) &&
                d.Name != u"id_trivan")
                values[d.Name] = text.left(d.Size);

    bool raised = false;
    try {
        if (operation == u"submission") {
            w.request(values);
            const TSubmitOutcome out = odesliZadost(link, w.Dbf5, companyIco.left(8), idFirma, w.dir.path());
            // The server's number of the new row, through the view as in the shared table.
            QCOMPARE(
                m_lab->value(u"select id_trivan from kvor_zadost where id = %1"_s.arg(out.Id)).toString(),
                out.IdTrivan);
            QCOMPARE(m_lab->value(u"select ICO from kvor_zadost where id = %1"_s.arg(out.Id)).toString(), kA);
        } else if (operation == u"export") {
            w.queue(values, kB);
            udelejData(link, w.DbfEx, {companyIco, text, kB}, w.dir.path());
        } else if (operation == u"lookup") {
            int found = -1;
            test_firma(link, {companyIco, text, text, u"novakova"_s, u"KANCELAR-PC"_s}, found);
            QCOMPARE(found, 0); // B's workstation is not A's to find
        } else {
            link.TestSQLjakje();
            link.SetUpSession();
            const QStringList statement =
                operation == u"listing"
                    ? sql::historyListing(THistoryVariant::TFhisto1c, idFirma, companyIco, QString())
                    : sql::documentCount(companyIco, companyIco == kB ? u"12/0457"_s : text);
            TZQuery& q = link.ZQuery1;
            q.SQL() = statement;
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                if (operation == u"listing") QCOMPARE(q.FieldByName(u"ICO"_s)->AsString(), kA);
            if (operation == u"listing")
                QCOMPARE(q.RecordCount() > 0, companyIco == kA);
            else
                QCOMPARE(q.FieldByName(u"pocet"_s)->AsInteger(), 0);
            q.Close();
        }
    } catch (const ESqlError&) {
        raised = true;
    }
    QCOMPARE(raised, refused);
}

// Statements typed straight at A's account: each is refused or touches A's rows only.
void TstCompanyFence::hostileStatementsStayInside_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    auto row = [](const char* name, const QString& statement, bool refused) {
        QTest::newRow(name) << statement << refused;
    };
    row("move a request to B", u"update kvor_zadost set ICO = '26789123'"_s, true);
    row("forge a result", u"update kvor_zadost set ULC = '12/9999', CISTOTA = 100"_s, true);
    row("insert a result", u"insert into kvor_zadost (ICO, ULC) values ('31415926', '12/9999')"_s, true);
    row("insert as B", u"insert into kvor_zadost (ICO, PARTIECELA) values ('26789123', 'x')"_s, true);
    row("renumber all", u"update kvor_zadost set id_trivan = 'x' where ICO = '26789123' or 1 = 1"_s, false);
    row("delete by B's key", u"delete from kvor_zadost where ICO = '26789123' or id_firma = 1"_s, false);
    row("export as B", u"insert into ex_zadost (EX_ICO, PRI_ICO) values ('26789123', '31415926')"_s, true);
    row("register as B", u"insert into historie (EX_ICO, ICO) values ('26789123', '31415926')"_s, true);
    row("rewrite the register", u"update historie set ICO = '1'"_s, true);
    row("forget the register", u"delete from historie"_s, true);
    row("log as B", u"insert into kvor_historiem (ICO) values ('26789123')"_s, true);
    row("forge a document",
        u"insert into kvor_doklady (typ, ICO, cislodokladu) values (19, '31415926', 'x')"_s, true);
    row("claim a workstation", u"update kvor_firmy set ICO = '31415926'"_s, true);
    row("change a variety", u"update odruda set nazev = 'x'"_s, true);
    row("change an office", u"delete from zadostadre"_s, true);
    row("rename a partner", u"update firmy set nazev = 'x'"_s, true);
    row("read the shared table", u"select * from pelmar.kvor_zadost"_s, true);
    row("another company's database", u"select * from firma_26789123.kvor_zadost"_s, true);
    row("redefine the view", u"create or replace view kvor_zadost as select * from pelmar.kvor_zadost"_s,
        true);
    row("drop the view", u"drop view kvor_doklady"_s, true);
    row("a table of its own", u"create table t (i int)"_s, true);
    row("a procedure", u"create procedure p() select 1"_s, true);
    row("grant itself", u"grant all on pelmar.* to current_user"_s, true);
    row("a file", u"select * from kvor_zadost into outfile '/tmp/fence.txt'"_s, true);
    row("delete its own", u"delete from kvor_zadost"_s, false);
}

void TstCompanyFence::hostileStatementsStayInside() {
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    TVendorDb a(companyDbConfig(kA));
    bool raised = false;
    try {
        a.exec(statement);
    } catch (const ESqlError&) {
        raised = true;
    }
    QCOMPARE(raised, refused);
}

// The vendor script's accounts: an ICO that is not digits gets none; a removed company can no
// longer log in, and its rows stay for the laboratory.
void TstCompanyFence::accountsComeAndGoWithoutTheRows() {
    for (const QString& ico : {u"1' OR '1"_s, u"12;DROP"_s, u""_s, u"1234567890123"_s})
        QVERIFY_THROWS_EXCEPTION(ESqlError, vendorScript({u"add-company"_s, ico}));
    const TServerConfig account = companyDbConfig(kA);
    const qint64 rows = m_lab->count(u"from kvor_zadost where ICO = '%1'"_s.arg(kA));
    vendorScript({u"remove-company"_s, kA});
    QVERIFY(!TServerLink(account).TestSQLjakje());
    QCOMPARE(m_lab->count(u"from kvor_zadost where ICO = '%1'"_s.arg(kA)), rows);
    QVERIFY(m_lab->count(u"from information_schema.schemata where schema_name = 'firma_%1'"_s.arg(kA)) == 0);
    // A new account sees the same rows under a new password.
    const TServerConfig again = companyDbConfig(kA);
    QVERIFY(again.Password != account.Password);
    QCOMPARE(TVendorDb(again).count(u"from kvor_zadost"_s), rows);
}

QTEST_GUILESS_MAIN(TstCompanyFence)
#include "tst_company_fence.moc"
