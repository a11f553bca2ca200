// The grid search window driven by key presses over a variety list, with a grid behind it that
// must follow what the window selects.
#include "support/Seams.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/MessageBox.h"
#include "widgets/RaDBSearch.h"
#include "widgets/SearchForm2.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

// In the order they arrive from the server, not sorted.
const QStringList kVarieties = {u"Pšenice ozimá Bakara"_s, u"Oves setý Valach"_s, u"Ječmen jarní Hrabě"_s,
                                u"Chmel Ryšavka"_s,        u"Hrách Cidlina"_s,    u"Pšenice ozimá Zeman"_s,
                                u"Žito Dagmar"_s,          u"Cibule Orlice"_s};
// The Czech order: ch after h, Č and Ž after their plain letters.
const QStringList kSorted = {u"Cibule Orlice"_s,       u"Hrách Cidlina"_s,    u"Chmel Ryšavka"_s,
                             u"Ječmen jarní Hrabě"_s,  u"Oves setý Valach"_s, u"Pšenice ozimá Bakara"_s,
                             u"Pšenice ozimá Zeman"_s, u"Žito Dagmar"_s};

// Gathers the text of each list item in display order, so a whole list can be compared at once
// against kSorted or a filtered subset; an empty list gives an empty QStringList.
QStringList lines(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Types the text key by key, Czech letters included.
void type(QWidget* widget, const QString& text) {
    // Each character goes as its own key click carrying that character as its text. For ASCII
    // letters and digits the key code is the upper-case code point, which equals Qt::Key_A…Key_Z
    // and Key_0…Key_9. Any other character, such as š, ý or '-', goes as Key_unknown, so the
    // widget has only the event text to go by. For example "še" sends Key_unknown with text "š",
    // then Key_E with text "e".
    for (QChar c : text) {
        const Qt::Key key =
            c.isLetterOrNumber() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Each test gets a fresh window from init and loses it in cleanup, so no test sees another's sort,
// cursor or typed text.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contextSearchOpensOnTheSortedList();
    void substringTyping_data();
    void substringTyping();
    void prefixTyping_data();
    void prefixTyping();
    void plainLookup_data();
    void plainLookup();
    void listKeys_data();
    void listKeys();
    void keyFilterOfNumberField_data();
    void keyFilterOfNumberField();
    void noDataSetShowsNothing();

private:
    // Runs the search on the field; the script drives the open window and must close it.
    bool search(TSearchKind kind, const QString& field, const std::function<void(TSearchForm2&)>& script);
    // The grid's current row read back through the model's first and only column, or an empty
    // string when the grid has no current index (row -1). This is how the tests check that the
    // grid follows what the search window selects.
    QString gridLine() const {
        const int row = m_grid->currentIndex().row();
        return row < 0 ? QString() : m_model->index(row, 0).data().toString();
    }
    // Read from the dataset itself, not through the grid, so a test can check that the grid and
    // the cursor agree.
    QString currentRecord() const { return m_mem->FieldByName(u"NAZEVOSIVA"_s)->AsString(); }

    // The model, grid, table and search component are children of this window, so resetting it
    // deletes them all; the raw pointers below are only valid between init and cleanup.
    std::unique_ptr<QWidget> m_window;
    TDsMemTable* m_mem = nullptr;
    TDataSetTableModel* m_model = nullptr;
    TDBGrid* m_grid = nullptr;
    TRaDBSearch* m_search = nullptr;
    std::unique_ptr<Seams> m_seams;
};

// Builds eight records in server order with KOD 100 to 107 (Pšenice ozimá Bakara gets 100, Cibule
// Orlice 107), shows them in a one-column grid, then sorts with Hrách Cidlina current.
void TestSearch::init() {
    // The search window runs its own modal loop, as on a desktop; the message boxes are answered.
    m_seams = std::make_unique<Seams>();
    // Because Execute blocks in this loop, search() must queue its script on a timer before
    // calling it.
    m_seams->modalLoops = true;
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 400);
    m_mem = new TDsMemTable(m_window.get());
    TFieldDef name;
    name.Name = u"NAZEVOSIVA"_s;
    name.DataType = ftString;
    name.Size = 40;
    TFieldDef code;
    code.Name = u"KOD"_s;
    code.DataType = ftInteger;
    m_mem->SetFieldDefs({name, code});
    m_mem->Open();
    // Append, set and Post for each record; the model sees each record only once it is posted.
    for (int i = 0; i < kVarieties.size(); ++i) {
        m_mem->Append();
        m_mem->Fields(0)->SetValue(kVarieties[i]);
        m_mem->Fields(1)->SetValue(100 + i);
        m_mem->Post();
    }
    m_model = new TDataSetTableModel(m_mem, m_window.get());
    m_model->SetColumns({TGridColumn{u"NAZEVOSIVA"_s, u"Název osiva"_s, 330}});
    m_grid = new TDBGrid(m_window.get());
    m_grid->SetGridModel(m_model);
    m_grid->resize(380, 380);
    m_window->show();
    // A failed check here ends the test function at once; the focus and activation checks later
    // need a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // What the title click does before the search: sort by the column, stay on the current record.
    m_mem->Locate(u"NAZEVOSIVA"_s, u"Hrách Cidlina"_s, 0);
    m_mem->SortByFields(u"NAZEVOSIVA"_s);
    m_search = new TRaDBSearch(m_window.get());
    m_search->SetDataSet(m_mem);
}

// The window, and with it every widget and the dataset, is destroyed before the seams are
// released.
void TestSearch::cleanup() {
    m_window.reset();
    m_seams.reset();
}

bool TestSearch::search(TSearchKind kind, const QString& field,
                        const std::function<void(TSearchForm2&)>& script) {
    m_search->SetSearchKind(kind);
    bool ran = false;
    // Execute does not return until the search window closes, so the script runs from a zero timer
    // that fires inside the window's modal loop. The captured `ran` shows afterwards whether the
    // script found the window at all.
    QTimer::singleShot(0, m_window.get(), [&] {
        // If no search form is the active modal widget, the script is skipped and `ran` stays
        // false, which the check after Execute reports.
        auto* form = qobject_cast<TSearchForm2*>(QApplication::activeModalWidget());
        if (!form) return;
        ran = true;
        // The modal window is the active one, as on a desktop.
        form->activateWindow();
        // Focus checks such as edtemplate->hasFocus() only hold in the active window, so the test
        // fails if activation never comes.
        if (!QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }))
            QTest::qFail("the search window is not active", __FILE__, __LINE__);
        script(*form);
        // A script that leaves the window open would keep Execute from returning; rejecting it
        // ends the modal loop before the failure is recorded.
        if (form->isVisible()) {
            form->reject();
            QTest::qFail("the window stayed open", __FILE__, __LINE__);
        }
    });
    const bool result = m_search->Execute(field);
    if (!ran) QTest::qFail("the search window did not open", __FILE__, __LINE__);
    return result;
}

void TestSearch::contextSearchOpensOnTheSortedList() {
    QCOMPARE(gridLine(), u"Hrách Cidlina"_s);
    search(TSearchKind::skContext, u"NAZEVOSIVA"_s, [&](TSearchForm2& f) {
        QCOMPARE(f.windowTitle(), u"Hledat"_s);
        QVERIFY(f.ckExtendedSearch->isChecked());
        QVERIFY(f.ckContext->isChecked() && f.ckContext->isVisible());
        QCOMPARE(lines(f.lbfindvalues), kSorted);
        QCOMPARE(f.lbfindvalues->currentRow(), 0);
        QCOMPARE(f.edtemplate->text(), QString());
        QVERIFY(f.edtemplate->hasFocus());
        // On opening, the grid already moves to the first sorted line, even though Cancel later
        // goes back to Hrách Cidlina.
        QCOMPARE(gridLine(), kSorted.first());
        QCOMPARE(f.cbFields->currentText(), u"NAZEVOSIVA"_s);
        // The two entries are the table's two fields, NAZEVOSIVA and KOD.
        QCOMPARE(f.cbFields->count(), 2);
        // Ten lines of the list, the three panels and the frames.
        const int line = QFontMetrics(f.lbfindvalues->font()).height() + 2;
        QCOMPARE(f.LineHeight(), line);
        // With a font 16 pixels high, line is 18 and the window is 10 × 18 + 145 = 325 pixels
        // high.
        QCOMPARE(f.height(), 10 * line + 60 + 39 + 1 + 45);
        QCOMPARE(f.width(), 435);
        QCOMPARE(f.lbfindvalues->visualItemRect(f.lbfindvalues->item(1)).height(), line);
        // Switching the list off gives the short window.
        f.ckExtendedSearch->click();
        // The short window is 134 pixels high, whatever the font.
        QCOMPARE(f.height(), 60 + 39 + 35);
        QVERIFY(!f.ckContext->isVisible());
        QVERIFY(!f.lbfindvalues->isVisible());
        f.btcancel->click();
    });
    // Cancel went back to the record that was current before the search.
    QCOMPARE(gridLine(), u"Hrách Cidlina"_s);
}

void TestSearch::substringTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("accept");
    // "še" occurs only in the two Pšenice lines, kSorted[5] and kSorted[6], kept in sorted order;
    // the same text is checked once taken and once cancelled.
    QTest::newRow("še, taken") << u"še"_s << QStringList{kSorted[5], kSorted[6]} << true;
    QTest::newRow("še, cancelled") << u"še"_s << QStringList{kSorted[5], kSorted[6]} << false;
    QTest::newRow("upper case finds lower") << u"ŽITO"_s << QStringList{u"Žito Dagmar"_s} << true;
    QTest::newRow("inside a word") << u"ryš"_s << QStringList{u"Chmel Ryšavka"_s} << true;
    QTest::newRow("háček is a letter of its own") << u"Zito"_s << QStringList{} << false;
    QTest::newRow("last word") << u"zeman"_s << QStringList{u"Pšenice ozimá Zeman"_s} << true;
}

// When something matches, the first match is selected, the grid moves to it and OK is the default
// button. When nothing matches, OK is not the default button. Return takes the match and Execute
// returns true; Cancel returns false and restores Hrách Cidlina.
void TestSearch::substringTyping() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(bool, accept);
    const bool result = search(TSearchKind::skContext, u"NAZEVOSIVA"_s, [&](TSearchForm2& f) {
        type(f.edtemplate, typed);
        QCOMPARE(f.edtemplate->text(), typed);
        QCOMPARE(lines(f.lbfindvalues), expected);
        if (!expected.isEmpty()) {
            QCOMPARE(f.lbfindvalues->currentRow(), 0);
            QCOMPARE(gridLine(), expected.first());
            QVERIFY(f.btok->isDefault());
        } else {
            QVERIFY(!f.btok->isDefault());
        }
        if (accept)
            QTest::keyClick(f.edtemplate, Qt::Key_Return);
        else
            f.btcancel->click();
    });
    QCOMPARE(result, accept);
    QCOMPARE(gridLine(), accept ? expected.first() : u"Hrách Cidlina"_s);
    // The dataset cursor must end on the same record the grid shows, on both paths.
    QCOMPARE(currentRecord(), gridLine());
}

void TestSearch::prefixTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selected");
    // A prefix with no exact start selects the next line in Czech order: "k" falls between Ječmen
    // and Oves, and "d" between Cibule and Hrách.
    QTest::newRow("o") << u"o"_s << u"Oves setý Valach"_s;
    QTest::newRow("ch after h") << u"ch"_s << u"Chmel Ryšavka"_s;
    QTest::newRow("h before ch") << u"h"_s << u"Hrách Cidlina"_s;
    QTest::newRow("upper case") << u"Ž"_s << u"Žito Dagmar"_s;
    QTest::newRow("between lines") << u"k"_s << u"Oves setý Valach"_s;
    // Cut to one letter the lines read C, H, C, J...: out of order, yet the search must not skip Hrách.
    QTest::newRow("between c and ch") << u"d"_s << u"Hrách Cidlina"_s;
    QTest::newRow("second word") << u"pšenice ozimá z"_s << u"Pšenice ozimá Zeman"_s;
}

void TestSearch::prefixTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    search(TSearchKind::skContext, u"NAZEVOSIVA"_s, [&](TSearchForm2& f) {
        // Turning context off switches to prefix mode.
        f.ckContext->click();
        QVERIFY(f.edtemplate->hasFocus());
        // Back in prefix mode: every line, the first one in the edit box, wholly selected.
        QCOMPARE(lines(f.lbfindvalues), kSorted);
        QCOMPARE(f.edtemplate->text(), kSorted.first());
        QCOMPARE(f.edtemplate->selectedText(), kSorted.first());
        // Typing replaces the selection; a pasted text arrives as one change.
        QApplication::clipboard()->setText(typed);
        // Pasting puts the whole prefix in at once, so the selected line comes from the complete
        // text and not from its first letter.
        QTest::keyClick(f.edtemplate, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.lbfindvalues->currentItem()->text(), selected);
        QCOMPARE(f.edtemplate->text(), selected);
        QCOMPARE(f.edtemplate->selectedText(), selected);
        QCOMPARE(gridLine(), selected);
        QVERIFY(f.btok->isDefault());
        f.btok->click();
    });
    QCOMPARE(gridLine(), selected);
}

// A plain lookup matches whole values without regard to letter case; an empty `found` means no
// record matches.
void TestSearch::plainLookup_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("other letter case") << u"oves SETÝ valach"_s << u"Oves setý Valach"_s;
    QTest::newRow("whole value only") << u"Oves"_s << QString();
    QTest::newRow("no such value") << u"Kukuřice"_s << QString();
}

void TestSearch::plainLookup() {
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QStringList messages;
    // Each message box is recorded as its text with its buttons in brackets and answered at once,
    // so none blocks the modal loop.
    m_seams->boxAnswer = [&](const TMsgBoxQuestion& q) {
        messages << q.Text + u" ["_s + q.Buttons.join(u',') + u']';
        return 1;
    };
    const bool result = search(TSearchKind::skNormal, u"NAZEVOSIVA"_s, [&](TSearchForm2& f) {
        QVERIFY(!f.ckExtendedSearch->isChecked());
        QCOMPARE(f.height(), 60 + 39 + 35);
        QVERIFY(f.btok->isDefault());
        type(f.edtemplate, typed);
        QTest::keyClick(f.edtemplate, Qt::Key_Return);
        // A failed lookup keeps the window open after one "Record not found" box and leaves the
        // dataset where it was, so Cancel returns to Hrách Cidlina.
        if (found.isEmpty()) {
            QVERIFY(f.isVisible());
            QCOMPARE(messages, QStringList{u"Record not found [OK]"_s});
            f.btcancel->click();
        }
    });
    QCOMPARE(result, !found.isEmpty());
    QCOMPARE(gridLine(), found.isEmpty() ? u"Hrách Cidlina"_s : found);
}

void TestSearch::listKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<int>("row");
    // Ctrl+Page Down goes to the last row, 7. The fromEnd rows first press Ctrl+Page Down, so Up
    // from row 7 gives 6 and Ctrl+Page Up from row 7 gives 0.
    QTest::newRow("Ctrl+Page Down") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << false << 7;
    QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << true << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << false << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << true << 6;
}

void TestSearch::listKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, fromEnd);
    QFETCH(int, row);
    // The extended kind shows the list with context matching off.
    search(TSearchKind::skExtended, u"NAZEVOSIVA"_s, [&](TSearchForm2& f) {
        QVERIFY(!f.ckContext->isChecked());
        if (fromEnd) QTest::keyClick(f.edtemplate, Qt::Key_PageDown, Qt::ControlModifier);
        // Keys typed in the edit box move the list, not the cursor in the box.
        QTest::keyClick(f.edtemplate, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(f.edtemplate->hasFocus());
        QCOMPARE(f.lbfindvalues->currentRow(), row);
        QCOMPARE(f.edtemplate->text(), kSorted[row]);
        QCOMPARE(f.edtemplate->selectedText(), kSorted[row]);
        QCOMPARE(gridLine(), kSorted[row]);
        // A double click on a line takes it.
        const QRect first = f.lbfindvalues->visualItemRect(f.lbfindvalues->item(0));
        QTest::mouseClick(f.lbfindvalues->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(f.lbfindvalues->viewport(), Qt::LeftButton, {}, first.center());
    });
    QCOMPARE(gridLine(), kSorted.first());
}

void TestSearch::keyFilterOfNumberField_data() {
    QTest::addColumn<bool>("listMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Letters are dropped while digits and the minus sign are kept, so "1a0-x3" shows as "10-3";
    // only the plain kind is covered.
    QTest::newRow("plain") << false << u"1a0-x3"_s << u"10-3"_s;
}

void TestSearch::keyFilterOfNumberField() {
    QFETCH(bool, listMode);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Searching on KOD must select that field in the field box, so the filter for a number field
    // applies.
    search(listMode ? TSearchKind::skExtended : TSearchKind::skNormal, u"KOD"_s, [&](TSearchForm2& f) {
        QCOMPARE(f.cbFields->currentText(), u"KOD"_s);
        type(f.edtemplate, typed);
        QCOMPARE(f.edtemplate->text(), shown);
        f.btcancel->click();
    });
}

// Execute is called directly, without search(), because no window is expected: with no dataset it
// returns false.
void TestSearch::noDataSetShowsNothing() {
    m_search->SetDataSet(nullptr);
    QVERIFY(!m_search->Execute(u"NAZEVOSIVA"_s));
    // A destroyed dataset leaves the component empty.
    auto* other = new TDsMemTable;
    m_search->SetDataSet(other);
    delete other;
    QCOMPARE(m_search->DataSet(), nullptr);
}

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each. The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
