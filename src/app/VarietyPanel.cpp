/*
 * Shows the variety list as a panel that opens over the editor area. A narrow bar in the area
 * opens it on click without keeping it open, so the panel hides when the pointer leaves;
 * Open(true) keeps it until Close. Clicking a column title sorts by that field and runs the search
 * on it. A double click or "Převzít" emits taken, and "Zpět" closes the panel.
 */
#include "app/VarietyPanel.h"

#include "app/AppWindows.h"
#include "app/WindowSizes.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/ErrorBox.h"
#include "widgets/RaDBSearch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace kvor {

namespace {

// The same title serves as the bar's text and tooltip and as the panel's label.
const QString kTitle = QStringLiteral("Druh, odrůda, stupeň");

// Captions of the variety list's fields: the grid's column and the fields the search window offers.
struct FieldCaption {
    const char* field;
    const char* caption;
};
// The first entry also names the grid's only column. All of them become the table's display
// labels, which the search offers.
constexpr FieldCaption kVarietyCaptions[] = {
    {"NAZEVOSIVA", "Název osiva"}, {"NAZ_DRU", "Název druhu"}, {"NAZ_ODRU", "Název odrůdy"},
    {"DRUH", "Kód druhu"},         {"ODRUDA", "Kód odrůdy"},
};

// The collapsed panel: a narrow bar with its title written upwards; a click opens the panel.
class TVarietyBar : public QWidget {
public:
    TVarietyBar(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("VarietyBar"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(kTitle);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        // After this translation and a -90° rotation, text runs bottom to top. Width and height
        // swap in the drawing rectangle because the axes are turned.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, kTitle);
    }
    void mousePressEvent(QMouseEvent*) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};

QPushButton* panelButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TVarietyPanel::TVarietyPanel(TDsMemTable* varieties, QWidget* area) : QFrame(area), m_varieties(varieties) {
    // The bar is a child of the area, not of the panel, so it stays visible while the panel is
    // hidden. The panel opens at the area's top-left and raise() puts it over the bar.
    auto* bar = new TVarietyBar(area, [this] { Open(false); });
    bar->setGeometry(2, 2, 22, win::kClientHeight - 4);

    setObjectName(QStringLiteral("VarietyPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    hide();

    m_search = new TRaDBSearch(this);
    m_search->setObjectName(QStringLiteral("RaDBSearch1"));
    m_search->SetSearchKind(TSearchKind::skContext);
    // The program's own modal seam shows the search window, so that it can be answered like any other.

    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("VarietyPanelTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* model = new TDataSetTableModel(m_varieties, this);
    model->SetColumns(
        {TGridColumn{QStringLiteral("NAZEVOSIVA"), QString::fromUtf8(kVarietyCaptions[0].caption), 330}});
    for (const FieldCaption& c : kVarietyCaptions)
        m_varieties->SetDisplayLabel(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    m_grid = new TDBGrid(this);
    m_grid->setObjectName(QStringLiteral("VarietyGrid"));
    m_grid->SetGridModel(model);
    m_grid->setToolTip(QStringLiteral("Vyhledávání spustíte klikem na nadpis"));
    // Rows are one font line plus 6 pixels high.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    connect(m_grid, &TDBGrid::titleClicked, this, [this](int, const QString& fieldName) {
        runGuarded(
            [&] {
                // Clicks on a column without a field, or while the table is closed, do nothing.
                if (!m_varieties->Active() || fieldName.isEmpty()) return;
                // The table is sorted by the clicked field before it is handed to the search.
                m_varieties->SortByFields(fieldName);
                m_search->SetDataSet(m_varieties);
                // The record the search leaves current is the user's choice, whatever the result.
                m_search->Execute(fieldName);
            },
            this);
    });
    // A double click on a row takes it just like the button does.
    connect(m_grid, &TDBGrid::rowDoubleClicked, this, &TVarietyPanel::taken);

    QPushButton* take = panelButton(this, "ButtonPrevzit", QStringLiteral("Převzít"));
    connect(take, &QPushButton::clicked, this, &TVarietyPanel::taken);
    QPushButton* back = panelButton(this, "ButtonPanelZpet", QStringLiteral("Zpět"));
    connect(back, &QPushButton::clicked, this, &TVarietyPanel::Close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(title);
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(take);
    buttons->addWidget(back);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void TVarietyPanel::Open(bool keepOpen) {
    // Opening from the bar passes false, so the panel closes again once the pointer leaves it.
    m_keptOpen = keepOpen;
    setGeometry(0, 0, win::kVarietyPanelWidth, win::kClientHeight);
    show();
    raise();
}

void TVarietyPanel::Close() {
    m_keptOpen = false;
    hide();
}

bool TVarietyPanel::event(QEvent* event) {
    // Hiding on Leave happens only when the panel was not kept open. The event still goes on to
    // QFrame.
    if (event->type() == QEvent::Leave && !m_keptOpen) hide();
    return QFrame::event(event);
}

} // namespace kvor
