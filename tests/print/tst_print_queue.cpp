// "Tisk" in the preview sent to a real print queue: the test's own print server (scripts/
// print-queue.sh) with a PDF printer as the default destination. What the queue received is read
// from its page log, what it printed from the PDF it wrote; a stopped or rejecting queue must say
// so and print nothing.
#include "PreviewWatch.h"
#include "PrintFolder.h"
#include "app/AppFixture.h"
#include "print/stit.h"

#include <QImage>
#include <QPushButton>
#include <pwd.h>
#include <unistd.h>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

const QString queue = u"kvor-pdf"_s;
const QString lot = u"12-0815-00042-01"_s;
const QString barcode = u"123456783300000042"_s;

enum class Job { RequestForm, LabelSheet };
enum class QueueState { Ready, Disabled, Rejecting };

QString serverSocket() {
    const ToolRun r = runTool(u"bash"_s, {u"" KVOR_SOURCE_DIR "/scripts/print-queue.sh"_s, u"socket"_s,
                                          u"" KVOR_TEST_CUPS_DIR ""_s});
    return QString::fromUtf8(r.out).trimmed();
}

// Runs a CUPS command line tool against the test's server.
ToolRun cups(const char* tool, QStringList args) {
    args.prepend(serverSocket());
    args.prepend(u"-h"_s);
    const QString path =
        QStandardPaths::findExecutable(QString::fromLatin1(tool), {u"/usr/sbin"_s, u"/usr/bin"_s});
    if (path.isEmpty()) qFatal("%s is missing: scripts/deps.sh installs cups-client", tool);
    return runTool(path, args);
}

// The ids of every job the queue has had, in order.
QList<int> jobIds() {
    QList<int> ids;
    const QString out = QString::fromUtf8(cups("lpstat", {u"-W"_s, u"all"_s, u"-o"_s, queue}).out);
    static const QRegularExpression id(u"^%1-(\\d+)\\s"_s.arg(queue), QRegularExpression::MultilineOption);
    for (auto it = id.globalMatch(out); it.hasNext();)
        ids << it.next().captured(1).toInt();
    return ids;
}

// What the queue logged of the job's options: "copies=1 media=A4 sides=one-sided".
QString loggedOptions(int job) {
    QFile log(u"" KVOR_TEST_CUPS_DIR "/log/page_log"_s);
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QString prefix = u"%1 %2 "_s.arg(queue).arg(job);
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    return {};
}

// The PDF printer writes into the PDF folder of the job owner's home, naming the file after the
// job's title and id.
QString printedFile(int job) {
    const passwd* owner = getpwuid(geteuid());
    const QDir out(QString::fromLocal8Bit(owner ? owner->pw_dir : "/root") + u"/PDF"_s);
    const QStringList found = out.entryList({u"*job_%1.pdf"_s.arg(job)}, QDir::Files, QDir::Time);
    return found.isEmpty() ? QString() : out.filePath(found.first());
}

// Each page of two PDF files rendered as grey images at 100 dpi: the ink of either that has no
// ink of the other within a pixel (a quarter millimetre), as a share of the second file's ink; one
// entry per page of the first file. The tolerance forgives how a printer draws its letters and
// lines, not a shift or a scale of the sheet.
QList<double> sheetDifferences(const QString& printed, const QString& reference, const QString& workDir) {
    const auto render = [&](const QString& pdf, const QString& prefix) {
        runTool(findTool("pdftoppm"), {u"-r"_s, u"100"_s, u"-gray"_s, pdf, QDir(workDir).filePath(prefix)});
        QList<QImage> pages;
        for (const QString& f : QDir(workDir).entryList({prefix + u"*.pgm"_s}, QDir::Files, QDir::Name)) {
            pages << QImage(QDir(workDir).filePath(f)).convertToFormat(QImage::Format_Grayscale8);
            QFile::remove(QDir(workDir).filePath(f));
        }
        return pages;
    };
    const auto inked = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.constScanLine(y)[x] < 160;
    };
    const auto inkNear = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inked(image, x + dx, y + dy)) return true;
        return false;
    };
    const QList<QImage> a = render(printed, u"printed"_s), b = render(reference, u"reference"_s);
    QList<double> out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (i >= b.size() || a[i].size() != b[i].size()) {
            out << 1.0;
            continue;
        }
        qint64 ink = 0, alone = 0;
        for (int y = 0; y < a[i].height(); ++y)
            for (int x = 0; x < a[i].width(); ++x) {
                ink += inked(b[i], x, y);
                alone +=
                    (inked(b[i], x, y) && !inkNear(a[i], x, y)) + (inked(a[i], x, y) && !inkNear(b[i], x, y));
            }
        out << (ink ? double(alone) / double(ink) : 1.0);
    }
    return out;
}

} // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tiskReachesTheQueue_data();
    void tiskReachesTheQueue();
};

void TestPrintQueue::initTestCase() {
    // Before Qt's print support first asks for printers: it keeps the server it found.
    qputenv("CUPS_SERVER", serverSocket().toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QCOMPARE(QString::fromUtf8(cups("lpstat", {u"-d"_s}).out).trimmed(),
             u"system default destination: %1"_s.arg(queue));
}

void TestPrintQueue::tiskReachesTheQueue_data() {
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("druh");
    QTest::addColumn<QueueState>("state");
    QTest::addColumn<QString>("options");             // as the queue logged them; empty when no job is queued
    QTest::addColumn<QString>("error");               // shown in the preview
    QTest::addColumn<int>("sheets");                  // pages of the printed PDF
    QTest::addColumn<QList<QStringList>>("barcodes"); // per page of the printed PDF

    const QString oneSided = u"copies=1 media=A4 sides=one-sided"_s;
    QTest::newRow("request form") << Job::RequestForm << "20" << QueueState::Ready << oneSided << "" << 1
                                  << QList<QStringList>{{barcode}};
    QTest::newRow("seed potato form, two-sided")
        << Job::RequestForm << "84" << QueueState::Ready << u"copies=1 media=A4 sides=two-sided-long-edge"_s
        << "" << 2 << QList<QStringList>{{barcode}, {}};
    QTest::newRow("label sheet") << Job::LabelSheet << "20" << QueueState::Ready << oneSided << "" << 1
                                 << QList<QStringList>{{barcode}};
    QTest::newRow("queue stopped") << Job::RequestForm << "20" << QueueState::Disabled << ""
                                   << u"Tiskárna kvor-pdf je zastavena."_s << 0 << QList<QStringList>{};
    QTest::newRow("queue rejects jobs")
        << Job::LabelSheet << "20" << QueueState::Rejecting << "" << u"Tiskárna kvor-pdf nepřijímá úlohy."_s
        << 0 << QList<QStringList>{};
}

void TestPrintQueue::tiskReachesTheQueue() {
    QFETCH(Job, job);
    QFETCH(QString, druh);
    QFETCH(QueueState, state);
    QFETCH(QString, options);
    QFETCH(QString, error);
    QFETCH(int, sheets);
    QFETCH(QList<QStringList>, barcodes);

    if (state == QueueState::Disabled) QCOMPARE(cups("cupsdisable", {queue}).exitCode, 0);
    if (state == QueueState::Rejecting) QCOMPARE(cups("cupsreject", {queue}).exitCode, 0);
    const auto restore = qScopeGuard([] {
        cups("cupsenable", {queue});
        cups("cupsaccept", {queue});
    });

    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    QVariantMap request = demoRequest();
    request.insert(u"DRUH"_s, druh);
    folder.writeRequests(u"zadost.dbf"_s, {request});
    const QList<int> before = jobIds();

    Seams seams;
    PreviewWatch preview;
    QStringList shown;
    QTemporaryDir work;
    const QString reference = work.filePath(u"preview.pdf"_s);
    preview.act = [&](TReportPreview& p) {
        const qsizetype before = seams.errors.size();
        // What the preview shows, as its own PDF export writes it: the sheet the queue must print.
        seams.fileAnswer = [&](const TFileQuestion&) { return reference; };
        p.exportToPdf();
        QVERIFY(p.button(u"print"_s)->isEnabled());
        p.button(u"print"_s)->click();
        shown = seams.errors.mid(before); // told by the preview
    };
    auto form = startForm();
    QVERIFY(form);
    if (job == Job::LabelSheet) {
        seams.dialogAnswer = [](QDialog& d) {
            if (auto* dialog = qobject_cast<TFstit*>(&d))
                QTest::mouseClick(dialog->suiButton1, Qt::LeftButton);
            return d.result();
        };
        form->StitekClick();
    } else {
        form->TiskClick();
    }
    QCOMPARE(preview.pages.size(), 1);
    QCOMPARE(seams.errors, shown); // nothing told outside the preview
    QCOMPARE(shown.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) QVERIFY2(shown.first().startsWith(error), qPrintable(shown.first()));

    // The queue received exactly one job, or none when it said no.
    QList<int> added;
    // A queue that took no job has nothing to wait for: the short wait only shows that none comes.
    (void)QTest::qWaitFor(
        [&] {
            added = jobIds();
            for (int id : before)
                added.removeOne(id);
            return !options.isEmpty() && !added.isEmpty() && !loggedOptions(added.first()).isEmpty() &&
                   !printedFile(added.first()).isEmpty();
        },
        options.isEmpty() ? 2000 : 60000);
    form.reset();
    // Whatever became of the print, the request is kept as it was.
    QCOMPARE(folder.readFirst(u"zadost.dbf"_s).value(u"PARTIECELA"_s).toString(), lot);
    if (options.isEmpty()) {
        QCOMPARE(added, QList<int>());
        return;
    }
    QCOMPARE(added.size(), 1);
    QCOMPARE(loggedOptions(added.first()), options);

    const QString pdf = printedFile(added.first());
    const auto removePdf = qScopeGuard([&] { QFile::remove(pdf); });
    // The printer's PDF carries its text as pictures of letters, so the sheets are compared as
    // images with the preview's own PDF: same pages, same places, nothing scaled or shifted.
    const QList<double> differences = sheetDifferences(pdf, reference, work.path());
    QCOMPARE(differences.size(), sheets);
    for (int i = 0; i < differences.size(); ++i)
        QVERIFY2(differences[i] < 0.02,
                 qPrintable(u"sheet %1 differs in %2 of its ink"_s.arg(i + 1).arg(differences[i])));
    // Every sheet the printer produced is A4.
    const QString info =
        QString::fromUtf8(runTool(findTool("pdfinfo"), {u"-f"_s, u"1"_s, u"-l"_s, u"99"_s, pdf}).out);
    QCOMPARE(info.count(u"(A4)"_s), sheets);
    QCOMPARE(pdfBarcodes(pdf, work.path()), barcodes);
}

QTEST_MAIN(TestPrintQueue)
#include "tst_print_queue.moc"
