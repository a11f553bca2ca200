// Bound controls: the user's first change starts editing, values set while browsing show at
// once, and each control stores what the request editor stores.
#include "TestTable.h"
#include "support/Seams.h"
#include "widgets/DBControls.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;
using kvor::test::TTestTable;

namespace {

// Pairs of the text the fixed list shows and the code the field stores, added to the list as item
// text and item data. Their order sets the indexes the tests expect: "U" is 0, "1" is 2, "P" is 3
// (the first record's value, shown as "ověření jakosti") and "I" is 5.
const QList<QPair<QString, QString>> kKinds = {{"první uznání osiva", "U"},
                                               {"opakované vzorkování", "O"},
                                               {"uznání po úpravě osiva", "1"},
                                               {"ověření jakosti", "P"},
                                               {"dovoz", "D"},
                                               {"informativní", "I"}};

// The third value is the width of a text field. NAZEV's 10 cuts "Kukuřice setá" to "Kukuřice s",
// and MJ's 3 cuts "abcd" to "abc". The one-character ZADOST_O and OPAKHH hold a list code and an
// A/N flag.
TFieldDefs requestDefs() {
    return {{"NAZEV", ftString, 10}, {"ZADOST_O", ftString, 1}, {"OPAKHH", ftString, 1},
            {"DATUM", ftDate, 0},    {"MNOZSTVI", ftFloat, 0},  {"MJ", ftString, 3}};
}

// QTest::keyClicks knows ASCII only; Czech letters go as key events that carry their text.
void typeText(QWidget* widget, const QString& text) {
    // ASCII characters go through keyClick, which gives both the key and its text. Any other
    // character is sent as a press and a release with Qt::Key_unknown, so the control sees only
    // the event's text.
    for (QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, char(ch.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A window with one control of each kind bound to a two-record table, and a plain edit to move
// the focus to.
struct Form {
    // Members are destroyed in reverse order. The table and the data source therefore go before
    // the window, and with it the controls the window owns.
    QWidget window;
    TTestTable table{requestDefs()};
    // Created without a dataset; the constructor hands it the table only after both records are
    // added.
    TDataSource source{nullptr};
    TDBEdit* name = new TDBEdit(&window);
    TDBComboBox* kind = new TDBComboBox(&window);
    TDBComboBox* unit = new TDBComboBox(&window);
    TDBCheckBox* repeat = new TDBCheckBox(QStringLiteral("Opakovat při HH"), &window);
    TDBDateEdit* date = new TDBDateEdit(&window);
    TDBEdit* quantity = new TDBEdit(&window);
    QLineEdit* elsewhere = new QLineEdit(&window);
    // Counts the table's AfterEdit calls. Tests expect 1 after the first change, to show that
    // editing started once and was not started again by later keystrokes.
    int afterEdit = 0;
    Seams seams;
    QStringList& errors = seams.errors;

    // browseWrites false gives a table that takes no values while browsing, as
    // refusedChangesLeaveTheDataSetAlone needs.
    explicit Form(bool browseWrites = true) {
        table.SetBrowseWrites(browseWrites);
        // The first record is the one shown after Open. Most tests begin from "Pšenice", kind "P",
        // flag "A", 1.2.2012, 12.5 and "kg".
        table.AddRecord({"Pšenice", "P", "A", QDate(2012, 2, 1), 12.5, "kg"});
        // The second record has the date 30.12.1899, which the date control shows empty, and a
        // null quantity. The calendar test moves here to see the calendar open on today.
        table.AddRecord({"Ječmen", "U", "N", QDate(1899, 12, 30), QVariant(), "t"});
        table.AfterEdit = [this](TDataSet&) { ++afterEdit; };
        source.SetDataSet(&table);
        for (auto [text, code] : kKinds)
            kind->addItem(text, code); // filled after binding in some tests
        // Only the unit list takes typed text; the kind list stays a fixed choice of codes.
        unit->setEditable(true);
        unit->addItems({"kg", "t", "g", "VJ"});
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w :
             std::initializer_list<QWidget*>{name, kind, unit, repeat, date, quantity, elsewhere})
            layout->addWidget(w);
        bind(name, "NAZEV");
        bind(kind, "ZADOST_O");
        bind(unit, "MJ");
        bind(repeat, "OPAKHH");
        bind(date, "DATUM");
        bind(quantity, "MNOZSTVI");
        // Opened after every control is bound, so each control shows the first record as soon as
        // the table opens.
        table.Open();
        window.show();
        // The window is shown and made active because setFocus and key clicks reach a control only
        // in an active window.
        QApplication::setActiveWindow(&window);
    }
    // The data source is set before the field name.
    template <typename Control> void bind(Control* control, const char* field) {
        control->SetDataSource(&source);
        control->SetDataField(QString::fromLatin1(field));
    }
    QVariant value(const char* field) const { return table.FieldByName(QString::fromLatin1(field))->Value(); }
    // Tab focus is a real leaving, which makes bound controls write and emit exited.
    // exitedFollowsTheWrite checks that a popup reason does not count.
    void leave() { elsewhere->setFocus(Qt::TabFocusReason); }
};

} // namespace

class TestDBControls : public QObject {
    Q_OBJECT
private slots:
    void firstChangeStartsEditing_data();
    void firstChangeStartsEditing();
    void browseWritesShowWithoutStateChange();
    void lineEditLengthIsTheFieldWidth_data();
    void lineEditLengthIsTheFieldWidth();
    void numberIsWrittenWhenTyped_data();
    void numberIsWrittenWhenTyped();
    void exitedFollowsTheWrite();
    void checkBoxShowsAndStoresAN_data();
    void checkBoxShowsAndStoresAN();
    void fixedComboShowsTextStoresCode_data();
    void fixedComboShowsTextStoresCode();
    void fixedComboChoiceStoresCode();
    void fixedComboListFilledAfterBinding();
    void editableComboStoresText();
    void dateEditShowsEmptyDateEmpty_data();
    void dateEditShowsEmptyDateEmpty();
    void dateEditWritesOnLeaving_data();
    void dateEditWritesOnLeaving();
    void calendarNavigationAndPick();
    void controlsFollowScrollCancelAndClose();
    void refusedChangesLeaveTheDataSetAlone();
    void dataSetDestroyedBeforeItsControls();
};

void TestDBControls::firstChangeStartsEditing_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("afterTwoKeys"); // the field after two keystrokes
    // Typed at the end of the text, so "XY" gives "PšeniceXY".
    QTest::newRow("line edit") << "name"
                               << "NAZEV" << QVariant("PšeniceXY");
    // "kg" plus "XY" would be four characters; the field width of 3 keeps "kgX".
    QTest::newRow("editable list") << "unit"
                                   << "MJ" << QVariant("kgX");
    // "12" typed after "12,5" makes "12,512", which is written as 12.512 with each keystroke.
    QTest::newRow("number edit") << "quantity"
                                 << "MNOZSTVI" << QVariant(12.512);
    // Keystrokes start editing, but the date is written only on leaving, so the field still holds
    // 1.2.2012.
    QTest::newRow("date edit: written on leaving") << "date"
                                                   << "DATUM" << QVariant(QDate(2012, 2, 1));
}

void TestDBControls::firstChangeStartsEditing() {
    QFETCH(QString, control);
    QFETCH(QString, field);
    QFETCH(QVariant, afterTwoKeys);
    Form form;
    QMap<QString, QWidget*> byName{
        {"name", form.name}, {"unit", form.unit}, {"quantity", form.quantity}, {"date", form.date}};
    QWidget* w = byName.value(control);
    w->setFocus(Qt::TabFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->end(false);
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->lineEdit()->end(false);
    // An editable combo types into its own line edit, so the keys go there.
    QWidget* target = qobject_cast<QComboBox*>(w) ? static_cast<QWidget*>(form.unit->lineEdit()) : w;
    // Digits for the number and the date, so the keystrokes are accepted as they come.
    const char* keys = control == "quantity" ? "12" : (control == "date" ? "91" : "XY");

    QTest::keyClick(target, keys[0]);
    QCOMPARE(form.table.State(), TDataSetState::dsEdit);
    QCOMPARE(form.afterEdit, 1); // the editor's buttons change at the first keystroke
    QTest::keyClick(target, keys[1]);
    // A second keystroke in a record already being edited must not start editing again.
    QCOMPARE(form.afterEdit, 1);
    QCOMPARE(form.table.FieldByName(field)->Value(), afterTwoKeys);
    QVERIFY(form.errors.isEmpty());
}

// With browse writes, SetValue while browsing shows in every control at once. The state stays
// dsBrowse and AfterEdit is not called, yet the table is Modified.
void TestDBControls::browseWritesShowWithoutStateChange() {
    Form form;
    form.table.FieldByName("NAZEV")->SetValue("Oves");
    form.table.FieldByName("ZADOST_O")->SetValue("D");
    form.table.FieldByName("OPAKHH")->SetValue("N");
    form.table.FieldByName("DATUM")->SetValue(QDate(2013, 11, 10));
    form.table.FieldByName("MJ")->SetValue("VJ");
    form.table.FieldByName("MNOZSTVI")->SetValue(3.25);

    QCOMPARE(form.name->text(), QStringLiteral("Oves"));
    QCOMPARE(form.kind->currentText(), QStringLiteral("dovoz"));
    QVERIFY(!form.repeat->isChecked());
    QCOMPARE(form.date->text(), QStringLiteral("10.11.2013"));
    QCOMPARE(form.unit->currentText(), QStringLiteral("VJ"));
    // The quantity is shown with a decimal comma: 3.25 appears as "3,25".
    QCOMPARE(form.quantity->text(), QStringLiteral("3,25"));
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(form.afterEdit, 0);
    QVERIFY(form.table.Modified());
}

void TestDBControls::lineEditLengthIsTheFieldWidth_data() {
    QTest::addColumn<int>("ownLimit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Own limit 0 leaves only the field width of 10.
    QTest::newRow("field width 10") << 0 << "Kukuřice setá"
                                    << "Kukuřice s";
    // The smaller of the own limit and the field width applies: 4 below 10 keeps "1234".
    QTest::newRow("smaller own limit") << 4 << "123456"
                                       << "1234";
    // An own limit of 40 is capped at the field width of 10.
    QTest::newRow("own limit above the width") << 40 << "Kukuřice setá"
                                               << "Kukuřice s";
}

void TestDBControls::lineEditLengthIsTheFieldWidth() {
    QFETCH(int, ownLimit);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Form form;
    form.name->SetMaxLength(ownLimit);
    form.name->setFocus();
    // Selecting all makes the typed text replace "Pšenice" rather than extend it.
    form.name->selectAll();
    typeText(form.name, typed);
    QCOMPARE(form.name->text(), stored);
    QCOMPARE(form.value("NAZEV").toString(), stored);
}

void TestDBControls::numberIsWrittenWhenTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shownAfterLeaving");
    QTest::addColumn<bool>("refused");
    QTest::newRow("decimal comma") << "1,5" << QVariant(1.5) << "1,5" << false;
    // Written as 12.5 and, after leaving, shown in the field's own form, "12,5".
    QTest::newRow("shown in the field's form") << "12,50" << QVariant(12.5) << "12,5" << false;
    // An emptied number edit stores a null value, not zero.
    QTest::newRow("emptied") << "" << QVariant() << "" << false;
    // Each keystroke writes what is a number. After "1,5" the field holds 1.5, and "1,5x" is
    // refused on leaving. The text stays, the focus stays, the edit is still Pending and exited is
    // not emitted.
    QTest::newRow("not a number") << "1,5x" << QVariant(1.5) << "1,5x" << true;
}

void TestDBControls::numberIsWrittenWhenTyped() {
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shownAfterLeaving);
    QFETCH(bool, refused);
    Form form;
    int exits = 0;
    connect(form.quantity, &TDBEdit::exited, [&] { ++exits; });
    form.quantity->setFocus();
    form.quantity->selectAll();
    // Delete after selectAll empties the edit first, so the "emptied" row types nothing at all.
    QTest::keyClick(form.quantity, Qt::Key_Delete);
    typeText(form.quantity, typed);
    form.leave();
    QCOMPARE(form.value("MNOZSTVI"), stored);
    QCOMPARE(form.quantity->text(), shownAfterLeaving);
    QCOMPARE(form.errors.size(), refused ? 1 : 0);
    QCOMPARE(exits, refused ? 0 : 1);
    if (refused) {
        QCOMPARE(form.errors[0], QStringLiteral("'1,5x' není platné číslo."));
        QVERIFY(form.quantity->hasFocus()); // the user stays in the field to mend it
        QVERIFY(form.quantity->Pending());
    }
}

void TestDBControls::exitedFollowsTheWrite() {
    Form form;
    QStringList seen;
    // A rule on leaving reads the field and writes another one, as the lot number rule does.
    connect(form.name, &TDBEdit::exited, [&] {
        seen << form.value("NAZEV").toString();
        // With browse writes this changes MJ without leaving dsBrowse, as the checks below show.
        form.table.FieldByName("MJ")->SetValue("g");
    });
    form.name->setFocus();
    form.leave(); // leaving without a change runs the rule too
    QCOMPARE(seen, QStringList{"Pšenice"});
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(form.unit->currentText(), QStringLiteral("g"));

    form.name->setFocus();
    form.name->selectAll();
    // On leaving, the handler must see "Žito", not the old name: the write comes before exited.
    typeText(form.name, "Žito");
    form.leave();
    QCOMPARE(seen, (QStringList{"Pšenice", "Žito"}));

    // A drop-down taking the focus is not leaving.
    form.name->setFocus();
    // A focus-out built by hand with PopupFocusReason, as when a drop-down takes the focus.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(form.name, &popup);
    QCOMPARE(seen.size(), 2);
}

void TestDBControls::checkBoxShowsAndStoresAN_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shownChecked");
    QTest::addColumn<QString>("afterClick");
    // Checked means "A". A click stores the other letter and starts editing.
    QTest::newRow("A") << QVariant("A") << true << "N";
    QTest::newRow("N") << QVariant("N") << false << "A";
    // A lower-case "a" also shows checked, but the click stores an upper-case "N".
    QTest::newRow("lower-case a") << QVariant("a") << true << "N";
    // Null shows unchecked, so a click stores "A".
    QTest::newRow("null") << QVariant() << false << "A";
}

void TestDBControls::checkBoxShowsAndStoresAN() {
    QFETCH(QVariant, stored);
    QFETCH(bool, shownChecked);
    QFETCH(QString, afterClick);
    Form form;
    form.table.FieldByName("OPAKHH")->SetValue(stored);
    QCOMPARE(form.repeat->isChecked(), shownChecked);
    QTest::mouseClick(form.repeat, Qt::LeftButton, {}, form.repeat->rect().center());
    QCOMPARE(form.value("OPAKHH").toString(), afterClick);
    QCOMPARE(form.table.State(), TDataSetState::dsEdit);
    QCOMPARE(form.afterEdit, 1);
    QCOMPARE(form.repeat->isChecked(), !shownChecked);
}

void TestDBControls::fixedComboShowsTextStoresCode_data() {
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    QTest::newRow("U") << QVariant("U") << 0 << "první uznání osiva";
    QTest::newRow("digit code") << QVariant("1") << 2 << "uznání po úpravě osiva";
    QTest::newRow("I") << QVariant("I") << 5 << "informativní";
    // A code missing from the list, and null, show no item: index -1 and empty text.
    QTest::newRow("unknown code") << QVariant("X") << -1 << "";
    QTest::newRow("null") << QVariant() << -1 << "";
}

void TestDBControls::fixedComboShowsTextStoresCode() {
    QFETCH(QVariant, code);
    QFETCH(int, index);
    QFETCH(QString, shown);
    Form form;
    form.table.FieldByName("ZADOST_O")->SetValue(code);
    QCOMPARE(form.kind->currentIndex(), index);
    QCOMPARE(form.kind->currentText(), shown);
    // Showing a code is no change: the table stays in dsBrowse.
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
}

void TestDBControls::fixedComboChoiceStoresCode() {
    Form form;
    form.kind->setFocus();
    QCOMPARE(form.kind->currentText(), QStringLiteral("ověření jakosti"));
    // From index 3 ("P") the Down key picks index 4, "dovoz". The field then holds "D" and the
    // table is being edited.
    QTest::keyClick(form.kind, Qt::Key_Down);
    QCOMPARE(form.kind->currentText(), QStringLiteral("dovoz"));
    QCOMPARE(form.value("ZADOST_O").toString(), QStringLiteral("D"));
    QCOMPARE(form.table.State(), TDataSetState::dsEdit);
    form.table.Cancel();

    // Choosing what is already there is no change.
    emit form.kind->activated(3);
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(form.afterEdit, 1);
}

void TestDBControls::fixedComboListFilledAfterBinding() {
    Form form;
    form.kind->clear();
    QCOMPARE(form.kind->currentIndex(), -1);
    // Filling the list would make the first item current; the field decides.
    for (auto [text, code] : kKinds)
        form.kind->addItem(text, code);
    QCOMPARE(form.kind->currentText(), QStringLiteral("ověření jakosti"));
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(form.afterEdit, 0);
}

void TestDBControls::editableComboStoresText() {
    Form form;
    form.unit->setFocus();
    form.unit->lineEdit()->selectAll();
    // "q" replaces the selected "kg" and is written at once, which starts editing.
    typeText(form.unit, "q");
    QCOMPARE(form.value("MJ").toString(), QStringLiteral("q"));
    QCOMPARE(form.afterEdit, 1);
    QTest::keyClick(form.unit, Qt::Key_Down); // the item after "kg", the one shown before typing
    QCOMPARE(form.unit->currentText(), QStringLiteral("t"));
    QCOMPARE(form.value("MJ").toString(), QStringLiteral("t"));
    form.unit->lineEdit()->selectAll();
    // Each typed letter is written, but the 3-character width keeps "abc". After leaving the list
    // shows that text even though it is not one of its items.
    typeText(form.unit, "abcd"); // the field holds 3 characters
    QCOMPARE(form.value("MJ").toString(), QStringLiteral("abc"));
    form.leave();
    QCOMPARE(form.unit->currentText(), QStringLiteral("abc"));
}

void TestDBControls::dateEditShowsEmptyDateEmpty_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // Dates are shown as day.month.year without leading zeros.
    QTest::newRow("a date") << QVariant(QDate(2012, 2, 1)) << "1.2.2012";
    // 30.12.1899 is treated as no date: shown empty, with an invalid Date(), just like null.
    QTest::newRow("day zero") << QVariant(QDate(1899, 12, 30)) << "";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("day after day zero") << QVariant(QDate(1899, 12, 31)) << "31.12.1899";
}

void TestDBControls::dateEditShowsEmptyDateEmpty() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    Form form;
    form.table.FieldByName("DATUM")->SetValue(stored);
    QCOMPARE(form.date->text(), shown);
    QCOMPARE(form.date->Date().isValid(), !shown.isEmpty());
}

void TestDBControls::dateEditWritesOnLeaving_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");
    QTest::newRow("a date") << "5.3.2013" << QVariant(QDate(2013, 3, 5)) << "";
    QTest::newRow("emptied") << "" << QVariant() << "";
    QTest::newRow("no such day") << "31.2.2012" << QVariant(QDate(2012, 2, 1))
                                 << "'31.2.2012' není platné datum.";
    QTest::newRow("half a date") << "5.3." << QVariant(QDate(2012, 2, 1)) << "'5.3.' není platné datum.";
}

void TestDBControls::dateEditWritesOnLeaving() {
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    Form form;
    QList<QVariant> seenOnExit;
    connect(form.date, &TDBDateEdit::exited, [&] { seenOnExit << form.value("DATUM"); });
    form.date->setFocus();
    form.date->selectAll();
    QTest::keyClick(form.date, Qt::Key_Delete);
    typeText(form.date, typed);
    // Typing has started editing even though the date itself is written only on leaving.
    QCOMPARE(form.table.State(), TDataSetState::dsEdit);
    form.leave();
    QCOMPARE(form.value("DATUM"), stored);
    if (error.isEmpty()) {
        QCOMPARE(seenOnExit, QList<QVariant>{stored});
        QVERIFY(form.errors.isEmpty());
    } else {
        QCOMPARE(form.errors, QStringList{error});
        QVERIFY(seenOnExit.isEmpty());
        QVERIFY(form.date->hasFocus());
    }
}

void TestDBControls::calendarNavigationAndPick() {
    Form form;
    form.date->setFocus();
    form.date->ShowCalendar();
    TCalendarPopup* popup = form.date->CalendarPopup();
    // The popup opens on the field's date, with the month named in Czech.
    QVERIFY(popup && popup->isVisible());
    QCalendarWidget* calendar = popup->Calendar();
    QCOMPARE(calendar->selectedDate(), QDate(2012, 2, 1));
    QCOMPARE(popup->MonthTitle(), QStringLiteral("únor 2012"));

    struct Step {
        QString button;
        int year, month;
    };
    // Each button moves from where the last one left off. Next month takes February 2012 to March,
    // next year to March 2013, previous month to February 2013, and previous year back to February
    // 2012.
    const QList<Step> steps = {{"Následující měsíc", 2012, 3},
                               {"Následující rok", 2013, 3},
                               {"Předchozí měsíc", 2013, 2},
                               {"Předchozí rok", 2012, 2}};
    for (const Step& step : steps) {
        QToolButton* button = popup->NavigationButton(step.button);
        QVERIFY2(button, qPrintable(step.button));
        // Each button carries its label as both tooltip and accessible name, and the lookup finds
        // it by that label.
        QCOMPARE(button->toolTip(), step.button);
        QCOMPARE(button->accessibleName(), step.button);
        button->click();
        QCOMPARE(calendar->yearShown(), step.year);
        QCOMPARE(calendar->monthShown(), step.month);
    }
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse); // looking is no change

    // Picking a day closes the popup, writes the date, shows it and starts editing once.
    emit calendar->clicked(QDate(2012, 2, 14));
    QVERIFY(!popup->isVisible());
    QCOMPARE(form.value("DATUM"), QVariant(QDate(2012, 2, 14)));
    QCOMPARE(form.date->text(), QStringLiteral("14.2.2012"));
    QCOMPARE(form.table.State(), TDataSetState::dsEdit);
    QCOMPARE(form.afterEdit, 1);

    // An empty date opens the calendar on today.
    form.table.Next();
    QCOMPARE(form.date->text(), QString());
    form.date->ShowCalendar();
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
}

void TestDBControls::controlsFollowScrollCancelAndClose() {
    Form form;
    form.table.Next();
    // Moving to the next record refreshes every control: "U" shows index 0 and "N" an unchecked
    // box.
    QCOMPARE(form.name->text(), QStringLiteral("Ječmen"));
    QCOMPARE(form.kind->currentText(), QStringLiteral("první uznání osiva"));
    QVERIFY(!form.repeat->isChecked());
    QCOMPARE(form.unit->currentText(), QStringLiteral("t"));

    form.name->setFocus();
    typeText(form.name, "Z");
    QCOMPARE(form.value("NAZEV").toString(), QStringLiteral("JečmenZ"));
    // Cancel brings back the shown text. The stored second record (row 1) never received the typed
    // "Z".
    form.table.Cancel();
    QCOMPARE(form.name->text(), QStringLiteral("Ječmen"));
    QCOMPARE(form.table.StoredValue(1, "NAZEV").toString(), QStringLiteral("Ječmen"));

    // Closing empties the edits, makes them read-only and leaves the fixed list with no item.
    // Reopening shows the first record and makes the controls writable again.
    form.table.Close();
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{form.name, form.date, form.quantity}) {
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->isReadOnly());
    }
    QCOMPARE(form.kind->currentIndex(), -1);
    form.table.Open();
    QCOMPARE(form.name->text(), QStringLiteral("Pšenice"));
    QVERIFY(!form.name->isReadOnly());
}

void TestDBControls::refusedChangesLeaveTheDataSetAlone() {
    Form form(false); // a dataset that takes no values while browsing
    form.table.SetReadOnly(true);
    form.source.SetDataSet(nullptr);
    // Unsetting and setting the dataset makes the controls read the read-only state again.
    form.source.SetDataSet(&form.table); // controls read the read-only state anew
    QVERIFY(form.name->isReadOnly());
    form.name->setFocus();
    typeText(form.name, "X");
    QCOMPARE(form.name->text(), QStringLiteral("Pšenice"));
    QTest::mouseClick(form.repeat, Qt::LeftButton, {}, form.repeat->rect().center());
    // The first record's flag is "A", so the box was already checked; staying checked shows the
    // click was refused.
    QVERIFY(form.repeat->isChecked());
    emit form.kind->activated(0);
    // Choosing index 0 is refused as well, and the list keeps showing the stored "P".
    QCOMPARE(form.kind->currentText(), QStringLiteral("ověření jakosti"));
    QCOMPARE(form.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(form.afterEdit, 0);

    // Without AutoEdit the user changes fields only while the dataset is already being edited.
    form.table.SetReadOnly(false);
    form.source.SetAutoEdit(false);
    form.source.SetDataSet(nullptr);
    form.source.SetDataSet(&form.table);
    // With AutoEdit off, controls stay read-only while browsing and become writable only once
    // Edit() has run.
    QVERIFY(form.name->isReadOnly());
    form.table.Edit();
    QVERIFY(!form.name->isReadOnly());
    form.name->setFocus();
    form.name->end(false);
    typeText(form.name, "X");
    QCOMPARE(form.value("NAZEV").toString(), QStringLiteral("PšeniceX"));
}

void TestDBControls::dataSetDestroyedBeforeItsControls() {
    QWidget window;
    // The table is owned here so it can be destroyed while its data source and control still
    // exist.
    auto table = std::make_unique<TTestTable>(requestDefs());
    table->AddRecord({"Pšenice", "P"});
    table->Open();
    TDataSource source(table.get());
    auto* name = new TDBEdit(&window);
    name->SetDataSource(&source);
    name->SetDataField("NAZEV");
    QCOMPARE(name->text(), QStringLiteral("Pšenice"));
    // Destroying the table empties the bound control, makes it read-only and leaves the source
    // inactive, with no dataset to read from.
    table.reset();
    QVERIFY(name->text().isEmpty());
    QVERIFY(name->isReadOnly());
    QCOMPARE(source.State(), TDataSetState::dsInactive);
}

// QTEST_MAIN rather than the guiless form, because the controls are widgets and need a
// QApplication.
QTEST_MAIN(TestDBControls)
#include "tst_dbcontrols.moc"
