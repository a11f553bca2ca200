// The connection, the query dataset and the script runner against the real vendor database.
#include "platform/Cp1250.h"
#include "server/ServerLink.h"
#include "support/VendorDb.h"
#include "tablestore/DsMemTable.h"

#include "support/HostTool.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

// Each private slot is one test against the running vendor database. A slot ending in _data
// supplies the rows for the slot of the same name without the suffix, and QtTest runs the slots in
// the order they are declared.
class TstServerLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void offlineWhenTheServerCannotBeReached_data();
    void offlineWhenTheServerCannotBeReached();
    void hostAndPortAreAlwaysUsed_data();
    void hostAndPortAreAlwaysUsed();
    void sessionIsCompressedInWindows1250();
    void everyAttemptOpensANewConnection();
    void stoppedServerEndsStatementsAndGivesOffline();
    void readTimeoutEndsAStatementOnADeadConnection();
    void resultCutOffInTheMiddleIsAnError();
    void configFromIni_data();
    void configFromIni();
    void resultColumnsMapToFieldTypes_data();
    void resultColumnsMapToFieldTypes();
    void textTravelsAsWindows1250();
    void queryIsAReadOnlyCursor();
    void memTableTakesTheStructureOver();
    void blobFieldGivesTheRawBytes();
    void statementErrorCarriesTheServerMessage();
    void splitStatements_data();
    void splitStatements();
    void scriptRunsInOrderOnOneConnection();
    void scriptStopsAtTheFirstFailure();
    void droppedConnectionCommitsNothing();
};

void TstServerLink::initTestCase() {
    TServerLink link(vendorDbConfig());
    // A failure in initTestCase makes QtTest skip every other test. The run therefore stops at
    // once when the shared server is down, instead of reporting each test as a network failure.
    QVERIFY2(link.TestSQLjakje(), "the vendor_db fixture must be running");
}

void TstServerLink::offlineWhenTheServerCannotBeReached_data() {
    QTest::addColumn<QString>("kind");
    // The first two rows fail before any login: one at the TCP connect, the other while waiting
    // for the greeting. The last two rows reach the server and are refused at login.
    QTest::newRow("nothing listens on the port") << u"closed"_s;
    QTest::newRow("a listener that never answers") << u"silent"_s;
    QTest::newRow("wrong password") << u"password"_s;
    QTest::newRow("unknown database") << u"database"_s;
}

void TstServerLink::offlineWhenTheServerCannotBeReached() {
    QFETCH(QString, kind);
    TServerConfig c = vendorDbConfig();
    // The silent listener would otherwise hold the attempt for the whole default timeout. The 8000
    // ms check below fails the row if the bound of 2 is not kept.
    c.ConnectTimeout = 2;
    // Declared outside the branch so it keeps listening until the end of the test, through the
    // connection attempt.
    QTcpServer silent; // accepts in the kernel's backlog but never sends the server greeting
    if (kind == u"closed") {
        // The system hands out a free port; closing the probe leaves nothing listening there, so
        // the connect is refused outright.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        c.Port = probe.serverPort();
        probe.close();
    } else if (kind == u"silent") {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        c.Port = silent.serverPort();
    } else if (kind == u"password") {
        c.Password = u"nespravne"_s;
    } else {
        c.Database = u"neni_takova"_s;
    }
    TServerLink link(c);
    QElapsedTimer timer;
    timer.start();
    // TestSQLjakje reports failure by returning false rather than throwing, and leaves both Online
    // and the connection itself false.
    QVERIFY(!link.TestSQLjakje());
    QVERIFY(!link.Online());
    QVERIFY(!link.ZConnection1.Connected());
    QVERIFY2(timer.elapsed() < 8000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
    // A history window goes on using the connection without a new attempt: the user reads why.
    link.ZQuery1.SQL() = QStringList{u"select 1"_s};
    try {
        link.ZQuery1.Open();
        QFAIL("a closed connection must refuse the statement");
    } catch (const ESqlError& e) {
        QCOMPARE(e.message(), u"Není spojení se serverem"_s);
    }
}

void TstServerLink::hostAndPortAreAlwaysUsed_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << u"127.0.0.1"_s;
    // The client library would take this name for its local socket and drop the port.
    QTest::newRow("localhost") << u"localhost"_s;
}

void TstServerLink::hostAndPortAreAlwaysUsed() {
    QFETCH(QString, host);
    TServerConfig c = vendorDbConfig();
    c.Host = host;
    TServerLink link(c);
    QVERIFY(link.TestSQLjakje());
    link.ZQuery1.SQL() = QStringList{u"select @@port as p"_s};
    link.ZQuery1.Open();
    // The server's own @@port must equal the fixture's port, which proves the configured host and
    // port were used for both host spellings.
    QCOMPARE(link.ZQuery1.FieldByName(u"p"_s)->AsInteger(), KVOR_TEST_DB_PORT);
}

void TstServerLink::sessionIsCompressedInWindows1250() {
    TServerLink link(vendorDbConfig());
    QVERIFY(link.TestSQLjakje());
    // SetUpSession runs after a successful TestSQLjakje. The checks below read back what it sets:
    // compression on, cp1250 for client, connection and results, an empty sql_mode and autocommit
    // 1.
    link.SetUpSession();
    TZQuery& q = link.ZQuery1;
    q.SQL() = QStringList{u"show session status like 'Compression'"_s};
    q.Open();
    QCOMPARE(q.FieldByName(u"Value"_s)->AsString(), u"ON"_s);
    q.Close();
    q.SQL() = QStringList{u"select @@character_set_client as c, @@character_set_connection as n, "
                          "@@character_set_results as r, @@session.sql_mode as m, @@autocommit as a"_s};
    q.Open();
    QCOMPARE(q.FieldByName(u"c"_s)->AsString(), u"cp1250"_s);
    QCOMPARE(q.FieldByName(u"n"_s)->AsString(), u"cp1250"_s);
    QCOMPARE(q.FieldByName(u"r"_s)->AsString(), u"cp1250"_s);
    QCOMPARE(q.FieldByName(u"m"_s)->AsString(), QString());
    QCOMPARE(q.FieldByName(u"a"_s)->AsInteger(), 1);
    q.Close();
}

void TstServerLink::everyAttemptOpensANewConnection() {
    TServerLink link(vendorDbConfig());
    QVERIFY(link.TestSQLjakje());
    // ThreadId is the server's id of this connection; it is also the id in
    // information_schema.processlist.
    const unsigned long first = link.ZConnection1.ThreadId();
    // A session variable set on the first connection only, used below to show that the old session
    // is gone.
    link.ZConnection1.ExecuteDirect(u"SET @keep := 1"_s);
    QVERIFY(link.TestSQLjakje());
    QVERIFY(link.ZConnection1.ThreadId() != first);
    TVendorDb db;
    // The first connection was closed by the second attempt, and its variables went with it.
    QCOMPARE(db.count(u"from information_schema.processlist where id = %1"_s.arg(first)), 0);
    link.ZQuery1.SQL() = QStringList{u"select @keep as k"_s};
    link.ZQuery1.Open();
    QVERIFY(link.ZQuery1.FieldByName(u"k"_s)->IsNull());
}

void TstServerLink::stoppedServerEndsStatementsAndGivesOffline() {
    // A server of its own, so that the shared one keeps running for the other tests.
    QTemporaryDir dir;
    // One above the shared fixture's port, so the private server started below does not collide
    // with it.
    const QString port = QString::number(KVOR_TEST_DB_PORT + 1);
    auto script = [&](const QStringList& args) {
        // runHost runs the vendor script under bash with the given arguments; ok() is true when
        // the script succeeded.
        return kvor::testing::runHost(u"bash"_s, QStringList{QStringLiteral(KVOR_VENDOR_SCRIPT)} + args).ok();
    };
    QVERIFY(script({u"start"_s, dir.path(), port}));
    TServerConfig c = vendorDbConfig();
    c.Port = port.toInt();
    TServerLink link(c);
    QVERIFY(link.TestSQLjakje());
    link.SetUpSession();
    // The server is stopped after the session is set up, so the link still holds what it believes
    // is a live connection.
    QVERIFY(script({u"stop"_s, dir.path()}));

    QElapsedTimer timer;
    timer.start();
    // The first statement on the dead connection must throw, and the next TestSQLjakje must report
    // offline. Together they must finish within 5 s.
    QVERIFY_THROWS_EXCEPTION(ESqlError, link.ZConnection1.ExecuteDirect(u"select 1"_s));
    QVERIFY(!link.TestSQLjakje());
    QVERIFY2(timer.elapsed() < 5000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
}

void TstServerLink::readTimeoutEndsAStatementOnADeadConnection() {
    TServerConfig c = vendorDbConfig();
    // The statement sleeps 20 s against a read timeout of 1. The 10000 ms bound shows that the
    // timeout ended the wait, not the sleep.
    c.ReadTimeout = 1;
    TServerLink link(c);
    QVERIFY(link.TestSQLjakje());
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(ESqlError, link.ZConnection1.ExecuteDirect(u"select sleep(20)"_s));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
}

// The rows are read while the server sends them: a connection that dies after some of them must
// end the statement with an error, not leave the rows so far as if they were the whole result.
void TstServerLink::resultCutOffInTheMiddleIsAnError() {
    TServerConfig c = vendorDbConfig();
    c.ReadTimeout = 1;
    TServerLink link(c);
    QVERIFY(link.TestSQLjakje());
    TZQuery& q = link.ZQuery1;
    // seq_1_to_10000 yields 10000 rows of about 100 bytes each. Only row 5000 sleeps for 20 s, so
    // the first 4999 rows arrive before the read times out.
    q.SQL() = QStringList{u"select seq, repeat('x', 100) as vypln, sleep(if(seq = 5000, 20, 0)) as cekej "
                          "from seq_1_to_10000"_s};
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(ESqlError, q.Open());
    // After the error the query is closed and keeps none of the rows that arrived before it.
    QVERIFY(!q.Active());
    QCOMPARE(q.RecordCount(), 0);
    QVERIFY2(timer.elapsed() < 15000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
}

void TstServerLink::configFromIni_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // With no file, or without the matching key, each value falls back to these defaults.
    const TServerConfig d = TServerConfig::defaults();
    QTest::newRow("no file") << QByteArray() << d.Host << d.Port << u"pelmar"_s << u"730518kpw"_s;
    // Keys of the [TFmozno] section must not disturb the [Server] values that follow them.
    QTest::newRow("host and port")
        << QByteArray("[TFmozno]\r\nEditICO_Text=1\r\n[Server]\r\nHost=db.example\r\nPort=33999\r\n")
        << u"db.example"_s << 33999 << u"pelmar"_s << u"730518kpw"_s;
    // Section and key names match whatever their case. The byte 0xE8 must come back as U+010D, so
    // the file is read as Windows-1250; Latin-1 would give U+00E8.
    QTest::newRow("user and password, any case")
        << QByteArray("[server]\r\nuser=jiny\r\nPASSWORD=heslo\xe8\r\n") << d.Host << d.Port << u"jiny"_s
        << u"heslo\u010d"_s;
    // "abc" does not parse as a number, so Port keeps the default instead of becoming 0.
    QTest::newRow("bad port keeps the default")
        << QByteArray("[Server]\r\nPort=abc\r\n") << d.Host << d.Port << u"pelmar"_s << u"730518kpw"_s;
    // Host and Port count only under [Server]; the same keys under another section leave the
    // defaults in place.
    QTest::newRow("keys of other sections")
        << QByteArray("[Jine]\r\nHost=x\r\nPort=1\r\n") << d.Host << d.Port << u"pelmar"_s << u"730518kpw"_s;
}

void TstServerLink::configFromIni() {
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kvor.ini"_s);
    // The "no file" row writes nothing, so fromIni reads a path that does not exist.
    if (!ini.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    TServerConfig c = TServerConfig::fromIni(path);
    QTEST(c.Host, "host");
    QTEST(c.Port, "port");
    QTEST(c.User, "user");
    QTEST(c.Password, "password");
    // No row sets these two, so they always check the defaults.
    QCOMPARE(c.Database, u"pelmar"_s);
    QCOMPARE(c.ConnectTimeout, 10);
}

void TstServerLink::resultColumnsMapToFieldTypes_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("value");
    // The type goes into the table as an int, because the column is declared as int.
    auto row = [](const char* name, const QString& column, const QString& literal, TFieldType type, int size,
                  const QVariant& value) {
        QTest::newRow(name) << column << literal << int(type) << size << value;
    };
    // Size is the declared length in characters. The Czech text takes more bytes than characters,
    // yet the size stays 40.
    row("varchar", u"VARCHAR(40)"_s, u"'Žluťoučký kůň'"_s, ftString, 40, u"Žluťoučký kůň"_s);
    row("char", u"CHAR(3)"_s, u"'C1'"_s, ftString, 3, u"C1"_s);
    // An ENUM reports the width of its longest member: 'A' and 'N' give 1.
    row("enum", u"ENUM('A','N')"_s, u"'N'"_s, ftString, 1, u"N"_s);
    row("tinyint", u"TINYINT"_s, u"-7"_s, ftSmallint, 0, -7);
    row("smallint", u"SMALLINT"_s, u"31000"_s, ftSmallint, 0, 31000);
    // MEDIUMINT and INT become ftInteger. INT UNSIGNED does not fit, since 4000000000 exceeds
    // 2147483647, so it becomes ftLargeint, as BIGINT does.
    row("mediumint", u"MEDIUMINT"_s, u"8000000"_s, ftInteger, 0, 8000000);
    row("int", u"INT"_s, u"-2000000000"_s, ftInteger, 0, -2000000000);
    row("int unsigned", u"INT UNSIGNED"_s, u"4000000000"_s, ftLargeint, 0, qint64(4000000000));
    row("bigint", u"BIGINT"_s, u"9000000000000"_s, ftLargeint, 0, qint64(9000000000000));
    // Bytes that read like the digits "12" and a leading "-": still the bits' number.
    row("bit", u"BIT(16)"_s, u"b'0011000100110010'"_s, ftLargeint, 0, qint64(0x3132));
    // 0x3132 is 12594, not 12, and 0x2d is 45, not a sign. 0x81 is 129, not -127, so the bits are
    // read as unsigned.
    row("bit, minus sign byte", u"BIT(8)"_s, u"b'00101101'"_s, ftLargeint, 0, qint64(0x2d));
    row("bit, high bit", u"BIT(8)"_s, u"b'10000001'"_s, ftLargeint, 0, qint64(0x81));
    // The leading zero of 012.5 is the server's to parse; the field carries the number 12.5.
    row("decimal", u"DECIMAL(19,4)"_s, u"012.5"_s, ftFloat, 0, 12.5);
    row("double", u"DOUBLE"_s, u"-0.25"_s, ftFloat, 0, -0.25);
    row("date", u"DATE"_s, u"'2012-3-5'"_s, ftDate, 0, QDate(2012, 3, 5));
    // An all-zero date comes back as a null QVariant, not as an invalid QDate.
    row("zero date is null", u"DATE"_s, u"'0000-00-00'"_s, ftDate, 0, QVariant());
    row("time", u"TIME"_s, u"'07:08:09'"_s, ftTime, 0, QTime(7, 8, 9));
    row("datetime", u"DATETIME"_s, u"'2012-03-05 14:15:16'"_s, ftDateTime, 0,
        QDateTime(QDate(2012, 3, 5), QTime(14, 15, 16)));
    row("timestamp", u"TIMESTAMP NULL"_s, u"'2012-03-05 14:15:16'"_s, ftDateTime, 0,
        QDateTime(QDate(2012, 3, 5), QTime(14, 15, 16)));
    // The SQL escapes \r\n in the literal are stored as CR LF, and TEXT maps to ftMemo.
    row("text", u"TEXT"_s, u"'Řádek 1\\r\\nřádek 2'"_s, ftMemo, 0, u"Řádek 1\r\nřádek 2"_s);
    // The expected array is built with length 7, so the zero byte inside it does not cut it short.
    // The field must return all 7 bytes, the 0xFF included.
    row("blob", u"BLOB"_s, u"X'25504446000AFF'"_s, ftBlob, 0, QByteArray("%PDF\0\n\xff", 7));
    // A NULL value keeps the column's type and size; only the value is null.
    row("null integer", u"INT"_s, u"NULL"_s, ftInteger, 0, QVariant());
    row("null string", u"VARCHAR(5)"_s, u"NULL"_s, ftString, 5, QVariant());
}

void TstServerLink::resultColumnsMapToFieldTypes() {
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, value);
    TVendorDb db;
    // A temporary table exists only on the connection that created it. The query therefore runs
    // through db.link(), the connection that db.exec used.
    db.exec(u"create temporary table typy (hodnota %1)"_s.arg(column));
    db.exec(u"insert into typy values (%1)"_s.arg(literal));
    TZQuery& q = db.link().ZQuery1;
    q.SQL() = QStringList{u"select hodnota from typy"_s};
    q.Open();
    QCOMPARE(q.FieldCount(), 1);
    // The column was created as hodnota; looking it up as HODNOTA shows that FieldByName ignores
    // case.
    const TField* f = q.FieldByName(u"HODNOTA"_s);
    // Types are compared by name, so a failing row prints readable type names instead of numbers.
    QCOMPARE(fieldTypeName(f->DataType()), fieldTypeName(TFieldType(type)));
    QCOMPARE(f->Size(), size);
    QCOMPARE(f->Value(), value);
    q.Close();
}

void TstServerLink::textTravelsAsWindows1250() {
    TVendorDb db;
    // Every letter of the Czech alphabet, the typographic quotes and the euro sign of Windows-1250.
    const QString text = u"Příliš žluťoučký kůň úpěl ďábelské ódy ĚŠČŘŽÝÁÍÉŮÚŇŤĎ „€“"_s;
    db.exec(u"create temporary table texty (t varchar(80))"_s);
    db.exec(u"insert into texty values ('%1')"_s.arg(text));
    // The whole text comes back unchanged through a cp1250 session.
    QCOMPARE(db.value(u"select t from texty"_s).toString(), text);
    // A character the code page cannot hold becomes one "?", and the letters after it still arrive.
    db.exec(u"insert into texty values ('\u03A9 \U0001F600 žluť')"_s);
    QCOMPARE(db.value(u"select t from texty where t like '?%'"_s).toString(), u"? ? žluť"_s);
    // The row with "?" is removed so that only the first text is left for the hex check.
    db.exec(u"delete from texty where t like '?%'"_s);
    // Stored as the code page's bytes, not as something re-encoded on the way.
    QCOMPARE(db.value(u"select hex(t) from texty"_s).toString().toLatin1(),
             cp1250::encode(text).toHex().toUpper());
}

void TstServerLink::queryIsAReadOnlyCursor() {
    TVendorDb db;
    TZQuery& q = db.link().ZQuery1;
    // The SQL is given as a list of lines, which the query joins into one statement.
    q.SQL() = QStringList{u"select KOD, NAZEV"_s, u"from druh"_s, u"where KOD in ('1','4','84')"_s,
                          u"order by NAZEV"_s};
    q.Open();
    QCOMPARE(q.RecordCount(), 3);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName(u"NAZEV"_s)->AsString();
    // Records come in the ORDER BY NAZEV order, and this order decides the positions checked
    // below.
    QCOMPARE(names, (QStringList{u"Brambory"_s, u"Ječmen jarní"_s, u"Pšenice ozimá"_s}));
    // The bookmark is taken on the second record, whose KOD is 4.
    q.First();
    q.Next();
    const TBookmark mark = q.GetBookmark();
    q.Last();
    // RecNo counts from 1, so the last of three records is 3.
    QCOMPARE(q.RecNo(), 3);
    q.GotoBookmark(mark);
    QCOMPARE(q.FieldByName(u"KOD"_s)->AsString(), u"4"_s);
    // KOD 84 is the first record by name, so Locate moves back to RecNo 1 and returns true.
    QVERIFY(q.Locate(u"KOD"_s, u"84"_s));
    QCOMPARE(q.RecNo(), 1);
    // Every attempt to change data throws EDatabaseError, not ESqlError: the query refuses before
    // anything reaches the server.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Edit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Append());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName(u"KOD"_s)->SetValue(u"5"_s));
    q.Close();
    // Closing also drops the fields, so the count returns to 0.
    QCOMPARE(q.FieldCount(), 0);

    // A result with no rows still carries its structure: both columns of druh exist, Eof is true
    // at once and the fields read as null.
    q.SQL() = QStringList{u"select * from druh where KOD = 'neni'"_s};
    q.Open();
    QVERIFY(q.IsEmpty());
    QVERIFY(q.Eof());
    QCOMPARE(q.FieldCount(), 2);
    QVERIFY(q.FieldByName(u"NAZEV"_s)->IsNull());
}

void TstServerLink::memTableTakesTheStructureOver() {
    TVendorDb db;
    TZQuery& q = db.link().ZQuery1;
    // The query is not opened here; LoadRecords opens it itself.
    q.SQL() = QStringList{u"select * from zadostadre order by adresa"_s};
    TDsMemTable mem;
    mem.SetName(u"DsMemTable1"_s);
    // The ten rows of zadostadre are copied, and the count of records taken is returned.
    QCOMPARE(mem.LoadRecords(q, 0, false), 10);
    QVERIFY(!q.Active()); // a closed source is closed again
    // The memory table takes over the query's field definitions unchanged, names, types and sizes
    // alike.
    QCOMPARE(mem.FieldDefs(), q.FieldDefs());
    QStringList names;
    for (const TFieldDef& d : mem.FieldDefs())
        names << u"%1:%2:%3"_s.arg(d.Name, fieldTypeName(d.DataType)).arg(d.Size);
    QCOMPARE(names, (QStringList{u"adresa:ftString:80"_s, u"ico:ftString:12"_s, u"ulice:ftString:40"_s,
                                 u"psc:ftString:6"_s, u"obec:ftString:40"_s, u"pracoviste:ftInteger:0"_s,
                                 u"poplatek:ftFloat:0"_s, u"platnostod:ftDate:0"_s}));
    mem.First();
    QCOMPARE(mem.FieldByName(u"adresa"_s)->AsString(), u"Osiva Haná a.s., laboratoř Kroměříž"_s);
    QCOMPARE(mem.FieldByName(u"poplatek"_s)->AsFloat(), 640.0);
}

void TstServerLink::blobFieldGivesTheRawBytes() {
    TVendorDb db;
    TZQuery& q = db.link().ZQuery1;
    // The three lines are joined into one statement, so each continuation starts with a space.
    q.SQL() = QStringList{u"select obsah, length(obsah) as delka from kvor_doklady where typ = 19"_s,
                          u" AND ICO = '26789123'"_s, u" AND cislodokladu = '12/0457'"_s};
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    const TField* obsah = q.FieldByName(u"obsah"_s);
    QCOMPARE(obsah->DataType(), ftBlob);
    const QByteArray pdf = obsah->AsBytes();
    // The byte count from AsBytes equals the server's length(), so no byte was dropped or
    // re-encoded as text.
    QCOMPARE(pdf.size(), q.FieldByName(u"delka"_s)->AsInteger());
    QVERIFY(pdf.startsWith("%PDF-1."));
    // trimmed() drops the line break after the final marker before the end is checked.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    q.Close();
}

void TstServerLink::statementErrorCarriesTheServerMessage() {
    TVendorDb db;
    TZQuery& q = db.link().ZQuery1;
    q.SQL() = QStringList{u"select neni_takovy_sloupec from druh"_s};
    try {
        q.Open();
        QFAIL("the statement must fail");
    } catch (const ESqlError& e) {
        // 1054 is the server's error number for an unknown column. Its message names the column,
        // and the exception passes it on.
        QCOMPARE(e.ServerErrno(), 1054u);
        QVERIFY2(e.message().contains(u"neni_takovy_sloupec"_s), qPrintable(e.message()));
    }
    // The failed Open leaves the query closed, not half open.
    QVERIFY(!q.Active());
    // The connection stays usable after a failed statement.
    QCOMPARE(db.value(u"select 1+1"_s).toInt(), 2);
}

void TstServerLink::splitStatements_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // Statements split at ";". The ";" itself and the whitespace around each statement, the CR LF
    // included, are dropped.
    QTest::newRow("lines of a script")
        << u"BEGIN;\r\nset @@session.sql_mode=\"\";\r\nSET names cp1250;\r\ncommit;\r\n"_s
        << QStringList{u"BEGIN"_s, u"set @@session.sql_mode=\"\""_s, u"SET names cp1250"_s, u"commit"_s};
    // Line breaks inside a statement stay; only those around it are trimmed.
    QTest::newRow("statement over lines, ';' alone")
        << u"INSERT INTO t\r\nSET a = 1,\r\n b = 2\r\n;\r\n"_s
        << QStringList{u"INSERT INTO t\r\nSET a = 1,\r\n b = 2"_s};
    QTest::newRow("';' in single quotes")
        << u"set @a = 'x;y'; set @b = 1"_s << QStringList{u"set @a = 'x;y'"_s, u"set @b = 1"_s};
    QTest::newRow("';' in double quotes") << u"set @a = \"x;y\";"_s << QStringList{u"set @a = \"x;y\""_s};
    // A doubled quote does not end the literal, so the ";" after it stays inside.
    QTest::newRow("doubled quote stays inside")
        << u"set @a = 'O''Brien; a';x"_s << QStringList{u"set @a = 'O''Brien; a'"_s, u"x"_s};
    // The literal ends in two backslashes, which are one escaped backslash. The quote after them
    // therefore closes the literal.
    QTest::newRow("doubled backslash before the quote")
        << u"set @a = 'konec\\\\';set @b = ';'"_s
        << QStringList{u"set @a = 'konec\\\\'"_s, u"set @b = ';'"_s};
    // A single backslash escapes the quote, so the literal goes on up to the quote after b.
    QTest::newRow("escaped quote") << u"set @a = 'a\\';b';c"_s << QStringList{u"set @a = 'a\\';b'"_s, u"c"_s};
    QTest::newRow("backquoted name") << u"select `a;b` from t;x"_s
                                     << QStringList{u"select `a;b` from t"_s, u"x"_s};
    QTest::newRow("comments") << u"-- a; b\nselect 1; # c;d\nselect /* ; */ 2"_s
                              << QStringList{u"select 1"_s, u"select   2"_s};
    // Statements that are empty after trimming are dropped; here nothing is left.
    QTest::newRow("empty statements") << u" ; ;\r\n;"_s << QStringList{};
    // An unclosed quote swallows the rest of the script, the ";" included, into one statement.
    QTest::newRow("unclosed quote runs to the end") << u"select 'a;b"_s << QStringList{u"select 'a;b"_s};
}

void TstServerLink::splitStatements() {
    QFETCH(QString, script);
    QTEST(TZSQLProcessor::SplitStatements(script), "statements");
}

void TstServerLink::scriptRunsInOrderOnOneConnection() {
    QTemporaryDir dir;
    TServerLink link(vendorDbConfig());
    QVERIFY(link.TestSQLjakje());
    const QString path = dir.filePath(u"a.txt"_s);
    // RunScript writes the statements to the file at path, then runs them one by one on this
    // link's connection.
    link.RunScript({u"BEGIN;"_s, u"set @@session.sql_mode=\"\";"_s, u"SET names cp1250;"_s,
                    u"create temporary table poradi (n int, t varchar(20));"_s,
                    u"insert into poradi values (1, 'jedna; dvě');"_s,
                    u"set @x := (select max(n) from poradi);"_s,
                    u"insert into poradi select @x + 1, 'Žluť\\\\';"_s, u"commit;"_s},
                   path);
    // The file keeps the script as Windows-1250 text with CR LF line ends.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("BEGIN;\r\nset @@session.sql_mode=\"\";\r\n"));
    // The byte 0xEC is how the "ě" of "dvě" is written in the file.
    QVERIFY(bytes.contains("'jedna; dv\xec'"));
    QVERIFY(bytes.endsWith("commit;\r\n"));
    // Eight statements, each counted once.
    QCOMPARE(link.ZSQLProcessor1.ExecutedCount(), 8);
    link.ZQuery1.SQL() = QStringList{u"select n, t from poradi order by n"_s};
    link.ZQuery1.Open();
    // Two rows, and the second has n = 2 from @x + 1. The temporary table and @x exist only on one
    // connection, so every statement ran on the same one, in order.
    QCOMPARE(link.ZQuery1.RecordCount(), 2);
    link.ZQuery1.Last();
    QCOMPARE(link.ZQuery1.FieldByName(u"n"_s)->AsInteger(), 2);
    // The script's literal holds two backslashes, which SQL reads as one escaped backslash; one is
    // stored.
    QCOMPARE(link.ZQuery1.FieldByName(u"t"_s)->AsString(), u"Žluť\\"_s);
}

void TstServerLink::scriptStopsAtTheFirstFailure() {
    TVendorDb db;
    // InnoDB, so the BEGIN of the script opens a transaction that can roll back; a
    // non-transactional engine would keep the first insert.
    db.exec(u"create table if not exists skript_test (n int) engine=InnoDB"_s);
    // Clears rows left by an earlier run that stopped before the drop at the end.
    db.exec(u"delete from skript_test"_s);
    QTemporaryDir dir;
    TServerLink link(vendorDbConfig());
    QVERIFY(link.TestSQLjakje());
    const QString path = dir.filePath(u"a.txt"_s);
    try {
        link.RunScript({u"BEGIN;"_s, u"insert into skript_test values (1);"_s,
                        u"insert into neni_tabulka values (2);"_s, u"insert into skript_test values (3);"_s,
                        u"commit;"_s},
                       path);
        QFAIL("the script must fail");
    } catch (const ESqlError& e) {
        // 1146 is the server's error number for a table that does not exist.
        QCOMPARE(e.ServerErrno(), 1146u);
        QVERIFY2(e.message().contains(u"neni_tabulka"_s), qPrintable(e.message()));
    }
    // Counts BEGIN and the first insert. The failing third statement is not counted, and the
    // fourth never ran.
    QCOMPARE(link.ZSQLProcessor1.ExecutedCount(), 2);
    // The file is written before the first statement runs, so it remains even when the script
    // fails.
    QVERIFY(QFile::exists(path));
    // Rolled back at once, not only when the connection closes: the same connection sees nothing.
    link.ZQuery1.SQL() = QStringList{u"select count(*) as c from skript_test"_s};
    link.ZQuery1.Open();
    QCOMPARE(link.ZQuery1.FieldByName(u"c"_s)->AsInteger(), 0);
    link.ZQuery1.Close();
    // A second connection sees no rows either.
    QCOMPARE(db.count(u"from skript_test"_s), 0);
    db.exec(u"drop table skript_test"_s);
}

void TstServerLink::droppedConnectionCommitsNothing() {
    TVendorDb db;
    db.exec(u"create table if not exists skript_drop (n int) engine=InnoDB"_s);
    db.exec(u"delete from skript_drop"_s);
    QTemporaryDir dir;
    TServerLink link(vendorDbConfig());
    QVERIFY(link.TestSQLjakje());
    // The id of the script's connection, which the killer thread ends.
    const unsigned long victim = link.ZConnection1.ThreadId();

    // A second connection ends the script's connection while it waits inside the script.
    std::atomic<bool> killed{false};
    // The thread uses its own connection, because the link is blocked inside the script.
    std::thread killer([victim, &killed] {
        TVendorDb admin;
        // It checks at most 200 times, every 50 ms, about 10 s in all, and stops once the kill has
        // been sent.
        for (int i = 0; i < 200 && !killed; ++i) {
            // It waits until the victim is running the sleep, so the kill lands after BEGIN and
            // the first insert and before the second insert.
            if (admin.count(
                    u"from information_schema.processlist where id = %1 and info like 'select sleep%%'"_s.arg(
                        victim)) > 0) {
                admin.exec(u"KILL CONNECTION %1"_s.arg(victim));
                killed = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    bool raised = false;
    try {
        link.RunScript({u"BEGIN;"_s, u"insert into skript_drop values (1);"_s, u"select sleep(30);"_s,
                        u"insert into skript_drop values (2);"_s, u"commit;"_s},
                       dir.filePath(u"a.txt"_s));
    } catch (const ESqlError& e) {
        raised = true;
        QVERIFY2(!e.message().isEmpty(), "the error carries the server's message");
        // Any of these three error numbers counts as a killed or lost connection.
        QVERIFY2(e.ServerErrno() == 1927 || e.ServerErrno() == 2013 || e.ServerErrno() == 2006,
                 qPrintable(u"%1 %2"_s.arg(e.ServerErrno()).arg(e.message())));
    }
    // Joining first guarantees that killed is final when it is checked.
    killer.join();
    QVERIFY(killed);
    QVERIFY(raised);
    // BEGIN and the first insert ran; the sleep was cut off and counts as nothing.
    QCOMPARE(link.ZSQLProcessor1.ExecutedCount(), 2);
    // The first insert was inside the transaction, which ended with the connection, so nothing was
    // committed.
    QCOMPARE(db.count(u"from skript_drop"_s), 0);
    // The next attempt connects again.
    QVERIFY(link.TestSQLjakje());
    db.exec(u"drop table skript_drop"_s);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstServerLink)
#include "tst_server_link.moc"
