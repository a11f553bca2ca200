#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace kvor::desktop {

namespace {

// An opener that gives up later than this after its start has evidently shown the document: the
// generic xdg-open waits for the viewer and passes on the viewer's own exit code when it closes.
constexpr qint64 kOpenerVerdictMs = 15000;

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Runs xdg-open on the file and watches its exit code (3: no application, 4: it failed to start).
// Qt's own open operation starts it detached and so cannot tell. False when it cannot be started.
bool openWithXdgOpen(const QString& opener, const QString& absolutePath, const TOpenFailed& failed) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({absolutePath});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto clock = std::make_shared<QElapsedTimer>();
    QObject::connect(process, &QProcess::finished, process,
                     [process, clock, absolutePath, failed](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         const bool gaveUp = status != QProcess::NormalExit || exitCode != 0;
                         if (gaveUp && clock->elapsed() < kOpenerVerdictMs && failed)
                             failed(absolutePath, TOpenProblem::NoViewer);
                     });
    // An opener still waiting for its viewer when the program ends is left to run: the viewer
    // belongs to the user now.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process] { process->setParent(nullptr); });
    clock->start();
    process->start();
    if (process->waitForStarted()) return true;
    process->disconnect();
    process->deleteLater();
    return false;
}
#endif

} // namespace

bool openDocument(const QString& path, TOpenFailed failed) {
    QFileInfo info(QDir::fromNativeSeparators(path));
    const QString absolutePath = path.isEmpty() ? QString() : info.absoluteFilePath();
    auto refuse = [&](TOpenProblem problem) {
        if (failed) failed(absolutePath, problem);
        return false;
    };
    if (path.isEmpty() || !info.isFile()) return refuse(TOpenProblem::Missing);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        !opener.isEmpty()) {
        if (openWithXdgOpen(opener, absolutePath, failed)) return true;
        return refuse(TOpenProblem::NoViewer);
    }
#endif
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath))) return true;
    return refuse(TOpenProblem::NoViewer);
}

namespace {

// Windows names programs by their extension and lets a caller leave ".exe" off, as its own
// process start does; elsewhere the name is the file's whole name and the mode bits decide.
QStringList programFileNames(const QString& name) {
#ifdef Q_OS_WIN
    if (QFileInfo(name).suffix().isEmpty()) return {name + QStringLiteral(".exe"), name};
#endif
    return {name};
}

QString locateProgram(const QString& program, const QString& folder) {
    const QString name = QDir::fromNativeSeparators(program);
    if (name.contains(u'/')) return name;
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    for (const QString& fileName : programFileNames(name)) {
        const QFileInfo local(dir, fileName);
        if (local.isFile() && local.isExecutable()) return local.absoluteFilePath();
    }
    return name;
}

} // namespace

ProcessOutcome startProcess(const QString& program, const QStringList& arguments, bool wait,
                            const QString& folder) {
    ProcessOutcome outcome;
    if (program.trimmed().isEmpty()) return outcome;
    const QString executable = locateProgram(program, folder);
    const QString workingFolder = folder.isEmpty() ? QDir::currentPath() : folder;

    if (!wait) {
        QProcess process;
        process.setProgram(executable);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingFolder);
        outcome.ok = process.startDetached();
        outcome.exitCode = outcome.ok ? 0 : -1;
        return outcome;
    }

    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // The child shares our console as a program started by the desktop would; nothing is captured.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) return outcome;
    process.waitForFinished(-1);
    outcome.ok = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = outcome.ok ? process.exitCode() : -1;
    return outcome;
}

} // namespace kvor::desktop
