// The main window and its dialogs on the offscreen platform, without a vendor database.
#include "AppFixture.h"

#include "app/RequestFields.h"
#include "app/SavedTexts.h"
#include "app/WindowSizes.h"
#include "app/mozno.h"
#include "app/porost2.h"
#include "app/utexty.h"
#include "platform/Clock.h"
#include "platform/ProfileFile.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DBControls.h"
#include "widgets/DataSetTableModel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <sys/inotify.h>
#include <unistd.h>

using namespace kvor;
using namespace kvor::testing;

namespace {

// The one message the offline start-up and the code-list refresh show when the server on kDeadPort
// refuses the connection. Its lines are joined by a bare CR, and the tests compare seams.texts()
// against it whole, so the separator must match exactly.
const QString kOfflineCodeLists =
    QStringLiteral("Není připojení k internetu.\rNelze aktualizovat číselníky.");
// Shown after each save that could not reach the server: idOnSaves counts it once per ZapsatClick,
// and unsentRequestIsShownAndWarned expects it as the only text of an offline save.
const QString kOfflineSubmission = QStringLiteral("Není připojení k internetu.\rŽádost nebyla uložena.");

// A request as the program stores it, keyed by field name. Only id follows the argument; id_trivan
// stays as given. Its form is the ICO 12345678 of writeIdentity, then 33, then the id in eight
// digits, so id 500 gives 123456783300000500. The lot fields agree with ROK 2011, PODNIK 0815,
// PRIHLASKA 00007 and DIL 01: PARTIECELA 11-0815-00007-01, PARTIE 11 00007 01.
QVariantMap savedRequest(double id = 500) {
    return {{QStringLiteral("ZADOST_O"), QStringLiteral("U")},
            {QStringLiteral("ROK"), QStringLiteral("2011")},
            {QStringLiteral("PODNIK"), QStringLiteral("0815")},
            {QStringLiteral("PRIHLASKA"), QStringLiteral("00007")},
            {QStringLiteral("DIL"), QStringLiteral("01")},
            {QStringLiteral("PARTIECELA"), QStringLiteral("11-0815-00007-01")},
            {QStringLiteral("PARTIE"), QStringLiteral("110000701")},
            {QStringLiteral("MNOZSTVI"), 1200.0},
            {QStringLiteral("id"), id},
            {QStringLiteral("id_trivan"), QStringLiteral("123456783300000500")}};
}

// A program folder without a reachable server whose request table holds one saved request.
void writeOfflineRequest(const AppFolder& folder, const QVariantMap& request = savedRequest()) {
    // kDeadPort makes every connection attempt fail at once, so each start built on this folder
    // takes the offline path.
    folder.writeIdentity(kDeadPort);
    // A single record, which readFirst later reads back as the first one of the file.
    folder.writeRequests(QStringLiteral("zadost.dbf"), {request});
}

// Reads the request table's record buffer, not the control, so it shows what the form has put into
// the field, whether posted or not.
QString text(TForm1& form, const char* field) {
    return requestTable(form)->FieldByName(QString::fromLatin1(field))->AsString();
}

// True while the request table holds an unposted change. The tests treat it as the form's edited
// state, which the buttons follow.
bool editing(TForm1& form) {
    return requestTable(form)->State() == TDataSetState::dsEdit;
}

// The buttons as the user sees them: "Zapsat", then "Tisk" and "Štítek na vz.".
QString buttons(TForm1& form) {
    // Tisk and Štítek are expected to be enabled together. A mismatch returns a string of its own,
    // so any comparison with a Z/T pattern fails and names it.
    if (part<QPushButton>(form, "ButtonTisk")->isEnabled() !=
        part<QPushButton>(form, "ButtonStitek")->isEnabled())
        return QStringLiteral("Tisk != Štítek");
    // Z or - for Zapsat, then T or - for Tisk. "-/T" is a saved request being browsed, "Z/-" one
    // being edited, and "-/-" one with nothing to save or print.
    return QStringLiteral("%1/%2").arg(part<QPushButton>(form, "ButtonZapsat")->isEnabled() ? "Z" : "-",
                                       part<QPushButton>(form, "ButtonTisk")->isEnabled() ? "T" : "-");
}

// Types into a request field as the user would, then leaves it.
void type(TForm1& form, const char* field, const QString& value) {
    // QVERIFY and QFAIL return from this helper only. The failure is recorded, but the calling
    // test carries on to its next line.
    QWidget* control = form.FieldControl(QString::fromLatin1(field));
    QVERIFY(control);
    // Select-all and Backspace empty the text by key events, so an empty value leaves the field
    // cleared. Emitting exited() stands for leaving the control, which is where the tests expect
    // the rules of leaving (padding, lot numbers) to run.
    if (auto* e = qobject_cast<TDBEdit*>(control)) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, value);
        emit e->exited();
    } else if (auto* c = qobject_cast<TDBComboBox*>(control); c && c->lineEdit()) {
        c->lineEdit()->selectAll();
        QTest::keyClick(c->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(c->lineEdit(), value);
        emit c->exited();
    } else {
        // Check boxes and date edits are driven by the tests directly, not through this helper.
        QFAIL("not a text control");
    }
}

// Counts the times a file of a folder was written, as the kernel reports them: a replacement by
// rename or a rewrite in place counts once each.
class FileWrites {
public:
    // IN_NONBLOCK makes count() stop once the queue is empty instead of waiting. If the init
    // fails, m_fd stays negative: no watch is added, every read fails at once and count returns 0.
    explicit FileWrites(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // IN_MOVED_TO catches a file renamed into the folder, as a save by temporary file and
        // rename does. IN_CLOSE_WRITE catches a file closed after being opened for writing. A
        // temporary file's events carry its own name, so they are not counted for the final one.
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() {
        if (m_fd >= 0) close(m_fd);
    }
    // Reads every event queued since the last call and adds those for fileName to a running total.
    // Events for other names are read and skipped.
    int count(const QString& fileName) {
        // alignas lets the start of the buffer be read as an inotify_event. One read can return
        // several records; the loop reads until the nonblocking read reports nothing left.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                // Each record is a fixed header followed by len bytes of NUL-padded name. len is 0
                // for events on the watched folder itself, which name no file.
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len && QFile::decodeName(event->name) == fileName) ++m_counts[fileName];
                // Steps over the header and its name to the next record in the same read.
                p += sizeof(inotify_event) + event->len;
            }
        // 0 for a name with no counted writes.
        return m_counts.value(fileName);
    }

private:
    int m_fd;
    QHash<QString, int> m_counts;
};

} // namespace

// Each slot makes its own AppFolder and Seams and starts its own form, so no test depends on
// another's files, answers or recorded messages.
class TestAppForm : public QObject {
    Q_OBJECT
private slots:
    // A slot with a _data partner runs once for each row that partner adds, and QFETCH reads that
    // row's columns.
    void firstStartWithEmptyTable_data();
    void firstStartWithEmptyTable();
    void startWithSavedRequest();
    void minimumStartupTime();
    void lotNumbersOnLeaving();
    void samplingDateOnLeaving_data();
    void samplingDateOnLeaving();
    void remainingQuantity_data();
    void remainingQuantity();
    void editedStateButtons();
    void printButtonsNeedRequestNumber_data();
    void printButtonsNeedRequestNumber();
    void refusedSaveRaisesIdOnce_data();
    void refusedSaveRaisesIdOnce();
    void failureBeforePostKeepsZapsat();
    void idOnSaves_data();
    void idOnSaves();
    void smazat_data();
    void smazat();
    void offlineZapsatKeepsProvisionalNumber();
    void cropCertificationDialog();
    void varietyPanel();
    void savedTextsFirstUse();
    void savedTextsCloseButtonKeepsRows();
    void savedTextsCutToFieldWidth();
    void savedTextsOkWithoutSelection_data();
    void savedTextsOkWithoutSelection();
    void savedTextsTypedOneAfterAnother_data();
    void savedTextsTypedOneAfterAnother();
    void unsentRequestIsShownAndWarned_data();
    void unsentRequestIsShownAndWarned();
    void missingListsAreExplained_data();
    void missingListsAreExplained();
    void settingsStoredOnClose_data();
    void settingsStoredOnClose();
    void settingsLimitTypingOnly_data();
    void settingsLimitTypingOnly();
    void fortyOffices();
    void missingCodeListsGiveEmptyLists_data();
    void missingCodeListsGiveEmptyLists();
    void menuRefreshOfflineDisablesHistorie();
    void focusOrderAndEnter();
    void editorLayout();
    void konecDropsUnsavedEdit_data();
    void konecDropsUnsavedEdit();
    void damagedRequestTableStillStarts_data();
    void damagedRequestTableStillStarts();
};

void TestAppForm::firstStartWithEmptyTable_data() {
    // false: no zadost.dbf at all. true: one already created with the request layout but no
    // records. Both are expected to start the same way.
    QTest::addColumn<bool>("tableThere");
    QTest::newRow("no request table") << false;
    QTest::newRow("an empty request table") << true;
}

void TestAppForm::firstStartWithEmptyTable() {
    QFETCH(bool, tableThere);
    AppFolder folder;
    // The file holds only the server section, with no TFmozno identity.
    folder.writeIni({QStringLiteral("[Server]"), QStringLiteral("Host=127.0.0.1"),
                     QStringLiteral("Port=%1").arg(kDeadPort)});
    if (tableThere) folder.writeRequests(QStringLiteral("zadost.dbf"), {});
    Seams seams;
    bool readyWhenAsked = true;
    // Answers only the settings window, by clicking its OK. Every other dialog is rejected.
    // readyWhenAsked records whether the main window already reported Ready while the settings
    // window was open.
    seams.dialogAnswer = [&](QDialog& d) {
        auto* settings = qobject_cast<TFmozno*>(&d);
        if (!settings) return int(QDialog::Rejected);
        readyWhenAsked = false;
        auto* form = qobject_cast<TForm1*>(d.parentWidget());
        readyWhenAsked = form && form->Ready();
        settings->ButtonOK->click();
        // The result that OK set on the dialog, handed back as its exec result.
        return d.result();
    };
    auto form = startForm();
    QVERIFY(form);
    // seams.dialogs lists the class names of the dialogs run through the seam, in order. Exactly
    // one settings window is expected.
    QCOMPARE(seams.dialogs, QStringList{QStringLiteral("kvor::TFmozno")});
    QVERIFY(!readyWhenAsked); // before the editor can be used
    QCOMPARE(buttons(*form), QStringLiteral("-/-"));
    // The offline notice is the only text shown: the missing or empty request table raises no
    // message of its own.
    QCOMPARE(seams.texts(), QStringList{kOfflineCodeLists});
    QVERIFY(!part<QMenu>(*form, "Historie1")->isEnabled());
    QVERIFY(seams.errors.isEmpty());

    // The missing tables were created with the request layout; the editor has one request to work on.
    for (const QString& name : requestTableNames())
        QVERIFY2(QFile::exists(folder.dataPath(name)), qPrintable(name));
    // One new record stands in the table for the editor, and the layout has 117 fields.
    QCOMPARE(requestTable(*form)->RecordCount(), 1);
    QCOMPARE(requestTable(*form)->FieldCount(), 117);
    // An empty id_trivan marks a request never saved, which is why printing stays off.
    QVERIFY(text(*form, "id_trivan").isEmpty());

    // "OK" without typing stores the initial texts in kvor.ini, and the run takes them over.
    const TIniFile ini(folder.path(QStringLiteral("kvor.ini")));
    // Each TFmozno key, with the text the settings window starts with. EditCSO's text is empty,
    // which is why ValueExists is checked as well: a missing key would also read back as the
    // default.
    const QList<QPair<QString, QString>> stored{
        {"Editpodnik_Text", "zada"},     {"EditCSO_Text", ""},        {"EditICO_Text", "ICO"},
        {"EditDIC_Text", "DIC"},         {"Editnazev_Text", "nazev"}, {"Editsidlo_Text", "sidlo"},
        {"Editulice_Text", "ulice"},     {"EditPSC_Text", "PSC"},     {"Editposta_Text", "posta"},
        {"EditTelefon_Text", "Telefon"}, {"EditFax_Text", "Fax"},     {"EditEmail_Text", "Email"}};
    // The "?" default makes a key that was not written show up as a mismatch.
    for (const auto& [key, value] : stored) {
        QVERIFY2(ini.ValueExists(QStringLiteral("TFmozno"), key), qPrintable(key));
        QCOMPARE(ini.ReadString(QStringLiteral("TFmozno"), key, QStringLiteral("?")), value);
    }
    QCOMPARE(ini.ReadString(QStringLiteral("Server"), QStringLiteral("Port"), QString()),
             QString::number(kDeadPort));
    // The running form takes its identity from the texts just stored, so the initial texts become
    // the ICO and the applicant number.
    QCOMPARE(form->Identity().ico, QStringLiteral("ICO"));
    QCOMPARE(form->Identity().applicantNumber, QStringLiteral("zada"));
    // The new request's PODNIK takes the applicant number, and its DATUM takes today. The start-up
    // does not leave it in edit state.
    QCOMPARE(text(*form, "PODNIK"), QStringLiteral("zada"));
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("DATUM"))->AsDateTime().date(),
             QDate::currentDate());
    QCOMPARE(requestTable(*form)->State(), TDataSetState::dsBrowse);
}

void TestAppForm::startWithSavedRequest() {
    AppFolder folder;
    // No year, a PODNIK other than the identity's 0815, and an old DATUM: these show which values
    // the start-up replaces.
    QVariantMap request = savedRequest();
    request.remove(QStringLiteral("ROK"));
    request.insert(QStringLiteral("PODNIK"), QStringLiteral("9999"));
    request.insert(QStringLiteral("DATUM"), QDateTime(QDate(2011, 5, 6), QTime()));
    writeOfflineRequest(folder, request);
    // A request without a year takes the current one.
    const sys::TPinnedToday today(QDate(2031, 2, 3));
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QVERIFY(seams.dialogs.isEmpty()); // no settings window for a request saved before
    // A request with an id_trivan can be printed at once, and the values changed at start-up do
    // not count as an edit.
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    // ROK takes the pinned year 2031, PODNIK the identity's 0815, and DATUM the pinned day.
    QCOMPARE(text(*form, "ROK"), QStringLiteral("2031"));
    QCOMPARE(text(*form, "PODNIK"), QStringLiteral("0815"));
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("DATUM"))->AsDateTime().date(),
             QDate(2031, 2, 3));
    // Built from PARTIECELA and ZADOST_O as loaded (11-0815-00007-01 and U), not from the year set
    // at start-up.
    QCOMPARE(form->LoadedRequestKey(), QStringLiteral("11-0815-00007-01-U"));
    QCOMPARE(requestTable(*form)->State(), TDataSetState::dsBrowse);
    // The start-up values are shown at once.
    QCOMPARE(qobject_cast<QLineEdit*>(form->FieldControl(QStringLiteral("ROK")))->text(),
             QStringLiteral("2031"));
    // ICO and centre come from EditICO_Text 12345678 and EditCSO_Text 101 of writeIdentity.
    QCOMPARE(form->Identity().ico, QStringLiteral("12345678"));
    QCOMPARE(form->Identity().centre, QStringLiteral("101"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Trivan05 - Žádost o uznání vzorku - Kvor Pro"));
    QCOMPARE(form->centralWidget()->size(), QSize(736, 644));
    // Closing drops the start-up values, which were never saved.
    form.reset();
    // The file still holds 9999. The start-up values lived only in the record buffer and went with
    // the form, which closed without a save.
    QCOMPARE(folder.readFirst(QStringLiteral("zadost.dbf")).value(QStringLiteral("PODNIK")).toString(),
             QStringLiteral("9999"));
}

void TestAppForm::minimumStartupTime() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    QElapsedTimer clock;
    clock.start();
    // startForm waits up to 30 s for Ready(). The timer started before the window was built, so
    // the whole start-up is measured.
    auto form = startForm(win::kMinimumStartupMs);
    QVERIFY(form);
    // The start must last at least 3000 ms. On failure, the measured time is given.
    QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestAppForm::lotNumbersOnLeaving() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Each field is left after typing, so the rules of leaving run in this order: ROK, PODNIK,
    // PRIHLASKA, DIL.
    type(*form, "ROK", QStringLiteral("2012"));
    type(*form, "PODNIK", QStringLiteral("1234"));
    type(*form, "PRIHLASKA", QStringLiteral("7"));
    type(*form, "DIL", QStringLiteral("1"));
    // PRIHLASKA is padded to five digits and DIL to two. PARTIECELA is year-PODNIK-PRIHLASKA-DIL,
    // with 2012 giving 12. PARTIE joins 12, 00007 and 01 into 120000701.
    QCOMPARE(text(*form, "PRIHLASKA"), QStringLiteral("00007"));
    QCOMPARE(text(*form, "DIL"), QStringLiteral("01"));
    QCOMPARE(text(*form, "PARTIECELA"), QStringLiteral("12-1234-00007-01"));
    QCOMPARE(text(*form, "PARTIE"), QStringLiteral("120000701"));
    // The control shows the padded text too, not the 7 that was typed.
    QCOMPARE(qobject_cast<QLineEdit*>(form->FieldControl(QStringLiteral("PRIHLASKA")))->text(),
             QStringLiteral("00007"));

    // Without an applicant number the application number is still padded; the lot numbers stay.
    type(*form, "PODNIK", QString());
    // With PODNIK empty, 42 is still padded to 00042, but PARTIECELA keeps 12-1234-00007-01
    // instead of taking the new number.
    type(*form, "PRIHLASKA", QStringLiteral("42"));
    QCOMPARE(text(*form, "PRIHLASKA"), QStringLiteral("00042"));
    QCOMPARE(text(*form, "PARTIECELA"), QStringLiteral("12-1234-00007-01"));
}

void TestAppForm::samplingDateOnLeaving_data() {
    QTest::addColumn<QDate>("sampling");
    QTest::addColumn<QDate>("stored");
    // A sampling date up to 10.11.1999 is stored as 1.1.1900, a date from 11.11.1999 on is kept,
    // and a missing date also becomes 1.1.1900.
    QTest::newRow("10.11.1999") << QDate(1999, 11, 10) << QDate(1900, 1, 1);
    QTest::newRow("11.11.1999") << QDate(1999, 11, 11) << QDate(1999, 11, 11);
    QTest::newRow("empty") << QDate() << QDate(1900, 1, 1);
}

void TestAppForm::samplingDateOnLeaving() {
    QFETCH(QDate, sampling);
    QFETCH(QDate, stored);
    AppFolder folder;
    QVariantMap request = savedRequest();
    // The empty row leaves DATUMODBER out of the record altogether.
    if (sampling.isValid()) request.insert(QStringLiteral("DATUMODBER"), QDateTime(sampling, QTime()));
    writeOfflineRequest(folder, request);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Leaving the request date tests the sampling date too.
    emit qobject_cast<TDBDateEdit*>(form->FieldControl(QStringLiteral("DATUM")))->exited();
    // The corrected date must reach both the field and its date edit.
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("DATUMODBER"))->AsDateTime().date(), stored);
    QCOMPARE(qobject_cast<TDBDateEdit*>(form->FieldControl(QStringLiteral("DATUMODBER")))->Date(), stored);
}

void TestAppForm::remainingQuantity_data() {
    QTest::addColumn<QString>("ulc");
    QTest::addColumn<double>("zbyva");
    // ZBYVA equals the typed quantity, 12.5, when ULC is empty or A123, and 0 when it is N123.
    QTest::newRow("no result number") << QString() << 12.5;
    QTest::newRow("result number without N") << QStringLiteral("A123") << 12.5;
    QTest::newRow("result number with N") << QStringLiteral("N123") << 0.0;
}

void TestAppForm::remainingQuantity() {
    QFETCH(QString, ulc);
    AppFolder folder;
    QVariantMap request = savedRequest();
    request.insert(QStringLiteral("ULC"), ulc);
    writeOfflineRequest(folder, request);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Typed with a decimal comma, which must be read as 12.5.
    type(*form, "MNOZSTVI", QStringLiteral("12,5"));
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("MNOZSTVI"))->AsFloat(), 12.5);
    QTEST(requestTable(*form)->FieldByName(QStringLiteral("ZBYVA"))->AsFloat(), "zbyva");
}

void TestAppForm::editedStateButtons() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));

    // Typing into CZP and leaving it puts the request table into edit state.
    type(*form, "CZP", QStringLiteral("CZ1"));
    QVERIFY(editing(*form));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));

    // Zpět drops the edit and shows the request as last written, with CZP empty in both the record
    // and the control.
    form->ZpetClick();
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    QCOMPARE(text(*form, "CZP"), QString()); // the request as last written
    QCOMPARE(qobject_cast<QLineEdit*>(form->FieldControl(QStringLiteral("CZP")))->text(), QString());

    // Ticking a box and choosing from a fixed list put the request into editing as well.
    qobject_cast<TDBCheckBox*>(form->FieldControl(QStringLiteral("VEGET")))->click();
    // A click on the VEGET check box starts an edit and writes A for the ticked box.
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    QCOMPARE(text(*form, "VEGET"), QStringLiteral("A"));
    form->ZapsatClick(); // offline: saved locally
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    QVERIFY(!editing(*form));
    QVERIFY(seams.errors.isEmpty());

    // ZADOST_O offers 9 kinds, all visible without scrolling. Key_Down on the closed combo box
    // moves from the loaded kind, stored as U, to the next, stored as O, and that counts as an
    // edit.
    auto* kind = qobject_cast<TDBComboBox*>(form->FieldControl(QStringLiteral("ZADOST_O")));
    QCOMPARE(kind->currentText(), QStringLiteral("první uznání osiva"));
    QCOMPARE(kind->count(), 9);
    QCOMPARE(kind->maxVisibleItems(), 9);
    QTest::keyClick(kind, Qt::Key_Down);
    QCOMPARE(text(*form, "ZADOST_O"), QStringLiteral("O"));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));

    // A value written by a rule while browsing does not change the buttons.
    form->ZpetClick();
    type(*form, "PRIHLASKA", QString()); // typing is a change of its own ...
    form->ZpetClick();
    emit qobject_cast<TDBEdit*>(form->FieldControl(QStringLiteral("DIL")))->exited(); // ... a rule is not
    // The exited() without typing ran only the rule, so the request is still being browsed.
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));

    // A save that the table refuses leaves the request in editing, and "Zapsat" usable again.
    type(*form, "CZP", QStringLiteral("CZ2"));
    // A BeforePost that throws makes the table refuse the post. The error goes through the error
    // seam and the edit is kept.
    requestTable(*form)->BeforePost = [](TDataSet&) {
        throw EDatabaseError(QStringLiteral("Cannot write file"));
    };
    form->ZapsatClick();
    // seams.errors holds the texts of the errors shown, in order.
    QCOMPARE(seams.errors, QStringList{QStringLiteral("Cannot write file")});
    QVERIFY(editing(*form));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    // Removed before the retry, so the second Zapsat posts and ends the edit with CZ2 kept.
    requestTable(*form)->BeforePost = nullptr;
    form->ZapsatClick();
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    QCOMPARE(text(*form, "CZP"), QStringLiteral("CZ2"));
}

void TestAppForm::printButtonsNeedRequestNumber_data() {
    QTest::addColumn<bool>("savedBefore");
    QTest::addColumn<bool>("smazat");
    QTest::addColumn<QString>("afterZpet");
    // afterZpet: a request with id_trivan can be printed again after Zpět. One without id_trivan,
    // or one cleared by Smazat, cannot.
    QTest::newRow("saved before, edited") << true << false << "-/T";
    QTest::newRow("never saved, edited") << false << false << "-/-";
    QTest::newRow("after Smazat") << true << true << "-/-";
}

// A form and labels without a request number are no use: "Zpět" enables printing only for a
// request that was saved.
void TestAppForm::printButtonsNeedRequestNumber() {
    QFETCH(bool, savedBefore);
    QFETCH(bool, smazat);
    AppFolder folder;
    QVariantMap request = savedRequest();
    // Without id_trivan the request counts as never saved.
    if (!savedBefore) request.remove(QStringLiteral("id_trivan"));
    writeOfflineRequest(folder, request);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(buttons(*form), savedBefore ? QStringLiteral("-/T") : QStringLiteral("-/-"));
    // Either step puts the request into editing, where only Zapsat is on.
    if (smazat)
        form->SmazatClick();
    else
        type(*form, "CZP", QStringLiteral("CZ1"));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    form->ZpetClick();
    QTEST(buttons(*form), "afterZpet");
    QVERIFY(seams.errors.isEmpty());
}

void TestAppForm::refusedSaveRaisesIdOnce_data() {
    QTest::addColumn<QString>("prihlaska");
    QTest::addColumn<int>("raise");
    // Typing 8 changes the lot number, so the save that succeeds raises the id by one. Retyping 7
    // keeps both the lot number and the id.
    QTest::newRow("lot number changed") << "8" << 1;
    QTest::newRow("lot number kept") << "7" << 0;
}

// Saves that the table refuses are no saves: the id is raised once, by the save that succeeds.
void TestAppForm::refusedSaveRaisesIdOnce() {
    QFETCH(QString, prihlaska);
    QFETCH(int, raise);
    AppFolder folder;
    QVariantMap request = savedRequest(500);
    // ROK 2012 and a matching PARTIECELA make the stored lot number agree with the one the form
    // computes, so only a typed change moves it.
    request.insert(QStringLiteral("ROK"), QStringLiteral("2012"));
    request.insert(QStringLiteral("PARTIECELA"), QStringLiteral("12-0815-00007-01"));
    writeOfflineRequest(folder, request);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    type(*form, "PRIHLASKA", prihlaska);
    // The first two posts throw and the third passes: refusals counts 2, 1, then 0 lets it
    // through.
    int refusals = 2;
    requestTable(*form)->BeforePost = [&refusals](TDataSet&) {
        if (refusals-- > 0) throw EDatabaseError(QStringLiteral("Cannot write file"));
    };
    // Each refused save must leave the request in editing with Zapsat usable.
    for (int attempt = 0; attempt < 2; ++attempt) {
        form->ZapsatClick();
        QVERIFY(editing(*form));
        QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    }
    QCOMPARE(seams.errors.size(), 2);
    form->ZapsatClick();
    // Removed once the good save is done, so later posts are not intercepted.
    requestTable(*form)->BeforePost = nullptr;
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    // Two refused saves and one good one: the id is 500 + raise, for example 501 for a changed
    // lot, not 502 or 503.
    const int id = 500 + raise;
    form.reset();
    const QVariantMap stored = folder.readFirst(QStringLiteral("zadost.dbf"));
    // The stored id_trivan ends with the new id, for example 123456783300000501.
    QCOMPARE(stored.value(QStringLiteral("id")).toInt(), id);
    QCOMPARE(stored.value(QStringLiteral("id_trivan")).toString(),
             QStringLiteral("123456783300000%1").arg(id));
}

// Whatever fails on the way to the post leaves the request in editing and "Zapsat" usable.
void TestAppForm::failureBeforePostKeepsZapsat() {
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    // A table holding only ZADOST_O and CZP, without the rest of the request layout. With it,
    // Zapsat is expected to fail with exactly one error.
    folder.writeTable(QStringLiteral("zadost.dbf"), {"ZADOST_O", "CZP"}, {{"U", ""}});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Errors from starting on this table are cleared, so only the save's error is counted.
    seams.errors.clear();
    type(*form, "CZP", QStringLiteral("CZ1"));
    QVERIFY(editing(*form));
    form->ZapsatClick();
    QCOMPARE(seams.errors.size(), 1);
    QVERIFY(editing(*form));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
}

void TestAppForm::idOnSaves_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("raise");
    // raise is 1 when the save changes PRIHLASKA or DIL, the parts of the lot number. It is 0 for
    // another field, and for 7 retyped, which pads to the stored 00007.
    QTest::newRow("other field") << "CZP"
                                 << "CZ1" << 0;
    QTest::newRow("application number") << "PRIHLASKA"
                                        << "8" << 1;
    QTest::newRow("part number") << "DIL"
                                 << "2" << 1;
    QTest::newRow("same value retyped") << "PRIHLASKA"
                                        << "7" << 0;
}

void TestAppForm::idOnSaves() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, raise);
    AppFolder folder;
    QVariantMap request = savedRequest(500);
    request.insert(QStringLiteral("ROK"), QStringLiteral("2012")); // so that the lot number is as saved
    request.insert(QStringLiteral("PARTIECELA"), QStringLiteral("12-0815-00007-01"));
    writeOfflineRequest(folder, request);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);

    type(*form, "CZP", QStringLiteral("A"));
    form->ZapsatClick();
    // The first save changes no lot field, so the id stays 500.
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("id"))->AsFloat(), 500.0);
    // toLatin1 gives the char* name that type takes. The temporary array lives until the end of
    // the full expression, which covers the call.
    type(*form, field.toLatin1().constData(), value);
    form->ZapsatClick();
    const int id = 500 + raise;
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("id"))->AsFloat(), double(id));
    // id_trivan follows the id: 123456783300000501 after a raise, …500 otherwise.
    QCOMPARE(text(*form, "id_trivan"), QStringLiteral("123456783300000%1").arg(id));
    // A third save without a change of the lot number keeps it.
    type(*form, "CZP", QStringLiteral("B"));
    form->ZapsatClick();
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("id"))->AsFloat(), double(id));
    // Each of the three offline saves showed the offline message once.
    QCOMPARE(seams.texts().count(kOfflineSubmission), 3);
}

void TestAppForm::smazat_data() {
    QTest::addColumn<int>("answer");
    // answer is the button number the question box returns: 1 for OK, 2 for Zpět.
    QTest::newRow("OK") << 1;
    QTest::newRow("Zpět") << 2;
}

void TestAppForm::smazat() {
    QFETCH(int, answer);
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    // Three records, with ids 500, 501 and 502, to see how many survive Smazat.
    folder.writeRequests(QStringLiteral("zadost.dbf"),
                         {savedRequest(500), savedRequest(501), savedRequest(502)});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    type(*form, "CZP", QStringLiteral("X"));
    seams.questions.clear();
    // Only the box with the question icon gets the row's answer; any other box is answered 1.
    seams.boxAnswer = [&](const TMsgBoxQuestion& q) { return q.Icon == TMsgIcon::Question ? answer : 1; };
    form->SmazatClick();
    QCOMPARE(seams.questions.size() >= 1, true);
    QCOMPARE(seams.questions.first().Text, QStringLiteral("Opravdu vymazat vše na této žádosti?"));
    QCOMPARE(seams.questions.first().Buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Zpět")}));
    // Zpět keeps all three records and the typed CZP.
    if (answer != 1) {
        QCOMPARE(requestTable(*form)->RecordCount(), 3);
        QCOMPARE(text(*form, "CZP"), QStringLiteral("X"));
        return;
    }
    // OK leaves one new record in editing, filled from the identity and defaults: PODNIK and
    // DPODNIK 0815, STREDISKO 101, MJ kg, ZADOST_O U, and the current year.
    QCOMPARE(requestTable(*form)->RecordCount(), 1);
    QVERIFY(editing(*form));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    QVERIFY(form->LoadedRequestKey().isEmpty());
    QCOMPARE(text(*form, "ZADOST_O"), QStringLiteral("U"));
    QCOMPARE(text(*form, "PODNIK"), QStringLiteral("0815"));
    QCOMPARE(text(*form, "DPODNIK"), QStringLiteral("0815"));
    QCOMPARE(text(*form, "STREDISKO"), QStringLiteral("101"));
    QCOMPARE(text(*form, "MJ"), QStringLiteral("kg"));
    QCOMPARE(text(*form, "ROK"), QString::number(QDate::currentDate().year()));
    QCOMPARE(text(*form, "CZP"), QString());
    QVERIFY(text(*form, "id_trivan").isEmpty());
    const double id = requestTable(*form)->FieldByName(QStringLiteral("id"))->AsFloat();
    // The new id is a whole number that fits in eight digits.
    QVERIFY(id >= 0 && id < 100000000 && id == std::floor(id));

    // The first save of a new request always counts as a new request number.
    form->ZapsatClick();
    // The id rises by one although no lot field was typed.
    QCOMPARE(requestTable(*form)->FieldByName(QStringLiteral("id"))->AsFloat(), id + 1);
    form.reset();
    int records = 0;
    const QVariantMap stored = folder.readFirst(QStringLiteral("zadost.dbf"), &records);
    // The file holds only the new request; the three earlier records are gone.
    QCOMPARE(records, 1);
    QCOMPARE(stored.value(QStringLiteral("id")).toDouble(), id + 1);
}

void TestAppForm::offlineZapsatKeepsProvisionalNumber() {
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    // Starts from id 12345, so the raised id shows in the last digits of the key.
    folder.writeRequests(QStringLiteral("zadost.dbf"), {savedRequest(12345)});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    seams.questions.clear();
    // Typing 9 changes the lot number, which raises the id on the save.
    type(*form, "PRIHLASKA", QStringLiteral("9"));
    // The request date emptied by the user is saved as 1.1.1900.
    auto* datum = qobject_cast<TDBDateEdit*>(form->FieldControl(QStringLiteral("DATUM")));
    datum->selectAll();
    QTest::keyClick(datum, Qt::Key_Backspace);
    QVERIFY(datum->UpdateRecord()); // as on leaving it
    emit datum->exited();
    // Emptying the date edit leaves DATUM null in the record until the save.
    QVERIFY(requestTable(*form)->FieldByName(QStringLiteral("DATUM"))->IsNull());
    form->ZapsatClick();
    // One question only: the offline warning, with OK as its only button.
    QCOMPARE(seams.questions.size(), 1);
    QCOMPARE(seams.questions.first().Text, kOfflineSubmission);
    QCOMPARE(seams.questions.first().Icon, TMsgIcon::Warning);
    QCOMPARE(seams.questions.first().Buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    // Offline, no a1.txt is written into the program folder.
    QVERIFY(!QFile::exists(folder.path(QStringLiteral("a1.txt"))));
    form.reset();
    const QVariantMap stored = folder.readFirst(QStringLiteral("zadost.dbf"));
    // The id rose from 12345 to 12346, and the key ends with it in eight digits: 12345678, 33,
    // 00012346.
    QCOMPARE(stored.value(QStringLiteral("id_trivan")).toString(), QStringLiteral("123456783300012346"));
    // 9 is padded to 00009 and the lot becomes 11-0815-00009-01 with year 2011. The null DATUM is
    // stored as 1.1.1900.
    QCOMPARE(stored.value(QStringLiteral("PRIHLASKA")).toString(), QStringLiteral("00009"));
    QCOMPARE(stored.value(QStringLiteral("PARTIECELA")).toString(), QStringLiteral("11-0815-00009-01"));
    QCOMPARE(stored.value(QStringLiteral("STREDISKO")).toString(), QStringLiteral("101"));
    QCOMPARE(stored.value(QStringLiteral("DPODNIK")).toString(), QStringLiteral("0815"));
    QCOMPARE(stored.value(QStringLiteral("ROK")).toString(), QStringLiteral("2011"));
    QCOMPARE(stored.value(QStringLiteral("DATUM")).toDate(), QDate(1900, 1, 1));
}

void TestAppForm::cropCertificationDialog() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    seams.dialogAnswer = [&](QDialog& d) {
        auto* dialog = qobject_cast<TFporost2*>(&d);
        if (!dialog) return 0;
        // The checks run inside a lambda called at once, because QCOMPARE returns from its
        // enclosing function. A failed check ends only the lambda, and the dialog is still closed
        // by OK below instead of being left open.
        [&] {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Uznání porostů č. 4 - 10"));
            QCOMPARE(dialog->Fields.size(), 7);
            // The seventh of the dialog's fields, whose text lands in ROZ_P10.
            QTest::keyClicks(dialog->Fields.at(6), QStringLiteral("P10"));
        }();
        dialog->ButtonOK->click();
        return d.result();
    };
    part<QToolButton>(*form, "ButtonPorost")->click();
    QCOMPARE(seams.dialogs, QStringList{QStringLiteral("kvor::TFporost2")});
    QCOMPARE(text(*form, "ROZ_P10"), QStringLiteral("P10"));
    // Taking the dialog's values with OK counts as an edit.
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
}

void TestAppForm::varietyPanel() {
    AppFolder folder;
    writeOfflineRequest(folder);
    // Three varieties in the price list. The third name is longer than 40 characters, to test how
    // it is cut when taken.
    folder.writeTable(QStringLiteral("cenik.dbf"), {"naz_odru", "naz_dru", "odruda", "druh", "nazevosiva"},
                      {{"Sulako", "pšenice ozimá", "01234", "12", "pšenice ozimá Sulako"},
                       {"Adéla", "brambory", "00777", "84", "brambory Adéla"},
                       {"Chmelová odrůda s velmi dlouhým názvem nad čtyřicet znaků", "chmel", "00999", "55",
                        "chmel Chmelová"}});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QVERIFY(!form->VarietyPanelOpen());
    // DsMemTable33 holds the three rows read from cenik.dbf.
    QCOMPARE(part<TDsMemTable>(*form, "DsMemTable33")->RecordCount(), 3);

    part<QToolButton>(*form, "ButtonOdrudy")->click();
    QVERIFY(form->VarietyPanelOpen());
    QCOMPARE(part<QFrame>(*form, "VarietyPanel")->width(), 385);
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->columnCount(), 1);
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Název osiva"));
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")->columnWidth(0), 330);
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")->toolTip(),
             QStringLiteral("Vyhledávání spustíte klikem na nadpis"));

    // A click on the title sorts the list by it.
    part<TDBGrid>(*form, "VarietyGrid")->GridModel()->TitleClick(0);
    // QTRY_COMPARE retries while events are processed, so a sort that finishes through the event
    // loop is waited for. Sorted by nazevosiva, brambory comes first and chmel second.
    QTRY_COMPARE(part<TDBGrid>(*form, "VarietyGrid")
                     ->GridModel()
                     ->data(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->index(0, 0))
                     .toString(),
                 QStringLiteral("brambory Adéla"));
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")
                 ->GridModel()
                 ->data(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->index(1, 0))
                 .toString(),
             QStringLiteral("chmel Chmelová"));

    // Row 1 is chmel Chmelová. Převzít copies its DRUH 55, ODRUDA 00999 and names into the
    // request, closes the panel and starts an edit.
    part<TDBGrid>(*form, "VarietyGrid")->GridModel()->SetCurrentRow(1);
    part<QPushButton>(*form, "ButtonPrevzit")->click();
    QVERIFY(!form->VarietyPanelOpen());
    QVERIFY(editing(*form));
    QCOMPARE(buttons(*form), QStringLiteral("Z/-"));
    QCOMPARE(text(*form, "DRUH"), QStringLiteral("55"));
    QCOMPARE(text(*form, "ODRUDA"), QStringLiteral("00999"));
    QCOMPARE(text(*form, "NAZ_DRU"), QStringLiteral("chmel"));
    QCOMPARE(text(*form, "NAZ_ODRU"), QStringLiteral("Chmelová odrůda s velmi dlouhým názvem n")); // 40
    QCOMPARE(qobject_cast<QLineEdit*>(form->FieldControl(QStringLiteral("NAZ_DRU")))->text(),
             QStringLiteral("chmel"));

    // Opened from its bar, the panel closes when the mouse leaves it; opened by "<" it stays.
    QEvent leave(QEvent::Leave);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 100), QPointF(5, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->findChild<QWidget*>(QStringLiteral("VarietyBar")), &press);
    QVERIFY(form->VarietyPanelOpen());
    QApplication::sendEvent(part<QFrame>(*form, "VarietyPanel"), &leave);
    QVERIFY(!form->VarietyPanelOpen());
    // OdrudyClick opens the panel as "<" does, and the Leave that follows leaves it open.
    form->OdrudyClick();
    QApplication::sendEvent(part<QFrame>(*form, "VarietyPanel"), &leave);
    QVERIFY(form->VarietyPanelOpen());
    form->PanelZpetClick();

    // "Zpět" of the panel closes it and takes nothing.
    form->ZpetClick();
    form->OdrudyClick();
    QVERIFY(form->VarietyPanelOpen());
    part<QPushButton>(*form, "ButtonPanelZpet")->click();
    QVERIFY(!form->VarietyPanelOpen());
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    QVERIFY(seams.errors.isEmpty());
}

void TestAppForm::savedTextsFirstUse() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // -1 shows whether the window was never reached through the seam.
    int rows = -1;
    QString title;
    savedTexts(
        *form, "MORIDLOTXT",
        [&](TftextUloz& w) {
            rows = w.ListBox1->count();
            title = w.windowTitle();
            // A lambda again, so a failed check still reaches the reject below.
            [&] {
                QCOMPARE(w.width(), 754);
                QCOMPARE(w.height(), 262);
                QVERIFY(w.Edit1->geometry().top() >= 262); // the entry line out of sight
                // "+" makes the window 86 px taller (262 to 348) to bring the entry line and its
                // buttons into view. Zpět takes it back to 262.
                w.ButtonPlus->click();
                QCOMPARE(w.height(), 348);
                QVERIFY(w.ButtonZpet->geometry().bottom() < 348);
                w.ButtonZpet->click();
                QCOMPARE(w.height(), 262);
            }();
            w.reject();
            return int(QDialog::Rejected);
        },
        seams);
    QCOMPARE(rows, 0);
    QCOMPARE(title, QStringLiteral("Uložené texty"));
    // Opening the list for the first time creates the field's text file, empty, in the program
    // folder.
    QVERIFY(QFile::exists(folder.path(QStringLiteral("MORIDLOTXT.txt"))));
    QCOMPARE(QFile(folder.path(QStringLiteral("MORIDLOTXT.txt"))).size(), 0);
}

void TestAppForm::savedTextsCloseButtonKeepsRows() {
    AppFolder folder;
    writeOfflineRequest(folder);
    storeSavedTexts(folder.path(QStringLiteral("UZ2.txt")),
                    {QStringLiteral("první"), QStringLiteral("druhý")});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    savedTexts(
        *form, "UZ2",
        [&](TftextUloz& w) {
            w.ButtonPlus->click();
            w.Edit1->setText(QStringLiteral("třetí"));
            // Zapsat adds třetí as a third row.
            w.ButtonZapsat->click();
            w.ListBox1->setCurrentRow(0);
            w.ButtonMinus->click(); // "-" takes the selected row
            // A row selected and the window closed by its frame: nothing is taken into the field.
            w.ListBox1->setCurrentRow(1);
            w.reject(); // the close button of the frame
            return int(QDialog::Rejected);
        },
        seams);
    // The list's changes were stored before closing: první removed and třetí added.
    QCOMPARE(loadSavedTexts(folder.path(QStringLiteral("UZ2.txt"))),
             (QStringList{QStringLiteral("druhý"), QStringLiteral("třetí")}));
    QCOMPARE(text(*form, "UZ2"), QString());
    QVERIFY(!editing(*form));
}

void TestAppForm::savedTextsCutToFieldWidth() {
    AppFolder folder;
    writeOfflineRequest(folder);
    const QString long40 = QStringLiteral("Jutový pytel s vnitřní PE vložkou 40 zn.");
    // 40 characters, twice the 20 that OBALY_TXT takes.
    QCOMPARE(long40.size(), 40);
    storeSavedTexts(folder.path(QStringLiteral("OBALY_TXT.txt")), {QStringLiteral("krátký"), long40});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    savedTexts(
        *form, "OBALY_TXT",
        [&](TftextUloz& w) {
            w.ListBox1->setCurrentRow(1);
            w.ButtonOK->click();
            return w.result();
        },
        seams);
    // OK takes the selected row, cut to the field's 20 characters.
    QCOMPARE(text(*form, "OBALY_TXT"), long40.left(20));
    QCOMPARE(qobject_cast<QLineEdit*>(form->FieldControl(QStringLiteral("OBALY_TXT")))->text(),
             long40.left(20));
    // Shown and kept for the next save, without entering the edited state.
    QCOMPARE(buttons(*form), QStringLiteral("-/T"));
    // A typed change is needed for Zapsat to run; the taken text is saved along with it.
    type(*form, "CZP", QStringLiteral("1"));
    form->ZapsatClick();
    form.reset();
    QCOMPARE(folder.readFirst(QStringLiteral("zadost.dbf")).value(QStringLiteral("OBALY_TXT")).toString(),
             long40.left(20));
}

void TestAppForm::savedTextsOkWithoutSelection_data() {
    QTest::addColumn<bool>("deleteFirst");
    QTest::addColumn<QStringList>("kept");
    // OK without a selection warns and takes nothing. The added row C is kept, and in the second
    // row so is the removal of A by "-".
    QTest::newRow("nothing selected") << false << QStringList{"A", "B", "C"};
    QTest::newRow("the selected row deleted by '-'") << true << QStringList{"B", "C"};
}

void TestAppForm::savedTextsOkWithoutSelection() {
    QFETCH(bool, deleteFirst);
    AppFolder folder;
    writeOfflineRequest(folder);
    storeSavedTexts(folder.path(QStringLiteral("POZADAV1.txt")), {QStringLiteral("A"), QStringLiteral("B")});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    seams.questions.clear();
    savedTexts(
        *form, "POZADAV1",
        [&](TftextUloz& w) {
            w.ButtonPlus->click();
            w.Edit1->setText(QStringLiteral("C"));
            w.ButtonZapsat->click();
            w.ListBox1->clearSelection();
            if (deleteFirst) {
                // Making row 0 current selects it for "-", which removes A. OK is still expected
                // to warn that no text is selected.
                w.ListBox1->setCurrentRow(0);
                w.ButtonMinus->click();
            }
            w.ButtonOK->click();
            return w.result();
        },
        seams);
    // The only text shown is the warning that no text is selected.
    QCOMPARE(seams.texts(), QStringList{QStringLiteral("Není vybrán text.")});
    QCOMPARE(seams.questions.first().Icon, TMsgIcon::Warning);
    QCOMPARE(text(*form, "POZADAV1"), QString());
    QTEST(loadSavedTexts(folder.path(QStringLiteral("POZADAV1.txt"))), "kept");
}

// Texts typed one after another, each opened by "+", are kept each as a row of its own.
void TestAppForm::savedTextsTypedOneAfterAnother_data() {
    QTest::addColumn<bool>("byEnter"); // written with Enter in the entry line rather than "Zapsat"
    QTest::newRow("Zapsat") << false;
    QTest::newRow("Enter") << true;
}

void TestAppForm::savedTextsTypedOneAfterAnother() {
    QFETCH(bool, byEnter);
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Two texts with Czech letters, each typed after its own "+".
    const QStringList typed{QStringLiteral("jutové pytle 50 kg"), QStringLiteral("papírové pytle 25 kg")};
    QString leftInEntry;
    savedTexts(
        *form, "OBALY_TXT",
        [&](TftextUloz& w) {
            for (const QString& t : typed) {
                w.ButtonPlus->click();
                typeKeys(w.Edit1, t);
                // Enter in the entry line is expected to write the text just as Zapsat does.
                if (byEnter)
                    QTest::keyClick(w.Edit1, Qt::Key_Return);
                else
                    w.ButtonZapsat->click();
            }
            leftInEntry = w.Edit1->text();
            w.reject();
            return int(QDialog::Rejected);
        },
        seams);
    QCOMPARE(loadSavedTexts(folder.path(QStringLiteral("OBALY_TXT.txt"))), typed);
    QCOMPARE(leftInEntry, typed.last()); // the entry line keeps its text
}

// A request whose last save did not reach the server says so beside the buttons, across a restart,
// and "Smazat" warns before it drops it.
void TestAppForm::unsentRequestIsShownAndWarned_data() {
    QTest::addColumn<bool>("savedOffline");
    QTest::newRow("saved without a connection") << true;
    QTest::newRow("as sent earlier") << false;
}

void TestAppForm::unsentRequestIsShownAndWarned() {
    QFETCH(bool, savedOffline);
    AppFolder folder;
    writeOfflineRequest(folder);
    // zadost.stav lies beside the request table and marks an unsent request across a restart. It
    // is expected only after an offline save.
    const QString stateFile = folder.dataPath(QStringLiteral("zadost.stav"));
    const QString askClear = QStringLiteral("Opravdu vymazat vše na této žádosti?");
    // For an unsent request, the question starts with the warning and then the usual question,
    // joined by CR.
    const QString askClearUnsent =
        QStringLiteral("Tato žádost nebyla odeslána na server: po vymazání už nebude nikde uložena.\r") +
        askClear;
    Seams seams;
    {
        // The first form is destroyed at the end of this block, so the start below sees only what
        // it left in the files.
        auto form = startForm();
        QVERIFY(form);
        QVERIFY(!part<QLabel>(*form, "LabelNeodeslano")->isVisible());
        if (savedOffline) {
            type(*form, "CZP", QStringLiteral("CZ1"));
            seams.questions.clear();
            form->ZapsatClick();
            QCOMPARE(seams.texts(), QStringList{kOfflineSubmission}); // the text stays as it was
            QVERIFY(part<QLabel>(*form, "LabelNeodeslano")->isVisible());
        }
    }
    // The state file exists only when the last save was offline.
    QCOMPARE(QFile::exists(stateFile), savedOffline);
    // The next start knows it from beside the table.
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(part<QLabel>(*form, "LabelNeodeslano")->isVisible(), savedOffline);
    QCOMPARE(part<QLabel>(*form, "LabelNeodeslano")->text(),
             QStringLiteral("Žádost není odeslána na server."));
    QVERIFY(form->centralWidget()->rect().contains(part<QLabel>(*form, "LabelNeodeslano")->geometry()));
    QVERIFY(!part<QLabel>(*form, "LabelNeodeslano")
                 ->geometry()
                 .intersects(part<QPushButton>(*form, "ButtonSmazat")->geometry()));
    // "Zpět" in the question keeps the request and the notice; "OK" drops both.
    for (int answer : {2, 1}) {
        // Zpět (2) first, then OK (1). After Zpět the notice stays for an unsent request; after OK
        // it is gone and the state file is removed.
        seams.questions.clear();
        seams.boxAnswer = [&](const TMsgBoxQuestion&) { return answer; };
        form->SmazatClick();
        QCOMPARE(seams.texts(), QStringList{savedOffline ? askClearUnsent : askClear});
        QCOMPARE(seams.questions.first().Buttons,
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Zpět")}));
        QCOMPARE(part<QLabel>(*form, "LabelNeodeslano")->isVisible(), savedOffline && answer == 2);
    }
    QVERIFY(!QFile::exists(stateFile));
    QVERIFY(seams.errors.isEmpty());
}

// Without lists from the server the editor says where they will come from.
void TestAppForm::missingListsAreExplained_data() {
    QTest::addColumn<bool>("varieties");
    QTest::addColumn<bool>("offices");
    QTest::newRow("first start, nothing") << false << false;
    QTest::newRow("no offices") << true << false;
    QTest::newRow("no varieties") << false << true;
    QTest::newRow("both lists") << true << true;
}

void TestAppForm::missingListsAreExplained() {
    QFETCH(bool, varieties);
    QFETCH(bool, offices);
    AppFolder folder;
    writeOfflineRequest(folder);
    if (varieties)
        folder.writeTable(QStringLiteral("cenik.dbf"),
                          {"naz_odru", "naz_dru", "odruda", "druh", "nazevosiva"},
                          {{"Valach", "oves setý", "00100", "11", "Oves setý Valach"}});
    // zadostad.dbf with adresa and ico is the office list; cenik.dbf is the variety list.
    if (offices) folder.writeTable(QStringLiteral("zadostad.dbf"), {"adresa", "ico"}, {{"SRS Praha", ""}});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(seams.texts(), QStringList{kOfflineCodeLists});
    // The notice is hidden only when both lists are there.
    QCOMPARE(part<QLabel>(*form, "LabelCiselniky")->isVisible(), !(varieties && offices));
    QCOMPARE(
        part<QLabel>(*form, "LabelCiselniky")->text(),
        QStringLiteral("Seznamy odrůd a pracovišť zatím chybí. Doplní se při prvním připojení k serveru."));
    // Every word of it in sight, below the buttons and the other notice.
    const QRect notice = part<QLabel>(*form, "LabelCiselniky")->geometry();
    QVERIFY(form->centralWidget()->rect().contains(notice));
    // heightForWidth at the label's width must fit in its height, so the wrapped text is not cut
    // off.
    QVERIFY(part<QLabel>(*form, "LabelCiselniky")->heightForWidth(notice.width()) <= notice.height());
    QVERIFY(!notice.intersects(part<QLabel>(*form, "LabelNeodeslano")->geometry()));
}

void TestAppForm::settingsStoredOnClose_data() {
    QTest::addColumn<bool>("byOk");
    QTest::newRow("OK") << true;
    // The frame's close button is a reject, and the texts are expected to be stored either way.
    QTest::newRow("close button") << false;
}

void TestAppForm::settingsStoredOnClose() {
    QFETCH(bool, byOk);
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QStringList shown;
    seams.dialogAnswer = [&](QDialog& d) {
        auto* s = qobject_cast<TFmozno*>(&d);
        if (!s) return 0;
        // The texts as the window shows them, before anything is changed.
        for (QLineEdit* e : s->Fields())
            shown << e->text();
        [&] {
            QCOMPARE(s->windowTitle(), QStringLiteral("Trivan05 - žádosti - servis"));
            QCOMPARE(s->size(), QSize(367, 302));
            QVERIFY(s->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(s->Editpodnik->maxLength(), 4);
            QCOMPARE(s->EditICO->maxLength(), 10);
            QCOMPARE(s->Editposta->maxLength(), 24);
        }();
        QWidgetList chain;
        // Walks the focus chain from Editpodnik, keeping the widgets that take Tab focus, until 13
        // are collected: the twelve edits in tab order, then OK.
        for (QWidget* w = s->Editpodnik; chain.size() < 13; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus) chain << w;
        [&] {
            QCOMPARE(chain, (QWidgetList{s->Editpodnik, s->EditICO, s->EditDIC, s->Editnazev, s->Editsidlo,
                                         s->Editulice, s->EditPSC, s->Editposta, s->EditTelefon, s->EditFax,
                                         s->EditEmail, s->EditCSO, s->ButtonOK}));
        }();
        // Changes three fields, CSO to empty, to see them stored and taken over by the form.
        s->EditICO->setText(QStringLiteral("87654321"));
        s->Editpodnik->setText(QStringLiteral("4711"));
        s->EditCSO->setText(QString());
        if (byOk)
            s->ButtonOK->click();
        else
            s->reject();
        return d.result();
    };
    // The watch starts before the menu item, so every write of kvor.ini made by the settings
    // window is counted.
    FileWrites writes(folder.path());
    part<QAction>(*form, "Nastavenprogramu1")->trigger();
    // The identity is stored in one write of the file: no moment leaves a part of it stored.
    QCOMPARE(writes.count(QStringLiteral("kvor.ini")), 1);
    // The fields show the file, and the initial texts where a key is missing.
    QCOMPARE(shown, (QStringList{"0815", "101", "12345678", "DIC", "Osiva Haná", "sidlo", "ulice", "PSC",
                                 "posta", "Telefon", "Fax", "Email"}));
    QCOMPARE(form->Identity().ico, QStringLiteral("87654321"));
    QCOMPARE(form->Identity().applicantNumber, QStringLiteral("4711"));
    QCOMPARE(form->Identity().centre, QString());
    const TIniFile ini(folder.path(QStringLiteral("kvor.ini")));
    QCOMPARE(ini.ReadString(QStringLiteral("TFmozno"), QStringLiteral("EditICO_Text"), QString()),
             QStringLiteral("87654321"));
    // All 12 keys are written, the empty CSO among them.
    QCOMPARE(ini.ReadSection(QStringLiteral("TFmozno")).size(), 12);
    // The other sections of the file stay.
    QCOMPARE(ini.ReadString(QStringLiteral("Server"), QStringLiteral("Port"), QString()),
             QString::number(kDeadPort));
    QVERIFY(seams.errors.isEmpty());
}

void TestAppForm::settingsLimitTypingOnly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // long38 has 38 characters and long40 has 40; the name field takes 30 from typing.
    const QString long38 = QStringLiteral("Zemědělské družstvo Horní Újezd, a.s.!");
    const QString long40 = QStringLiteral("Šlechtitelská stanice Dobrovíz, s.r.o. X");
    QCOMPARE(long38.size(), 38);
    QTest::newRow("a stored name longer than its field is kept whole") << long38 << 0 << QString() << long38;
    QTest::newRow("typing cannot lengthen it") << long38 << 0 << QStringLiteral("XY") << long38;
    // Ten backspaces leave 28 characters, so only AB of ABCDEFGHIJ fits before the limit of 30.
    QTest::newRow("shortened, it takes typing up to the field's length")
        << long38 << 10 << QStringLiteral("ABCDEFGHIJ") << long38.left(28) + QStringLiteral("AB");
    // From empty, typing stops at the first 30 characters of the 40.
    QTest::newRow("typing stops at the field's length") << QString() << 0 << long40 << long40.left(30);
}

// The field lengths limit what the user types, never what the file holds.
void TestAppForm::settingsLimitTypingOnly() {
    QFETCH(QString, stored);
    QFETCH(int, backspaces);
    QFETCH(QString, typed);
    AppFolder folder;
    folder.writeIni({QStringLiteral("[TFmozno]"), QStringLiteral("Editnazev_Text=") + stored});
    TIniFile ini(folder.path(QStringLiteral("kvor.ini")));
    TFmozno window;
    window.LoadFrom(ini);
    QCOMPARE(window.Editnazev->text(), stored);
    window.Editnazev->setFocus();
    // Puts the cursor at the end without selecting, so typing appends.
    window.Editnazev->end(false);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(window.Editnazev, Qt::Key_Backspace);
    // Character by character, Czech letters included, as a keyboard would deliver them.
    for (QChar ch : typed)
        QTest::sendKeyEvent(QTest::Click, window.Editnazev, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    window.StoreTo(ini);
    QTEST(ini.ReadString(QStringLiteral("TFmozno"), QStringLiteral("Editnazev_Text"), QString()), "written");
}

void TestAppForm::fortyOffices() {
    AppFolder folder;
    writeOfflineRequest(folder);
    QList<QStringList> offices;
    // Office names numbered 01 to 40. Every third row has an ico of 4711 followed by its number;
    // the others have none.
    for (int i = 1; i <= 40; ++i)
        offices << QStringList{QStringLiteral("ÚKZÚZ pracoviště %1, Brno").arg(i, 2, 10, QChar(u'0')),
                               i % 3 ? QString() : QStringLiteral("4711%1").arg(i)};
    folder.writeTable(QStringLiteral("zadostad.dbf"), {"adresa", "ico"}, offices);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    auto* poot = qobject_cast<TDBComboBox*>(form->FieldControl(QStringLiteral("POOT")));
    QCOMPARE(poot->count(), 40);
    // All 40 offices are visible without scrolling.
    QCOMPARE(poot->maxVisibleItems(), 40);
    QCOMPARE(poot->itemText(0), QStringLiteral("ÚKZÚZ pracoviště 01, Brno"));
    // Choosing an office stores its text.
    poot->setCurrentIndex(4);
    // setCurrentIndex does not raise activated, so the test emits it as a user's choice would.
    emit poot->activated(4);
    // Index 4 is the fifth office, numbered 05.
    QCOMPARE(text(*form, "POOT"), QStringLiteral("ÚKZÚZ pracoviště 05, Brno"));
}

void TestAppForm::missingCodeListsGiveEmptyLists_data() {
    QTest::addColumn<bool>("unreadableAddresses");
    QTest::addColumn<bool>("unreadableVarieties");
    QTest::newRow("no code list files") << false << false;
    QTest::newRow("an address list without adresa") << true << false;
    QTest::newRow("a variety list that is not a table") << false << true;
}

// Offline, the start-up says so and disables "Historie" before it reports a list it cannot read.
void TestAppForm::missingCodeListsGiveEmptyLists() {
    QFETCH(bool, unreadableAddresses);
    QFETCH(bool, unreadableVarieties);
    AppFolder folder;
    writeOfflineRequest(folder);
    // An office list whose only field is nazev, without adresa.
    if (unreadableAddresses) folder.writeTable(QStringLiteral("zadostad.dbf"), {"nazev"}, {{"SRS Praha"}});
    if (unreadableVarieties) {
        QFile damaged(folder.dataPath(QStringLiteral("cenik.dbf")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 40 bytes that cannot be opened as a table.
        damaged.write(QByteArray(40, '\x03'));
    }
    Seams seams;
    qsizetype errorsBeforeOffline = -1;
    // Every message box is answered 1, and the answer records how many errors had been shown by
    // then. The offline notice is the only box, so 0 means it came before any read error.
    seams.boxAnswer = [&](const TMsgBoxQuestion&) {
        errorsBeforeOffline = seams.errors.size();
        return 1;
    };
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(seams.texts(), QStringList{kOfflineCodeLists});
    QCOMPARE(errorsBeforeOffline, 0);
    QVERIFY(!part<QMenu>(*form, "Historie1")->isEnabled());
    // Errors are shown only for a list that exists but cannot be read.
    QCOMPARE(seams.errors.isEmpty(), !unreadableAddresses && !unreadableVarieties);
    // A list that could not be read is not kept open: the table is held exclusively.
    QVERIFY(!part<TDsDbfTable>(*form, "DbfAd")->Active());
    // Both lists come out empty, whatever failed.
    QCOMPARE(qobject_cast<TDBComboBox*>(form->FieldControl(QStringLiteral("POOT")))->count(), 0);
    QCOMPARE(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->rowCount(), 0);
    // "Převzít" on an empty list takes empty values.
    seams.errors.clear();
    form->OdrudyClick();
    // Převzít on the empty variety list counts as an edit.
    form->PrevzitClick();
    QVERIFY(seams.errors.isEmpty());
    QCOMPARE(text(*form, "DRUH"), QString());
    QVERIFY(editing(*form));
}

void TestAppForm::menuRefreshOfflineDisablesHistorie() {
    AppFolder folder;
    writeOfflineRequest(folder);
    folder.writeTable(QStringLiteral("zadostad.dbf"), {"adresa", "ico"}, {{"SRS Praha", ""}});
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Enabled by hand, so the offline refresh can be seen to disable it.
    part<QMenu>(*form, "Historie1")->setEnabled(true);
    seams.questions.clear();
    // Aktualizace1 is the code-list refresh, which meets the same dead port.
    part<QAction>(*form, "Aktualizace1")->trigger();
    QCOMPARE(seams.texts(), QStringList{kOfflineCodeLists});
    QCOMPARE(seams.questions.first().Icon, TMsgIcon::Warning);
    QVERIFY(!part<QMenu>(*form, "Historie1")->isEnabled());
    // The local lists are loaded all the same.
    QCOMPARE(qobject_cast<TDBComboBox*>(form->FieldControl(QStringLiteral("POOT")))->count(), 1);
    // Both "Konec" items and the refresh are there; what arrives later is present but disabled, and
    // the items of "Historie" cannot be reached.
    QStringList enabled;
    // Items of a disabled menu are skipped, since they cannot be reached.
    for (QAction* menu : form->menuBar()->actions())
        for (QAction* a : menu->isEnabled() ? menu->menu()->actions() : QList<QAction*>())
            if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
    enabled.sort();
    QCOMPARE(enabled, (QStringList{"Aktualizace číselníků", "Konec", "Kontrola nové verze",
                                   "Licenční ujednání", "Nastavení programu", "O programu", "Opravdu",
                                   "Popis programu", "Poslední změny"}));
}

void TestAppForm::focusOrderAndEnter() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // Keyboard focus goes only to an active window, so the form is activated and that is awaited
    // before focus is read.
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->FieldControl(QStringLiteral("ROK")));
    // Enter moves on like Tab, through the fields in their order.
    QWidget* rok = form->FieldControl(QStringLiteral("ROK"));
    QTest::keyClick(rok, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form->FieldControl(QStringLiteral("PODNIK")));
    // Through the request fields in their order.
    const QList<QWidget*> order = form->FocusOrder();
    // 48 entries, the first 31 being the request fields that Enter steps through.
    QCOMPARE(order.size(), 31 + 6 + 3 + 8);
    QCOMPARE(order.at(3), form->FieldControl(QStringLiteral("STUPEN")));
    // Enter moves from each of the 31 fields to the next in FocusOrder. A failure names the field
    // it left.
    for (int i = 0; i + 1 < 31; ++i) {
        order[i]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(QApplication::focusWidget() == order[i + 1], qPrintable(order[i]->objectName()));
    }
    // After the last field: the buttons, "Zapsat" being disabled.
    QTest::keyClick(order[30], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), part<QPushButton>(*form, "ButtonZpet"));
    QTest::keyClick(part<QPushButton>(*form, "ButtonZpet"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), part<QPushButton>(*form, "ButtonStitek"));
    // Read-only fields and "4. - 10." are skipped.
    for (const char* f : {"DRUH", "NAZ_DRU", "ODRUDA", "NAZ_ODRU"})
        QCOMPARE(form->FieldControl(QString::fromLatin1(f))->focusPolicy(), Qt::NoFocus);
    QCOMPARE(part<QToolButton>(*form, "ButtonPorost")->focusPolicy(), Qt::NoFocus);
    // The check boxes are request fields too.
    QWidget* opakhh = form->FieldControl(QStringLiteral("OPAKHH"));
    opakhh->setFocus();
    // Enter on a check box moves on without ticking it.
    QTest::keyClick(opakhh, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form->FieldControl(QStringLiteral("UZNA_NIZSI")));
    QCOMPARE(text(*form, "OPAKHH"), QString()); // moved on, not ticked
}

void TestAppForm::editorLayout() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    QWidget* area = form->centralWidget();
    // A widget's rectangle in the central area's coordinates, whatever its parent.
    auto placed = [area](const QWidget* w) { return QRect(w->mapTo(area, QPoint(0, 0)), w->size()); };
    // Every control and button of the editor, and the command buttons beside it.
    QList<const QWidget*> shown;
    QMap<int, QList<int>> lineStarts; // group -> left edges of the first field of each line
    QSet<std::pair<int, int>> cells;
    for (const TRequestField& row : requestFields()) {
        const QWidget* control = form->FieldControl(QString::fromLatin1(row.field));
        QVERIFY2(control && control->isVisible(), row.field);
        shown << control;
        // Every field must lie inside the group box its row names.
        const auto* group = part<QWidget>(*form, qPrintable(QStringLiteral("GroupBox%1").arg(row.group)));
        QVERIFY2(placed(group).contains(placed(control)), row.field);
        // A field that takes the free width gets at least what it needs.
        if (row.width == 0) QVERIFY2(control->width() >= control->minimumSizeHint().width(), row.field);
        // The first field of each line of the first column (not one set under another field).
        if (row.column == 1 && !row.alignUnder && !cells.contains({row.group, row.row}))
            lineStarts[row.group] << placed(control).left();
        // Inserted after the check above, so only the first field of each (group, row) cell counts
        // as a line start.
        cells.insert({row.group, row.row});
    }
    // (The drop-down buttons inside the date edits are theirs: only the named buttons.)
    for (QAbstractButton* b : area->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->objectName().startsWith(QStringLiteral("Button"))) shown << b;
    // Nothing lies over anything else. A font wider than the one the window was drawn for (the
    // test machine's stand-in for Tahoma) squeezes the widest line by a pixel, and no more.
    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(area->rect().contains(placed(shown[i])), qPrintable(shown[i]->objectName()));
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect both = placed(shown[i]).intersected(placed(shown[j]));
            // An overlap one pixel wide or high is allowed; anything larger fails and names both
            // widgets.
            QVERIFY2(both.width() <= 1 || both.height() <= 1,
                     qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
        }
    }
    // The fields of all six groups start on one line, right of their captions.
    QSet<int> starts;
    for (const QList<int>& group : lineStarts)
        for (int left : group)
            starts << left;
    // Every line start of the first column shares one left edge.
    QCOMPARE(starts.size(), 1);
    // A line's fields keep their order from left to right.
    const QWidget* druh = form->FieldControl(QStringLiteral("DRUH"));
    // The variety button sits right of DRUH; NAZ_ODRU lines up under NAZ_DRU and NAV2 under NAV1.
    QVERIFY(placed(part<QToolButton>(*form, "ButtonOdrudy")).left() > placed(druh).right());
    QCOMPARE(placed(form->FieldControl(QStringLiteral("NAZ_ODRU"))).left(),
             placed(form->FieldControl(QStringLiteral("NAZ_DRU"))).left());
    QCOMPARE(placed(form->FieldControl(QStringLiteral("NAV2"))).left(),
             placed(form->FieldControl(QStringLiteral("NAV1"))).left());
}

void TestAppForm::konecDropsUnsavedEdit_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("Hlavní nabídka, Konec") << "Konec1";
    QTest::newRow("Konec, Opravdu") << "Opravdu1";
}

void TestAppForm::konecDropsUnsavedEdit() {
    QFETCH(QString, item);
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    type(*form, "CZP", QStringLiteral("LOST"));
    seams.questions.clear();
    // Both menu items, found by object name, end the program.
    form->findChild<QAction*>(item)->trigger();
    // The window closes without a question, and the typed LOST never reaches the file.
    QVERIFY(!form->isVisible());
    QVERIFY(seams.questions.isEmpty()); // nothing is asked
    form.reset();
    QCOMPARE(folder.readFirst(QStringLiteral("zadost.dbf")).value(QStringLiteral("CZP")).toString(),
             QString());
}

void TestAppForm::damagedRequestTableStillStarts_data() {
    QTest::addColumn<bool>("garbage");
    QTest::newRow("not a table") << true;
    QTest::newRow("a table of another layout") << false;
}

void TestAppForm::damagedRequestTableStillStarts() {
    QFETCH(bool, garbage);
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    if (garbage) {
        QFile damaged(folder.dataPath(QStringLiteral("zadost.dbf")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(40, '\x03'));
    } else {
        folder.writeTable(QStringLiteral("zadost.dbf"), {"ZADOST_O"}, {{"U"}});
    }
    // The file's bytes before start-up, to compare against after the form is gone.
    const QByteArray before = [&] {
        QFile f(folder.dataPath(QStringLiteral("zadost.dbf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    // The errors are shown, and the start-up still ends with the editor and its menu usable.
    QVERIFY(!seams.errors.isEmpty());
    // Despite the errors, the editor and the settings item stay usable.
    QVERIFY(form->centralWidget()->isEnabled());
    QVERIFY(part<QAction>(*form, "Nastavenprogramu1")->isEnabled());
    // There is no request to print.
    QCOMPARE(buttons(*form), QStringLiteral("-/-"));
    form.reset();
    QFile after(folder.dataPath(QStringLiteral("zadost.dbf")));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before); // left as it was
}

// QTEST_MAIN builds the application object and runs every private slot of TestAppForm, once per
// _data row.
QTEST_MAIN(TestAppForm)
#include "tst_app_form.moc"
