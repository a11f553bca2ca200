// The table dataset over dBase files: opening, properties, movement through the record cache,
// writing, deleting, Locate and Lookup, Zap and Pack as the program calls them.
#include "tst_dbf_util.h"

#include "platform/Cp1250.h"
#include "tablestore/DsCharset.h"
#include "tablestore/DsDbfTable.h"

#include <QDate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using namespace kvor;
using dbftest::Layout;

Q_DECLARE_METATYPE(kvor::TLocateOptions)

namespace {

// Runs the action and returns the message of the EDatabaseError it throws. An empty result means
// the action threw nothing. Exceptions of any other type pass through to the test unchanged.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// All tests share one temporary folder, so a file made under a name another test also uses is
// simply written over. Each test gets a fresh database from init() that points at that folder.
class TestDbfTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // This is held by pointer so that cleanup() and databaseRulesOverTableProperties can destroy
    // it while tables still refer to it.
    std::unique_ptr<TDsDatabase> m_db;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Builds a table that is not yet open, on the current database. The name given here prefixes
    // table-level error messages, as in "Dbf5: Missing TableName property".
    std::unique_ptr<TDsDbfTable> table(const QString& tableName,
                                       const QString& name = QStringLiteral("Dbf5")) {
        auto t = std::make_unique<TDsDbfTable>();
        t->SetName(name);
        t->SetDatabase(m_db.get());
        t->SetTableName(tableName);
        return t;
    }

    // adresa (C 30), KS (N 5), DATUM (D), OK (L); records from the rows, '*' rows deleted.
    QString makeAddresses(const QString& name, const QList<QList<QByteArray>>& rows,
                          const QList<int>& deleted = {}) {
        // Four fields, 1 + 30 + 5 + 8 + 1 = 45 bytes per record including the deletion flag. The
        // header is 32 + 4 * 32 + 1 = 161 bytes, figures the byte-level checks below rely on.
        Layout l;
        l.Fields = {{"adresa", 'C', 30}, {"KS", 'N', 5, 1}, {"DATUM", 'D', 8}, {"OK", 'L', 1}};
        for (int i = 0; i < rows.size(); ++i) {
            QList<QByteArray> r = rows[i];
            // Short rows are padded with empty values, so every row passes one value per field to
            // dbftest::record.
            while (r.size() < 4)
                r << QByteArray();
            // The text field is stored as Windows Czech bytes, so Czech letters round-trip through
            // AsString.
            r[0] = cp1250::encode(QString::fromUtf8(r[0]));
            // Numbers are right-justified in their width of 5, as dBase stores them: "1.0" becomes
            // "  1.0".
            r[1] = r[1].rightJustified(5);
            // The deleted list holds 1-based record numbers, hence i + 1; a listed record gets the
            // '*' flag instead of a blank.
            l.Records << dbftest::record(l, r, deleted.contains(i + 1) ? '*' : ' ');
        }
        QString p = path(name);
        dbftest::write(p, dbftest::build(l));
        return p;
    }

    // Record i holds the value i in CISLO, right-justified to six places. Tests can then compare a
    // field's value with RecNo() to see which record the cursor is on.
    QString makeNumbered(const QString& name, int count) {
        Layout l;
        l.Fields = {{"CISLO", 'N', 6}};
        for (int i = 1; i <= count; ++i)
            l.Records << dbftest::record(l, {QByteArray::number(i).rightJustified(6)});
        QString p = path(name);
        dbftest::write(p, dbftest::build(l));
        return p;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The database name set here prefixes database-level errors, as openingErrors shows with a
    // second database.
    void init() {
        m_db = std::make_unique<TDsDatabase>();
        m_db->SetName(QStringLiteral("DsDatabase1"));
        m_db->SetDatabaseName(m_dir.path());
    }

    // Tables made in a test are locals and are gone by now, so destroying the database here leaves
    // no table pointing at it.
    void cleanup() { m_db.reset(); }

    // Three kinds of messages: table-level ones carry the table's name, database-level ones carry
    // the database's name, and a file that cannot be opened reports just "Cannot open file".
    void openingErrors() {
        makeAddresses(QStringLiteral("zadost.dbf"), {{"Brno"}});
        // Built by hand because table() always sets the database.
        TDsDbfTable noDb;
        noDb.SetName(QStringLiteral("Dbf5"));
        noDb.SetTableName(QStringLiteral("zadost.dbf"));
        QCOMPARE(messageOf([&] { noDb.Open(); }), QStringLiteral("Dbf5: Missing Database property"));
        QVERIFY(!noDb.Active());

        auto noName = table(QString());
        QCOMPARE(messageOf([&] { noName->Open(); }), QStringLiteral("Dbf5: Missing TableName property"));
        QCOMPARE(messageOf([&] { noName->CreateTable(); }),
                 QStringLiteral("Dbf5: Missing TableName property"));

        auto missing = table(QStringLiteral("chybi.dbf"));
        QCOMPARE(messageOf([&] { missing->Open(); }), QStringLiteral("Cannot open file"));
        QVERIFY(!missing->Active());

        // A database with no folder name refuses to connect, and the table's Open passes that
        // refusal on.
        TDsDatabase empty;
        empty.SetName(QStringLiteral("DsDatabase2"));
        TDsDbfTable t;
        t.SetDatabase(&empty);
        t.SetTableName(QStringLiteral("zadost.dbf"));
        QCOMPARE(messageOf([&] { t.Open(); }), QStringLiteral("DsDatabase2: Database name missing"));
        QVERIFY(!empty.Connected());
    }

    // Each row picks one of the structure setters that the test below calls on an open table.
    void structurePropertiesOnlyWhileClosed_data() {
        QTest::addColumn<int>("property");
        QTest::newRow("TableName") << 0;
        QTest::newRow("Database") << 1;
        QTest::newRow("Exclusive") << 2;
        QTest::newRow("ReadOnly") << 3;
        QTest::newRow("BufferRecords") << 4;
    }

    // Every setter must throw on the open table and leave all of these properties as they were.
    void structurePropertiesOnlyWhileClosed() {
        QFETCH(int, property);
        makeAddresses(QStringLiteral("props.dbf"), {{"Brno"}});
        auto t = table(QStringLiteral("props.dbf"));
        t->Open();
        TDsDatabase other;
        QString message = messageOf([&] {
            switch (property) {
            case 0:
                t->SetTableName(QStringLiteral("x.dbf"));
                break;
            case 1:
                t->SetDatabase(&other);
                break;
            case 2:
                t->SetExclusive(true);
                break;
            case 3:
                t->SetReadOnly(true);
                break;
            case 4:
                t->SetBufferRecords(100);
                break;
            }
        });
        QCOMPARE(message, QStringLiteral("Dbf5: Cannot perform this operation on an open dataset"));
        QCOMPARE(t->TableName(), QStringLiteral("props.dbf"));
        QCOMPARE(t->Database(), m_db.get());
        // 10 is the default, since table() never sets BufferRecords.
        QCOMPARE(t->BufferRecords(), 10);
    }

    void databaseRulesOverTableProperties() {
        makeAddresses(QStringLiteral("db.dbf"), {{"Brno"}});
        auto t = table(QStringLiteral("db.dbf"));
        // Zero is not accepted and falls back to the default of 10.
        t->SetBufferRecords(0);
        QCOMPARE(t->BufferRecords(), 10);
        t->SetBufferRecords(3);
        QCOMPARE(t->BufferRecords(), 3);

        t->Open();
        QVERIFY(m_db->Connected());
        m_db->SetExclusive(true); // disconnects: the table closes
        QVERIFY(!t->Active());
        QVERIFY(!m_db->Connected());
        // The database's own Exclusive and ReadOnly settings win: the table's false setting is
        // kept but reported as true while the database says so.
        t->SetExclusive(false);
        QVERIFY(t->Exclusive());
        m_db->SetReadOnly(true);
        t->SetReadOnly(false);
        QVERIFY(t->ReadOnly());
        t->Open();
        // A read-only table refuses both Edit and setting a field while browsing, although the
        // latter is allowed on a writable table (see settingFieldsWhileBrowsing).
        QCOMPARE(messageOf([&] { t->Edit(); }), QStringLiteral("Dbf5: Cannot modify a read-only dataset"));
        QCOMPARE(
            messageOf([&] { t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("x")); }),
            QStringLiteral("Dbf5: Cannot modify a read-only dataset"));

        m_db->SetDatabaseName(m_dir.path() + QStringLiteral("/jinam"));
        QVERIFY(t->Active()); // a new folder applies at the next opening
        // Disconnecting the database closes every table that is open on it.
        m_db->SetConnected(false);
        QVERIFY(!t->Active());

        // A destroyed database is forgotten by its tables.
        m_db.reset();
        QCOMPARE(t->Database(), nullptr);
        QCOMPARE(messageOf([&] { t->Open(); }), QStringLiteral("Dbf5: Missing Database property"));
    }

    // The file repeats names in several cases. They are made unique ignoring case: the second
    // NAZEV becomes NAZEV_1, nazev becomes nazev_2 keeping its own case, and the file's own
    // NAZEV_1, now taken, becomes NAZEV_1_1.
    void fieldDefsFromTheFile() {
        Layout l;
        l.Fields = {{"NAZEV", 'C', 20}, {"NAZEV", 'C', 5}, {"nazev", 'N', 4}, {"NAZEV_1", 'C', 2},
                    {"D", 'D', 8},      {"L", 'L', 1},     {"I", 'I', 4},     {"AUTO", '+', 4},
                    {"T", '@', 8},      {"M", 'M', 10},    {"F", 'F', 10, 2}, {"Q", 'Q', 3}};
        l.Records = {dbftest::record(l, {"prvni", "druhy", "   7"})};
        dbftest::write(path(QStringLiteral("names.dbf")), dbftest::build(l));
        auto t = table(QStringLiteral("names.dbf"));
        t->Open();
        // FieldNames follows the order of the fields in the file.
        QCOMPARE(t->FieldNames(), (QStringList{"NAZEV", "NAZEV_1", "nazev_2", "NAZEV_1_1", "D", "L", "I",
                                               "AUTO", "T", "M", "F", "Q"}));
        const TFieldDefs& defs = t->FieldDefs();
        QList<TFieldType> types{ftString,  ftString,  ftFloat,    ftString, ftDate,  ftBoolean,
                                ftInteger, ftAutoInc, ftDateTime, ftMemo,   ftFloat, ftUnknown};
        for (int i = 0; i < defs.size(); ++i) {
            QCOMPARE(defs[i].DataType, types[i]);
            // FieldNo is 1-based, counting the fields in file order.
            QCOMPARE(defs[i].FieldNo, i + 1);
        }
        QCOMPARE(defs[0].Size, 20);
        QCOMPARE(defs[1].Size, 5);
        // Only the autoinc field is checked here; it is marked read-only in its definition.
        QVERIFY(defs[7].ReadOnly);
        // FieldByName ignores case, so nazev_1 finds NAZEV_1 and NAZEV_2 finds nazev_2.
        QCOMPARE(t->FieldByName(QStringLiteral("nazev_1"))->AsString(), QStringLiteral("druhy"));
        QCOMPARE(t->FieldByName(QStringLiteral("NAZEV_2"))->AsFloat(), 7.0);
        QCOMPARE(messageOf([&] { t->FieldByName(QStringLiteral("CHYBI")); }),
                 QStringLiteral("Dbf5: Field 'CHYBI' not found"));
        t->Edit();
        // A read-only field refuses a value even in edit mode, with a message that carries the
        // field's name but not the table's.
        QCOMPARE(messageOf([&] { t->FieldByName(QStringLiteral("AUTO"))->SetAsInteger(3); }),
                 QStringLiteral("Field 'AUTO' cannot be modified"));
        t->Cancel();

        // A closed table reads its structure on request and stays closed.
        t->Close();
        auto closed = table(QStringLiteral("names.dbf"));
        // UpdateFieldDefs reads the header of the closed file, renaming duplicates just as Open
        // does.
        closed->UpdateFieldDefs();
        QVERIFY(!closed->Active());
        QCOMPARE(closed->FieldDefs().size(), 12);
        QCOMPARE(closed->FieldDefs()[2].Name, QStringLiteral("nazev_2"));
    }

    void deletedRecordsAndShowDeleted() {
        // Record 1 is deleted and record 2 is live.
        makeAddresses(QStringLiteral("del.dbf"), {{"smazany"}, {"zivy"}}, {1});
        auto t = table(QStringLiteral("del.dbf"));
        t->Open();
        // With deleted records hidden, opening lands on the first live record.
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("zivy"));
        // RecordCount and RecNo count physical records, the deleted one included, so the first
        // visible record is number 2 out of 2.
        QCOMPARE(t->RecordCount(), 2);
        QCOMPARE(t->RecNo(), 2);
        // Nothing is visible before record 2, so Prior only sets Bof and the cursor stays put.
        t->Prior();
        QVERIFY(t->Bof());
        QCOMPARE(t->RecNo(), 2);

        t->SetShowDeleted(true); // at once, on the open table
        t->First();
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("smazany"));
        t->SetShowDeleted(false); // the current record disappears from view
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("zivy"));
        t->Close();

        t->SetShowDeleted(true);
        t->Open();
        // With deleted records shown from the start, opening begins at physical record 1.
        QCOMPARE(t->RecNo(), 1);

        makeAddresses(QStringLiteral("alldel.dbf"), {{"a"}, {"b"}}, {1, 2});
        auto all = table(QStringLiteral("alldel.dbf"));
        all->Open();
        // When every record is deleted, the open table is both at Eof and empty, and its fields
        // read as null.
        QVERIFY(all->Eof());
        QVERIFY(all->IsEmpty());
        QVERIFY(all->FieldByName(QStringLiteral("adresa"))->IsNull());
    }

    // Blocks of BufferRecords records: a scan reads the file once per block, never re-reads a
    // block it holds, and moving backwards reads the block that ends at the wanted record.
    void recordCacheReads_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("forwardTo");
        QTest::addColumn<int>("backTo");
        QTest::addColumn<int>("readsForward");
        QTest::addColumn<int>("readsTotal");
        // With blocks of ten, going forward to 25 reads 1-10, 11-20 and 21-30, three reads.
        // Stepping back from 21 to 20 reads block 11-20 again as the fourth read, and going on to
        // 10 reads 1-10 as the fifth. Staying within 21-30 needs no read at all.
        QTest::newRow("30 by 10, 1..25, back to 14") << 30 << 10 << 25 << 14 << 3 << 4;
        QTest::newRow("30 by 10, 1..25, back to 21") << 30 << 10 << 25 << 21 << 3 << 3;
        QTest::newRow("30 by 10, 1..25, back to 1") << 30 << 10 << 25 << 1 << 3 << 5;
        // With blocks of one, each record is its own read: 30 going forward, then one each for 29
        // and 28.
        QTest::newRow("30 by 1") << 30 << 1 << 30 << 28 << 30 << 32;
        // A file smaller than one block is read once, and moving back within it reads nothing.
        QTest::newRow("7 by 10") << 7 << 10 << 7 << 1 << 1 << 1;
        QTest::newRow("1000 by 1000") << 1000 << 1000 << 1000 << 1 << 1 << 1;
    }

    // FileReads counts reads since Open, the one that fills the first block included.
    void recordCacheReads() {
        QFETCH(int, records);
        QFETCH(int, buffer);
        QFETCH(int, forwardTo);
        QFETCH(int, backTo);
        QFETCH(int, readsForward);
        QFETCH(int, readsTotal);
        makeNumbered(QStringLiteral("cache.dbf"), records);
        auto t = table(QStringLiteral("cache.dbf"));
        t->SetBufferRecords(buffer);
        t->Open();
        // Next only steps forward, so this loop reaches forwardTo by passing through every record
        // on the way.
        while (t->RecNo() < forwardTo)
            t->Next();
        QCOMPARE(t->FieldByName(QStringLiteral("CISLO"))->AsInteger(), forwardTo);
        QCOMPARE(int(t->FileReads()), readsForward);
        while (t->RecNo() > backTo)
            t->Prior();
        QCOMPARE(t->FieldByName(QStringLiteral("CISLO"))->AsInteger(), backTo);
        QCOMPARE(int(t->FileReads()), readsTotal);
    }

    void movement() {
        makeNumbered(QStringLiteral("move.dbf"), 5);
        auto t = table(QStringLiteral("move.dbf"));
        t->Open();
        QVERIFY(!t->Eof());
        // This table reports itself as not sequenced.
        QVERIFY(!t->IsSequenced());
        t->Last();
        QCOMPARE(t->RecNo(), 5);
        // Last sets Eof at once, while the cursor is still on record 5.
        QVERIFY(t->Eof());
        t->Next();
        // A Next at the end leaves the cursor in place.
        QCOMPARE(t->RecNo(), 5); // the cursor stays on the last record
        // MoveBy returns the distance actually moved, here all three records back from 5 to 2.
        QCOMPARE(t->MoveBy(-3), -3);
        QCOMPARE(t->FieldByName(QStringLiteral("CISLO"))->AsInteger(), 2);
        TBookmark mark = t->GetBookmark();
        t->Last();
        // A bookmark of an earlier record compares as less than one of a later record.
        QVERIFY(t->CompareBookmarks(mark, t->GetBookmark()) < 0);
        t->GotoBookmark(mark);
        QCOMPARE(t->RecNo(), 2);
        t->SetRecNo(4);
        QCOMPARE(t->RecNo(), 4);
        // A record number beyond the last is ignored rather than clamped.
        t->SetRecNo(99);
        QCOMPARE(t->RecNo(), 4);

        // A bookmark of a record deleted since does not move the cursor.
        t->SetRecNo(3);
        TBookmark gone = t->GetBookmark();
        t->Delete();
        // Delete moves the cursor on to the next visible record.
        QCOMPARE(t->RecNo(), 4);
        t->First();
        // Going to the bookmark of the now deleted record 3 leaves the cursor on record 1, where
        // First put it.
        t->GotoBookmark(gone);
        QCOMPARE(t->RecNo(), 1);
    }

    void appendPostAndCancel() {
        makeAddresses(QStringLiteral("append.dbf"), {{"Brno", "1.0"}});
        QByteArray before = dbftest::read(path(QStringLiteral("append.dbf")));
        auto t = table(QStringLiteral("append.dbf"));
        t->SetExclusive(true);
        t->Open();
        // Records the data events the table sends while appending and cancelling; the test only
        // requires that some arrive.
        QSignalSpy events(t.get(), &TDataSet::dataEvent);
        t->Append();
        QVERIFY(t->FieldByName(QStringLiteral("adresa"))->IsNull());
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("Třebíč"));
        t->FieldByName(QStringLiteral("KS"))->SetAsFloat(2.5);
        // The date field keeps only the day; the time of day is dropped, and the record bytes
        // below show just the date.
        t->FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 5)));
        t->FieldByName(QStringLiteral("OK"))->SetAsBoolean(true);
        t->Post();
        // The posted record becomes record 2, the cursor staying on it.
        QCOMPARE(t->RecNo(), 2);
        t->Append();
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("zahozeny"));
        // A cancelled append writes nothing, and the cursor goes back to the record it was on.
        t->Cancel();
        QCOMPARE(t->RecNo(), 2);
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Třebíč"));
        QVERIFY(events.count() > 0);
        t->Close();

        QByteArray after = dbftest::read(path(QStringLiteral("append.dbf")));
        // 161 header bytes and 45 bytes per record, from the layout made by makeAddresses.
        const int header = 32 + 4 * 32 + 1, rec = 1 + 30 + 5 + 8 + 1;
        // Two records plus the 0x1A byte that ends the data: 161 + 90 + 1 = 252 bytes.
        QCOMPARE(after.size(), header + 2 * rec + 1);
        // The 32-bit record count at offset 4 follows the append.
        QCOMPARE(dbftest::getU32(after, 4), 2u);
        // The header's update-date bytes 1 to 3 are left as they were.
        QCOMPARE(after.mid(1, 3), before.mid(1, 3));
        // The appended record is a blank flag, then the six Czech letters padded with 24 blanks to
        // 30, then 2.5 at width 5 with one decimal, the date as year, month and day digits, and T
        // for true.
        QCOMPARE(after.mid(header + rec, rec),
                 QByteArray(" ") + cp1250::encode(u"Třebíč") + QByteArray(24, ' ') + "  2.520240229T");
        QCOMPARE(after.back(), char(0x1A));
    }

    void editRewritesInPlace() {
        makeAddresses(QStringLiteral("edit.dbf"), {{"a", "1.0"}, {"b", "2.0"}, {"c", "3.0"}});
        QByteArray before = dbftest::read(path(QStringLiteral("edit.dbf")));
        auto t = table(QStringLiteral("edit.dbf"));
        t->Open();
        t->Next();
        t->Edit();
        // A decimal comma is accepted, and the file receives a decimal point.
        t->FieldByName(QStringLiteral("KS"))->SetAsString(QStringLiteral("12,5"));
        t->Post();
        t->Close();
        QByteArray after = dbftest::read(path(QStringLiteral("edit.dbf")));
        const int header = 32 + 4 * 32 + 1, rec = 45;
        QCOMPARE(after.size(), before.size());
        // The header and record 1 are byte for byte unchanged.
        QCOMPARE(after.left(header + rec), before.left(header + rec));
        // Record 2 starts at header + rec. Skipping its flag and the 30 text bytes reaches the
        // five bytes of KS.
        QCOMPARE(after.mid(header + rec + 31, 5), QByteArray(" 12.5"));
        // Record 3 and the closing byte are untouched, so the edit rewrote record 2 in place and
        // nothing else.
        QCOMPARE(after.mid(header + 2 * rec), before.mid(header + 2 * rec));

        // After a moved-away-and-back the cache shows the posted value, not the old one.
        t->Open();
        t->Next();
        t->Next();
        t->Prior();
        QCOMPARE(t->FieldByName(QStringLiteral("KS"))->AsFloat(), 12.5);
    }

    // Values set while browsing stay in the buffer until an Edit and Post of the same record;
    // moving away drops them.
    void settingFieldsWhileBrowsing() {
        QString p = makeAddresses(QStringLiteral("browse.dbf"), {{"Brno"}, {"Jihlava"}});
        QByteArray before = dbftest::read(p);
        auto t = table(QStringLiteral("browse.dbf"));
        t->Open();
        // Setting a field while browsing leaves the table in browse mode. The change only marks
        // the buffer as modified; the file is not written.
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("Olomouc"));
        QCOMPARE(t->State(), TDataSetState::dsBrowse);
        QVERIFY(t->Modified());
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Olomouc"));
        QCOMPARE(dbftest::read(p), before);
        // Moving away and back drops the unposted value and rereads the record.
        t->Next();
        t->Prior();
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Brno"));

        // A value set while browsing and then carried into Edit is posted along with the values
        // set during the edit.
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("Olomouc"));
        t->Edit();
        t->FieldByName(QStringLiteral("KS"))->SetAsInteger(4);
        t->Post();
        t->Close();
        t->Open();
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Olomouc"));
        QCOMPARE(t->FieldByName(QStringLiteral("KS"))->AsInteger(), 4);

        // Cancel drops the browsing change as well.
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("Zlín"));
        t->Edit();
        t->Cancel();
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Olomouc"));

        // An empty table has no record to hold the value.
        makeAddresses(QStringLiteral("nothing.dbf"), {});
        auto empty = table(QStringLiteral("nothing.dbf"));
        empty->Open();
        // On an empty table, setting a field while browsing is refused as if no edit were in
        // progress.
        QCOMPARE(messageOf(
                     [&] { empty->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("x")); }),
                 QStringLiteral("Dbf5: Dataset not in edit or insert mode"));
    }

    void deleteMarksAndMoves_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("landsOn");
        QTest::newRow("first") << 1 << 2;
        QTest::newRow("middle") << 2 << 3;
        // Deleting the last record has no record after it, so the cursor moves back to the one
        // before.
        QTest::newRow("last moves back") << 3 << 2;
    }

    void deleteMarksAndMoves() {
        QFETCH(int, at);
        QFETCH(int, landsOn);
        QString p = makeNumbered(QStringLiteral("delete.dbf"), 3);
        auto t = table(QStringLiteral("delete.dbf"));
        t->Open();
        t->SetRecNo(at);
        t->Delete();
        QCOMPARE(t->RecNo(), landsOn);
        // Delete only marks the record, so the count of physical records stays at 3.
        QCOMPARE(t->RecordCount(), 3);
        QByteArray b = dbftest::read(p);
        // One field of 6 bytes: a 65-byte header and records of 1 + 6 = 7 bytes.
        const int header = 32 + 32 + 1, rec = 7;
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(b[header + (i - 1) * rec], i == at ? '*' : ' ');
        QCOMPARE(dbftest::getU32(b, 4), 3u);
        int visible = 0;
        for (t->First(); !t->Eof(); t->Next())
            ++visible;
        QCOMPARE(visible, 2);
    }

    void locate_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<TLocateOptions>("options");
        QTest::addColumn<int>("found"); // record number, 0 for none
        // The expected numbers refer to the seven records that locate() writes, of which record 7
        // is deleted.
        const TLocateOptions none = 0, ci = loCaseInsensitive, partial = loPartialKey;
        // Whole-text matching ignores the blanks that pad the field to 30.
        QTest::newRow("whole text without trailing blanks") << "adresa" << QVariant("Brno") << none << 2;
        QTest::newRow("case differs") << "adresa" << QVariant("brno") << none << 0;
        QTest::newRow("case-insensitive") << "adresa" << QVariant("brno") << ci << 2;
        QTest::newRow("case-insensitive Czech") << "adresa" << QVariant("ČESKÝ KRUMLOV") << ci << 4;
        // Without a pattern the key must match the whole field, so a longer key fails on record 2
        // and matches nothing.
        QTest::newRow("beginning is not whole") << "adresa" << QVariant("Brno-ven") << none << 0;
        // loPartialKey turns the key into a pattern: '*' stands for any run of characters and '?'
        // for one character.
        QTest::newRow("pattern star") << "adresa" << QVariant("Brno*") << partial << 2;
        QTest::newRow("pattern star inside") << "adresa" << QVariant("*venkov") << partial << 3;
        QTest::newRow("pattern question mark") << "adresa" << QVariant("Br?o-venkov") << partial << 3;
        // A pattern without wildcards still has to match the whole field.
        QTest::newRow("pattern without wildcard is whole")
            << "adresa" << QVariant("Brno-ven") << partial << 0;
        QTest::newRow("pattern case-insensitive") << "adresa" << QVariant("br*KOV") << (ci | partial) << 3;
        QTest::newRow("apostrophe matches") << "adresa" << QVariant("U Tří' lip") << none << 5;
        // An empty key matches the field of record 6, which holds only blanks.
        QTest::newRow("empty key finds an empty field") << "adresa" << QVariant("") << none << 6;
        QTest::newRow("number by value") << "KS" << QVariant(12.5) << none << 3;
        QTest::newRow("number as text") << "KS" << QVariant("12.5") << none << 3;
        // Numbers may be given as numbers or as text with either a decimal point or a comma.
        QTest::newRow("number as Czech text") << "KS" << QVariant("12,5") << none << 3;
        QTest::newRow("integer key") << "KS" << QVariant(7) << none << 4;
        QTest::newRow("number not there") << "KS" << QVariant(99) << none << 0;
        QTest::newRow("date") << "DATUM" << QVariant(QDate(2012, 3, 15)) << none << 4;
        // Dates may be given as QDate or as day.month.year text.
        QTest::newRow("date as text") << "DATUM" << QVariant("15.3.2012") << none << 4;
        QTest::newRow("boolean") << "OK" << QVariant(true) << none << 3;
        QTest::newRow("two fields") << "adresa;KS" << QVariant(QVariantList{"Brno-venkov", 12.5}) << none
                                    << 3;
        QTest::newRow("two fields, one differs")
            << "adresa;KS" << QVariant(QVariantList{"Brno", 12.5}) << none << 0;
        // Names that are not fields are dropped along with nothing else, so the single value is
        // compared with adresa and finds record 1.
        QTest::newRow("unknown names are skipped")
            << "NIC;adresa" << QVariant(QVariantList{"Tábor"}) << none << 1;
        // With several fields, a value that is not a list, or a list with fewer values than
        // fields, matches nothing.
        QTest::newRow("one value for two fields") << "adresa;KS" << QVariant("Brno") << none << 0;
        QTest::newRow("too few values") << "adresa;KS" << QVariant(QVariantList{"Brno"}) << none << 0;
        QTest::newRow("deleted records are not found") << "adresa" << QVariant("smazany") << none << 0;
    }

    void locate() {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(TLocateOptions, options);
        QFETCH(int, found);
        makeAddresses(QStringLiteral("zadostad.dbf"),
                      {{"Tábor", "1.0", "20200101", "F"},
                       {"Brno", "2.0", "", "F"},
                       {"Brno-venkov", "12.5", "", "T"},
                       {"Český Krumlov", "7.0", "20120315"},
                       {"U Tří' lip", "3.0"},
                       {"", "4.0"},
                       {"smazany"}},
                      {7});
        auto t = table(QStringLiteral("zadostad.dbf"), QStringLiteral("DbfAd"));
        t->Open();
        // Starting on record 6 lets a miss be told from a find, because the cursor stays on 6 when
        // nothing is found.
        t->SetRecNo(6);
        int before = 0, after = 0;
        // BeforeScroll fires once for every Locate, even a failed one; AfterScroll fires only when
        // a record is found, including record 6 itself.
        t->BeforeScroll = [&](TDataSet&) { ++before; };
        t->AfterScroll = [&](TDataSet&) { ++after; };
        QCOMPARE(t->Locate(fields, values, options), found != 0);
        QCOMPARE(t->RecNo(), found != 0 ? found : 6);
        QCOMPARE(before, 1);
        QCOMPARE(after, found != 0 ? 1 : 0);
    }

    void locateScansFromTheFirstRecord() {
        makeAddresses(QStringLiteral("twice.dbf"), {{"Brno"}, {"Praha"}, {"Brno"}});
        auto t = table(QStringLiteral("twice.dbf"));
        t->Open();
        t->SetRecNo(3);
        // Locate starts from the first record, not from the cursor, so it finds record 1 rather
        // than record 3.
        QVERIFY(t->Locate(QStringLiteral("adresa"), QStringLiteral("Brno")));
        QCOMPARE(t->RecNo(), 1);
        // Lookup returns the requested fields as a list, giving an invalid QVariant for the empty
        // KS field, and here leaves the cursor on the record it found.
        QCOMPARE(t->Lookup(QStringLiteral("adresa"), QStringLiteral("Praha"), QStringLiteral("adresa;KS")),
                 QVariant(QVariantList{QStringLiteral("Praha"), QVariant()}));
        QCOMPARE(t->RecNo(), 2);
        // A failed Lookup returns an invalid QVariant and leaves the cursor where it was.
        QVERIFY(!t->Lookup(QStringLiteral("adresa"), QStringLiteral("praha"), QStringLiteral("adresa"))
                     .isValid());
        QCOMPARE(t->RecNo(), 2);
        // A key longer than 255 characters counts by its first 255.
        QString longKey = QStringLiteral("Brno") + QString(300, u'x');
        // Cut to 255 characters, the key is "Brno" and 251 x's with no wildcard, which no record
        // matches.
        QVERIFY(!t->Locate(QStringLiteral("adresa"), longKey, loPartialKey));
        // The 301 stars are cut to 255, still a pattern that matches any text.
        QVERIFY(t->Locate(QStringLiteral("adresa"), QStringLiteral("*") + QString(300, u'*'), loPartialKey));
    }

    void zapAndPackAsTheProgramCallsThem() {
        QString p = makeAddresses(QStringLiteral("zadost.dbf"), {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
        auto t = table(QStringLiteral("zadost.dbf"));
        t->SetExclusive(true);
        t->Open();
        // Zap on an exclusive table empties it at once.
        t->Zap();
        QVERIFY(t->Eof());
        QVERIFY(t->IsEmpty());
        t->Pack();
        t->Close();
        // After Pack the file is just the 161-byte header, without even the closing 0x1A byte.
        QCOMPARE(dbftest::read(p).size(), 32 + 4 * 32 + 1);
        t->Open();
        QVERIFY(t->IsEmpty());
        t->Append();
        t->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("novy"));
        t->Post();
        QCOMPARE(t->RecNo(), 1);
        // Offset 161 is the first record: a blank flag, then the text.
        QCOMPARE(dbftest::read(p).mid(161, 5), QByteArray(" novy"));
        t->Close();
        // One record and the closing byte are added again: 161 + 45 + 1 bytes.
        QCOMPARE(dbftest::read(p).size(), 32 + 4 * 32 + 1 + 45 + 1);
    }

    void packRepositionsTheCursor() {
        makeNumbered(QStringLiteral("pack.dbf"), 6);
        auto t = table(QStringLiteral("pack.dbf"));
        t->SetExclusive(true);
        t->Open();
        t->SetRecNo(2);
        t->Delete();
        t->SetRecNo(5);
        // Deleting record 5 moves the cursor on to 6.
        t->Delete(); // now on 6
        t->Pack();
        // Pack removes the two deleted records and puts the cursor on the first record.
        QCOMPARE(t->RecordCount(), 4);
        QCOMPARE(t->RecNo(), 1);
        // Editing after Pack writes the record the cursor shows, not the one that was at its number.
        t->Last();
        // The last record is now number 4 but still holds the value 6.
        QCOMPARE(t->FieldByName(QStringLiteral("CISLO"))->AsInteger(), 6);
        t->Edit();
        t->FieldByName(QStringLiteral("CISLO"))->SetAsInteger(60);
        t->Post();
        QList<int> values;
        for (t->First(); !t->Eof(); t->Next())
            values << t->FieldByName(QStringLiteral("CISLO"))->AsInteger();
        // Only the record holding 6 changed; records 1, 3 and 4 kept their values.
        QCOMPARE(values, (QList<int>{1, 3, 4, 60}));
    }

    void zapAndPackRefusals() {
        makeAddresses(QStringLiteral("cenik.dbf"), {{"a"}});
        auto shared = table(QStringLiteral("cenik.dbf"), QStringLiteral("DsDbfTable33"));
        // Pack on a closed table fails with "Invalid handle", while Zap on a closed table does
        // nothing.
        QCOMPARE(messageOf([&] { shared->Pack(); }), QStringLiteral("Invalid handle"));
        shared->Zap(); // closed: nothing
        shared->Open();
        // A table opened without Exclusive refuses both Zap and Pack and stays open.
        QCOMPARE(messageOf([&] { shared->Zap(); }), QStringLiteral("Table is busy"));
        QCOMPARE(messageOf([&] { shared->Pack(); }), QStringLiteral("Table is busy"));
        QVERIFY(shared->Active());

        // A second shared reader is welcome, an exclusive opener is not.
        auto reader = table(QStringLiteral("cenik.dbf"), QStringLiteral("DsDbfTable34"));
        reader->Open();
        auto writer = table(QStringLiteral("cenik.dbf"), QStringLiteral("DsDbfTable1"));
        writer->SetExclusive(true);
        // An exclusive open fails while two shared openers hold the file, and so does CreateTable.
        QCOMPARE(messageOf([&] { writer->Open(); }), QStringLiteral("Cannot open file"));
        QVERIFY(!writer->Active());
        writer->SetFieldDefs({{QStringLiteral("A"), ftString, 3}});
        QCOMPARE(messageOf([&] { writer->CreateTable(); }), QStringLiteral("Cannot open file"));
    }

    void rewritingATableFromDefinitions() {
        QString p = makeAddresses(QStringLiteral("cenik2.dbf"), {{"stary"}});
        auto t = table(QStringLiteral("cenik2.dbf"), QStringLiteral("DsDbfTable1"));
        // A float field is given without a size.
        t->SetFieldDefs({{QStringLiteral("DRUH"), ftString, 28},
                         {QStringLiteral("NC"), ftFloat},
                         {QStringLiteral("KOD"), ftInteger}});
        t->SetExclusive(true);
        // CreateTable replaces the existing file with one built from these definitions and leaves
        // the table closed.
        t->CreateTable();
        QVERIFY(!t->Active());
        t->Open();
        QVERIFY(t->IsEmpty());
        QCOMPARE(t->FieldNames(), (QStringList{"DRUH", "NC", "KOD"}));
        QCOMPARE(t->FieldDefs()[1].DataType, ftFloat);
        for (int i = 0; i < 3; ++i) {
            t->Append();
            t->FieldByName(QStringLiteral("DRUH"))->SetAsString(QStringLiteral("Pšenice ozimá %1").arg(i));
            t->FieldByName(QStringLiteral("NC"))->SetAsFloat(12.5 * i);
            t->FieldByName(QStringLiteral("KOD"))->SetAsInteger(-i);
            t->Post();
        }
        t->Close();
        QByteArray b = dbftest::read(p);
        // The header counts exactly the three appended records.
        QCOMPARE(dbftest::getU32(b, 4), 3u);
        t->Open();
        t->Last();
        QCOMPARE(t->FieldByName(QStringLiteral("DRUH"))->AsString(), QStringLiteral("Pšenice ozimá 2"));
        // The third record holds 12.5 * 2 = 25 and -2.
        QCOMPARE(t->FieldByName(QStringLiteral("NC"))->AsFloat(), 25.0);
        QCOMPARE(t->FieldByName(QStringLiteral("KOD"))->AsInteger(), -2);
    }

    // Two openers that share a writable table take turns: "A+x" appends x through opener A,
    // "B-1" makes opener B delete record 1. The file must hold every record and the true count.
    void sharedWritersTakeTurns_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("records"); // in file order, '*' before a deleted one
        QTest::newRow("appends in turn") << "A+jedna B+dva A+tri" << QStringList{"jedna", "dva", "tri"};
        QTest::newRow("second opener appends twice")
            << "A+jedna B+dva B+tri A+ctyri" << QStringList{"jedna", "dva", "tri", "ctyri"};
        QTest::newRow("delete after the other's append")
            << "A+jedna B+dva A+tri B-1" << QStringList{"*jedna", "dva", "tri"};
        QTest::newRow("append after the other's delete")
            << "A+jedna A-1 B+dva A+tri" << QStringList{"*jedna", "dva", "tri"};
    }

    void sharedWritersTakeTurns() {
        QFETCH(QString, steps);
        QFETCH(QStringList, records);
        // The table starts empty, so the record numbers in the steps refer to records appended
        // during the test.
        const QString p = makeAddresses(QStringLiteral("sdilena.dbf"), {});
        std::map<QChar, std::unique_ptr<TDsDbfTable>> openers;
        for (QChar who : {u'A', u'B'}) {
            openers[who] = table(QStringLiteral("sdilena.dbf"), QStringLiteral("Dbf") + who);
            openers[who]->Open();
        }
        for (const QString& step : steps.split(u' ')) {
            // The first character of a step picks the opener, the second picks append or delete,
            // and the rest is the text to append or the record number to delete.
            TDsDbfTable& t = *openers[step[0]];
            if (step[1] == u'+') {
                t.Append();
                t.FieldByName(QStringLiteral("adresa"))->SetAsString(step.mid(2));
                t.Post();
            } else {
                t.SetRecNo(step.mid(2).toInt());
                t.Delete();
            }
        }
        // Both openers are destroyed before the file is read.
        openers.clear();
        const QByteArray b = dbftest::read(p);
        // The header and record lengths are read from offsets 8 and 10 instead of being computed,
        // so the checks do not depend on the layout.
        const int headerLength = dbftest::getU16(b, 8), recordLength = dbftest::getU16(b, 10);
        QCOMPARE(dbftest::getU32(b, 4), std::uint32_t(records.size()));
        // The count, the size and the closing byte must all agree with the number of records both
        // openers wrote.
        QCOMPARE(b.size(), headerLength + records.size() * recordLength + 1);
        QCOMPARE(b.back(), char(0x1A));
        for (int i = 0; i < records.size(); ++i) {
            const QByteArray r = b.mid(headerLength + i * recordLength, recordLength);
            const bool deleted = records[i].startsWith(u'*');
            QCOMPARE(r[0], deleted ? '*' : ' ');
            // Bytes 1 to 30 of each record hold the text, trimmed of their padding.
            QCOMPARE(r.mid(1, 30).trimmed(), records[i].mid(deleted ? 1 : 0).toLatin1());
        }
    }

    // A table copied from Windows may carry its name in any case: it is opened and replaced under
    // that name; a table that does not exist yet is created with the name as given.
    void fileNameCase_data() {
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("afterCreate");
        // An existing file keeps the case it has on disk when it is replaced.
        QTest::newRow("upper case on disk") << "CENIK.DBF"
                                            << "cenik.dbf"
                                            << "CENIK.DBF";
        QTest::newRow("mixed case asked") << "cenik.dbf"
                                          << "Cenik.DBF"
                                          << "cenik.dbf";
        // Without a file on disk, CreateTable uses the name as given.
        QTest::newRow("new table") << QString() << "Nova.dbf"
                                   << "Nova.dbf";
    }

    void fileNameCase() {
        QFETCH(QString, onDisk);
        QFETCH(QString, tableName);
        QFETCH(QString, afterCreate);
        // Uses its own folder so that the listing below sees only this table's file.
        QTemporaryDir dir;
        m_db->SetDatabaseName(dir.path());
        if (!onDisk.isEmpty()) {
            Layout l;
            l.Fields = {{"DRUH", 'C', 5}};
            l.Records << dbftest::record(l, {"Oves"});
            QVERIFY(dbftest::write(dir.filePath(onDisk), dbftest::build(l)));
            auto t = table(tableName);
            t->Open();
            QCOMPARE(t->RecordCount(), 1);
            QCOMPARE(t->FieldByName(QStringLiteral("DRUH"))->AsString(), QStringLiteral("Oves"));
        }
        auto t = table(tableName);
        t->SetFieldDefs({{QStringLiteral("NAZEV"), ftString, 8}});
        t->CreateTable();
        // Exactly one file remains, so the replacement reused the existing file's name rather than
        // adding a second file under another case.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{afterCreate});
        t->Open();
        QCOMPARE(t->FieldNames(), QStringList{QStringLiteral("NAZEV")});
        QCOMPARE(t->RecordCount(), 0);
    }

    void invalidFilterIsRefused() {
        makeAddresses(QStringLiteral("filter.dbf"), {{"a"}});
        auto t = table(QStringLiteral("filter.dbf"));
        t->Open();
        // The filter text ends in a dangling AND.
        t->SetFilter(QStringLiteral("adresa='a' AND"));
        // Turning the bad filter on for an open table throws and leaves the table unfiltered.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFiltered(true));
        QVERIFY(!t->Filtered());
        t->Close();
        // On a closed table the flag is accepted, and the bad filter surfaces instead when Open
        // fails, leaving the table closed.
        t->SetFiltered(true);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Open());
        QVERIFY(!t->Active());
    }

    // Text is read two ways: AsString straight from the record's bytes, Value() as a QVariant.
    // Both must tell the same text, whatever the bytes of the field, with a character set too.
    void textAndValueAgree_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("charset");
        // Each byte pattern runs twice: once with the default character set and once with IBM852.
        for (const char* charset : {"", "IBM852"}) {
            auto row = [&](const char* name, const QByteArray& bytes) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, charset))) << bytes << charset;
            };
            row("plain", "Brno");
            row("leading and trailing blanks", "  Brno  ");
            row("blanks only", QByteArray(30, ' '));
            row("NUL first", QByteArray("\0abc", 4));
            row("NUL inside", QByteArray("ab\0cd  ", 8));
            // Bytes above 0x7F, left as they stand.
            row("upper half", "\x8a\xe8\xe1\xfd \xa0");
            row("full width", QByteArray(30, 'x'));
        }
    }

    void textAndValueAgree() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, charset);
        Layout l;
        l.Fields = {{"adresa", 'C', 30}};
        l.Records << dbftest::record(l, {bytes});
        dbftest::write(path(QStringLiteral("text.dbf")), dbftest::build(l));
        auto t = table(QStringLiteral("text.dbf"));
        // The charset is only set for the rows that name one.
        if (!charset.isEmpty()) t->SetCharset(TDbfCharset::byName(charset));
        t->Open();
        const TField* f = t->FieldByName(QStringLiteral("adresa"));
        const QVariant v = f->Value();
        // An invalid Value counts as empty text.
        QCOMPARE(f->AsString(), v.isValid() ? v.toString() : QString());
        // The field is null only when all 30 of its bytes are blanks. Leading NULs, NULs inside
        // and a full field of letters are not null.
        QCOMPARE(f->IsNull(), bytes.count(' ') == bytes.size() && bytes.size() == 30);
    }

    // A reader sees what another opener of the table wrote once it reads the block again, and an
    // exclusive opener that read its records may empty, pack and refill the table under them.
    void readsFollowTheFile_data() {
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("records");
        QTest::newRow("BufferRecords 1") << 1 << 30;
        QTest::newRow("BufferRecords 10") << 10 << 30;
        QTest::newRow("BufferRecords 1000") << 1000 << 30;
        // Blocks of 90 KB, which are read rather than copied out of a mapping.
        QTest::newRow("BufferRecords 2000, large blocks") << 2000 << 3000;
    }

    void readsFollowTheFile() {
        QFETCH(int, buffer);
        QFETCH(int, records);
        // The name of the last record, used to check Last before and after Pack.
        const QString last = QStringLiteral("r%1").arg(records);
        QList<QList<QByteArray>> rows;
        for (int i = 1; i <= records; ++i)
            rows << QList<QByteArray>{"r" + QByteArray::number(i)};
        makeAddresses(QStringLiteral("follow.dbf"), rows);
        auto reader = table(QStringLiteral("follow.dbf"), QStringLiteral("Dbf1"));
        // The reader is read-only and reads blocks of the row's size, while the writer keeps the
        // default.
        reader->SetReadOnly(true);
        reader->SetBufferRecords(buffer);
        reader->Open();
        auto writer = table(QStringLiteral("follow.dbf"), QStringLiteral("Dbf2"));
        writer->Open();
        // A record past the middle, e.g. 25 of 30, so that with small blocks the reader's first
        // block does not hold it.
        writer->SetRecNo(records / 2 + 10);
        writer->Edit();
        writer->FieldByName(QStringLiteral("adresa"))->SetAsString(QStringLiteral("změněno"));
        writer->Post();
        reader->Refresh(); // drops the block the reader holds
        reader->SetRecNo(records / 2 + 10);
        QCOMPARE(reader->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("změněno"));
        reader->Close();
        writer->Close();

        // The third opener opens exclusively after the reader and writer are closed, as an
        // exclusive open requires.
        auto own = table(QStringLiteral("follow.dbf"));
        own->SetExclusive(true);
        own->SetBufferRecords(buffer);
        own->Open();
        own->Last();
        QCOMPARE(own->FieldByName(QStringLiteral("adresa"))->AsString(), last);
        own->SetRecNo(3);
        own->Delete();
        own->Pack();
        // Pack removes the deleted record 3, so the count drops by one while the last record stays
        // last.
        QCOMPARE(own->RecordCount(), records - 1);
        own->Last();
        QCOMPARE(own->FieldByName(QStringLiteral("adresa"))->AsString(), last);
        // After Zap and two appends the scan shows only the new records, none of the earlier ones
        // still held in its blocks.
        own->Zap();
        for (const char* name : {"nový 1", "nový 2"}) {
            own->Append();
            own->FieldByName(QStringLiteral("adresa"))->SetAsString(QString::fromUtf8(name));
            own->Post();
        }
        QStringList seen;
        for (own->First(); !own->Eof(); own->Next())
            seen << own->FieldByName(QStringLiteral("adresa"))->AsString();
        QCOMPARE(seen, (QStringList{QStringLiteral("nový 1"), QStringLiteral("nový 2")}));
    }

    void codePageChangesAtOnce() {
        makeAddresses(QStringLiteral("cp.dbf"), {{"Šek"}});
        auto t = table(QStringLiteral("cp.dbf"));
        t->Open();
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Šek"));
        // The same byte is another letter in the DOS Czech page: the field shows it at once.
        t->SetCodePage(dBASE_CSY_cp852);
        QCOMPARE(t->CodePage(), dBASE_CSY_cp852);
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Őek"));
        // Switching back to ascii_ANSI restores the first reading of the same byte.
        t->SetCodePage(ascii_ANSI);
        QCOMPARE(t->FieldByName(QStringLiteral("adresa"))->AsString(), QStringLiteral("Šek"));
    }
};

// Runs each private slot as a test, under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestDbfTable)
#include "tst_dbf_table.moc"
