#pragma once
// A program of the build machine (pdftotext, zbarimg, openssl, python3, the vendor scripts) run
// from a test, with its exit code and output. On Linux it is started directly. A Windows test runs
// under Wine, which starts Linux programs but loses their exit codes: there the request goes to
// the bridge that the Wine runner starts beside the test (tests/support/host-bridge.py), which
// also turns Windows paths among the arguments into Linux ones. Programs are named as on Linux
// (a bare name is looked up on the build machine's PATH); a Windows program of the build (*.exe)
// is started directly on either side.
#include "support/Wine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#endif

namespace kvor::testing {

// A file of the build machine named by its Linux path (a folder of the build tree, a fixture's
// folder), as this program opens it. Under Wine a path from the root would be taken on the current
// drive, which is C: once a test has entered a temporary folder; the Linux root is drive Z:.
inline QString buildMachinePath(const QString& path) {
#ifdef Q_OS_WIN
    if (path.startsWith(u'/')) return QStringLiteral("Z:") + path;
#endif
    return path;
}

struct HostRun {
    int exitCode = -1; // -1: it could not start, crashed or outlived the timeout
    QByteArray out;
    QByteArray err;
    bool ok() const { return exitCode == 0; }
};

// A tool of the build machine by name, for runHost: on Linux its path (the test ends when it is
// missing), on Windows its name, which the bridge looks up.
inline QString hostProgram(const char* name) {
#ifdef Q_OS_WIN
    return QString::fromLatin1(name);
#else
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) qFatal("%s is missing: scripts/deps.sh installs it", name);
    return path;
#endif
}

// A program of this build's tools/ folder by name ("kvor-print"), as runHost starts it: on
// Windows the .exe, which the test starts itself rather than through the bridge. A Windows build
// made on Linux has a Linux build folder, which Wine shows on drive Z:; without the drive the
// path would lead to the current drive, which a test may have changed.
inline QString buildTool(const char* name) {
#ifdef Q_OS_WIN
    const QString dir = QStringLiteral(KVOR_BINARY_DIR).startsWith(u'/')
                            ? QStringLiteral("Z:" KVOR_BINARY_DIR)
                            : QStringLiteral(KVOR_BINARY_DIR);
    return dir + QStringLiteral("/tools/%1/%1.exe").arg(QLatin1String(name));
#else
    return QStringLiteral(KVOR_BINARY_DIR "/tools/%1/%1").arg(QLatin1String(name));
#endif
}

inline HostRun runHost(const QString& program, const QStringList& args, const QByteArray& input = {},
                       int timeoutMs = 120000) {
    HostRun r;
#ifdef Q_OS_WIN
    if (!program.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        // KVOR_HOST_BRIDGE: "PORT TOKEN", set by the Wine runner.
        const QStringList bridge = qEnvironmentVariable("KVOR_HOST_BRIDGE").split(u' ');
        if (bridge.size() != 2) {
            r.err = "no host bridge: run the test through the build's wine-run.sh";
            return r;
        }
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(bridge[0].toUInt()));
        if (!socket.waitForConnected(10000)) {
            r.err = "host bridge unreachable: " + socket.errorString().toUtf8();
            return r;
        }
        QJsonObject request{{QStringLiteral("token"), bridge[1]},
                            {QStringLiteral("program"), program},
                            {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                            {QStringLiteral("input"), QString::fromLatin1(input.toBase64())},
                            {QStringLiteral("timeout"), timeoutMs / 1000.0}};
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        QByteArray reply;
        while (!reply.endsWith('\n') && socket.waitForReadyRead(timeoutMs + 10000))
            reply += socket.readAll();
        const QJsonObject doc = QJsonDocument::fromJson(reply).object();
        if (doc.isEmpty()) {
            r.err = "host bridge gave no answer";
            return r;
        }
        r.exitCode = doc.value(QStringLiteral("exitCode")).toInt(-1);
        r.out = QByteArray::fromBase64(doc.value(QStringLiteral("out")).toString().toLatin1());
        r.err = QByteArray::fromBase64(doc.value(QStringLiteral("err")).toString().toLatin1());
        return r;
    }
#endif
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        r.err = p.errorString().toUtf8();
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace kvor::testing
