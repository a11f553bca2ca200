// The update check against a real FTP server that misbehaves or an installer that is not the
// vendor's: silent from the connection or after the greeting, downloads that stall, are cut, trickle,
// never end or are too large, a server that refuses SIZE, an installer unsigned, signed by another
// key or cut short under a whole file's signature, and a request to end the program while waiting.
// The 15-second limit is measured once with a silent server; the other cases shorten the step
// limit, and where they test one, the total time or the size cap of a download.
#include "VendorFtp.h"
#include "update/UpdateCheck.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace kvor;
using namespace kvor::testing;

namespace {

const QByteArray kOldInstaller = "the installer of the previous build";
constexpr int kRealLimitMs = 15000;
constexpr int kShortLimitMs = 2000;
constexpr qint64 kSlackMs = 5000; // the machine may be busy with other builds
constexpr int kShortTotalMs = 3000;
constexpr int kSmallInstallerCap = 100000;

// What a case changes besides the server's fault.
enum class Twist {
    None,
    ShortTotal,           // every download ends after kShortTotalMs
    SmallInstallerCap,    // the installer may bring kSmallInstallerCap bytes
    OversizedVersionFile, // a version file of 64 KiB
    Unsigned,             // no setupkvr.sig
    ForeignKey,           // signed by a key the program does not trust
    Truncated,            // the installer cut short, its signature that of the whole file
};

// A program folder with a program file older than anything published, and a previous installer.
struct FaultFolder {
    QTemporaryDir dir;
    FaultFolder() {
        QFile program(path(QStringLiteral("kvor")));
        program.open(QIODevice::WriteOnly);
        program.close();
        program.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
        QFile old(path(QStringLiteral("setupkvr.exe")));
        old.open(QIODevice::WriteOnly);
        old.write(kOldInstaller);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray installer() const {
        QFile f(path(QStringLiteral("setupkvr.exe")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    TUpdateCheckInput input(int stepLimitMs, Twist twist = Twist::None) const {
        TUpdateCheckInput in;
        in.Ftp.Host = QStringLiteral("127.0.0.1");
        in.Ftp.Port = VendorFtp::port();
        in.Ftp.User = QStringLiteral("pelmar");
        in.Ftp.Password = QStringLiteral("730518kpw");
        in.Ftp.LocalAddress = QStringLiteral("127.0.0.1");
        in.Ftp.StepLimitMs = stepLimitMs;
        in.LocalFolder = dir.path();
        in.ProgramFile = path(QStringLiteral("kvor"));
        if (twist == Twist::ShortTotal)
            for (TDownloadLimits* limits : {&in.VersionFileLimits, &in.SignatureLimits, &in.InstallerLimits})
                limits->MaxMs = kShortTotalMs;
        if (twist == Twist::SmallInstallerCap) in.InstallerLimits.MaxBytes = kSmallInstallerCap;
        return in;
    }
};

} // namespace

class TestUpdateFaults : public QObject {
    Q_OBJECT
private slots:
    void init() {
        VendorFtp::put(QStringLiteral("setupkvr.ver"), VendorFtp::versionFile("2099-01-01 00:00:00"));
        VendorFtp::publishInstaller(VendorFtp::binaryInstaller());
    }
    void cleanup() { VendorFtp::setFault({}); }
    void faults_data();
    void faults();
    void endedOnRequest();
};

void TestUpdateFaults::faults_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("stepLimitMs");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("minMs"); // the check may not give up before this
    QTest::addColumn<int>("maxMs"); // nor end later than this (slack added)
    QTest::addColumn<bool>("versionFileCame");
    QTest::addColumn<int>("twist");
    QTest::addColumn<int>("failure"); // TUpdateCheck::Failure

    const int none = int(Twist::None);
    const int connection = int(TUpdateCheck::Failure::Connection);
    const int signature = int(TUpdateCheck::Failure::Signature);
    const int ok = int(TUpdateCheck::Failure::None);
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    row("silent from the connection, the real limit")
        << QByteArray("silent") << kRealLimitMs << "E" << kRealLimitMs << kRealLimitMs << false << none
        << connection;
    row("silent after the greeting") << QByteArray("mute") << kShortLimitMs << "E" << kShortLimitMs
                                     << kShortLimitMs << false << none << connection;
    row("installer stalls midway") << QByteArray("stall 65536") << kShortLimitMs << "E" << kShortLimitMs
                                   << kShortLimitMs << true << none << connection;
    row("installer cut midway") << QByteArray("cut 65536") << kShortLimitMs << "E" << 0 << kShortLimitMs
                                << true << none << connection;
    // Bursts of 48 KiB a second apart: the whole file takes far longer than one limit, but no gap
    // between two arrivals is as long as the limit.
    row("slow installer, every arrival renews the limit")
        << QByteArray("slow 49152") << kShortLimitMs << "A" << 2 * kShortLimitMs << 10 * kShortLimitMs << true
        << none << ok;
    // ...which the total time of the download does not renew.
    row("slow installer, past its total time")
        << QByteArray("slow 49152") << kShortLimitMs << "E" << kShortTotalMs << kShortTotalMs << true
        << int(Twist::ShortTotal) << connection;
    row("version file one byte a second")
        << QByteArray("slow 1 setupkvr.ver") << kShortLimitMs << "E" << kShortTotalMs << kShortTotalMs
        << false << int(Twist::ShortTotal) << connection;
    // The real cap of the version file; the installer's is made small, not sent whole.
    row("endless version file") << QByteArray("endless 0 setupkvr.ver") << kShortLimitMs << "E" << 0
                                << kShortLimitMs << false << none << connection;
    row("oversized version file") << QByteArray() << kShortLimitMs << "E" << 0 << kShortLimitMs << false
                                  << int(Twist::OversizedVersionFile) << connection;
    row("endless installer") << QByteArray("endless 0") << kShortLimitMs << "E" << 0 << kShortLimitMs << true
                             << int(Twist::SmallInstallerCap) << connection;
    row("oversized installer") << QByteArray() << kShortLimitMs << "E" << 0 << kShortLimitMs << true
                               << int(Twist::SmallInstallerCap) << connection;
    row("SIZE refused") << QByteArray("nosize") << kShortLimitMs << "A" << 0 << kShortLimitMs << true << none
                        << ok;
    row("unsigned installer") << QByteArray() << kShortLimitMs << "E" << 0 << kShortLimitMs << true
                              << int(Twist::Unsigned) << signature;
    row("installer signed by another key") << QByteArray() << kShortLimitMs << "E" << 0 << kShortLimitMs
                                           << true << int(Twist::ForeignKey) << signature;
    row("installer cut short, the server says whole")
        << QByteArray() << kShortLimitMs << "E" << 0 << kShortLimitMs << true << int(Twist::Truncated)
        << signature;
}

void TestUpdateFaults::faults() {
    QFETCH(QByteArray, fault);
    QFETCH(int, stepLimitMs);
    QFETCH(QString, result);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFETCH(bool, versionFileCame);
    QFETCH(int, twist);
    QFETCH(int, failure);

    const QByteArray installer = VendorFtp::binaryInstaller();
    switch (Twist(twist)) {
    case Twist::OversizedVersionFile:
        VendorFtp::put(QStringLiteral("setupkvr.ver"),
                       VendorFtp::versionFile("2099-01-01 00:00:00") + QByteArray(64 * 1024, '\n'));
        break;
    case Twist::Unsigned:
        VendorFtp::put(QStringLiteral("setupkvr.sig"), QByteArray());
        break;
    case Twist::ForeignKey:
        VendorFtp::publishInstaller(installer, VendorFtp::foreignKey());
        break;
    case Twist::Truncated:
        VendorFtp::put(QStringLiteral("setupkvr.exe"), installer.left(installer.size() - 1000));
        break;
    default:
        break;
    }
    const FaultFolder folder;
    VendorFtp::setFault(fault);
    const VendorFtp server;
    TUpdateCheck check(folder.input(stepLimitMs, Twist(twist)));
    QElapsedTimer clock;
    clock.start();
    const QChar got = check.Run();
    const qint64 elapsed = clock.elapsed();
    qInfo() << fault << "ended after" << elapsed << "ms:" << check.LastError();
    QCOMPARE(QString(got), result);
    QCOMPARE(int(check.LastFailure()), failure);
    QVERIFY2(elapsed >= minMs - 300, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed <= maxMs + kSlackMs, qPrintable(QString::number(elapsed)));
    // Both connections are closed when the check ends, without a goodbye.
    QVERIFY(server.sessionsEnded(5000));
    QVERIFY(!server.commands().contains(QStringLiteral("QUIT")));

    // The previous installer is replaced only by a whole new one; no piece of a download is left.
    QStringList files{QStringLiteral("kvor"), QStringLiteral("setupkvr.exe")};
    if (versionFileCame) files << QStringLiteral("setupkvr.ver") << QStringLiteral("verze.log");
    QCOMPARE(folder.entries(), files);
    if (result == u"A")
        QVERIFY(folder.installer() == installer);
    else
        QCOMPARE(folder.installer(), kOldInstaller);
}

// A request to end the program ends the wait at once and counts as a failure.
void TestUpdateFaults::endedOnRequest() {
    const FaultFolder folder;
    VendorFtp::setFault("silent");
    const VendorFtp server;
    TUpdateCheck check(folder.input(kRealLimitMs));
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        check.Abort();
    });
    QElapsedTimer clock;
    clock.start();
    const QChar got = check.Run();
    const qint64 elapsed = clock.elapsed();
    ender.join();
    QCOMPARE(got, TUpdateCheck::kFailed);
    QVERIFY(check.Aborted());
    QVERIFY2(elapsed < kRealLimitMs / 2, qPrintable(QString::number(elapsed)));
    QVERIFY(server.sessionsEnded(5000));
}

QTEST_GUILESS_MAIN(TestUpdateFaults)
#include "tst_update_faults.moc"
