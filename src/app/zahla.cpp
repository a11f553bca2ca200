#include "app/zahla.h"

#include "app/AppWindows.h"
#include "app/RequestEditor.h"
#include "app/SendState.h"
#include "app/VarietyPanel.h"
#include "app/WindowSizes.h"
#include "history/histo.h"
#include "server/ServerLink.h"
#include "splash/HelpMenu.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DataSource.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>

namespace kvor {

namespace {

const QString kUnsentNotice = QStringLiteral("Žádost není odeslána na server.");
const QString kListsMissingNotice =
    QStringLiteral("Seznamy odrůd a pracovišť zatím chybí. Doplní se při prvním připojení k serveru.");

// The command buttons in a column at the right, in their order from the top.
struct CommandButton {
    const char* name;
    const char* text;
    void (TForm1::*command)();
};
const CommandButton kCommandButtons[] = {
    {"ButtonZapsat", "Zapsat", &TForm1::ZapsatClick}, {"ButtonZpet", "Zpět", &TForm1::ZpetClick},
    {"ButtonTisk", "Tisk", &TForm1::TiskClick},       {"ButtonStitek", "Štítek na vz.", &TForm1::StitekClick},
    {"ButtonSmazat", "Smazat", &TForm1::SmazatClick},
};
// Their places in the focus order: "Zapsat", "Zpět", "Štítek na vz.", "Smazat", "Tisk".
constexpr int kCommandFocus[] = {0, 1, 4, 2, 3};

// One item per history window, in the order of the kinds.
const char* const kHistoryItems[] = {"HistorieBezULC1", "HistorieZadostULC1", "HistorieULCZadost1",
                                     "HistorieZadostULCFirma1", "HistorieULCZadostFirma1"};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), m_tables(m_folder, this), m_minimumStartupMs(win::kMinimumStartupMs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Trivan05 - Žádost o uznání vzorku - Kvor Pro"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Bold));

    createTables();
    m_request = new TDataSource(Dbf5, this);
    m_request->setObjectName(QStringLiteral("DataSource1"));
    m_ask = new TMessageBox(this);
    m_sendState = new TSendState(this);
    m_sendState->setObjectName(QStringLiteral("SendState"));

    buildMenu();
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("ClientArea"));
    area->setFixedSize(win::kClientWidth, win::kClientHeight);
    setCentralWidget(area);
    m_editor = new TRequestEditor(m_request, area);
    m_editor->setGeometry(win::kGroupsLeft, 2, win::kClientWidth - win::kGroupsLeft - win::kButtonsWidth - 12,
                          win::kClientHeight - 4);
    connect(m_editor, &TRequestEditor::exited, this,
            [this](TExitRule rule) { runGuarded([&] { leaveField(rule); }, this); });
    connect(m_editor, &TRequestEditor::savedTextsClicked, this,
            [this](const QString& field) { runGuarded([&] { UlozTexty(field); }, this); });
    connect(m_editor, &TRequestEditor::varietiesClicked, this, &TForm1::OdrudyClick);
    connect(m_editor, &TRequestEditor::moreCropsClicked, this,
            [this] { runGuarded([this] { Porost2Click(); }, this); });
    buildCommandButtons(area);
    m_varieties = new TVarietyPanel(DsMemTable33, area);
    connect(m_varieties, &TVarietyPanel::taken, this, &TForm1::PrevzitClick);

    for (auto signal : {&TDataSource::dataSetChanged, &TDataSource::scrolled})
        connect(m_request, signal, this, &TForm1::updateCommands);
    connect(m_request, &TDataSource::stateChanged, this, &TForm1::updateCommands);
    connect(m_request, &TDataSource::recordChanged, this, &TForm1::updateCommands);
    updateCommands();
    // Nothing may be typed before the first showing has prepared the request.
    area->setEnabled(false);
    menuBar()->setEnabled(false);

    startUp();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

TForm1::~TForm1() {
    // The buttons go with the window: nothing updates them any more.
    m_request->disconnect(this);
    closeSplash();
    // An edit that was not saved is dropped with the window.
    if (requestEdited()) Dbf5->Cancel();
    Dbf5->Close();
}

void TForm1::createTables() {
    Dbf5 = m_tables.Table("Dbf5", "zadost.dbf", true);
    Dbf2st = m_tables.Table("Dbf2st", "zadost2.dbf", true);
    DbfEx = m_tables.Table("DbfEx", "zadostex.dbf", true);
    DbfAd = m_tables.Table("DbfAd", "zadostad.dbf", true);
    DsMemTable33 = new TDsMemTable(this);
    DsMemTable33->SetName(QStringLiteral("DsMemTable33"));
}

void TForm1::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto item = [](QMenu* menu, const char* name, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    auto addMenu = [bar](const char* name, const QString& title) {
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    QMenu* main = addMenu("Hlavninabidka1", QStringLiteral("Hlavní nabídka"));
    connect(item(main, "Konec1", QStringLiteral("Konec")), &QAction::triggered, this, &QWidget::close);

    // The menu as a whole is disabled when the server could not be reached (aDBF).
    m_historyMenu = addMenu("Historie1", QStringLiteral("Historie"));
    for (int i = 0; i < historyKinds().size(); ++i) {
        const THistoryKind& kind = historyKinds()[i];
        connect(item(m_historyMenu, kHistoryItems[i], kind.MenuItem), &QAction::triggered, this,
                [this, variant = kind.Variant] { runGuarded([&] { HistorieClick(variant); }, this); });
    }

    QMenu* servis = addMenu("Servis1", QStringLiteral("Servis"));
    connect(item(servis, "Aktualizace1", QStringLiteral("Aktualizace číselníků")), &QAction::triggered, this,
            [this] { Aktualizace1Click(); });
    connect(item(servis, "Nastavenprogramu1", QStringLiteral("Nastavení programu")), &QAction::triggered,
            this, [this] { Nastavenprogramu1Click(); });
    servis->addSeparator();
    connect(item(servis, "Kontrolanoveverze1", QStringLiteral("Kontrola nové verze")), &QAction::triggered,
            this, [this] { Akt_prg(1); });

    help::fillHelpMenu(addMenu("Pomoc1", QStringLiteral("Pomoc")), this);

    QMenu* konec = addMenu("Konec2", QStringLiteral("Konec"));
    connect(item(konec, "Opravdu1", QStringLiteral("Opravdu")), &QAction::triggered, this, &QWidget::close);
}

void TForm1::buildCommandButtons(QWidget* area) {
    const int left = win::kClientWidth - win::kButtonsWidth - 4;
    QList<QWidget*> focus(kCommandCount);
    int index = 0;
    for (const CommandButton& c : kCommandButtons) {
        auto* b = new QPushButton(QString::fromUtf8(c.text), area);
        b->setObjectName(QString::fromLatin1(c.name));
        b->setCursor(Qt::PointingHandCursor);
        b->setGeometry(left, 10 + index * win::kButtonPitch, win::kButtonsWidth, win::kButtonHeight);
        connect(b, &QPushButton::clicked, this, [this, command = c.command] { (this->*command)(); });
        focus[kCommandFocus[index++]] = b;
    }
    m_save = area->findChild<QPushButton*>(QStringLiteral("ButtonZapsat"));
    m_printButtons = {area->findChild<QPushButton*>(QStringLiteral("ButtonTisk")),
                      area->findChild<QPushButton*>(QStringLiteral("ButtonStitek"))};
    m_editor->SetFocusOrder(focus);

    // Notices under the buttons, shown only while they hold.
    const int below = 10 + kCommandCount * win::kButtonPitch;
    auto notice = [&](const char* name, const QString& text, int top, int height) {
        auto* l = new QLabel(text, area);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(left, top, win::kButtonsWidth, height);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
        l->setPalette(palette);
        l->hide();
        return l;
    };
    QLabel* unsent = notice("LabelNeodeslano", kUnsentNotice, below + 6, 70);
    connect(m_sendState, &TSendState::unsentChanged, unsent, &QWidget::setVisible);
    m_listsMissing = notice("LabelCiselniky", kListsMissingNotice, below + 86, 140);
}

bool TForm1::requestEdited() const {
    return Dbf5->State() == TDataSetState::dsEdit || Dbf5->State() == TDataSetState::dsInsert;
}

bool TForm1::hasRequestNumber() const noexcept {
    try {
        const TField* number =
            Dbf5->Active() && !Dbf5->IsEmpty() ? Dbf5->FindField(QStringLiteral("id_trivan")) : nullptr;
        return number && !number->AsString().isEmpty();
    } catch (...) {
        return false;
    }
}

void TForm1::updateCommands() {
    const bool edited = requestEdited();
    m_save->setEnabled(edited);
    // A form or a label without a request number and its barcode is no use: only a request that
    // was saved can be printed.
    const bool printable = !edited && hasRequestNumber();
    for (QPushButton* b : m_printButtons)
        b->setEnabled(printable);
}

bool TForm1::Online() const {
    return m_link->Online();
}

void TForm1::TestSQLjakje() {
    m_link->TestSQLjakje();
}

QWidget* TForm1::FieldControl(const QString& fieldName) const {
    return m_editor->FieldControl(fieldName);
}

QList<QWidget*> TForm1::FocusOrder() const {
    return m_editor->FocusOrder();
}

bool TForm1::VarietyPanelOpen() const {
    return m_varieties->IsOpen();
}

void TForm1::OdrudyClick() {
    m_varieties->Open(true);
    m_varieties->Grid()->setFocus();
}

void TForm1::PanelZpetClick() {
    m_varieties->Close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (requestEdited()) Dbf5->Cancel();
    closeSplash();
    event->accept();
}

} // namespace kvor
