#include "update/InstallerHandOff.h"

#include "platform/Desktop.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>
#endif

namespace kvor::handoff {

QString commandLine(const QString& installerName, const QString& drive) {
    if (drive.isEmpty()) return installerName;
    return installerName + QStringLiteral(" /DIR=\"") + drive +
           QStringLiteral("\\program files\\pelmar\\trivan05\\kvor05\\\"");
}

bool driveIsUsable(const QString& drive) {
    return !drive.contains(u'"');
}

TProgramCall splitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == u' ' && !quoted) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    TProgramCall call;
    if (!words.isEmpty()) call.Program = words.takeFirst();
    call.Arguments = words;
    return call;
}

bool startInstaller(const QString& commandLine, const QString& folder) {
    const TProgramCall call = splitCommandLine(commandLine);
    if (call.Program.isEmpty()) return false;
#ifdef Q_OS_WIN
    // The installer parses its own command line: it gets the text after its name as it stands. It
    // is started through the shell, as the desktop starts a program: an installer that asks for
    // administrator rights is refused by a plain process start (ERROR_ELEVATION_REQUIRED), where
    // the shell asks the user for them. The start is complete on return, before the program ends.
    const std::wstring program =
        QDir::toNativeSeparators(QDir(folder).absoluteFilePath(call.Program)).toStdWString();
    const qsizetype blank = commandLine.indexOf(u' ');
    const std::wstring parameters = blank >= 0 ? commandLine.mid(blank + 1).toStdWString() : std::wstring();
    const std::wstring directory = QDir::toNativeSeparators(QDir(folder).absolutePath()).toStdWString();
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof(start);
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = program.c_str();
    start.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    start.lpDirectory = directory.c_str();
    start.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&start) != FALSE;
#else
    // A file fetched over FTP arrives without the executable bit. The installer in the folder is
    // meant, never a program of that name found elsewhere.
    const QString program = QDir(folder).absoluteFilePath(call.Program);
    QFile installer(program);
    if (installer.exists())
        installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                 QFileDevice::ExeOther);
    return desktop::startProcess(program, call.Arguments, false, folder).ok;
#endif
}

} // namespace kvor::handoff
