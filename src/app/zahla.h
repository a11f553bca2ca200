#pragma once
// The main window: the request editor with its command buttons and the variety panel, the menu,
// the start-up that prepares them, and the commands on the request. zahla.cpp puts the window
// together and reads as the program's table of contents; the start-up sequence is in
// MainStartup.cpp, the commands in RequestCommands.cpp.
//
// The command buttons follow the request: "Zapsat" only while it is being edited, "Tisk" and
// "Štítek na vz." only while it is not and has a request number (updateCommands, the one place).
#include "platform/CompanyIdentity.h"
#include "platform/ProgramFolder.h"
#include "server/ServerSql.h"
#include "splash/StartDialogSem.h"
#include "tablestore/ProgramTables.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;

namespace kvor {

enum class TExitRule;
class TDataSource;
class TDsMemTable;
class TMessageBox;
class TRequestEditor;
class TSendState;
class TServerLink;
class TVarietyPanel;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Window creation: folders, splash, data folder, user and computer, update check.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Whether window creation asked the program to end (the user chose to install a new version).
    bool TerminateRequested() const { return m_terminate; }
    // The first showing has run to its end; the editor takes input.
    bool Ready() const { return m_ready; }
    // The least time from window creation to the end of the splash (tests shorten it).
    void SetMinimumStartupTime(int milliseconds) { m_minimumStartupMs = milliseconds; }

    // What the run has found out.
    const TCompanyIdentity& Identity() const { return m_identity; }
    int IdFirma() const { return m_idFirma; }
    // The lot and kind of the request as last loaded or saved: a save under another raises the id.
    const QString& LoadedRequestKey() const { return m_loadedRequestKey; }
    // The partner office of the last printed request, empty when it has none.
    const QString& PartnerIco() const { return m_partnerIco; }
    bool Online() const;
    // Tries the server connection, which says whether the server is reached.
    void TestSQLjakje();

    // The control bound to a request field, and the focus order of the editor.
    QWidget* FieldControl(const QString& fieldName) const;
    QList<QWidget*> FocusOrder() const;
    bool VarietyPanelOpen() const;

    // The commands of the buttons and the menu.
    void ZapsatClick();
    void ZpetClick();
    void TiskClick();
    void StitekClick();
    void SmazatClick();
    void OdrudyClick(); // "<"
    void PrevzitClick();
    void PanelZpetClick();
    void Porost2Click(); // "4. - 10."
    void UlozTexty(const QString& fieldName);
    void Nastavenprogramu1Click();
    void Aktualizace1Click();
    void HistorieClick(THistoryVariant variant);
    void Akt_prg(int mode);

signals:
    void ready();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Putting the window together (zahla.cpp).
    void createTables();
    void buildMenu();
    void buildCommandButtons(QWidget* area);
    void updateCommands();
    bool hasRequestNumber() const noexcept;
    bool requestEdited() const;

    // The start-up sequence (MainStartup.cpp).
    void startUp();
    void FormShow();
    void readIdentity();
    void openRequestTable();
    void showSplash();
    void closeSplash();

    // The commands (RequestCommands.cpp).
    void aDBF(bool startupMode);
    void test_firma();
    void NactiObalMoridlo();
    void TiskZado();
    void zapsatServerHalf();
    void newRequestRecord();
    void leaveField(TExitRule rule);
    void EditDILExit();
    void DBDateEdit1Exit();
    void mnozstviExit();

    TProgramFolder m_folder;
    TProgramTables m_tables;
    TDsDbfTable* Dbf5 = nullptr;         // the request
    TDsDbfTable* Dbf2st = nullptr;       // the label slots
    TDsDbfTable* DbfEx = nullptr;        // the export queue
    TDsDbfTable* DbfAd = nullptr;        // the offices' addresses
    TDsMemTable* DsMemTable33 = nullptr; // the variety list

    TDataSource* m_request = nullptr;
    std::unique_ptr<TServerLink> m_link;
    TSendState* m_sendState = nullptr; // whether the current request's last save reached the server
    TMessageBox* m_ask = nullptr;
    QPointer<TStartDialogSem> m_splash; // empty once the splash has closed

    TRequestEditor* m_editor = nullptr;
    TVarietyPanel* m_varieties = nullptr;
    QMenu* m_historyMenu = nullptr;
    QPushButton* m_save = nullptr;
    QList<QPushButton*> m_printButtons;
    QLabel* m_listsMissing = nullptr;

    TCompanyIdentity m_identity;
    QString m_computerUser;
    QString m_computerName;
    int m_idFirma = 0;
    QString m_loadedRequestKey;
    QString m_partnerIco;
    QString m_exportWaitingNotice; // the copies last told to wait in the export queue: told once
    TStartupClock m_startTime;
    int m_minimumStartupMs;
    bool m_shown = false;
    bool m_ready = false;
    bool m_terminate = false;
};

} // namespace kvor
