// The main window's start-up: what window creation does before the window is shown, and the
// first showing that prepares the request. Each step that fails shows its error and the start-up
// goes on: the steps after it are what makes the editor usable.
#include "app/AppWindows.h"
#include "app/RequestRecord.h"
#include "app/RequestRules.h"
#include "app/SendState.h"
#include "app/WindowSizes.h"
#include "app/zahla.h"
#include "platform/Clock.h"
#include "platform/ProfileFile.h"
#include "platform/SystemInfo.h"
#include "server/ServerLink.h"
#include "update/UpdateRun.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBox.h"
#include "widgets/ppracuji.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMenuBar>
#include <QTimer>

namespace kvor {

void TForm1::startUp() {
    // 1. The program folder is where every bare file name of the program lives.
    sys::makeProgramFolderCurrent();
    const QDir folder(m_folder.path());
    // 2. Failures to create the folders are not reported: the steps that need them will be.
    folder.mkpath(QStringLiteral("../sqllog"));
    folder.mkpath(QStringLiteral("pdf"));
    // 3.
    m_link = std::make_unique<TServerLink>(TServerConfig::fromIni(m_folder.settingsFile()));
    m_link->ZConnection1.Disconnect();
    // 4. The splash as this program configures it.
    m_splash = new TStartDialogSem(this);
    m_splash->SetBitmap(TStartDialogSem::ProgramPicture());
    m_splash->Ramecek = TRamecek::None;
    m_splash->Text1 = QStringLiteral("Kvor Pro");
    m_splash->Text2 = QStringLiteral("žádost o uznání vzorku");
    m_splash->Text1x = 0;
    m_splash->Text1y = 200;
    m_splash->Text2x = 0;
    m_splash->Text2y = 245;
    m_splash->Text1Color = Qt::blue;
    m_splash->Text2Color = Qt::blue;
    m_splash->Vypisverze = true;
    m_splash->FreeOnClose = true;
    m_splash->AutoZmiz = false;
    showSplash();
    // 5.
    m_startTime.Start();
    // 6.
    folder.mkpath(m_folder.dataFolder());
    m_sendState->SetFile(m_folder.dataFile(QString::fromLatin1(TSendState::kFileName)));
    // 7.
    m_computerUser = sys::userName();
    m_computerName = sys::computerName();
    // 8., 9.
    Akt_prg(0);
    if (m_terminate) closeSplash();
}

void TForm1::showSplash() {
    if (m_splash) m_splash->Show();
}

void TForm1::closeSplash() {
    // Closing frees the component, which empties the reference.
    if (m_splash) m_splash->Close();
}

void TForm1::Akt_prg(int mode) {
    // A failing check (a version file without its second line) is reported like any other failure
    // of a command; at start-up, start-up goes on.
    runGuarded(
        [this, mode] {
            TUpdateRun run(*m_ask, this);
            if (!run.Execute(mode)) return;
            // The installer takes over: the program ends, at start-up before the window is shown.
            m_terminate = true;
            QCoreApplication::processEvents();
            close();
            QCoreApplication::quit();
        },
        this);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    centerOnScreen(this);
    // The start-up steps open modal windows and wait; they run once the window is on the screen.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TForm1::readIdentity() {
    m_identity = TCompanyIdentity::read(TIniFile(m_folder.settingsFile()));
}

void TForm1::FormShow() {
    runGuarded([this] { readIdentity(); }, this);
    runGuarded([this] { aDBF(true); }, this);
    m_startTime.WaitAtLeast(m_minimumStartupMs);
    closeSplash();
    BusyCursor busy;
    const bool opened = runGuarded([this] { openRequestTable(); }, this);
    runGuarded([this] { NactiObalMoridlo(); }, this);
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    auto ready = [&] {
        busy.restore();
        if (QWidget* rok = FieldControl(QStringLiteral("ROK"))) rok->setFocus();
        m_ready = true;
        emit this->ready();
    };
    if (!opened) {
        // Without a request there is nothing to print, but the identity and the lookup do not
        // depend on the table: the workstation is still looked up and logged.
        runGuarded([this] { test_firma(); }, this);
        ready();
        return;
    }
    bool neverSaved = true;
    runGuarded([&] { neverSaved = Dbf5->FieldByName(QStringLiteral("id_trivan"))->AsString().isEmpty(); },
               this);
    if (neverSaved) {
        busy.restore();
        Nastavenprogramu1Click();
    } else {
        runGuarded([this] { test_firma(); }, this);
    }
    runGuarded(
        [this] {
            auto field = [this](const char* name) { return Dbf5->FieldByName(QString::fromLatin1(name)); };
            m_loadedRequestKey = requestKey(field("PARTIECELA")->AsString(), field("ZADOST_O")->AsString());
            m_sendState->Follow(field("id_trivan")->AsString());
            // Written into the request without editing it: shown now, stored by the next save.
            if (field("ROK")->AsString().isEmpty())
                field("ROK")->SetAsString(QString::number(sys::today().year()));
            field("PODNIK")->SetAsString(m_identity.applicantNumber);
            field("DATUM")->SetAsDateTime(QDateTime(sys::today(), QTime()));
        },
        this);
    ready();
}

void TForm1::openRequestTable() {
    Dbf5->Close();
    createMissingRequestTables(m_tables.Database());
    Dbf5->Open();
    Dbf5->First();
    // A table without a request gets a fresh one, so that the editor always has a record to work on.
    if (Dbf5->IsEmpty()) {
        newRequestRecord();
        Dbf5->Post();
    }
}

} // namespace kvor
