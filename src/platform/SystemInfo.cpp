/*
 * Answers questions about the running system: where the program lives, who runs it, on which
 * computer, which version, and the first IPv4 address of the host. programFolder, and
 * makeProgramFolderCurrent through it, takes the folder set by setProgramFolder first, then the
 * folder of the program file, then the current directory. The user and computer names come through
 * orUnknown, so a blank name yields unknownName.
 */
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_WIN
// winsock2.h before windows.h, which would otherwise bring in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iterator>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#endif

namespace kvor::sys {

namespace {

// A function-local static shared by the whole process, created on first use; an empty value means
// no folder has been set.
QString& folderOverride() {
    static QString folder;
    return folder;
}

// Trims the name first, so a name of only blanks also yields unknownName.
QString orUnknown(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QString::fromLatin1(unknownName) : trimmed;
}

} // namespace

QString programFilePath() {
    // Qt can give the application file path only while an application object exists.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
    // Tools that run without an application object still know where they were started from.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty()) return exe;
#endif
    // Without either source the caller falls back on another folder.
    return QString();
}

QString programFolder() {
    const QString& folder = folderOverride();
    if (!folder.isEmpty()) return folder;
    const QString file = programFilePath();
    // The folder, not the file: "/opt/kvor/kvor" gives "/opt/kvor".
    if (!file.isEmpty()) return QFileInfo(file).absolutePath();
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder) {
    // A relative folder is resolved against the current directory at the time of this call, so
    // "tests/../data" under "/home/x" is stored as "/home/x/data". An empty folder clears the
    // setting.
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

bool makeProgramFolderCurrent() {
    return QDir::setCurrent(programFolder());
}

QString userName() {
#ifdef Q_OS_WIN
    // Room for 256 characters and the terminating null; a longer name makes the call fail, which
    // yields unknownName.
    wchar_t buffer[257];
    DWORD size = DWORD(std::size(buffer));
    if (!GetUserNameW(buffer, &size)) return QString::fromLatin1(unknownName);
    return orUnknown(QString::fromWCharArray(buffer));
#else
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to report, so a fixed size is used in that case.
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A non-zero result is an error; a null found means the user id has no entry.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString::fromLatin1(unknownName);
    return orUnknown(QString::fromLocal8Bit(found->pw_name));
#endif
}

QString computerName() {
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = DWORD(std::size(buffer));
    if (!GetComputerNameW(buffer, &size)) return QString::fromLatin1(unknownName);
    // On success size holds the number of characters copied, without the terminating null.
    return orUnknown(QString::fromWCharArray(buffer, int(size)));
#else
    return orUnknown(QSysInfo::machineHostName());
#endif
}

QString programVersion() {
#if defined(KVOR_VERSION_MAJOR) && defined(KVOR_VERSION_MINOR) && defined(KVOR_VERSION_PATCH) &&             \
    defined(KVOR_VERSION_TWEAK)
    // The "+ 0" makes a macro that is defined but empty count as 0 instead of breaking the build.
    return QString::asprintf("%d.%d.%d.%d", KVOR_VERSION_MAJOR + 0, KVOR_VERSION_MINOR + 0,
                             KVOR_VERSION_PATCH + 0, KVOR_VERSION_TWEAK + 0);
#else
    // A build without version numbers reads like a program file without a version resource.
    return QStringLiteral("-1.0.0.0");
#endif
}

QString hostName() {
    // Unlike computerName, this has no fallback and may be empty.
    return QSysInfo::machineHostName();
}

QString firstIPv4Address() {
    const QByteArray host = hostName().toLocal8Bit();
    if (host.isEmpty()) return QString();
#ifdef Q_OS_WIN
    // The socket library must be started before a name lookup; it is reference-counted.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return QString();
#endif
    QString result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, so that each address is listed once rather than once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            // The loop stops at the first address that can be formatted; when none is found the
            // result stays empty.
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
                result = QString::fromLatin1(text);
                break;
            }
        }
        // The list is freed only on this path, because it was allocated only when the lookup
        // succeeded.
        freeaddrinfo(list);
    }
#ifdef Q_OS_WIN
    // Pairs the successful WSAStartup; the early return above skips it because the library was
    // never started.
    WSACleanup();
#endif
    return result;
}

} // namespace kvor::sys
