// The memory table: identifiers and autoincrement values, insert and delete positions, structure
// copies, loading and saving between datasets, sorting, locating and the record filter event.
#include "FieldDef.h"
#include "tablestore/DsMemTable.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace kvor;
using namespace Qt::StringLiterals;

namespace {

using fieldtest::def;

// Each row becomes one record through Append and Post; only valid values are set, so an invalid
// QVariant leaves that field null. The cursor ends on the first record, which the tests that call
// SetRecNo or Next afterwards rely on.
void append(TDataSet& t, const QList<QVariantList>& rows) {
    for (const QVariantList& row : rows) {
        t.Append();
        for (int i = 0; i < row.size(); ++i)
            if (row[i].isValid()) t.Fields(i)->SetValue(row[i]);
        t.Post();
    }
    t.First();
}

// Opens t with the given fields and appends the rows (an invalid QVariant leaves a field null).
// A persistent table gets its rows again whenever it opens, like a table over a file.
void load(TDsMemTable& t, const TFieldDefs& defs, const QList<QVariantList>& rows, bool persistent = false) {
    // Tables without a name get "Mem", which is why the errors checked later start with "Mem: ".
    if (t.Name().isEmpty()) t.SetName(u"Mem"_s);
    // The table is closed before its structure is set, and AfterOpen is installed before Open so
    // that it already runs on this opening.
    t.Close();
    t.SetFieldDefs(defs);
    // The rows are captured by value, so the handler still has them after load returns. Every
    // later Open appends them again, which lets loadRecords close its source and still read three
    // records from it.
    if (persistent) t.AfterOpen = [rows](TDataSet& ds) { append(ds, rows); };
    t.Open();
    // A non-persistent table gets its rows only once, so Close followed by Open leaves it empty,
    // as the reopening cases in identifiers and autoIncrement expect.
    if (!persistent) append(t, rows);
}

// NAZEV r1..rN, CISLO 1..N.
void names(TDsMemTable& t, int rows, bool persistent = false) {
    // For rows = 3 the data is ("r1", 1), ("r2", 2), ("r3", 3), so CISLO equals the record's
    // 1-based position.
    QList<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
        data << QVariantList{u"r%1"_s.arg(i), i};
    load(t, {def(u"NAZEV"_s, ftString, 20), def(u"CISLO"_s, ftInteger)}, data, persistent);
}

// The values of one field over the visible records, from the first; the cursor ends past the last.
QString column(TDataSet& t, const QString& field = u"NAZEV"_s) {
    QStringList values;
    // A null or empty value still adds an empty item to the join, so saveRecords can expect "p"
    // followed by one space per copied record.
    for (t.First(); !t.Eof(); t.Next())
        values << t.FieldByName(field)->AsString();
    return values.join(u' ');
}

int idOf(const TDataSet& t) {
    TBookmark b = t.GetBookmark();
    // A 4-byte bookmark is read as a big-endian unsigned number and compared with the expected
    // identifier; a bookmark of any other size gives 0.
    return b.size() == 4 ? int(qFromBigEndian<quint32>(b.constData())) : 0;
}

// Returns the message of an EDatabaseError thrown by f, or an empty string when f returns
// normally. Exceptions of other types pass through to the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Each *_data slot fills the table of cases that QFETCH reads in the slot of the same name.
class TestMemTable : public QObject {
    Q_OBJECT
private slots:
    void identifiers_data();
    void identifiers();
    void autoIncrement();
    void insertPosition_data();
    void insertPosition();
    void setRecNo_data();
    void setRecNo();
    void capacity();
    void copyStructure();
    void loadRecords_data();
    void loadRecords();
    void loadEmptySource();
    void loadConversionFailureKeepsEarlierRecords();
    void saveRecords_data();
    void saveRecords();
    void saveFailureWritesNoHalfRecord();
    void sort_data();
    void sort();
    void sortKeepsCurrentAndRefusesUnsuitableFields();
    void locate_data();
    void locate();
    void filterEvent();
};

void TestMemTable::identifiers_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deletes"); // from the last record backwards
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<int>("newId");
    QTest::newRow("deleting the only record restarts") << 1 << 1 << false << 1;
    QTest::newRow("deleting all records restarts") << 3 << 3 << false << 1;
    // With 3 records the identifiers are 1, 2 and 3. Deleting record 3 still gives the next append
    // identifier 4, while deleting all 3 restarts at 1.
    QTest::newRow("deleted identifier is not reused") << 3 << 1 << false << 4;
    QTest::newRow("reopening restarts") << 3 << 0 << true << 1;
}

void TestMemTable::identifiers() {
    QFETCH(int, deletes);
    // A record built directly with identifier 7 and no values reports that identifier.
    TMemoryRecord probe(7, {});
    QCOMPARE(probe.Id(), 7);
    TDsMemTable t;
    QFETCH(int, rows);
    names(t, rows);
    for (int i = 0; i < deletes; ++i) {
        // Last before every Delete removes the records from the end.
        t.Last();
        t.Delete();
    }
    QFETCH(bool, reopen);
    if (reopen) {
        t.Close();
        t.Open();
    }
    t.Append();
    t.FieldByName(u"NAZEV"_s)->SetAsString(u"new"_s);
    t.Post();
    QFETCH(int, newId);
    // After Post the cursor is on the new record, so its bookmark carries the identifier that was
    // just given out.
    QCOMPARE(idOf(t), newId);
}

void TestMemTable::autoIncrement() {
    TDsMemTable t;
    // The ID values are left invalid, so the table fills them in as 1 and 2.
    load(t, {def(u"ID"_s, ftAutoInc, 0, true), def(u"NAZEV"_s, ftString, 10)},
         {{QVariant(), u"a"_s}, {QVariant(), u"b"_s}});
    QCOMPARE(column(t, u"ID"_s), u"1 2"_s);
    t.Edit();
    // Setting an autoincrement field while editing throws, and errorOf returns the message.
    QCOMPARE(errorOf([&] { t.FieldByName(u"ID"_s)->SetAsInteger(9); }), u"Field 'ID' cannot be modified"_s);
    // Cancel takes the table out of edit state before the deletes.
    t.Cancel();
    // Emptying the table restarts the identifiers but not the autoincrement values.
    while (!t.IsEmpty())
        t.Delete();
    t.Append();
    t.Post();
    // Emptying the table restarts identifiers at 1, but the autoincrement value continues from 2
    // to 3.
    QCOMPARE(t.FieldByName(u"ID"_s)->AsInteger(), 3);
    QCOMPARE(idOf(t), 1);
    t.Close();
    t.Open();
    t.Append();
    t.Post();
    // Reopening the non-persistent table restarts the autoincrement value at 1 as well.
    QCOMPARE(t.FieldByName(u"ID"_s)->AsInteger(), 1);
}

void TestMemTable::insertPosition_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("recNo");
    // Three records with the cursor on 2: Insert puts x before r2, giving "r1 x r2 r3", and the
    // cursor stays on x at record 2.
    QTest::newRow("insert before current") << 3 << 2 << false << "r1 x r2 r3" << 2;
    QTest::newRow("insert before first") << 3 << 1 << false << "x r1 r2 r3" << 1;
    QTest::newRow("insert into empty") << 0 << 1 << false << "x" << 1;
    // Append ignores the cursor at 1 and adds x after r3, at record 4.
    QTest::newRow("append goes last") << 3 << 1 << true << "r1 r2 r3 x" << 4;
}

void TestMemTable::insertPosition() {
    TDsMemTable t;
    QFETCH(int, rows);
    names(t, rows);
    QFETCH(int, at);
    t.SetRecNo(at);
    QFETCH(bool, append);
    append ? t.Append() : t.Insert();
    t.FieldByName(u"NAZEV"_s)->SetAsString(u"x"_s);
    t.Post();
    QFETCH(int, recNo);
    QCOMPARE(t.RecNo(), recNo);
    QCOMPARE(t.FieldByName(u"NAZEV"_s)->AsString(), u"x"_s);
    QFETCH(QString, order);
    QCOMPARE(column(t), order);
}

void TestMemTable::setRecNo_data() {
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("last") << 3 << 3;
    // 0 and 4 both lie outside 1..3, so the cursor stays on record 2, where Next at the start of
    // the test left it.
    QTest::newRow("zero ignored") << 0 << 2;
    QTest::newRow("past end ignored") << 4 << 2;
}

void TestMemTable::setRecNo() {
    TDsMemTable t;
    names(t, 3);
    t.Next();
    QFETCH(int, recNo);
    t.SetRecNo(recNo);
    QFETCH(int, expected);
    QCOMPARE(t.RecNo(), expected);
    QCOMPARE(t.FieldByName(u"CISLO"_s)->AsInteger(), expected);
    // Without a filter the table reports itself sequenced; filterEvent checks the opposite once a
    // filter is on.
    QVERIFY(t.IsSequenced());
}

void TestMemTable::capacity() {
    TDsMemTable t;
    names(t, 3);
    t.SetCapacity(100);
    QVERIFY(t.Capacity() >= 100);
    // A negative capacity leaves the earlier 100 in place.
    t.SetCapacity(-1);
    QVERIFY(t.Capacity() >= 100);
    // Zero may shrink the capacity, but never below the 3 records held, and those records stay
    // intact.
    t.SetCapacity(0);
    QVERIFY(t.Capacity() >= 3);
    QCOMPARE(column(t), u"r1 r2 r3"_s);
}

void TestMemTable::copyStructure() {
    TDsMemTable source, t;
    source.SetFieldDefs({def(u"A"_s, ftString, 5), def(u"K"_s, ftUnknown), def(u"M"_s, ftMemo)});
    t.SetName(u"Mem2"_s);
    t.CopyStructureFrom(&source);
    // The ftUnknown field K is left out of the copied structure; A and M keep their order.
    QCOMPARE(t.FieldNames(), (QStringList{u"A"_s, u"M"_s}));
    // Fields handed out before opening stay the fields of the open table.
    TField* a = t.FieldByName(u"A"_s);
    t.Open();
    // The pointer taken from the closed table is the same field object after Open.
    QCOMPARE(t.FieldByName(u"A"_s), a);
    // Copying a structure into an open table throws, and the message is prefixed with the table
    // name.
    QCOMPARE(errorOf([&] { t.CopyStructureFrom(&source); }),
             u"Mem2: Cannot perform this operation on an open dataset"_s);
    t.Close();
    // SetFieldDefs copies K as well, so Open fails on it and the table stays closed.
    t.SetFieldDefs(source.FieldDefs());
    QCOMPARE(errorOf([&] { t.Open(); }), u"Field 'K' is of an unknown type"_s);
    QVERIFY(!t.Active());
}

void TestMemTable::loadRecords_data() {
    QTest::addColumn<bool>("sourceOpen");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("loaded");
    // An open source stands on its second record.
    QTest::newRow("open, all from first") << true << 0 << "r1 r2 r3";
    QTest::newRow("closed, all") << false << 0 << "r1 r2 r3";
    QTest::newRow("open, two from current") << true << 2 << "r2 r3";
    // A count larger than the records left after the current one copies only r2 and r3.
    QTest::newRow("open, more than there are") << true << 5 << "r2 r3";
    QTest::newRow("closed, one from first") << false << 1 << "r1";
}

void TestMemTable::loadRecords() {
    QFETCH(bool, sourceOpen);
    QFETCH(QString, loaded);
    TDsMemTable source, t;
    // The source is persistent, so a closed source refills its three rows when LoadRecords opens
    // it.
    names(source, 3, true);
    if (sourceOpen)
        source.Next();
    else
        source.Close();
    // Whatever the table held before is replaced, structure included.
    load(t, {def(u"X"_s, ftFloat)}, {{1.5}});
    // The sort is set beforehand so that the test can show LoadRecords clears it.
    t.SortByFields(u"X"_s);
    QSignalSpy spy(&t, &TDataSet::dataEvent);

    QFETCH(int, count);
    int copied = t.LoadRecords(source, count);
    // The number copied equals the words in loaded, for example "r2 r3" has one space, so 2.
    QCOMPARE(copied, int(loaded.count(u' ')) + 1);
    // The source ends open or closed exactly as it was before the call.
    QCOMPARE(source.Active(), sourceOpen);
    QCOMPARE(t.FieldNames(), (QStringList{u"NAZEV"_s, u"CISLO"_s}));
    QVERIFY(t.SortFields().isEmpty());
    QCOMPARE(t.RecNo(), 1);
    QCOMPARE(spy.count(), 1); // bound controls hear of it once, at the end
    QCOMPARE(column(t), loaded);
}

void TestMemTable::loadEmptySource() {
    TDsMemTable source, t, other;
    names(source, 0);
    // An empty source still gives an open, empty table with the source's fields.
    QCOMPARE(t.LoadRecords(source), 0);
    QVERIFY(t.Active() && t.IsEmpty() && t.Eof());
    QCOMPARE(t.FieldNames(), source.FieldNames());
    QCOMPARE(t.SaveRecords(other), 0);
    // Saving from an empty table, and loading a table into itself, both copy nothing.
    QCOMPARE(t.LoadRecords(t), 0);
}

void TestMemTable::loadConversionFailureKeepsEarlierRecords() {
    TDsMemTable source, t;
    // The third value, "abc", cannot become a float, while the values before it use a decimal
    // comma.
    load(source, {def(u"CENA"_s, ftString, 10)}, {{u"1,5"_s}, {u"2,25"_s}, {u"abc"_s}, {u"4"_s}}, true);
    source.Close();
    load(t, {def(u"CENA"_s, ftFloat)}, {{0.5}});
    QVERIFY_THROWS_EXCEPTION(EConvertError, t.LoadRecords(source, 0, true));
    QCOMPARE(t.State(), TDataSetState::dsBrowse);
    QCOMPARE(t.RecNo(), 1);
    // The table's own record 0,5 remains first, followed by the two values converted before "abc";
    // the cursor is back on record 1 in browse state.
    QCOMPARE(column(t, u"CENA"_s), u"0,5 1,5 2,25"_s);
    QVERIFY(!source.Active());
}

void TestMemTable::saveRecords_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("destinationOpen");
    QTest::addColumn<QString>("saved");
    // The memory table stands on its second record; the destination holds "d1" already.
    QTest::newRow("all, after existing records") << 0 << true << "d1 r1 r2 r3";
    QTest::newRow("closed destination is opened") << 0 << false << "d1 r1 r2 r3";
    QTest::newRow("two from current") << 2 << true << "d1 r2 r3";
}

void TestMemTable::saveRecords() {
    QFETCH(QString, saved);
    TDsMemTable t, dest;
    names(t, 3);
    t.Next();
    // The destination's field is spelled "nazev", yet NAZEV values reach it, and column reads it
    // as "NAZEV", so names match regardless of case.
    load(dest, {def(u"POZN"_s, ftString, 5), def(u"nazev"_s, ftString, 10)}, {{u"p"_s, u"d1"_s}}, true);
    QFETCH(bool, destinationOpen);
    if (destinationOpen)
        dest.Last();
    else
        dest.Close();
    QFETCH(int, count);
    int copied = t.SaveRecords(dest, count);
    // d1 was there before, so copied is the number of spaces: "d1 r1 r2 r3" gives 3.
    QCOMPARE(copied, int(saved.count(u' ')));
    QCOMPARE(dest.RecNo(), 1);
    QCOMPARE(column(dest), saved);
    // POZN has no namesake in the memory table, so it stays null and reads as empty text. Three
    // copied records give "p" and three spaces.
    QCOMPARE(column(dest, u"POZN"_s), u"p"_s + QString(copied, u' ')); // no namesake: stays null
    QCOMPARE(t.SaveRecords(t), 0);
}

void TestMemTable::saveFailureWritesNoHalfRecord() {
    TDsMemTable t, dest;
    load(t, {def(u"NAZEV"_s, ftString, 5), def(u"CENA"_s, ftString, 5)},
         {{u"a"_s, u"1"_s}, {u"b"_s, u"x"_s}, {u"c"_s, u"3"_s}});
    load(dest, {def(u"NAZEV"_s, ftString, 5), def(u"CENA"_s, ftFloat)}, {});
    QVERIFY_THROWS_EXCEPTION(EConvertError, t.SaveRecords(dest));
    QCOMPARE(dest.State(), TDataSetState::dsBrowse);
    // Only "a" arrives: the conversion failure of the second record leaves nothing of it behind,
    // and the destination is back in browse state.
    QCOMPARE(column(dest), u"a"_s);
}

void TestMemTable::sort_data() {
    QTest::addColumn<QStringList>("values"); // "~" is null
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("order"); // loading positions, 1-based
    // Loading positions 1 hrad, 2 chata, 3 cukr, 4 čaj. Czech collation places č after c and ch
    // after h, giving cukr, čaj, hrad, chata, which is 3 4 1 2.
    QTest::newRow("Czech collation") << QStringList{u"hrad"_s, u"chata"_s, u"cukr"_s, u"čaj"_s} << false
                                     << false << "3 4 1 2";
    QTest::newRow("nulls first") << QStringList{u"b"_s, u"~"_s, u"a"_s} << false << false << "2 3 1";
    QTest::newRow("equal keys keep loading order")
        << QStringList{u"x"_s, u"a"_s, u"x"_s, u"a"_s} << false << false << "2 4 1 3";
    QTest::newRow("descending reverses, later first")
        << QStringList{u"x"_s, u"a"_s, u"x"_s, u"a"_s} << false << true << "3 1 4 2";
    QTest::newRow("descending puts nulls last")
        << QStringList{u"b"_s, u"~"_s, u"a"_s} << false << true << "1 3 2";
    QTest::newRow("case-insensitive ties by loading order")
        << QStringList{u"b"_s, u"A"_s, u"a"_s, u"B"_s} << true << false << "2 3 1 4";
}

void TestMemTable::sort() {
    QFETCH(QStringList, values);
    QList<QVariantList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows << QVariantList{values[i] == u"~" ? QVariant() : QVariant(values[i]), i + 1};
    TDsMemTable t;
    load(t, {def(u"NAZEV"_s, ftString, 10), def(u"CISLO"_s, ftInteger)}, rows);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, descending);
    // The name is given in lower case, and SortFields reports it as defined, "NAZEV".
    t.SortByFields(u"nazev"_s, caseInsensitive, descending);
    QCOMPARE(t.SortFields(), QStringList{u"NAZEV"_s});
    QFETCH(QString, order);
    QCOMPARE(column(t, u"CISLO"_s), order);
}

void TestMemTable::sortKeepsCurrentAndRefusesUnsuitableFields() {
    TDsMemTable t;
    load(t, {def(u"NAZEV"_s, ftString, 10), def(u"CENA"_s, ftFloat), def(u"POZN"_s, ftMemo)},
         {{u"b"_s, 2.5}, {u"a"_s, 2.5}, {u"a"_s, 1.0}, {u"c"_s, -1.0}});
    t.SetRecNo(2); // "a", 2.5
    QSignalSpy spy(&t, &TDataSet::dataEvent);
    // Names separated by ";" sort by NAZEV and then by CENA: a 1, a 2,5, b 2,5, c -1. The current
    // record keeps its place at 2, and bound controls hear one dataEvent.
    t.SortByFields(u"NAZEV;CENA"_s);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(t.RecNo(), 2);
    QCOMPARE(t.FieldByName(u"NAZEV"_s)->AsString() + t.FieldByName(u"CENA"_s)->AsString(), u"a2,5"_s);
    QCOMPARE(column(t, u"CENA"_s), u"1 2,5 2,5 -1"_s);

    // Descending by CENA: the two 2,5 records are reversed from loading order, with a, loaded
    // second, ahead of b, loaded first. Then come a 1 and c -1.
    t.SortByFields(u"CENA"_s, false, true);
    QCOMPARE(column(t), u"a b a c"_s);
    // A memo field cannot be a sort key, and the error names it.
    QVERIFY(errorOf([&] { t.SortByFields(u"NAZEV;POZN"_s); }).contains(u"'POZN'"_s));
    QCOMPARE(errorOf([&] { t.SortByFields(u"CISLO"_s); }), u"Mem: Field 'CISLO' not found"_s);
    // A refused sort leaves both the order and SortFields as the last sort that succeeded.
    QCOMPARE(column(t), u"a b a c"_s);
    QCOMPARE(t.SortFields(), QStringList{u"CENA"_s});
}

void TestMemTable::locate_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // current NAZEV afterwards; empty when not found
    QTest::addColumn<int>("scrolls");   // BeforeScroll + AfterScroll
    // The table stands on "Pšenice ozimá".
    QTest::newRow("whole value") << "Ječmen" << 0 << "Ječmen" << 2;
    // Matching is case-sensitive by default. A miss leaves the cursor where it was but still
    // counts one scroll event.
    QTest::newRow("case differs") << "ječmen" << 0 << "" << 1;
    QTest::newRow("case-insensitive") << "ječmen" << int(loCaseInsensitive) << "Ječmen" << 2;
    QTest::newRow("beginning without partial key") << "Pšenice" << 0 << "" << 1;
    // With a partial key the current record already matches, so it is taken without moving and
    // with no scroll events.
    QTest::newRow("current record matches, no scroll")
        << "Pšenice" << int(loPartialKey) << "Pšenice ozimá" << 0;
    QTest::newRow("partial case-insensitive, current first")
        << "pšenice" << int(loPartialKey | loCaseInsensitive) << "Pšenice ozimá" << 0;
    QTest::newRow("partial finds later record") << "pšenice j" << int(loPartialKey) << "pšenice jarní" << 2;
    // Case-insensitive matching does not fold diacritics, so "psenice" does not match "pšenice".
    QTest::newRow("diacritics matter") << "psenice jarni" << int(loCaseInsensitive) << "" << 1;
}

void TestMemTable::locate() {
    QFETCH(QString, found);
    TDsMemTable t;
    load(t, {def(u"NAZEV"_s, ftString, 20)},
         {{u"Oves"_s}, {u"Pšenice ozimá"_s}, {u"pšenice jarní"_s}, {u"Ječmen"_s}});
    t.SetRecNo(2);
    int seen = 0;
    // One counter is shared by both handlers, so a move that fires both counts 2.
    t.BeforeScroll = t.AfterScroll = [&](TDataSet&) { ++seen; };
    QFETCH(QString, key);
    QFETCH(int, options);
    QCOMPARE(t.Locate(u"NAZEV"_s, key, options), !found.isEmpty());
    QCOMPARE(t.FieldByName(u"NAZEV"_s)->AsString(), found.isEmpty() ? u"Pšenice ozimá"_s : found);
    QFETCH(int, scrolls);
    QCOMPARE(seen, scrolls);
}

void TestMemTable::filterEvent() {
    TDsMemTable t;
    names(t, 5);
    QStringList errors;
    // Messages from a failing filter test are collected here instead of being thrown.
    t.OnFilterError = [&](const QString& message) { errors << message; };
    t.OnFilterRecord = [](TDataSet& ds, bool& accept) {
        int n = ds.FieldByName(u"CISLO"_s)->AsInteger();
        if (n == 4) throw EDatabaseError(u"broken"_s);
        accept = n % 2 == 1;
    };
    QCOMPARE(column(t), u"r1 r2 r3 r4 r5"_s); // not consulted until Filtered
    t.SetFiltered(true);
    // Turning the filter on puts the cursor on the first record that passes.
    QCOMPARE(t.RecNo(), 1);
    QVERIFY(!t.IsSequenced());
    QCOMPARE(column(t), u"r1 r3 r4 r5"_s); // a failing test lets the record pass
    QVERIFY(errors.contains(u"broken"_s));
    // RecordCount still counts all five records while the filter is on.
    QCOMPARE(t.RecordCount(), 5);
    // Locate skips records the filter rejects, so r2 is not found.
    QVERIFY(!t.Locate(u"NAZEV"_s, u"r2"_s));
    QVERIFY(t.Locate(u"NAZEV"_s, u"r3"_s));
    t.Delete(); // r4 passes next
    QCOMPARE(t.FieldByName(u"NAZEV"_s)->AsString(), u"r4"_s);
    t.SetFiltered(false);
    // With the filter off, r2 is visible again and only the deleted r3 is missing.
    QCOMPARE(column(t), u"r1 r2 r4 r5"_s);
}

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
