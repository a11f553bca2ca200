// The pictures that kvor-barcode writes, and the symbols on a printed page, are read back by
// zbarimg, an independent decoder.
#include "print/Barcode.h"
#include "report/ReportPaint.h"

#include "support/HostTool.h"
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Path of the built command-line barcode tool; initTestCase fails the whole run when it is absent.
const QString tool = kvor::testing::buildTool("kvor-barcode");

struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString& program, const QStringList& args) {
    // A 60 000 ms limit is passed for each run; the output is trimmed, so the newline zbarimg ends
    // each symbol with is dropped.
    const kvor::testing::HostRun h = kvor::testing::runHost(program, args, {}, 60000);
    return {h.exitCode, QString::fromUtf8(h.out).trimmed()};
}

} // namespace

class TestBarcodeDecode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void zbarReadsTheDigits_data();
    void zbarReadsTheDigits();
    void printedSymbolsDecode();
    void badTextWritesTheErrorPicture_data();
    void badTextWritesTheErrorPicture();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    QString m_zbar;
    QTemporaryDir m_dir;
};

void TestBarcodeDecode::initTestCase() {
    QVERIFY2(QFile::exists(tool), qPrintable(tool));
    m_zbar = kvor::testing::hostProgram("zbarimg");
}

void TestBarcodeDecode::zbarReadsTheDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<int>("modules");
    // An odd count is printed with a leading zero, and that is what a reader sees.
    QTest::newRow("request number") << "253456783300000042"
                                    << "253456783300000042" << 134;
    QTest::newRow("another request number") << "471178993300123456"
                                            << "471178993300123456" << 134;
    // Seventeen digits are padded to 18, nine values: 11 × 11 + 13 = 134 modules.
    QTest::newRow("17 digits") << "12345678901234567"
                               << "012345678901234567" << 134;
    QTest::newRow("three digits") << "123"
                                  << "0123" << 57;
    QTest::newRow("one digit") << "7"
                               << "07" << 46;
    QTest::newRow("zeros") << "0000"
                           << "0000" << 57;
    QTest::newRow("blanks around") << " 9876 "
                                   << "9876" << 57;
    // Every symbol character 00 to 99 once, so each row of the width table is read back.
    QString pairs;
    for (int v = 0; v < 100; ++v)
        pairs += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    // Two hundred digits give start, 100 values and check, 102 characters, plus the 13-module
    // stop: 1135 modules.
    QTest::newRow("every digit pair") << pairs << pairs << 11 * 102 + 13;
}

void TestBarcodeDecode::zbarReadsTheDigits() {
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(int, modules);
    for (bool vertical : {false, true}) {
        // The heights are those the print uses: 30 for the horizontal form symbol, 25 for the
        // upright label one.
        const int height = vertical ? 25 : 30;
        // The data tag and orientation give each row its own file, so no picture is read from an
        // earlier row.
        const QString png =
            m_dir.filePath(QStringLiteral("%1-%2.png").arg(QTest::currentDataTag()).arg(vertical));
        QStringList args{text,
                         png,
                         QStringLiteral("--scale"),
                         QStringLiteral("3"),
                         QStringLiteral("--height"),
                         QString::number(height)};
        if (vertical) args << QStringLiteral("--vertical");
        QCOMPARE(run(tool, args).exitCode, 0);

        const QImage picture(png);
        const QSize expected = vertical ? QSize(height, modules) : QSize(modules, height);
        // The scale multiplies both sides: a vertical 46-module symbol at height 25 is 75 × 138
        // pixels.
        QCOMPARE(picture.size(), expected * 3);

        // The symbol has no quiet zone of its own; on paper the white around it gives one.
        QImage page(picture.size() + QSize(60, 60), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(30, 30, picture);
        const QString framed = m_dir.filePath(QStringLiteral("framed.png"));
        QVERIFY(page.save(framed));

        const Run zbar = run(m_zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), framed});
        QCOMPARE(zbar.exitCode, 0);
        // A reader sees the padded digits: 123 decodes as 0123.
        QCOMPARE(zbar.out, decoded);
    }
}

void TestBarcodeDecode::printedSymbolsDecode() {
    // The request form's horizontal symbol and the label's upright one, at their natural size.
    kvor::TReport report;
    // The form's symbol is 39.7 wide and 7.9 high, the label's 6.6 wide and 54.5 high, each at the
    // size of its box.
    kvor::TReportBand& band = report.detail(QStringLiteral("QRBand1"), 283.1);
    kvor::MakeBarcodePicture(QStringLiteral("253456783300000042"),
                             band.image(QStringLiteral("QRImageCK"), 133.6, 33.1, 39.7, 7.9).Picture, 30,
                             false, QStringLiteral("H"));
    kvor::MakeBarcodePicture(QStringLiteral("471178993300123456"),
                             band.image(QStringLiteral("label"), 90.5, 150, 6.6, 54.5).Picture, 25, false,
                             QStringLiteral("V"));
    const QString pdf = m_dir.filePath(QStringLiteral("form.pdf"));
    kvor::exportPdf(kvor::renderReport(report), pdf);

    const QString pdftoppm = kvor::testing::hostProgram("pdftoppm");
    QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils) is not installed");
    const QString page = m_dir.filePath(QStringLiteral("form"));
    // With -singlefile pdftoppm writes the page to the prefix plus .png, with no page number.
    QCOMPARE(run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), pdf, page})
                 .exitCode,
             0);
    const Run zbar =
        run(m_zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), page + QStringLiteral(".png")});
    QCOMPARE(zbar.exitCode, 0);
    QStringList decoded = zbar.out.split(u'\n');
    // Sorted, since zbarimg's order of finding the two symbols is not relied upon.
    decoded.sort();
    QCOMPARE(decoded, QStringList({"253456783300000042", "471178993300123456"}));
}

void TestBarcodeDecode::badTextWritesTheErrorPicture_data() {
    QTest::addColumn<bool>("platformGiven");
    QTest::newRow("platform and fonts given") << true;
    // As a user starts it: the tool picks its platform and its fonts itself (on Windows the
    // offscreen platform has no fonts unless it is given a folder).
    QTest::newRow("started plainly") << false;
}

void TestBarcodeDecode::badTextWritesTheErrorPicture() {
    QFETCH(bool, platformGiven);
    // The two environment variables that choose the tool's Qt platform and font folder; they are
    // saved here and restored when the test leaves.
    const QByteArray names[] = {"QT_QPA_PLATFORM", "QT_QPA_FONTDIR"};
    QList<QByteArray> kept;
    for (const QByteArray& name : names)
        kept << qgetenv(name.constData());
    // Runs on every exit, including an early return from a failed check; only variables that were
    // set before are put back.
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 2; ++i)
            if (!kept[i].isEmpty()) qputenv(names[i].constData(), kept[i]);
    });
    if (!platformGiven)
        for (const QByteArray& name : names)
            qunsetenv(name.constData());

    const QString png = m_dir.filePath(QStringLiteral("chyba.png"));
    // Bad text exits with 1 but still writes the error picture.
    QCOMPARE(run(tool, {QStringLiteral("33A1"), png, QStringLiteral("--scale"), QStringLiteral("2"),
                        QStringLiteral("--vertical")})
                 .exitCode,
             1);
    const QImage picture(png);
    // The 200 × 50 error picture at scale 2, not turned despite --vertical.
    QCOMPARE(picture.size(), QSize(400, 100));
    int ink = 0; // the grey text, the only thing on the white picture
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qGray(picture.pixel(x, y)) < 200;
    QVERIFY2(ink > 400, qPrintable(QString::number(ink)));
}

void TestBarcodeDecode::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no output") << QStringList{"123"};
    QTest::newRow("scale zero") << QStringList{"123", "x.png", "--scale", "0"};
    QTest::newRow("height not a number") << QStringList{"123", "x.png", "--height", "vysoký"};
    QTest::newRow("height missing") << QStringList{"123", "x.png", "--height"};
    QTest::newRow("unknown option") << QStringList{"123", "x.png", "--barva"};
}

void TestBarcodeDecode::refusesBadArguments() {
    QFETCH(QStringList, args);
    // Makes x.png land in the temporary folder, where the check below looks for it.
    QDir::setCurrent(m_dir.path());
    // Usage errors exit with 2, kept apart from the 1 of text that cannot be encoded, and write no
    // picture.
    QCOMPARE(run(tool, args).exitCode, 2);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.png"))));
}

QTEST_MAIN(TestBarcodeDecode)
#include "tst_barcode_decode.moc"
