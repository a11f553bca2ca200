#pragma once
// The check for a new version: fetch the version file from the vendor's FTP folder, compare its
// release stamp with the stamp of the running program's file, and on a newer build fetch the
// installer and its signature too. It shows nothing; the update run reports its result.
//
// No server can make a check last longer, or write more, than its limits: every download has a
// size cap and a total time besides the step limit. An installer takes the place of the one in the
// program folder only when whole and signed by one of the trusted keys; until then it lies under
// a hidden temporary name, removed whatever goes wrong. The signature is never written to disk.
#include "update/FtpClient.h"
#include "update/InstallerSignature.h"

#include <QChar>
#include <QList>
#include <QString>
#include <atomic>

namespace kvor {

struct TUpdateCheckInput {
    TFtpOptions Ftp;
    QString InstallerName = QStringLiteral("setupkvr.exe");
    QString VersionFileName = QStringLiteral("setupkvr.ver");
    QString SignatureName = QStringLiteral("setupkvr.sig");
    QString RemoteFolder = QStringLiteral("pelmar/trivan05");
    QString LocalFolder; // where both files land and verze.log is written: the program folder
    QString ProgramFile; // whose last-modified time is the program's stamp

    // The version file holds one stamp; a signature is 64 bytes; no real installer comes near
    // 256 MiB. Ten minutes bring that much at about 3.5 Mbit/s, and a usual installer at far less.
    TDownloadLimits VersionFileLimits{4 * 1024, 30'000};
    TDownloadLimits SignatureLimits{1024, 30'000};
    TDownloadLimits InstallerLimits{256 * 1024 * 1024, 10 * 60'000};
    QList<QByteArray> TrustedKeys = signature::builtInKeys();
};

class TUpdateCheck {
public:
    static constexpr QChar kNewer = u'A';   // a newer build is published and its installer is here
    static constexpr QChar kCurrent = u'N'; // nothing newer
    static constexpr QChar kFailed = u'E';  // the connection, the login or a download failed

    // Why a check failed: the server (connection, login, a download, a limit) or the signature of
    // the installer (missing, or made by no trusted key).
    enum class Failure { None, Connection, Signature };

    explicit TUpdateCheck(TUpdateCheckInput input);

    // Runs the check to its end and returns its result. Blocks (the update run calls it on a worker
    // thread). A version file without a second line raises EUpdateError.
    QChar Run();

    // Ends the wait of the running step: the check fails. Safe from any thread.
    void Abort();
    bool Aborted() const { return m_aborted; }
    Failure LastFailure() const { return m_failure; }

    const TUpdateCheckInput& Input() const { return m_input; }
    QString LastError() const { return m_ftp.LastError(); }

    static QString logFileName() { return QStringLiteral("verze.log"); }

private:
    QChar fetchInstaller();

    TUpdateCheckInput m_input;
    TFtpClient m_ftp;
    std::atomic<bool> m_aborted{false};
    Failure m_failure = Failure::None;
};

} // namespace kvor
