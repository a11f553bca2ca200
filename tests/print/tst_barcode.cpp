// The Code 128 subset C symbol of the request number and the pictures the layouts print.
#include "print/Barcode.h"
#include "support/Wine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;

namespace {

// The thresholds split pixels three ways: below 40 grey counts as bar ink, above 215 as paper, and
// anything between is neither, which the error-picture test uses to tell its grey text from both.
bool isBlack(QRgb c) {
    return qGray(c) < 40;
}
bool isWhite(QRgb c) {
    return qGray(c) > 215;
}

// Bars (true) and spaces, one entry a module, as the widths describe them.
QList<bool> modulesOf(const QString& widths) {
    QList<bool> modules;
    // Each digit of the widths is a run length, and runs alternate bar, space, bar, starting with
    // a bar, so even positions give true; the start pattern 211232 gives 2 bar, 1 space, 1 bar, 2
    // space, 3 bar, 2 space, 11 modules.
    for (qsizetype i = 0; i < widths.size(); ++i)
        for (int k = 0; k < widths[i].digitValue(); ++k)
            modules.append(i % 2 == 0);
    return modules;
}

} // namespace

class TestBarcode : public QObject {
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void refusesText_data();
    void refusesText();
    void symbolCharactersAreWellFormed();
    void pictureIsTheSymbolOneModuleAPixel_data();
    void pictureIsTheSymbolOneModuleAPixel();
    void verticalPictureReadsUpwards();
    void badTextGivesTheErrorPictureNeverTurned_data();
    void badTextGivesTheErrorPictureNeverTurned();
    void leavesNoFileBehind();
    void rotatesEveryPixelFormat_data();
    void rotatesEveryPixelFormat();
};

void TestBarcode::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("modules");
    // Check values: (105 + sum of position times value) mod 103.
    QTest::newRow("odd count gets a leading zero") << "123" << QList<int>{105, 1, 23, 49, 106} << 57;
    // A single 7 is padded to 07, one value 7; check (105 + 1 × 7) mod 103 = 9; modules 11 × 3 +
    // 13 = 46.
    QTest::newRow("single digit") << "7" << QList<int>{105, 7, 9, 106} << 46;
    // Blanks and control characters at the ends are dropped before encoding, while a blank inside
    // the digits is refused by refusesText.
    QTest::newRow("blanks around") << "  123 " << QList<int>{105, 1, 23, 49, 106} << 57;
    QTest::newRow("control characters around") << "\t0042\r\n" << QList<int>{105, 0, 42, 86, 106} << 57;
    // Check: 1×25 + 2×34 + 3×56 + 4×78 + 5×33 + 9×42 = 1116, plus 105 is 1221, and 1221 mod 103 =
    // 88; eleven characters of 11 modules plus the 13-module stop make 134.
    QTest::newRow("18-digit request number")
        << "253456783300000042" << QList<int>{105, 25, 34, 56, 78, 33, 0, 0, 0, 42, 88, 106} << 134;
}

void TestBarcode::encodes() {
    QFETCH(QString, text);
    QFETCH(QList<int>, values);
    QFETCH(int, modules);
    const std::vector<int> got = code128cValues(text);
    QCOMPARE(QList<int>(got.begin(), got.end()), values);
    QCOMPARE(code128cModules(text), modules);
    QCOMPARE(modules, 11 * (int(values.size()) - 1) + 13); // 11 a character, 13 the stop
    const QString widths = code128cWidths(text);
    // Every symbol starts with the start C pattern and ends with the seven-width stop, whose
    // widths 2+3+3+1+1+1+2 sum to 13 modules.
    QVERIFY(widths.startsWith(u"211232"));
    QVERIFY(widths.endsWith(u"2331112"));
}

void TestBarcode::refusesText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << "12a4";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("blank inside") << "12 34";
    QTest::newRow("sign") << "-1234";
    // Digits of another script are digits to Unicode, yet the encoder refuses them.
    QTest::newRow("other script's digits") << QStringLiteral("١٢٣٤");
}

void TestBarcode::refusesText() {
    QFETCH(QString, text);
    // Bad text is refused twice over: the value encoder throws, and the picture maker returns
    // false yet still hands back the error picture.
    QVERIFY_THROWS_EXCEPTION(EBarcodeError, code128cValues(text));
    QImage picture;
    QVERIFY(!makeBarcodeImage(text, 30, false, picture));
    QCOMPARE(picture, barcodeErrorPicture());
}

void TestBarcode::symbolCharactersAreWellFormed() {
    // Every data value once: each character is three bars and three spaces of 11 modules,
    // with an even number of bar modules, and no two values share a pattern.
    QString digits;
    // Two hundred digits, an even count, so no leading zero is added and the pairs map one to one
    // onto the values 0 to 99.
    for (int v = 0; v < 100; ++v)
        digits += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    const QString widths = code128cWidths(digits);
    // The start, 100 values and the check character are 102 characters of six widths each; the
    // stop has seven: 6 × 102 + 7 = 619.
    QCOMPARE(widths.size(), 6 * 102 + 7);
    QSet<QString> seen;
    for (int c = 0; c < 102; ++c) {
        const QString pattern = widths.mid(6 * c, 6);
        int modules = 0, bars = 0;
        for (int i = 0; i < 6; ++i) {
            const int w = pattern[i].digitValue();
            QVERIFY(w >= 1 && w <= 4);
            modules += w;
            if (i % 2 == 0) bars += w;
        }
        QCOMPARE(modules, 11);
        QVERIFY2(bars % 2 == 0, qPrintable(pattern));
        // Index 101 is the check character, whose pattern repeats one of the values', so only the
        // start and values 0 to 99 are counted.
        if (c <= 100) seen.insert(pattern);
    }
    QCOMPARE(seen.size(), 101); // the start and the 100 values
}

void TestBarcode::pictureIsTheSymbolOneModuleAPixel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::newRow("request form") << "253456783300000042" << 30;
    QTest::newRow("short") << "123" << 30;
    // Taller than wide: 42 gives start, 42, check and stop, 46 modules wide against 600 rows.
    QTest::newRow("taller than wide") << "42" << 600;
}

void TestBarcode::pictureIsTheSymbolOneModuleAPixel() {
    QFETCH(QString, text);
    QFETCH(int, height);
    QImage picture;
    QCOMPARE(MakeBarcodePicture(text, picture, height, false, QStringLiteral("H")), 1);
    const QList<bool> modules = modulesOf(code128cWidths(text));
    QCOMPARE(picture.size(), QSize(int(modules.size()), height));
    // The top, middle and bottom rows are checked, so every bar must run the full height.
    for (int y : {0, height / 2, height - 1})
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY(modules[x] ? isBlack(picture.pixel(x, y)) : isWhite(picture.pixel(x, y)));
}

void TestBarcode::verticalPictureReadsUpwards() {
    const QString id = QStringLiteral("253456783300000042");
    QImage horizontal, vertical;
    MakeBarcodePicture(id, horizontal, 25, false, QStringLiteral("H"));
    QCOMPARE(MakeBarcodePicture(id, vertical, 25, false, QStringLiteral("V")), 1);
    // Turned, the height becomes the width and the 134 modules the rows.
    QCOMPARE(vertical.size(), QSize(25, 134));
    const QList<bool> modules = modulesOf(code128cWidths(id));
    // The start at the bottom: module i of the symbol is row 133 - i.
    for (int i = 0; i < 134; ++i)
        for (int x : {0, 24})
            QVERIFY(modules[i] ? isBlack(vertical.pixel(x, 133 - i)) : isWhite(vertical.pixel(x, 133 - i)));
    // The vertical picture must equal the horizontal one turned by the same rotation the renderer
    // uses, pixel for pixel.
    QImage turned = horizontal;
    RotateQuarterLeft(turned);
    QCOMPARE(turned, vertical);
}

void TestBarcode::badTextGivesTheErrorPictureNeverTurned_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("orientation");
    QTest::newRow("letter, vertical") << "33A" << 25 << "V";
    QTest::newRow("empty, horizontal") << "" << 30 << "H";
    // A zero height takes the error path too, even with valid digits.
    QTest::newRow("no height") << "123" << 0 << "H";
}

void TestBarcode::badTextGivesTheErrorPictureNeverTurned() {
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(QString, orientation);
    // The picture is given a size first so that the test shows it is replaced by the 200 × 50
    // error picture, which the V orientation does not turn.
    QImage picture(10, 10, QImage::Format_RGB32);
    QCOMPARE(MakeBarcodePicture(text, picture, height, false, orientation), 1);
    QCOMPARE(picture.size(), QSize(200, 50));
    int grey = 0;
    // Starts as a null rectangle; each united grey pixel grows it into the bounding box of the
    // text.
    QRect ink;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb c = picture.pixel(x, y);
            QVERIFY(!isBlack(c));
            QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
            if (!isWhite(c)) {
                ++grey;
                ink |= QRect(x, y, 1, 1);
            }
        }
    QVERIFY(grey > 100);
    QVERIFY2(ink.left() >= 10, "the text starts at x 10");
    // Under Wine the text's top runs higher than 10; Continue lets the test go on after the
    // expected failure.
    if (runsUnderWine()) QEXPECT_FAIL("", wineTahomaAscent, Continue);
    QVERIFY2(ink.top() >= 10, "the text starts at y 10");
}

void TestBarcode::leavesNoFileBehind() {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // Any file written by a relative name during the calls would land in the empty folder checked
    // below; the current folder is restored before checking.
    QVERIFY(QDir::setCurrent(dir.path()));
    QImage picture;
    MakeBarcodePicture(QStringLiteral("123"), picture, 30, false, QStringLiteral("V"));
    // One good vertical picture and one bad horizontal text, so both the drawing and the error
    // paths are covered.
    MakeBarcodePicture(QStringLiteral("x"), picture, 30, false, QStringLiteral("H"));
    QDir::setCurrent(before);
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestBarcode::rotatesEveryPixelFormat_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("32 bits") << int(QImage::Format_RGB32);
    QTest::newRow("24 bits") << int(QImage::Format_RGB888);
    QTest::newRow("8 bits indexed") << int(QImage::Format_Indexed8);
    QTest::newRow("1 bit") << int(QImage::Format_Mono);
    QTest::newRow("1 bit, LSB first") << int(QImage::Format_MonoLSB);
}

void TestBarcode::rotatesEveryPixelFormat() {
    QFETCH(int, format);
    // Odd sizes so that rows are padded and bits cross bytes.
    const int w = 13, h = 5;
    QImage original(w, h, QImage::Format(format));
    const bool indexed = original.depth() <= 8;
    if (indexed) {
        // The 1-bit formats hold only indices 0 and 1; the 8-bit one gets seven colours so that
        // indices vary beyond one bit.
        const int colours = original.depth() == 1 ? 2 : 7;
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgb(i * 30, 255 - i * 30, i * 11));
        original.setColorTable(table);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (indexed)
                original.setPixel(x, y, uint((x * 3 + y) % original.colorCount()));
            else
                original.setPixel(x, y, qRgb(x * 19, y * 50, (x * y) % 256));
        }
    QImage turned = original;
    RotateQuarterLeft(turned);
    QCOMPARE(turned.format(), original.format());
    QCOMPARE(turned.size(), QSize(h, w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            QCOMPARE(turned.pixel(y, w - 1 - x), original.pixel(x, y));
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
