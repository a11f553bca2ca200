/*
 * A modal dialog shows a rendered report one page at a time, with a toolbar for paging, three zoom
 * modes, printer setup, printing, saving, loading and PDF export. TReportPageView paints the
 * current page through paintPage at the scale TReportPreview::dotsPerMm derives from the zoom mode
 * and the scroll area's viewport, and sizes itself to the paper plus a grey margin so the scroll
 * area can scroll it. Page, zoom and loaded-report changes go through updateView, and resizes and
 * shows go through updateSize, so the view's size and picture follow. Actions that can throw run
 * inside guarded, which turns errors into messages. The dialog owns one QPrinter, prepared for the
 * report when the dialog is built and again on each load.
 */
#include "report/ReportPreview.h"

#include "report/ReportPaint.h"
#include "widgets/Interaction.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvor {

namespace {

constexpr int pageMargin = 12; // grey border around the page on the screen, pixels
constexpr QSize preferredSize(900, 1000);
// What a window manager's frame may add around the client area: borders of up to 8 pixels and a
// title bar of up to 40, so that the frame too stays on the screen.
constexpr int frameBorder = 8;
constexpr int frameTitle = 40;

// The client area at the preferred size, shrunk to the room the screen has beside its panels, and
// centred there with its frame.
QRect geometryOnScreen(const QScreen* screen) {
    // Without a screen the client area keeps the preferred size at the origin.
    if (!screen) return QRect(QPoint(), preferredSize);
    const QRect room = screen->availableGeometry();
    const QSize allowance(2 * frameBorder, frameTitle + frameBorder);
    // The frame is the client area plus its allowance, 16 by 48 pixels. On a room of 1920 by 1040
    // the client is bounded to 1904 by 992, which gives 900 by 992. The frame is then 916 by 1040,
    // centred, so its top meets the room's top and the client starts 40 pixels lower.
    QRect frame(QPoint(), preferredSize.boundedTo(room.size() - allowance) + allowance);
    frame.moveCenter(room.center());
    return frame.adjusted(frameBorder, frameTitle, -frameBorder, -frameBorder);
}

const QString reportFilter = QStringLiteral("Uložená sestava (*.kvr);;Všechny soubory (*)");
const QString pdfFilter = QStringLiteral("Dokument PDF (*.pdf);;Všechny soubory (*)");

} // namespace

// The page as it looks on paper, at the preview's zoom.
class TReportPageView : public QWidget {
public:
    // No parent is needed here: the scroll area takes the view over in setWidget.
    explicit TReportPageView(TReportPreview& preview) : QWidget(nullptr), m_preview(preview) {
        // paintEvent fills the whole widget itself, so Qt need not fill it first.
        setAutoFillBackground(false);
    }

    void updateSize() {
        const QSizeF paper = m_preview.report().PaperSize * m_preview.dotsPerMm();
        // The paper in millimetres times the zoom's pixels per millimetre, rounded up, plus the
        // margin on both sides. For A4 at 96 dpi (about 3.78 per mm), 210 mm gives 794 + 24 = 818
        // pixels. The fixed size is what the scroll area scrolls.
        setFixedSize(qCeil(paper.width()) + 2 * pageMargin, qCeil(paper.height()) + 2 * pageMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        const double dpmm = m_preview.dotsPerMm();
        const QRectF paper(pageMargin, pageMargin, m_preview.report().PaperSize.width() * dpmm,
                           m_preview.report().PaperSize.height() * dpmm);
        // A dark copy shifted 3 pixels right and down shows as the sheet's shadow.
        painter.fillRect(paper.translated(3, 3), Qt::darkGray);
        painter.fillRect(paper, Qt::white);
        // Without pages a blank sheet is shown and no page is indexed.
        if (m_preview.pageCount() == 0) return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The clip keeps items reaching past the paper off the grey margin. The translation puts
        // paintPage's origin at the paper's corner.
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        paintPage(painter, m_preview.report().Pages[m_preview.currentPage()], dpmm);
    }

private:
    TReportPreview& m_preview;
};

TReportPreview::TReportPreview(TRenderedReport report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(QStringLiteral("Náhled tisku"));
    setModal(true);
    // A form is taller than many screens: the window fits the screen and the page scrolls.
    setGeometry(geometryOnScreen(parent ? parent->screen() : QGuiApplication::primaryScreen()));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    addButton("first", QStringLiteral("První"), QStringLiteral("První strana"), &TReportPreview::firstPage);
    addButton("previous", QStringLiteral("Předchozí"), QStringLiteral("Předchozí strana"),
              &TReportPreview::previousPage);
    addButton("next", QStringLiteral("Další"), QStringLiteral("Další strana"), &TReportPreview::nextPage);
    addButton("last", QStringLiteral("Poslední"), QStringLiteral("Poslední strana"),
              &TReportPreview::lastPage);
    addButton("wholePage", QStringLiteral("Celá strana"), QStringLiteral("Zobrazit celou stranu"),
              &TReportPreview::zoomWholePage);
    addButton("actualSize", QStringLiteral("100 %"), QStringLiteral("Skutečná velikost"),
              &TReportPreview::zoomActual);
    addButton("pageWidth", QStringLiteral("Šířka strany"), QStringLiteral("Přizpůsobit šířce strany"),
              &TReportPreview::zoomPageWidth);
    addButton("printerSetup", QStringLiteral("Tiskárna"), QStringLiteral("Nastavení tiskárny"),
              &TReportPreview::setupPrinter);
    addButton("print", QStringLiteral("Tisk"), QStringLiteral("Vytisknout sestavu"), &TReportPreview::print);
    addButton("save", QStringLiteral("Uložit"), QStringLiteral("Uložit sestavu do souboru"),
              &TReportPreview::saveReport);
    addButton("load", QStringLiteral("Načíst"), QStringLiteral("Načíst uloženou sestavu"),
              &TReportPreview::loadReport);
    addButton("pdf", QStringLiteral("PDF"), QStringLiteral("Exportovat do PDF"),
              &TReportPreview::exportToPdf);
    QToolButton* close =
        addButton("close", QStringLiteral("Zavřít"), QStringLiteral("Zavřít náhled"), nullptr);
    // Close gets no slot from addButton; it accepts the dialog instead.
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    button(QStringLiteral("first"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    button(QStringLiteral("previous"))->setShortcut(QKeySequence(Qt::Key_PageUp));
    button(QStringLiteral("next"))->setShortcut(QKeySequence(Qt::Key_PageDown));
    button(QStringLiteral("last"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    button(QStringLiteral("print"))->setShortcut(QKeySequence::Print);
    // Every tool button made so far by addButton joins the bar. The page label is made afterwards
    // and is not a tool button.
    for (QToolButton* b : findChildren<QToolButton*>())
        bar->addWidget(b);
    m_pageLabel = new QLabel(this);
    bar->addSpacing(12);
    bar->addWidget(m_pageLabel);
    bar->addStretch();

    m_view = new TReportPageView(*this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Mid);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    try {
        // Sets the report's paper, copies and duplex before the user sees the printer dialog.
        preparePrinter(*m_printer, m_report);
    } catch (const EReportError&) {
        // A printer without the report's paper says so when the user prints.
    }
    updateView();
}

TReportPreview::~TReportPreview() = default;

QToolButton* TReportPreview::addButton(const char* name, const QString& text, const QString& toolTip,
                                       void (TReportPreview::*slot)()) {
    // Parented to the dialog, so button() finds it by its object name and the dialog owns it.
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(toolTip);
    b->setAutoRaise(true);
    if (slot) connect(b, &QToolButton::clicked, this, slot);
    return b;
}

QToolButton* TReportPreview::button(const QString& objectName) const {
    return findChild<QToolButton*>(objectName);
}

double TReportPreview::dotsPerMm() const {
    // At actual size, one millimetre takes the screen's logical dots per millimetre. The same is
    // used until the scroll area exists.
    const double actual = logicalDpiX() / 25.4;
    if (m_zoom == TZoom::Actual || !m_scroll) return actual;
    // The room is the viewport less the page margins and 4 more pixels. For example, a viewport
    // 880 wide leaves 852, and A4's 210 mm then gives about 4.06 pixels per mm at page width.
    const QSize room = m_scroll->maximumViewportSize() - QSize(2 * pageMargin + 4, 2 * pageMargin + 4);
    const QSizeF paper = m_report.PaperSize;
    double perMm = room.width() / paper.width();
    // A whole page also has to fit the room's height, so the smaller scale of the two wins.
    if (m_zoom == TZoom::WholePage)
        perMm = std::min(perMm, room.height() / paper.height());
    else if (room.height() < paper.height() * perMm) // a vertical scroll bar will take its width
        perMm = (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / paper.width();
    // At least half a pixel per millimetre, so a tiny window still shows a page.
    return std::max(perMm, 0.5);
}

int TReportPreview::run() {
    return interaction().RunModal(*this);
}

void TReportPreview::showError(const QString& message) {
    interaction().ShowError(message, windowTitle(), this);
}

QString TReportPreview::chooseFile(const QString& caption, const QString& filter, bool forSaving) {
    return interaction().ChooseFile(TFileQuestion{caption, filter, forSaving}, this);
}

void TReportPreview::firstPage() {
    showPage(0);
}
void TReportPreview::previousPage() {
    showPage(m_page - 1);
}
void TReportPreview::nextPage() {
    showPage(m_page + 1);
}
void TReportPreview::lastPage() {
    showPage(pageCount() - 1);
}

void TReportPreview::showPage(int page) {
    // The page is clamped to the report, so paging past either end stays on the end page. With no
    // pages it is 0.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    updateView();
}

void TReportPreview::zoomWholePage() {
    setZoom(TZoom::WholePage);
}
void TReportPreview::zoomActual() {
    setZoom(TZoom::Actual);
}
void TReportPreview::zoomPageWidth() {
    setZoom(TZoom::PageWidth);
}

void TReportPreview::setZoom(TZoom zoom) {
    m_zoom = zoom;
    updateView();
}

void TReportPreview::updateView() {
    // With no pages the label reads "0 of 0".
    m_pageLabel->setText(QStringLiteral("Strana %1 z %2").arg(pageCount() ? m_page + 1 : 0).arg(pageCount()));
    button(QStringLiteral("first"))->setEnabled(m_page > 0);
    button(QStringLiteral("previous"))->setEnabled(m_page > 0);
    // Next and last are off on the last page. With no pages, m_page is 0 and both are off.
    button(QStringLiteral("next"))->setEnabled(m_page + 1 < pageCount());
    button(QStringLiteral("last"))->setEnabled(m_page + 1 < pageCount());
    button(QStringLiteral("print"))->setEnabled(pageCount() > 0);
    button(QStringLiteral("pdf"))->setEnabled(pageCount() > 0);
    button(QStringLiteral("save"))->setEnabled(pageCount() > 0);
    m_view->updateSize();
}

void TReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_view->updateSize();
}

void TReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_view->updateSize();
}

void TReportPreview::guarded(const std::function<void()>& action) {
    // No exception may cross the event loop: the user is told and the preview stays open.
    try {
        action();
    } catch (const EReportError& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TReportPreview::setupPrinter() {
    guarded([this] {
        // The printer and output format before the dialog, to tell afterwards whether the user
        // picked another one.
        const QString device = m_printer->printerName();
        const QPrinter::OutputFormat format = m_printer->outputFormat();
        // A cancelled dialog changes nothing.
        if (!interaction().ChoosePrinter(*m_printer, this)) return;
        // Another printer does not know what the report asked of the first one; the user's own
        // choices on the same printer stay.
        if (m_printer->printerName() != device || m_printer->outputFormat() != format) {
            m_printer->setDuplex(m_report.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
            // The copy count is reset only when the new printer reports none.
            if (m_printer->copyCount() < 1) m_printer->setCopyCount(std::max(1, m_report.Copies));
        }
    });
}

void TReportPreview::print() {
    guarded([this] {
        // The form is designed for its paper, whatever the printer dialog chose meanwhile.
        setReportPaper(*m_printer, m_report);
        printReport(m_report, *m_printer);
    });
}

void TReportPreview::saveReport() {
    guarded([this] {
        const QString file = chooseFile(QStringLiteral("Uložit sestavu"), reportFilter, true);
        // An empty name means the user cancelled.
        if (!file.isEmpty()) m_report.save(file);
    });
}

void TReportPreview::loadReport() {
    guarded([this] {
        const QString file = chooseFile(QStringLiteral("Načíst sestavu"), reportFilter, false);
        if (file.isEmpty()) return;
        // If loading throws, the assignment does not happen and the shown report stays.
        m_report = TRenderedReport::load(file);
        // The printer is set for the new report's paper, copies and duplex, and the view goes back
        // to its first page.
        preparePrinter(*m_printer, m_report);
        m_page = 0;
        updateView();
    });
}

void TReportPreview::exportToPdf() {
    guarded([this] {
        const QString file = chooseFile(QStringLiteral("Export do PDF"), pdfFilter, true);
        if (!file.isEmpty()) exportPdf(m_report, file);
    });
}

void previewReport(TReport& report, QWidget* parent) {
    // The report is rendered once into the dialog; the dialog's title names the report when the
    // report has a title.
    TReportPreview preview(renderReport(report), parent);
    if (!report.Title.isEmpty())
        preview.setWindowTitle(QStringLiteral("Náhled tisku – %1").arg(report.Title));
    preview.run();
}

} // namespace kvor
