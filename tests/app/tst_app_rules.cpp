// The editing rules, the saved-text files, the request layout and the second-copy guard, without
// the main window.
#include "app/InstanceLock.h"
#include "app/RequestRecord.h"
#include "app/RequestRules.h"
#include "app/SavedTexts.h"
#include "platform/Cp1250.h"
#include "platform/EmptyDate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kvor;

// Each `_data` slot fills the rows that its partner slot of the same name runs once per row. The
// date rules, lot numbers and request numbers are checked as pure functions, and the saved-text
// files and the instance lock are checked in temporary folders.
class TestAppRules : public QObject {
    Q_OBJECT
private slots:
    void lotNumbers_data();
    void lotNumbers();
    void samplingDate_data();
    void samplingDate();
    void requestDate_data();
    void requestDate();
    void requestNumber_data();
    void requestNumber();
    void savedTextsRoundTrip();
    void savedTextsFileFormat_data();
    void savedTextsFileFormat();
    void savedTextsUnwritable();
    void requestLayout();
    void secondCopyIsRefused();
};

// Inputs are year, applicant, request and part. The request is padded to five digits and the part
// to two. With year 2012, applicant 1234, request 7 and part 1, the joined form is the year's last
// two digits plus the three numbers with dashes, 12-1234-00007-01. The short form drops the
// applicant: 12+00007+01 gives 120000701.
void TestAppRules::lotNumbers_data() {
    QTest::addColumn<QString>("rok");
    QTest::addColumn<QString>("podnik");
    QTest::addColumn<QString>("prihlaska");
    QTest::addColumn<QString>("dil");
    QTest::addColumn<QString>("wantPrihlaska");
    QTest::addColumn<QString>("wantDil");
    QTest::addColumn<bool>("derived");
    QTest::addColumn<QString>("partiecela");
    QTest::addColumn<QString>("partie");

    QTest::newRow("padded and joined") << "2012"
                                       << "1234"
                                       << "7"
                                       << "1"
                                       << "00007"
                                       << "01" << true << "12-1234-00007-01"
                                       << "120000701";
    QTest::newRow("empty parts become zeros") << "2012"
                                              << "1234"
                                              << ""
                                              << ""
                                              << "00000"
                                              << "00" << true << "12-1234-00000-00"
                                              << "120000000";
    // Padding only lengthens text, so a seven-digit request and a three-digit part give
    // 12+1234567+123 = 121234567123.
    QTest::newRow("longer text is left as it is") << "2012"
                                                  << "1234"
                                                  << "1234567"
                                                  << "123"
                                                  << "1234567"
                                                  << "123" << true << "12-1234-1234567-123"
                                                  << "121234567123";
    // A one-character year has no last two digits to take, so "9" goes in whole: 9+00042+03 gives
    // 90004203.
    QTest::newRow("short year taken whole") << "9"
                                            << "0815"
                                            << "42"
                                            << "3"
                                            << "00042"
                                            << "03" << true << "9-0815-00042-03"
                                            << "90004203";
    // Without an applicant nothing is joined and `derived` is false, but the padding still
    // happens.
    QTest::newRow("no applicant: padded only") << "2012"
                                               << ""
                                               << "7"
                                               << "1"
                                               << "00007"
                                               << "01" << false << ""
                                               << "";
    QTest::newRow("no year: padded only") << ""
                                          << "1234"
                                          << "7"
                                          << ""
                                          << "00007"
                                          << "00" << false << ""
                                          << "";
}

// `QTEST` compares against the named column of the current row. Both joined forms are checked only
// when `derived` is set, since the rows without derivation leave them empty.
void TestAppRules::lotNumbers() {
    QFETCH(QString, rok);
    QFETCH(QString, podnik);
    QFETCH(QString, prihlaska);
    QFETCH(QString, dil);
    const LotNumbers lot = deriveLotNumbers(rok, podnik, prihlaska, dil);
    QTEST(lot.prihlaska, "wantPrihlaska");
    QTEST(lot.dil, "wantDil");
    QTEST(lot.derived, "derived");
    if (lot.derived) {
        QTEST(lot.partiecela, "partiecela");
        QTEST(lot.partie, "partie");
    }
}

// 1999-11-11 is the first date kept as given. Any earlier date, the day-zero empty date and a null
// date are all stored as 1900-01-01.
void TestAppRules::samplingDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("day before the limit") << QDate(1999, 11, 10) << QDate(1900, 1, 1);
    QTest::newRow("the limit itself") << QDate(1999, 11, 11) << QDate(1999, 11, 11);
    QTest::newRow("recent") << QDate(2012, 3, 5) << QDate(2012, 3, 5);
    QTest::newRow("empty date") << emptyDate() << QDate(1900, 1, 1);
    QTest::newRow("null") << QDate() << QDate(1900, 1, 1);
}

void TestAppRules::samplingDate() {
    QFETCH(QDate, date);
    QTEST(fixSamplingDate(date), "stored");
}

// Only null and the empty date are replaced by 1900-01-01. Unlike the sampling date there is no
// lower limit, so 1950 stays.
void TestAppRules::requestDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("empty") << QDate() << QDate(1900, 1, 1);
    QTest::newRow("day zero") << emptyDate() << QDate(1900, 1, 1);
    QTest::newRow("first day kept") << QDate(1900, 1, 1) << QDate(1900, 1, 1);
    QTest::newRow("old sampling limit does not apply") << QDate(1950, 6, 1) << QDate(1950, 6, 1);
}

void TestAppRules::requestDate() {
    QFETCH(QDate, date);
    QTEST(fixRequestDate(date), "stored");
}

// The number is the ICO, then "33", then the id padded to eight digits. For 12345678 and 12345
// that gives 12345678 + 33 + 00012345. A nine-digit id makes the number 19 characters long instead
// of 18.
void TestAppRules::requestNumber_data() {
    QTest::addColumn<QString>("ico");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("number");
    QTest::newRow("five digits: three zeros") << "12345678" << qint64(12345) << "123456783300012345";
    QTest::newRow("eight digits fill it") << "12345678" << qint64(99999999) << "123456783399999999";
    QTest::newRow("nine digits are not cut") << "12345678" << qint64(123456789) << "1234567833123456789";
    QTest::newRow("zero") << "ICO" << qint64(0) << "ICO3300000000";
}

void TestAppRules::requestNumber() {
    QFETCH(QString, ico);
    QFETCH(qint64, id);
    QTEST(kvor::requestNumber(ico, id), "number");
}

// The file name is the field name plus ".txt". The list round-trips an empty entry in the middle
// and Czech letters unchanged.
void TestAppRules::savedTextsRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(savedTextFileName(QStringLiteral("OBALY_TXT")));
    QVERIFY(path.endsWith(QStringLiteral("/OBALY_TXT.txt")));
    QCOMPARE(loadSavedTexts(path), QStringList()); // a missing file is an empty list
    const QStringList texts{QStringLiteral("pytel 50 kg"), QString(), QStringLiteral("žoky, řepka")};
    storeSavedTexts(path, texts);
    QCOMPARE(loadSavedTexts(path), texts);
    // Storing an empty list still leaves the file, at zero bytes, which loads back as an empty
    // list just as a missing file does.
    storeSavedTexts(path, {});
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile(path).size(), 0);
    QCOMPARE(loadSavedTexts(path), QStringList());
}

// Reading accepts CR LF or LF alone, a last line without an end, and empty lines. Each empty line
// stays as an empty entry, so a lone CR LF is one empty text, not an empty list.
void TestAppRules::savedTextsFileFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("CR LF, Windows-1250") << QByteArray("\x9e\xe1\x64\x6f\x73\x74\r\nB\r\n")
                                         << QStringList{QStringLiteral("žádost"), QStringLiteral("B")};
    QTest::newRow("last line without end")
        << QByteArray("A\r\nB") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("LF only") << QByteArray("A\nB\n") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("empty entry in the middle")
        << QByteArray("A\r\n\r\nB\r\n") << QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")};
    QTest::newRow("one empty entry") << QByteArray("\r\n") << QStringList{QString()};
}

// The raw bytes are written first, so loading sees them exactly as the row gives them.
void TestAppRules::savedTextsFileFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UZ1.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(loadSavedTexts(path), texts);
    // Written back, every line ends with CR LF in Windows-1250.
    storeSavedTexts(path, texts);
    // The same `QFile` object is reopened after `close`. The expected bytes show that LF-only
    // input and a missing last line end both come back with CR LF after every text.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (const QString& t : texts)
        expected += cp1250::encode(t) + "\r\n";
    QCOMPARE(file.readAll(), expected);
}

// The folder "missing" is never created, so storing cannot open the file and must throw a
// `std::exception` rather than fail silently.
void TestAppRules::savedTextsUnwritable() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/UZ1.txt"));
    QVERIFY_THROWS_EXCEPTION(std::exception, storeSavedTexts(path, {QStringLiteral("x")}));
}

// The request layout has 117 field definitions in a fixed order. The width of `id_trivan` is 18,
// which matches a request number for an eight-character ICO: 8 + 2 + 8.
void TestAppRules::requestLayout() {
    const TFieldDefs& defs = requestFieldDefs();
    QCOMPARE(defs.size(), 117);
    QCOMPARE(defs.first().Name, QStringLiteral("ZADOST_O"));
    QCOMPARE(defs.last().Name, QStringLiteral("id_trivan"));
    QCOMPARE(requestFieldWidth(QStringLiteral("id_trivan")), 18);
    QCOMPARE(requestFieldWidth(QStringLiteral("OBALY_TXT")), 20);
    QCOMPARE(requestFieldWidth(QStringLiteral("POOT")), 80);
    QCOMPARE(requestFieldWidth(QStringLiteral("MNOZSTVI")), 0);
    // Names are compared case-insensitively, and any repeat fails the check with that name as the
    // message.
    QStringList names;
    for (const TFieldDef& d : defs) {
        QVERIFY2(!names.contains(d.Name, Qt::CaseInsensitive), qPrintable(d.Name));
        names << d.Name;
    }
    // `indexOf` here is case-sensitive, so these positions also pin the exact spelling of "id" and
    // "DIL".
    QCOMPARE(names.indexOf(QStringLiteral("id")), 109);
    QCOMPARE(names.indexOf(QStringLiteral("DIL")), 82);
}

// The lock belongs to a program folder. A second lock on the same folder is refused while the
// first exists, succeeds once the first is destroyed, and a lock on another folder is unaffected.
void TestAppRules::secondCopyIsRefused() {
    QTemporaryDir dir;
    auto first = std::make_unique<TInstanceLock>(dir.path());
    QVERIFY(first->TryLock());
    TInstanceLock second(dir.path());
    QVERIFY(!second.TryLock());
    first.reset(); // the first copy ends
    QVERIFY(second.TryLock());
    QTemporaryDir other;
    TInstanceLock elsewhere(other.path()); // another program folder is another program
    QVERIFY(elsewhere.TryLock());

    // A lock file naming this process that this process does not hold was left by an earlier copy
    // whose process id the system reused for this one: it does not refuse the start.
    QTemporaryDir reused;
    const QString lockPath = QDir(reused.path()).filePath(TInstanceLock::FileName);
    QByteArray leftBehind;
    {
        // `tryLock(0)` returns at once instead of waiting. The file's content is read while the
        // lock is held, because `QLockFile` removes its file when it is released at the end of the
        // scope.
        QLockFile earlier(lockPath);
        QVERIFY(earlier.tryLock(0));
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        leftBehind = f.readAll();
    }
    // Writing the saved bytes back recreates a lock file that names this process, but no
    // `QLockFile` holds it.
    QFile f(lockPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(leftBehind);
    f.close();
    TInstanceLock restarted(reused.path());
    QVERIFY(restarted.TryLock());
}

// This runs the tests under a `QCoreApplication`, so no window system is needed.
QTEST_GUILESS_MAIN(TestAppRules)
#include "tst_app_rules.moc"
