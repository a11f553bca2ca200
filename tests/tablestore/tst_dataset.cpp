// The dataset contract as every dataset of the program sees it, exercised on the memory table:
// states, movement flags, bookmarks, events, bound-control notification, field conversion and
// the record copy between datasets.
#include "FieldDef.h"
#include "tablestore/DsMemTable.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace kvor;

namespace {

using fieldtest::def;

// NAZEV string(20), CISLO integer; rows named r1, r2, ... with CISLO 1, 2, ...
void fill(TDsMemTable& t, int rows) {
    // The name "Mem1" set here is the prefix that settingFieldOutsideEditIsRefused expects in the
    // dataset's error message.
    t.SetName(QStringLiteral("Mem1"));
    t.SetFieldDefs({def(QStringLiteral("NAZEV"), ftString, 20), def(QStringLiteral("CISLO"), ftInteger)});
    // Open comes before the loop, so with rows 0 the table is open, empty and in browse state,
    // which the "on empty" rows of the tests rely on.
    t.Open();
    for (int i = 1; i <= rows; ++i) {
        // Each row is appended, filled and posted on its own, so row i has NAZEV "r" followed by i
        // and CISLO i, in that order.
        t.Append();
        t.FieldByName(QStringLiteral("NAZEV"))->SetAsString(QStringLiteral("r%1").arg(i));
        t.FieldByName(QStringLiteral("CISLO"))->SetAsInteger(i);
        t.Post();
    }
    // Without First the cursor would sit on the last appended row; the tests expect r1 to be
    // current, with RecNo 1 and Bof set, as in the "after open" row of eofBof.
    t.First();
}

// A one-letter script: A append, I insert, E edit, S set NAZEV to "x", P post, C cancel, D delete,
// F first, N next, L last, R prior.
void run(TDataSet& t, const QString& ops) {
    // Each character is one call, applied left to right; a character not listed in the switch does
    // nothing, and the empty script leaves the dataset as fill made it.
    for (QChar op : ops) {
        switch (op.unicode()) {
        case 'A':
            t.Append();
            break;
        case 'I':
            t.Insert();
            break;
        case 'E':
            t.Edit();
            break;
        case 'S':
            t.FieldByName(QStringLiteral("NAZEV"))->SetAsString(QStringLiteral("x"));
            break;
        case 'P':
            t.Post();
            break;
        case 'C':
            t.Cancel();
            break;
        case 'D':
            t.Delete();
            break;
        case 'F':
            t.First();
            break;
        case 'N':
            t.Next();
            break;
        case 'L':
            t.Last();
            break;
        case 'R':
            t.Prior();
            break;
        }
    }
}

// A memory table whose store can be made to fail.
class FailingTable : public TDsMemTable {
public:
    // Checked on every Post. postFailureKeepsState switches it on only after its script has run,
    // so the Append or Edit before it still works.
    bool failPost = false;

protected:
    // The throw comes before the base InternalPost, so nothing reaches the store; the test then
    // expects the state, the field value and Modified to be kept, so that Post can be retried.
    void InternalPost() override {
        if (failPost) throw EDatabaseError(QStringLiteral("Cannot write file"));
        TDsMemTable::InternalPost();
    }
};

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void stateTransitions_data();
    void stateTransitions();
    void postFailureKeepsState_data();
    void postFailureKeepsState();
    void failedNewRecordLeavesBrowse();
    void settingFieldOutsideEditIsRefused();
    void readOnlyTextFieldRefusesTextWhileInserting();
    void eofBof_data();
    void eofBof();
    void bookmarks();
    void eventsOrder_data();
    void eventsOrder();
    void controlsNotification_data();
    void controlsNotification();
    void refusedFilterIsTakenBack();
    void fieldConversion_data();
    void fieldConversion();
    void compareValues_data();
    void compareValues();
    void copyCurrentRecord_data();
    void copyCurrentRecord();
    void copyIntoBrowsingDatasetIsRefused();
    void lookup();
};

// Each row fills a table with the given number of rows, runs the script, then checks the state,
// RecordCount and the NAZEV of the current record.
void TestDataSet::stateTransitions_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("current"); // NAZEV of the current record

    // The state enum travels through the data table as int and is compared against int(t.State()).
    auto browse = int(TDataSetState::dsBrowse), edit = int(TDataSetState::dsEdit),
         insert = int(TDataSetState::dsInsert);
    // With no current record NAZEV reads as the empty string, which is why "" is expected in the
    // empty-table rows.
    QTest::newRow("append cancel on empty") << 0 << "AC" << browse << 0 << "";
    // Traced: N moves to r2, A starts a new record, S sets x, C drops it; the count stays 3 and
    // the cursor returns to r2, the record that was current before Append.
    QTest::newRow("append cancel returns to record") << 3 << "NASC" << browse << 3 << "r2";
    QTest::newRow("append post") << 2 << "ASP" << browse << 3 << "x";
    // Edit on an empty table switches to insert, and the new record is not counted (count 0) until
    // it is posted, as the next row shows with count 1.
    QTest::newRow("edit on empty starts insert") << 0 << "E" << insert << 0 << "";
    QTest::newRow("edit on empty then post") << 0 << "ESP" << browse << 1 << "x";
    QTest::newRow("edit") << 2 << "E" << edit << 2 << "r1";
    QTest::newRow("edit cancel keeps value") << 2 << "ESC" << browse << 2 << "r1";
    QTest::newRow("edit post") << 2 << "NESP" << browse << 2 << "x";
    // First while inserting a changed record posts it (count 3) and then moves to r1; with no
    // change, as in the next row, the new record is dropped and the count stays 2.
    QTest::newRow("moving posts a changed insert") << 2 << "ASF" << browse << 3 << "r1";
    QTest::newRow("moving drops an unchanged insert") << 2 << "AF" << browse << 2 << "r1";
    // Delete while inserting cancels the new record instead of removing a stored one.
    QTest::newRow("delete in insert cancels") << 2 << "AD" << browse << 2 << "r1";
    // Deleting r1 of three leaves r2 current; deleting the last record (LD) falls back to r2, the
    // one before it.
    QTest::newRow("delete moves to next") << 3 << "D" << browse << 2 << "r2";
    QTest::newRow("delete at end moves to previous") << 3 << "LD" << browse << 2 << "r2";
    // The pending edit of r1 to x is discarded and r1 itself is deleted, so r2 is current and no
    // record holds x.
    QTest::newRow("delete while editing drops edit") << 3 << "ESD" << browse << 2 << "r2";
}

void TestDataSet::stateTransitions() {
    QFETCH(int, rows);
    QFETCH(QString, ops);
    TDsMemTable t;
    fill(t, rows);
    run(t, ops);
    QFETCH(int, state);
    QCOMPARE(int(t.State()), state);
    QFETCH(int, count);
    QCOMPARE(t.RecordCount(), count);
    QFETCH(QString, current);
    QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), current);
}

void TestDataSet::postFailureKeepsState_data() {
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("state");
    QTest::newRow("insert") << "AS" << int(TDataSetState::dsInsert);
    QTest::newRow("edit") << "ES" << int(TDataSetState::dsEdit);
}

// After the script the table is in insert or edit state with NAZEV x. The failed Post must keep
// that state, the value and Modified, and the retried Post must store the record so that Locate
// finds it.
void TestDataSet::postFailureKeepsState() {
    QFETCH(QString, ops);
    FailingTable t;
    fill(t, 2);
    run(t, ops);
    t.failPost = true;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Post());
    QFETCH(int, state);
    QCOMPARE(int(t.State()), state);
    QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), QStringLiteral("x"));
    QVERIFY(t.Modified());
    t.failPost = false;
    t.Post();
    QCOMPARE(t.State(), TDataSetState::dsBrowse);
    QVERIFY(t.Locate(QStringLiteral("NAZEV"), QStringLiteral("x")));
}

// OnNewRecord throwing inside Append must return the table to browse without running AfterInsert.
// First and RecordCount 1 then show that no half-made record was kept.
void TestDataSet::failedNewRecordLeavesBrowse() {
    TDsMemTable t;
    fill(t, 1);
    QStringList log;
    t.OnNewRecord = [](TDataSet&) { throw EDatabaseError(QStringLiteral("no")); };
    t.AfterInsert = [&](TDataSet&) { log << "AfterInsert"; };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Append());
    QCOMPARE(t.State(), TDataSetState::dsBrowse);
    QVERIFY(log.isEmpty());
    t.OnNewRecord = nullptr;
    t.First();
    QCOMPARE(t.RecordCount(), 1);
}

// In browse state the assignment is refused with the dataset's name as the message prefix, and
// neither the value nor Modified changes.
void TestDataSet::settingFieldOutsideEditIsRefused() {
    TDsMemTable t;
    fill(t, 1);
    try {
        t.FieldByName(QStringLiteral("NAZEV"))->SetAsString(QStringLiteral("y"));
        QFAIL("browse-state assignment accepted");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("Mem1: Dataset not in edit or insert mode"));
    }
    QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), QStringLiteral("r1"));
    QVERIFY(!t.Modified());
}

// The fourth argument of def marks KOD as read-only (as with ID in copyCurrentRecord). Text is
// refused even in insert state, with a message that carries no dataset-name prefix, and the field
// stays null.
void TestDataSet::readOnlyTextFieldRefusesTextWhileInserting() {
    TDsMemTable t;
    t.SetFieldDefs(
        {def(QStringLiteral("KOD"), ftString, 5, true), def(QStringLiteral("NAZEV"), ftString, 20)});
    t.Open();
    t.Append();
    try {
        t.FieldByName(QStringLiteral("KOD"))->SetAsString(QStringLiteral("x"));
        QFAIL("text written into a read-only field");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'KOD' cannot be modified"));
    }
    QVERIFY(!t.Modified());
    QVERIFY(t.FieldByName(QStringLiteral("KOD"))->IsNull());
}

// Traced for 3 rows: NNN reaches r3 after two Nexts, and the third sets Eof while RecNo stays 3.
// LRRR reaches r1 after two Priors, and the third sets Bof. On an empty table both flags are set
// and RecNo is 0.
void TestDataSet::eofBof_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<int>("recNo");
    QTest::newRow("empty after open") << 0 << "" << true << true << 0;
    QTest::newRow("after open") << 3 << "" << false << true << 1;
    QTest::newRow("next inside") << 3 << "N" << false << false << 2;
    QTest::newRow("next past end stays on last") << 3 << "NNN" << true << false << 3;
    // On a single row Bof stays set from opening, and Next adds Eof while RecNo stays 1.
    QTest::newRow("single record next") << 1 << "N" << true << true << 1;
    QTest::newRow("last") << 3 << "L" << true << false << 3;
    QTest::newRow("prior to first") << 3 << "LRR" << false << false << 1;
    QTest::newRow("prior past first") << 3 << "LRRR" << false << true << 1;
    QTest::newRow("first after end") << 3 << "LF" << false << true << 1;
    QTest::newRow("post clears both") << 0 << "ASP" << false << false << 1;
    // Deleting the only record returns to the empty-table values: both flags set and RecNo 0.
    QTest::newRow("delete the only record") << 1 << "D" << true << true << 0;
}

void TestDataSet::eofBof() {
    QFETCH(int, rows);
    TDsMemTable t;
    fill(t, rows);
    QFETCH(QString, ops);
    run(t, ops);
    QFETCH(bool, eof);
    QCOMPARE(t.Eof(), eof);
    QFETCH(bool, bof);
    QCOMPARE(t.Bof(), bof);
    QFETCH(int, recNo);
    QCOMPARE(t.RecNo(), recNo);
}

// Bookmarks compare by position: r2 against r3 is negative, the reverse is positive, and a
// bookmark against itself is 0.
void TestDataSet::bookmarks() {
    TDsMemTable t;
    fill(t, 4);
    t.Next();
    TBookmark second = t.GetBookmark();
    t.Next();
    TBookmark third = t.GetBookmark();
    QVERIFY(t.CompareBookmarks(second, third) < 0);
    QVERIFY(t.CompareBookmarks(third, second) > 0);
    QCOMPARE(t.CompareBookmarks(second, second), 0);

    t.Last();
    // Last had set Eof; going to the bookmark of r2 clears both flags.
    t.GotoBookmark(second);
    QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), QStringLiteral("r2"));
    QVERIFY(!t.Eof() && !t.Bof());

    // A bookmark of a deleted record is no longer valid and going to it leaves the cursor alone.
    t.Delete();
    // Deleting r2 of four leaves three rows, so Last puts the cursor on r4 at RecNo 3, and going
    // to the stale bookmark leaves it there.
    QVERIFY(!t.BookmarkValid(second));
    t.Last();
    t.GotoBookmark(second);
    QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), QStringLiteral("r4"));
    // An empty bookmark is also ignored, so RecNo stays 3.
    t.GotoBookmark(TBookmark());
    QCOMPARE(t.RecNo(), 3);
    // FreeBookmark empties the bookmark variable passed to it.
    t.FreeBookmark(second);
    QVERIFY(second.isEmpty());
}

// Each row lists the handlers that fired, in order, separated by spaces.
void TestDataSet::eventsOrder_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("events");
    QTest::newRow("append post") << 1 << "ASP"
                                 << "BeforeInsert OnNewRecord AfterInsert BeforePost AfterPost";
    QTest::newRow("edit cancel") << 1 << "EC"
                                 << "BeforeEdit AfterEdit BeforeCancel AfterCancel";
    // Edit on an empty table fires the insert events and no BeforeEdit or AfterEdit.
    QTest::newRow("edit on empty") << 0 << "E"
                                   << "BeforeInsert OnNewRecord AfterInsert";
    QTest::newRow("delete") << 2 << "D"
                            << "BeforeDelete AfterDelete";
    QTest::newRow("next") << 2 << "N"
                          << "BeforeScroll AfterScroll";
    // Two Nexts on a single row log only one BeforeScroll/AfterScroll pair.
    QTest::newRow("next at end does nothing") << 1 << "NN"
                                              << "BeforeScroll AfterScroll";
    // Moving while inserting a changed record fires the post pair before the scroll pair.
    QTest::newRow("moving posts first") << 1 << "ASL"
                                        << "BeforeInsert OnNewRecord AfterInsert BeforePost AfterPost "
                                           "BeforeScroll AfterScroll";
}

void TestDataSet::eventsOrder() {
    QFETCH(int, rows);
    TDsMemTable t;
    fill(t, rows);
    QStringList log;
    // Each handler appends its own name to log, so the order of calls is recorded.
    auto hook = [&log](const char* name) {
        return [&log, name](TDataSet&) { log << QString::fromLatin1(name); };
    };
    t.BeforeInsert = hook("BeforeInsert");
    t.OnNewRecord = hook("OnNewRecord");
    t.AfterInsert = hook("AfterInsert");
    t.BeforeEdit = hook("BeforeEdit");
    t.AfterEdit = hook("AfterEdit");
    t.BeforePost = hook("BeforePost");
    t.AfterPost = hook("AfterPost");
    t.BeforeCancel = hook("BeforeCancel");
    t.AfterCancel = hook("AfterCancel");
    t.BeforeDelete = hook("BeforeDelete");
    t.AfterDelete = hook("AfterDelete");
    t.BeforeScroll = hook("BeforeScroll");
    t.AfterScroll = hook("AfterScroll");
    QFETCH(QString, ops);
    run(t, ops);
    QFETCH(QString, events);
    // The log is joined with single spaces to match the expected string exactly.
    QCOMPARE(log.join(u' '), events);
}

// DisableControls nests by count: dataEvent stays silent until as many EnableControls calls have
// been made, and extra enables do no harm. Traced: two disables and one enable leave controls
// disabled with no event, while one disable and three enables give one event.
void TestDataSet::controlsNotification_data() {
    QTest::addColumn<int>("disables");
    QTest::addColumn<int>("enables");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("expectedEvents"); // after the last EnableControls
    QTest::newRow("bulk work sends one change") << 1 << 1 << "NNESP" << 1;
    QTest::newRow("nothing happened, nothing sent") << 1 << 1 << "" << 0;
    QTest::newRow("nested disable holds back") << 2 << 1 << "N" << 0;
    QTest::newRow("nested disable released") << 2 << 2 << "N" << 1;
    QTest::newRow("extra enable is harmless") << 1 << 3 << "N" << 1;
}

void TestDataSet::controlsNotification() {
    QFETCH(int, disables);
    QFETCH(int, enables);
    TDsMemTable t;
    fill(t, 3);
    // The spy counts every dataEvent emission, along with its TDataEvent argument.
    QSignalSpy spy(&t, &TDataSet::dataEvent);
    for (int i = 0; i < disables; ++i)
        t.DisableControls();
    QFETCH(QString, ops);
    run(t, ops);
    // Nothing is emitted while controls are disabled, however much the script moved or posted.
    QCOMPARE(spy.count(), 0);
    for (int i = 0; i < enables; ++i)
        t.EnableControls();
    QFETCH(int, expectedEvents);
    QCOMPARE(spy.count(), expectedEvents);
    // The held-back work is told as a single DataSetChange, not as one scroll per step.
    if (spy.count()) QCOMPARE(spy.first().at(0).value<TDataEvent>(), TDataEvent::DataSetChange);

    // With fewer enables than disables controls stay disabled, and the steps below would emit
    // nothing.
    if (t.ControlsDisabled()) return;
    // Enabled again: every step is told at once.
    spy.clear();
    // First emits an event even when the cursor is already on r1, as in the empty-script row, so
    // First plus Next gives exactly 2 events.
    t.First();
    t.Next();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).value<TDataEvent>(), TDataEvent::DataSetScroll);
}

// "CISLO > 1 AND" is an incomplete expression: switching the filter on throws, Filtered goes back
// to false, and the cursor stays on RecNo 1.
void TestDataSet::refusedFilterIsTakenBack() {
    TDsMemTable t;
    fill(t, 2);
    t.SetFilter(QStringLiteral("CISLO > 1 AND"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.SetFiltered(true));
    QVERIFY(!t.Filtered());
    QCOMPARE(t.RecNo(), 1);

    // Opening with the expression switched on is refused and leaves the dataset closed.
    t.Close();
    // While the table is closed, switching the filter on does not check the expression; the
    // refusal comes at Open, which leaves the table inactive.
    t.SetFiltered(true);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Open());
    QVERIFY(!t.Active());
}

// Each row sets one value into a field of the given type with size 10, then compares the stored
// Value, or expects EConvertError when the expected value is the "!" marker.
void TestDataSet::fieldConversion_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("expected"); // invalid: null; a QString "!": conversion error
    QVariant error(QStringLiteral("!"));
    // Surrounding spaces are ignored and the decimal comma is read, giving 12.5. A unit after the
    // number, as in the next rows, is a conversion error, and blank text clears the field to null.
    QTest::newRow("decimal comma") << int(ftFloat) << QVariant(u" 12,5 "_s) << QVariant(12.5);
    QTest::newRow("decimal point") << int(ftFloat) << QVariant(u"12.5"_s) << QVariant(12.5);
    QTest::newRow("not a number") << int(ftFloat) << QVariant(u"12,5 kg"_s) << error;
    QTest::newRow("blank into number clears") << int(ftFloat) << QVariant(u"  "_s) << QVariant();
    QTest::newRow("text to integer") << int(ftInteger) << QVariant(u"42"_s) << QVariant(42);
    // A fraction is not rounded into an integer field, and 99999999999 is refused as out of range.
    QTest::newRow("fraction text to integer") << int(ftInteger) << QVariant(u"4,2"_s) << error;
    QTest::newRow("integer overflow") << int(ftInteger) << QVariant(u"99999999999"_s) << error;
    // A number turned into text uses the decimal comma: 2.25 becomes "2,25".
    QTest::newRow("number to text") << int(ftString) << QVariant(2.25) << QVariant(u"2,25"_s);
    // The field size of 10 cuts the 12-character input to its first 10 characters.
    QTest::newRow("text cut to size")
        << int(ftString) << QVariant(u"abcdefghijkl"_s) << QVariant(u"abcdefghij"_s);
    // Dates are read day first, so "1.2.2024" is 1 February; "31.2.2024" is not a real date and is
    // refused.
    QTest::newRow("Czech date") << int(ftDate) << QVariant(u"1.2.2024"_s) << QVariant(QDate(2024, 2, 1));
    QTest::newRow("bad date") << int(ftDate) << QVariant(u"31.2.2024"_s) << error;
    QTest::newRow("yes letter") << int(ftBoolean) << QVariant(u"A"_s) << QVariant(true);
    QTest::newRow("null stays null") << int(ftInteger) << QVariant() << QVariant();
    // Bytes and text meet only in the Windows-1250 code page of the stored files.
    QTest::newRow("bytes into text") << int(ftString) << QVariant(QByteArray("\xe8\x61j"))
                                     << QVariant(u"čaj"_s);
    QTest::newRow("bytes into memo") << int(ftMemo) << QVariant(QByteArray("\x9e\x69to"))
                                     << QVariant(u"žito"_s);
    QTest::newRow("text into bytes") << int(ftBytes) << QVariant(u"čaj"_s)
                                     << QVariant(QByteArray("\xe8\x61j"));
}

void TestDataSet::fieldConversion() {
    QFETCH(int, type);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);
    TDsMemTable t;
    t.SetFieldDefs({def(QStringLiteral("F"), TFieldType(type), 10)});
    t.Open();
    t.Append();
    TField* f = t.FieldByName(QStringLiteral("F"));
    // The "!" marker is recognised only as a QString value, so a real QString expectation other
    // than "!" is compared normally.
    if (expected.typeId() == QMetaType::QString && expected.toString() == u"!") {
        QVERIFY_THROWS_EXCEPTION(EConvertError, f->SetValue(input));
        return;
    }
    f->SetValue(input);
    t.Post();
    QCOMPARE(f->Value(), expected);
    // Byte input must also come back unchanged through AsBytes, so the code-page conversion must
    // round-trip.
    if (input.typeId() == QMetaType::QByteArray) QCOMPARE(f->AsBytes(), input.toByteArray());
}

void TestDataSet::compareValues_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("sign");
    // In Czech order "ch" sorts after "h" and "č" after "c", unlike plain code-point order.
    QTest::newRow("ch after h") << int(ftString) << QVariant(u"chata"_s) << QVariant(u"hrad"_s) << false << 1;
    QTest::newRow("č after c") << int(ftString) << QVariant(u"čaj"_s) << QVariant(u"cukr"_s) << false << 1;
    // Case-sensitive comparison puts "Oves" after "oves" (sign 1); ignoring case makes them equal.
    QTest::newRow("case matters") << int(ftString) << QVariant(u"Oves"_s) << QVariant(u"oves"_s) << false
                                  << 1;
    QTest::newRow("case ignored") << int(ftString) << QVariant(u"Oves"_s) << QVariant(u"oves"_s) << true << 0;
    // Null sorts before any value, even a negative one, and two nulls compare equal.
    QTest::newRow("null first") << int(ftInteger) << QVariant() << QVariant(-5) << false << -1;
    QTest::newRow("both null") << int(ftString) << QVariant() << QVariant() << false << 0;
    // These two values differ by one but map to the same double, so the comparison must keep them
    // as 64-bit integers to return 1.
    QTest::newRow("large integers stay apart") << int(ftLargeint) << QVariant(qint64(9007199254740993LL))
                                               << QVariant(qint64(9007199254740992LL)) << false << 1;
    // NaN sorts before every number, even -1e300.
    QTest::newRow("NaN before numbers")
        << int(ftFloat) << QVariant(std::nan("")) << QVariant(-1e300) << false << -1;
    QTest::newRow("false before true") << int(ftBoolean) << QVariant(false) << QVariant(true) << false << -1;
    // For BCD the comparison returns 0 even for 1.0 against 2.0.
    QTest::newRow("BCD never decides") << int(ftBCD) << QVariant(1.0) << QVariant(2.0) << false << 0;
}

// Both argument orders are checked, so the result must flip sign, and a 0 row must give 0 both
// ways.
void TestDataSet::compareValues() {
    QFETCH(int, type);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, sign);
    QCOMPARE(compareFieldValues(TFieldType(type), a, b, caseInsensitive), sign);
    QCOMPARE(compareFieldValues(TFieldType(type), b, a, caseInsensitive), -sign);
}

// By name, fields match regardless of case: c gets C as "2,25", a gets "abc", X finds no source
// field and stays empty, and read-only ID keeps nothing of the source's 99. By position, field i
// gets source field i: abc, 7, the float 2.25 stored into integer X as 2, and ID again empty.
void TestDataSet::copyCurrentRecord_data() {
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("expected"); // destination C|A|X|ID as text
    // Source A="abc", B=7, C=2.25, N=null; destination C string, A string, X integer, ID read-only.
    QTest::newRow("by name") << true << "2,25|abc||";
    QTest::newRow("by position") << false << "abc|7|2|";
}

void TestDataSet::copyCurrentRecord() {
    TDsMemTable source, dest;
    source.SetFieldDefs({def(QStringLiteral("A"), ftString, 10), def(QStringLiteral("B"), ftInteger),
                         def(QStringLiteral("C"), ftFloat), def(QStringLiteral("ID"), ftInteger)});
    source.Open();
    source.Append();
    source.FieldByName(QStringLiteral("A"))->SetAsString(QStringLiteral("abc"));
    source.FieldByName(QStringLiteral("B"))->SetAsInteger(7);
    source.FieldByName(QStringLiteral("C"))->SetAsFloat(2.25);
    source.FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
    source.Post();
    dest.SetFieldDefs({def(QStringLiteral("c"), ftString, 10), def(QStringLiteral("a"), ftString, 10),
                       def(QStringLiteral("X"), ftInteger), def(QStringLiteral("ID"), ftInteger, 0, true)});
    dest.Open();
    dest.Append();
    QFETCH(bool, byName);
    CopyCurrentRecord(source, dest, byName);
    QStringList values;
    for (int i = 0; i < dest.FieldCount(); ++i)
        values << dest.Fields(i)->AsString();
    QFETCH(QString, expected);
    QCOMPARE(values.join(u'|'), expected);
}

// The destination is in browse state after fill, so the copy is refused, with no dataset-name
// prefix even though fill named it Mem1.
void TestDataSet::copyIntoBrowsingDatasetIsRefused() {
    TDsMemTable source, dest;
    fill(source, 1);
    fill(dest, 1);
    try {
        CopyCurrentRecord(source, dest);
        QFAIL("copy into a browsing dataset accepted");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("Dataset not in edit or insert mode"));
    }
}

// Lookup moves the cursor to the matching record (RecNo 2). Several key or result fields are
// separated by ';', and the results come back as a list in the requested order.
void TestDataSet::lookup() {
    TDsMemTable t;
    fill(t, 3);
    QCOMPARE(t.Lookup(QStringLiteral("CISLO"), 2, QStringLiteral("NAZEV")), QVariant(u"r2"_s));
    QCOMPARE(t.RecNo(), 2);
    QCOMPARE(t.Lookup(QStringLiteral("NAZEV;CISLO"), QVariantList{u"r3"_s, 3}, QStringLiteral("CISLO;NAZEV")),
             QVariant(QVariantList{3, u"r3"_s}));
    // A failed Lookup gives an invalid QVariant and leaves the cursor on r3, where the previous
    // Lookup put it.
    QVERIFY(!t.Lookup(QStringLiteral("CISLO"), 9, QStringLiteral("NAZEV")).isValid());
    QCOMPARE(t.RecNo(), 3);
    // A fraction never matches an integer field by rounding.
    QVERIFY(!t.Locate(QStringLiteral("CISLO"), 1.5));
    // Two key fields with one key value is an error, not a partial match.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Locate(QStringLiteral("NAZEV;CISLO"), QVariantList{u"r1"_s}));
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
