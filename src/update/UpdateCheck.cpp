#include "update/UpdateCheck.h"

#include "update/VersionStamp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kvor {

TUpdateCheck::TUpdateCheck(TUpdateCheckInput input) : m_input(std::move(input)), m_ftp(m_input.Ftp) {}

void TUpdateCheck::Abort() {
    m_aborted = true;
    m_ftp.Abort();
}

QChar TUpdateCheck::Run() {
    m_failure = Failure::None;
    // Whatever happens, both connections close at once when the check ends.
    const auto closeConnections = qScopeGuard([this] { m_ftp.Close(); });
    const QDir local(m_input.LocalFolder);
    const auto failed = [this](Failure why) {
        m_failure = why;
        return kFailed;
    };

    // The outcome of changing into the folder and of choosing binary transfers does not matter: a
    // server that refuses them fails the download that follows.
    if (!m_ftp.Login({QStringLiteral("CWD ") + m_input.RemoteFolder, QStringLiteral("TYPE I")}))
        return failed(Failure::Connection);

    // The version file replaces the old one only when it came whole and within its limits.
    const QString versionPath = local.filePath(m_input.VersionFileName);
    {
        QSaveFile file(versionPath);
        if (!file.open(QIODevice::WriteOnly)) return failed(Failure::Connection);
        if (!m_ftp.Download(m_input.VersionFileName, file, m_input.VersionFileLimits)) {
            file.cancelWriting();
            return failed(Failure::Connection);
        }
        if (!file.commit()) return failed(Failure::Connection);
    }

    QFile versionFile(versionPath);
    if (!versionFile.open(QIODevice::ReadOnly))
        throw EUpdateError(QStringLiteral("Nelze číst soubor %1.").arg(m_input.VersionFileName));
    // Never more than the download's cap, whatever lies there now.
    const QString publishedStamp = stamp::published(versionFile.read(m_input.VersionFileLimits.MaxBytes));
    const QString programStamp = stamp::ofFile(m_input.ProgramFile);
    stamp::writeLog(local.filePath(logFileName()), programStamp, publishedStamp);
    if (!stamp::isNewer(publishedStamp, programStamp)) return kCurrent;
    return fetchInstaller();
}

QChar TUpdateCheck::fetchInstaller() {
    const auto failed = [this](Failure why) {
        m_failure = why;
        return kFailed;
    };

    // The signature first: without one, the installer is not worth its download.
    QBuffer signatureBytes;
    signatureBytes.open(QIODevice::WriteOnly);
    if (!m_ftp.Download(m_input.SignatureName, signatureBytes, m_input.SignatureLimits))
        return failed(m_ftp.FileWasMissing() ? Failure::Signature : Failure::Connection);

    const QDir local(m_input.LocalFolder);
    std::optional<QTemporaryFile> installer;
    installer.emplace(
        local.filePath(QStringLiteral(".") + m_input.InstallerName + QStringLiteral(".XXXXXX")));
    if (!installer->open()) return failed(Failure::Connection);
    if (!m_ftp.Download(m_input.InstallerName, *installer, m_input.InstallerLimits) || !installer->flush())
        return failed(Failure::Connection);
    if (!signature::fileVerifies(*installer, signatureBytes.data(), m_input.TrustedKeys))
        return failed(Failure::Signature);

    // Renamed over the old installer in one step, so that no half of either is ever in its place.
    // On Windows a temporary file stays open, and cannot be renamed, until its object is gone.
    const QString downloaded = installer->fileName();
    installer->setAutoRemove(false);
    installer.reset();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(downloaded.toStdU16String()),
                            std::filesystem::path(local.filePath(m_input.InstallerName).toStdU16String()),
                            error);
    if (error) {
        QFile::remove(downloaded);
        return failed(Failure::Connection);
    }
    return kNewer;
}

} // namespace kvor
