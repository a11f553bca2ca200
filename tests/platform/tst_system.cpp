// Program folder, names of the machine, and handing work to other programs.
#include "platform/Desktop.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kvor;

class TestSystem : public QObject {
    Q_OBJECT
private slots:
    void programFolder();
    void namesAreNeverEmpty();
    void versionText();
    void firstIPv4Address();
    void startProcess_data();
    void startProcess();
    void startDetachedRunsInFolder();
    void openDocumentMissingFile();
};

void TestSystem::programFolder() {
    // With no folder set, programFolder is the running executable's folder.
    QCOMPARE(sys::programFolder(), QCoreApplication::applicationDirPath());
    QVERIFY(QFileInfo(sys::programFilePath()).isFile());

    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    sys::setProgramFolder(dir.path());
    QVERIFY(sys::makeProgramFolderCurrent());
    // Compared with the canonical path, since the temporary path may lead through a symbolic link.
    QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    // A bare file name now lands in the program folder.
    QFile f("kvor.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(QFile::exists(QDir(dir.path()).filePath("kvor.ini")));

    // A folder that does not exist makes the change fail; an empty string clears the setting back
    // to the executable's folder.
    sys::setProgramFolder(dir.filePath("gone"));
    QVERIFY(!sys::makeProgramFolderCurrent());
    sys::setProgramFolder(QString());
    QCOMPARE(sys::programFolder(), QCoreApplication::applicationDirPath());
    QDir::setCurrent(before);
}

void TestSystem::namesAreNeverEmpty() {
    // Both names must be non-empty and have no blanks at either end.
    for (const QString& name : {sys::userName(), sys::computerName()}) {
        QVERIFY(!name.isEmpty());
        QCOMPARE(name, name.trimmed());
    }
}

void TestSystem::versionText() {
    static const QRegularExpression fourNumbers(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    QVERIFY2(fourNumbers.match(sys::programVersion()).hasMatch(), qPrintable(sys::programVersion()));
}

void TestSystem::firstIPv4Address() {
    const QString address = sys::firstIPv4Address();
    // An empty result means no address was found, which skips the check instead of failing it.
    if (address.isEmpty()) QSKIP("the host name does not resolve on this machine");
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    auto m = dotted.match(address);
    QVERIFY2(m.hasMatch(), qPrintable(address));
    // The pattern accepts up to 999 in each part, so each part is also checked to be at most 255.
    for (int i = 1; i <= 4; ++i)
        QVERIFY(m.captured(i).toInt() <= 255);
}

// The shell that the rows below run, and a copy of it under the bare name "setup" in the folder.
#ifdef Q_OS_WIN
const QString kShell = QStringLiteral("cmd.exe");
QStringList shellExit(int code) {
    return {QStringLiteral("/c"), QStringLiteral("exit %1").arg(code)};
}
#else
const QString kShell = QStringLiteral("/bin/sh");
QStringList shellExit(int code) {
    return {QStringLiteral("-c"), QStringLiteral("exit %1").arg(code)};
}
#endif

// Rows expecting ok false also expect an exit code of -1.
void TestSystem::startProcess_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << kShell << shellExit(0) << true << 0;
    QTest::newRow("exit code passed on") << kShell << shellExit(3) << true << 3;
#ifndef Q_OS_WIN
    // /bin/sh puts the first argument after the -c script into $0, and the script compares it with
    // the literal, so the argument must arrive as one, with blanks, quotes, backslashes and '='
    // unchanged.
    QTest::newRow("argument with blanks and quotes")
        << "/bin/sh"
        << QStringList{"-c", "test \"$0\" = '/DIR=\"E:\\program files\\x\"'", "/DIR=\"E:\\program files\\x\""}
        << true << 0;
    // A process killed by a signal counts as no success and reports -1, not an exit code.
    QTest::newRow("crash is no success") << "/bin/sh" << QStringList{"-c", "kill -9 $$"} << false << -1;
    // setup.sh is not on the search path; it is found only in the folder passed to startProcess,
    // and it exits with its first argument, 5.
    QTest::newRow("bare name found in the folder") << "setup.sh" << QStringList{"5"} << true << 5;
#else
    // As Windows starts programs: ".exe" may be left off.
    QTest::newRow("bare name found in the folder") << "setup.exe" << shellExit(5) << true << 5;
    QTest::newRow("name without .exe found in the folder") << "setup" << shellExit(6) << true << 6;
#endif
    QTest::newRow("missing program") << "no-such-program-kvor" << QStringList{} << false << -1;
    QTest::newRow("empty program") << "" << QStringList{} << false << -1;
}

void TestSystem::startProcess() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
#ifdef Q_OS_WIN
    // A program of the folder only: the search path has no "setup".
    QVERIFY(QFile::copy(QDir(qEnvironmentVariable("SystemRoot")).filePath("system32/cmd.exe"),
                        dir.filePath("setup.exe")));
#else
    QFile script(dir.filePath("setup.sh"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit \"$1\"\n");
    script.close();
    // Without ExeOwner the script could not be started through its "#!" line.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
#endif

    // true makes startProcess wait for the program, so its exit code can be reported.
    auto outcome = desktop::startProcess(program, arguments, true, dir.path());
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.exitCode, exitCode);
}

void TestSystem::startDetachedRunsInFolder() {
    QTemporaryDir dir;
#ifdef Q_OS_WIN
    const QStringList writeMarker{"/c", "echo started > marker.txt"};
#else
    const QStringList writeMarker{"-c", "echo started > marker.txt"};
#endif
    // false starts the program without waiting; marker.txt appearing in dir shows that the folder
    // passed in became the program's current folder.
    auto outcome = desktop::startProcess(kShell, writeMarker, false, dir.path());
    QVERIFY(outcome.ok);
    // The program runs on its own, so the check polls for up to 10000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("marker.txt")), 10000);
    QVERIFY(!desktop::startProcess("no-such-program-kvor", {}, false, dir.path()).ok);
}

void TestSystem::openDocumentMissingFile() {
    QTemporaryDir dir;
    // A file that does not exist and an empty name must both give false.
    QVERIFY(!desktop::openDocument(dir.filePath("ulc.pdf")));
    QVERIFY(!desktop::openDocument(QString()));
}

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
