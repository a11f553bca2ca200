// The preview window on the offscreen platform: pages, zoom, and the commands that go through
// its seams (file choice, printer set-up, error message).
#include "TestTable.h"
#include "report/ReportPreview.h"
#include "support/Seams.h"

#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;
using kvor::test::TTestTable;

namespace {

// Three pages of one line each, the last one two-sided.
struct ThreePages {
    // One column "A" with three rows, and each row of the table becomes one page.
    TTestTable table{{"A"},
                     {{QStringLiteral("první")}, {QStringLiteral("druhá")}, {QStringLiteral("třetí")}}};
    // The report keeps only a pointer to the table, so the table is declared first. That way it is
    // built before the report and destroyed after it.
    TReport report;
    explicit ThreePages(bool duplex = false) {
        report.DataSet = &table;
        report.Page.Duplex = duplex;
        // The band is 297 high, the same page height that the zoom test measures. Each of the
        // three rows therefore fills a page of its own, giving the preview exactly three pages.
        report.detail(QStringLiteral("QRBand1"), 297)
            .field(QStringLiteral("value"), QStringLiteral("A"), 20, 20,
                   TReportFont{QStringLiteral("Arial"), 24});
    }
};

// Returns the text of the first label that starts with "Strana", or an empty string when no label
// does. The page test compares that text with the one-based "Strana N z 3".
QString pageLabel(const TReportPreview& preview) {
    for (QLabel* l : preview.findChildren<QLabel*>())
        if (l->text().startsWith(u"Strana")) return l->text();
    return {};
}

// True only when the file opens, starts with the PDF signature and is larger than 1000 bytes. A
// missing file, or one that holds little more than a header, gives false.
bool isPdf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 1000;
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void buttonsHaveCzechTextsAndTips();
    void movesBetweenPages_data();
    void movesBetweenPages();
    void zooms();
    void saveAndLoadGiveTheSamePages();
    void cancelledFileChoiceDoesNothing();
    void damagedFileIsReportedAndTheReportStays();
    void exportsPdf();
    void printsOnTheSetUpPrinter();
    void previewReportRunsThroughTheModalRunner();
};

// For each of the 13 named buttons, checks that it exists, that its text is not empty and that its
// tooltip is exactly the Czech one. QVERIFY2 names the first button that is missing.
void TestReportPreview::buttonsHaveCzechTextsAndTips() {
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    const QList<QPair<QString, QString>> expected{{"first", "První strana"},
                                                  {"previous", "Předchozí strana"},
                                                  {"next", "Další strana"},
                                                  {"last", "Poslední strana"},
                                                  {"wholePage", "Zobrazit celou stranu"},
                                                  {"actualSize", "Skutečná velikost"},
                                                  {"pageWidth", "Přizpůsobit šířce strany"},
                                                  {"printerSetup", "Nastavení tiskárny"},
                                                  {"print", "Vytisknout sestavu"},
                                                  {"save", "Uložit sestavu do souboru"},
                                                  {"load", "Načíst uloženou sestavu"},
                                                  {"pdf", "Exportovat do PDF"},
                                                  {"close", "Zavřít náhled"}};
    for (const auto& [name, tip] : expected) {
        QToolButton* b = preview.button(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY(!b->text().isEmpty());
        QCOMPARE(b->toolTip(), tip);
    }
    QVERIFY(preview.isModal());
}

// Each row gives the buttons clicked in order and the zero-based page that the preview must end
// on.
void TestReportPreview::movesBetweenPages_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("page");
    QTest::newRow("opens on the first") << QStringList{} << 0;
    QTest::newRow("next") << QStringList{"next"} << 1;
    QTest::newRow("last") << QStringList{"last"} << 2;
    QTest::newRow("last, previous") << QStringList{"last", "previous"} << 1;
    QTest::newRow("last, first") << QStringList{"last", "first"} << 0;
    // At the last page "next" is disabled, so the loop asks for page 3 directly. The preview must
    // keep page 2.
    QTest::newRow("next past the end stays") << QStringList{"last", "next"} << 2;
}

void TestReportPreview::movesBetweenPages() {
    QFETCH(QStringList, clicks);
    QFETCH(int, page);
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    for (const QString& name : clicks) {
        QToolButton* b = preview.button(name);
        // A click on a disabled button would do nothing, so for it the loop calls showPage one
        // step further instead. Going past either end must then leave the page where it was.
        if (b->isEnabled())
            QTest::mouseClick(b, Qt::LeftButton);
        else
            preview.showPage(preview.currentPage() + (name == u"next" || name == u"last" ? 1 : -1));
    }
    QCOMPARE(preview.currentPage(), page);
    // The label counts from one, so zero-based page 1 reads "Strana 2 z 3".
    QCOMPARE(pageLabel(preview), QStringLiteral("Strana %1 z 3").arg(page + 1));
    // "first" may be enabled only after page 0, and "next" only before page 2.
    QCOMPARE(preview.button(QStringLiteral("first"))->isEnabled(), page > 0);
    QCOMPARE(preview.button(QStringLiteral("next"))->isEnabled(), page < 2);
}

void TestReportPreview::zooms() {
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    // A fixed window size gives the scroll viewport a known size against which each zoom is
    // measured.
    preview.resize(800, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* scroll = preview.findChild<QScrollArea*>();
    QVERIFY(scroll);

    QTest::mouseClick(preview.button(QStringLiteral("wholePage")), Qt::LeftButton);
    QCOMPARE(preview.zoom(), TReportPreview::TZoom::WholePage);
    // At whole-page zoom, the full 210 by 297 page must fit inside the viewport in both
    // directions.
    const double whole = preview.dotsPerMm();
    QVERIFY(297 * whole <= scroll->viewport()->height());
    QVERIFY(210 * whole <= scroll->viewport()->width());

    QTest::mouseClick(preview.button(QStringLiteral("pageWidth")), Qt::LeftButton);
    QCOMPARE(preview.zoom(), TReportPreview::TZoom::PageWidth);
    const double width = preview.dotsPerMm();
    QVERIFY(width > whole);
    QVERIFY(210 * width <= scroll->viewport()->width());
    // Page-width zoom enlarges the page until its 210 mm just fit the viewport width. It may fall
    // short by under 60 pixels, which leaves room for a scroll bar and a margin.
    QVERIFY(210 * width > scroll->viewport()->width() - 60);
    QVERIFY(scroll->widget()->height() > scroll->viewport()->height()); // the page scrolls

    QTest::mouseClick(preview.button(QStringLiteral("actualSize")), Qt::LeftButton);
    // Actual size is the logical DPI divided by 25.4 mm per inch. For example, at 96 dpi that is
    // about 3.78 dots per mm, which makes the page about 794 pixels wide.
    QCOMPARE(preview.dotsPerMm(), preview.logicalDpiX() / 25.4);
    QVERIFY(scroll->widget()->width() >= qRound(210 * preview.logicalDpiX() / 25.4));

    // The page is drawn: the text leaves dark pixels on the white paper.
    const QImage shot = scroll->widget()->grab().toImage();
    // The scan stops at the first pixel whose gray level is below 60.
    bool dark = false;
    for (int y = 0; y < shot.height() && !dark; ++y)
        for (int x = 0; x < shot.width() && !dark; ++x)
            dark = qGray(shot.pixel(x, y)) < 60;
    QVERIFY(dark);
}

void TestReportPreview::saveAndLoadGiveTheSamePages() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("náhled.kvr"));
    ThreePages t(true);
    Seams seams;
    TReportPreview first(renderReport(t.report));
    // Answers only the save question; any question to open a file gets an empty name, which counts
    // as cancelled.
    seams.fileAnswer = [&](const TFileQuestion& q) { return q.ForSaving ? file : QString(); };
    QTest::mouseClick(first.button(QStringLiteral("save")), Qt::LeftButton);
    QVERIFY(QFile::exists(file));

    // The second preview starts from a different one-row report. Equal pages after the load
    // therefore prove that the load replaced them.
    TTestTable other({"A"}, {{QStringLiteral("jiná")}});
    TReport otherReport;
    otherReport.DataSet = &other;
    otherReport.detail(QStringLiteral("QRBand1"), 20);
    TReportPreview second(renderReport(otherReport));
    second.showPage(0);
    seams.fileAnswer = [&](const TFileQuestion& q) { return q.ForSaving ? QString() : file; };
    QTest::mouseClick(second.button(QStringLiteral("load")), Qt::LeftButton);
    QCOMPARE(seams.errors, QStringList());
    // The load must bring back the same pages and the two-sided setting, and must show the first
    // page again.
    QVERIFY(second.report() == first.report());
    QCOMPARE(second.pageCount(), 3);
    QCOMPARE(second.currentPage(), 0);
    QVERIFY(second.report().Duplex);
}

void TestReportPreview::cancelledFileChoiceDoesNothing() {
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    Seams seams; // every file choice cancelled
    const TRenderedReport before = preview.report();
    for (const char* name : {"save", "load", "pdf"})
        QTest::mouseClick(preview.button(QLatin1String(name)), Qt::LeftButton);
    // Each of the three buttons asked exactly one file question. Every one was cancelled without
    // an error message, and the shown pages stay as they were.
    QCOMPARE(seams.fileQuestions.size(), 3);
    QCOMPARE(seams.errors, QStringList());
    QVERIFY(preview.report() == before);
}

void TestReportPreview::damagedFileIsReportedAndTheReportStays() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nesmysl.kvr"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("toto není sestava");
    f.close();
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    // Moving to the last page first lets the test check that a failed load does not reset the page
    // to the first.
    preview.lastPage();
    Seams seams;
    seams.fileAnswer = [&](const TFileQuestion&) { return file; };
    const TRenderedReport before = preview.report();
    QTest::mouseClick(preview.button(QStringLiteral("load")), Qt::LeftButton);
    QCOMPARE(seams.errors.size(), 1);
    QVERIFY(seams.errors[0].contains(QStringLiteral("není uložená sestava")));
    QVERIFY(preview.report() == before);
    QCOMPARE(preview.currentPage(), 2);
}

void TestReportPreview::exportsPdf() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("žádost.pdf"));
    ThreePages t;
    TReportPreview preview(renderReport(t.report));
    Seams seams;
    // A save question gets the file only when its filter offers "*.pdf". A save that does not
    // filter for PDF would get an empty answer and write nothing.
    seams.fileAnswer = [&](const TFileQuestion& q) {
        return q.ForSaving && q.Filter.contains(u"*.pdf") ? file : QString();
    };
    QTest::mouseClick(preview.button(QStringLiteral("pdf")), Qt::LeftButton);
    QVERIFY(isPdf(file));
}

void TestReportPreview::printsOnTheSetUpPrinter() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tisk.pdf"));
    ThreePages t(true);
    TReportPreview preview(renderReport(t.report));
    QCOMPARE(preview.printer().copyCount(), 1);
    bool asked = false;
    Seams seams;
    // Stands in for the printer set-up dialog. It sends the printer's output to a PDF file, and
    // returning true accepts the set-up.
    seams.printerAnswer = [&](QPrinter& printer) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    QTest::mouseClick(preview.button(QStringLiteral("printerSetup")), Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(preview.printer().copyCount(), 1);
    QVERIFY(!QFile::exists(file)); // set-up alone prints nothing
    // Printing uses the printer as the set-up left it, so the PDF appears only now.
    QTest::mouseClick(preview.button(QStringLiteral("print")), Qt::LeftButton);
    QVERIFY(isPdf(file));
}

void TestReportPreview::previewReportRunsThroughTheModalRunner() {
    ThreePages t;
    t.report.Title = QStringLiteral("Žádost");
    int pages = -1;
    QString title;
    Seams seams;
    // The modal run goes through this answer instead of a real event loop. The answer records the
    // page count, or -1 when the dialog is not a preview, and the title, then accepts the dialog.
    seams.dialogAnswer = [&](QDialog& d) {
        auto* preview = qobject_cast<TReportPreview*>(&d);
        pages = preview ? preview->pageCount() : -1;
        title = d.windowTitle();
        return int(QDialog::Accepted);
    };
    previewReport(t.report);
    // The seam records the class name of each dialog run, and here only the preview ran.
    QCOMPARE(seams.dialogs, QStringList{QStringLiteral("kvor::TReportPreview")});
    QCOMPARE(pages, 3);
    QVERIFY(title.contains(QStringLiteral("Žádost")));
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
