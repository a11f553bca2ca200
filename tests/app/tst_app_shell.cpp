// The shell around the request editor: the splash during start-up, the help menu with its
// documents and About box, the search window that a click on the variety grid's title opens, and
// Qt's own texts in Czech.
#include "AppFixture.h"
#include "support/HostTool.h"

#include "splash/StartDialogSem.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DocumentOpen.h"
#include "widgets/SearchForm2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>
#include <optional>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

// A program folder without a reachable server whose request was saved before.
void writeOfflineRequest(const AppFolder& folder) {
    folder.writeIdentity(kDeadPort);
    folder.writeRequests(u"zadost.dbf"_s, {{{u"id_trivan"_s, u"123456783300000500"_s}}});
}

QAction* menuItem(TForm1& form, const QString& objectName) {
    return form.findChild<QAction*>(objectName);
}

// The variety list of the start-up, in the order it comes from the server.
void writeVarieties(const AppFolder& folder) {
    folder.writeTable(u"cenik.dbf"_s, {"naz_odru", "naz_dru", "odruda", "druh", "nazevosiva"},
                      {{"Valach", "oves setý", "00100", "11", "Oves setý Valach"},
                       {"Bakara", "pšenice ozimá", "00200", "12", "Pšenice ozimá Bakara"},
                       {"Hrabě", "ječmen jarní", "00300", "13", "Ječmen jarní Hrabě"}});
}

// Notes the files handed to it as the handler of file addresses of the desktop's open operation.
class FileAddressNotes : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    Q_INVOKABLE void open(const QUrl& url) { opened << url.toLocalFile(); }
};

#ifdef Q_OS_WIN
// The desktop's opener for the time of a scope. On Windows the program asks the shell, which finds
// the file's application before it starts anything; the offscreen platform of the tests has no
// shell, so the stand-in is the handler of file addresses, which notes the file (exit code 0). A
// desktop without an application for the file (any other exit code, or none) has no handler, and
// the open operation is refused at once: no program ever sees the file.
class StandInOpener {
public:
    static constexpr bool kSeesRefusedFiles = false;
    explicit StandInOpener(std::optional<int> exitCode) {
        if (exitCode == 0) QDesktopServices::setUrlHandler(u"file"_s, &m_notes, "open");
    }
    ~StandInOpener() { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QStringList opened() const { return m_notes.opened; }

private:
    FileAddressNotes m_notes;
};
#else
// The desktop's opener for the time of a scope: a stand-in xdg-open alone on the search path,
// which notes the file it was given and answers with the exit code of xdg-open (0 opened, 3 no
// application for the file). Without an exit code there is no opener at all.
class StandInOpener {
public:
    static constexpr bool kSeesRefusedFiles = true;
    explicit StandInOpener(std::optional<int> exitCode) : m_path(qgetenv("PATH")) {
        if (exitCode) {
            QFile script(m_dir.filePath(u"xdg-open"_s));
            if (script.open(QIODevice::WriteOnly))
                script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                                 .arg(given(), QString::number(*exitCode))
                                 .toUtf8());
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~StandInOpener() { qputenv("PATH", m_path); }
    QString given() const { return m_dir.filePath(u"given.txt"_s); }
    QStringList opened() const {
        QFile f(given());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
#endif

QStringList lines(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void splashDuringStartup();
    void helpMenu_data();
    void helpMenu();
    void aboutBox();
    void titleClickSearches_data();
    void titleClickSearches();
    void qtTextsInCzech_data();
    void qtTextsInCzech();
};

void TestAppShell::splashDuringStartup() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = std::make_unique<TForm1>();
    // Shown during window creation, as the program configures it.
    QPointer<TStartDialogSem> splash = form->findChild<TStartDialogSem*>();
    QVERIFY(splash);
    QWidget* window = splash->Window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->size(), QSize(500, 300));
    QCOMPARE(splash->Text1, u"Kvor Pro"_s);
    QCOMPARE(splash->Text2, u"žádost o uznání vzorku"_s);
    QCOMPARE(QPoint(splash->Text1x, splash->Text1y), QPoint(0, 200));
    QCOMPARE(QPoint(splash->Text2x, splash->Text2y), QPoint(0, 245));
    QVERIFY(splash->Vypisverze && splash->FreeOnClose && !splash->AutoZmiz);
    QCOMPARE(splash->Version(), sys::programVersion());
    // The program's picture with the texts on it, not the bare picture.
    QVERIFY(splash->DrawnPicture() != TStartDialogSem::ProgramPicture());
    // After the first showing the splash is gone and the main window's reference empty.
    form->SetMinimumStartupTime(0);
    form->show();
    QVERIFY(QTest::qWaitFor([&] { return form->Ready(); }, 30000));
    QVERIFY(!form->findChild<TStartDialogSem*>());
    QVERIFY(!splash);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(w->objectName() != u"StartDialogSemWindow" || !w->isVisible());
}

void TestAppShell::helpMenu_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("present");
    QTest::addColumn<std::optional<int>>("opener"); // the exit code of the desktop's opener
    QTest::addColumn<QString>("told");              // empty: nothing is said
    QTest::newRow("Popis programu") << u"Popisprogramu1"_s << u"zadosti.pdf"_s << true << std::optional(0)
                                    << QString();
    QTest::newRow("Poslední změny") << u"Posledni1"_s << u"popis.txt"_s << true << std::optional(0)
                                    << QString();
    QTest::newRow("Licenční ujednání")
        << u"Licence1"_s << u"licence.txt"_s << true << std::optional(0) << QString();
    QTest::newRow("missing document")
        << u"Licence1"_s << u"licence.txt"_s << false << std::optional(0) << kDocumentMissingText;
    QTest::newRow("no viewer for PDF")
        << u"Popisprogramu1"_s << u"zadosti.pdf"_s << true << std::optional(3) << kDocumentNoViewerText;
    QTest::newRow("no opener at all")
        << u"Posledni1"_s << u"popis.txt"_s << true << std::optional<int>() << kDocumentNoViewerText;
}

void TestAppShell::helpMenu() {
    QFETCH(QString, item);
    QFETCH(QString, document);
    QFETCH(bool, present);
    QFETCH(std::optional<int>, opener);
    QFETCH(QString, told);
    AppFolder folder;
    writeOfflineRequest(folder);
    if (present) {
        QFile file(folder.path(document));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    Seams seams;
    seams.desktopOpensDocuments = true;
    auto form = startForm();
    QVERIFY(form);
    // The menu as the user sees it.
    QMenu* pomoc = form->menuBar()->findChild<QMenu*>(u"Pomoc1"_s);
    QVERIFY(pomoc && pomoc->isEnabled());
    QStringList texts;
    for (QAction* a : pomoc->actions())
        texts << (a->isSeparator() ? u"-"_s : a->text() + (a->isEnabled() ? u""_s : u" (off)"_s));
    QCOMPARE(texts, (QStringList{u"Popis programu"_s, u"Poslední změny"_s, u"-"_s, u"Licenční ujednání"_s,
                                 u"O programu"_s}));
    // The document goes to the desktop's opener by its full path in the program folder; what
    // did not open is told, with the place of the file.
    const QString path = QFileInfo(folder.path(document)).absoluteFilePath();
    StandInOpener desktop(opener);
    seams.questions.clear();
    menuItem(*form, item)->trigger();
    const bool reachesOpener = opener == 0 || StandInOpener::kSeesRefusedFiles;
    if (opener) QTRY_COMPARE(desktop.opened(), present && reachesOpener ? QStringList{path} : QStringList{});
    if (told.isEmpty()) {
        QTest::qWait(300); // an opener's late verdict would arrive now
        QCOMPARE(seams.texts(), QStringList{});
    } else {
        // The place of the file as the system writes paths.
        QTRY_COMPARE(seams.texts(), QStringList{told.arg(QDir::toNativeSeparators(path))});
        QCOMPARE(seams.questions.first().Icon, TMsgIcon::Warning);
        QCOMPARE(seams.questions.first().Buttons, QStringList{u"OK"_s});
    }
    QVERIFY(seams.errors.isEmpty());
}

void TestAppShell::aboutBox() {
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    seams.questions.clear();
    menuItem(*form, u"Oprogramu1"_s)->trigger();
    QCOMPARE(seams.questions.size(), 1);
    const TMsgBoxQuestion& about = seams.questions.first();
    QCOMPARE(about.Text, u"Verze "_s + sys::programVersion());
    QCOMPARE(about.Buttons, QStringList{u"OK"_s});
    QCOMPARE(about.Icon, TMsgIcon::Information);
    QCOMPARE(about.Caption, u"Trivan05"_s);
}

void TestAppShell::titleClickSearches_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("take");
    QTest::addColumn<QString>("current");
    QTest::newRow("taken") << u"še"_s << true << u"Pšenice ozimá Bakara"_s;
    // Cancel returns to the record that was current before the click.
    QTest::newRow("cancelled") << u"še"_s << false << u"Oves setý Valach"_s;
}

void TestAppShell::titleClickSearches() {
    QFETCH(QString, typed);
    QFETCH(bool, take);
    QFETCH(QString, current);
    AppFolder folder;
    writeOfflineRequest(folder);
    writeVarieties(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    form->OdrudyClick();
    QVERIFY(part<TDsMemTable>(*form, "DsMemTable33")->Locate(u"NAZEVOSIVA"_s, u"Oves setý Valach"_s, 0));
    auto gridText = [&] {
        return part<TDBGrid>(*form, "VarietyGrid")
            ->GridModel()
            ->data(part<TDBGrid>(*form, "VarietyGrid")
                       ->GridModel()
                       ->index(part<TDBGrid>(*form, "VarietyGrid")->GridModel()->CurrentRow(), 0))
            .toString();
    };
    QStringList opened, shownAfterTyping, gridWhileOpen, fieldsOffered;
    QString fieldChosen;
    seams.dialogAnswer = [&](QDialog& d) {
        auto* search = qobject_cast<TSearchForm2*>(&d);
        if (!search) return int(QDialog::Rejected);
        for (int i = 0; i < search->cbFields->count(); ++i)
            fieldsOffered << search->cbFields->itemText(i);
        fieldChosen = search->cbFields->currentText();
        opened = lines(search->lbfindvalues);
        // Typed key by key; Czech letters arrive as text without a key code of their own.
        for (QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, search->edtemplate, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        shownAfterTyping = lines(search->lbfindvalues);
        gridWhileOpen << gridText();
        take ? search->btok->click() : search->btcancel->click();
        return search->result();
    };
    // A click on the title of the grid's column, as the window system delivers it.
    QHeaderView* header = part<TDBGrid>(*form, "VarietyGrid")->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 20, 5));
    QCOMPARE(seams.dialogs, QStringList{u"kvor::TSearchForm2"_s});
    // The fields on offer by their captions, the clicked column's chosen.
    QCOMPARE(fieldsOffered, (QStringList{u"Název odrůdy"_s, u"Název druhu"_s, u"Kód odrůdy"_s, u"Kód druhu"_s,
                                         u"Název osiva"_s}));
    QCOMPARE(fieldChosen,
             part<TDBGrid>(*form, "VarietyGrid")->GridModel()->headerData(0, Qt::Horizontal).toString());
    QCOMPARE(opened,
             (QStringList{u"Ječmen jarní Hrabě"_s, u"Oves setý Valach"_s, u"Pšenice ozimá Bakara"_s}));
    QCOMPARE(shownAfterTyping, QStringList{u"Pšenice ozimá Bakara"_s});
    QCOMPARE(gridWhileOpen, QStringList{u"Pšenice ozimá Bakara"_s});
    QCOMPARE(part<TDsMemTable>(*form, "DsMemTable33")->FieldByName(u"NAZEVOSIVA"_s)->AsString(), current);
    QTRY_COMPARE(gridText(), current);
    QVERIFY(seams.errors.isEmpty());
}

void TestAppShell::qtTextsInCzech_data() {
    QTest::addColumn<bool>("beside");   // a copy lies beside the program
    QTest::addColumn<bool>("qtFolder"); // Qt's own translations are searched
    QTest::addColumn<bool>("czech");
    QTest::newRow("beside the program first") << true << true << true;
    QTest::newRow("from Qt's translations") << false << true << true;
    QTest::newRow("nowhere") << false << false << false;
}

void TestAppShell::qtTextsInCzech() {
    QFETCH(bool, beside);
    QFETCH(bool, qtFolder);
    QFETCH(bool, czech);
#ifdef KVOR_HOST_QT_TRANSLATIONS
    // A folder of Qt's translations: the Windows Qt of the build has none, the build machine's are
    // those of the same Qt version, which the program ships beside itself.
    const QString qtTranslations = buildMachinePath(QStringLiteral(KVOR_HOST_QT_TRANSLATIONS));
#else
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    QVERIFY2(QFile::exists(qtTranslations + u"/qtbase_cs.qm"_s), "qt6-translations-l10n is installed");
    QTemporaryDir program;
    if (beside)
        QVERIFY(QFile::copy(qtTranslations + u"/qtbase_cs.qm"_s, program.filePath(u"qtbase_cs.qm"_s)));
    QStringList folders{program.path()};
    if (qtFolder) folders << qtTranslations;
    const QString loaded = installQtTranslation(folders);
    const auto uninstall = qScopeGuard([] {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    });
    QCOMPARE(QFileInfo(loaded).absolutePath(),
             !czech ? QString() : QFileInfo(beside ? program.path() : qtTranslations).absoluteFilePath());

    // A field's context menu and a dialog's standard button, as Qt builds them for the program.
    AppFolder folder;
    writeOfflineRequest(folder);
    Seams seams;
    auto form = startForm();
    QVERIFY(form);
    auto* field = qobject_cast<QLineEdit*>(form->FieldControl(u"CZP"_s));
    QVERIFY(field);
    std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text().remove(u'&').section(u'\t', 0, 0);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text().remove(u'&');
    if (czech) {
        QVERIFY2(items.contains(u"Kopírovat"_s) && items.contains(u"Vybrat vše"_s),
                 qPrintable(items.join(u'|')));
        QCOMPARE(cancel, u"Zrušit"_s);
    } else {
        QVERIFY2(items.contains(u"Copy"_s) && items.contains(u"Select All"_s), qPrintable(items.join(u'|')));
        QCOMPARE(cancel, u"Cancel"_s);
    }
}

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
