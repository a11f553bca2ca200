#include "app/InstanceLock.h"

#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace kvor {

namespace {
// The folders this process holds. A lock file that names this process but is not among them was
// left by an earlier copy whose process id the system has since handed to this one (Windows reuses
// ids at once): no running copy holds it.
QSet<QString>& heldByThisProcess() {
    static QSet<QString> held;
    return held;
}
} // namespace

const QString TInstanceLock::FileName = QStringLiteral("kvor.lck");
const QString TInstanceLock::SecondCopyText =
    QStringLiteral("Program Kvor Pro je z této složky již spuštěn.\rDruhou kopii nelze spustit.");

TInstanceLock::TInstanceLock(const QString& programFolder)
    : m_path(QDir(programFolder).filePath(FileName)), m_lock(m_path) {
    // A lock left by a copy that crashed is recognised by its process id, however young it is; the
    // age alone must never free a folder whose copy is still running.
    m_lock.setStaleLockTime(0);
}

TInstanceLock::~TInstanceLock() {
    if (m_lock.isLocked()) heldByThisProcess().remove(m_path);
}

bool TInstanceLock::TryLock() {
    if (m_lock.tryLock(0) || (leftUnderOurProcessId() && m_lock.removeStaleLockFile() && m_lock.tryLock(0))) {
        heldByThisProcess().insert(m_path);
        return true;
    }
    // Only a lock held by a running copy refuses the start; a folder where no lock file can be
    // written cannot be guarded, and the program reports what fails there itself.
    return m_lock.error() != QLockFile::LockFailedError;
}

bool TInstanceLock::leftUnderOurProcessId() const {
    qint64 pid = 0;
    return m_lock.error() == QLockFile::LockFailedError && m_lock.getLockInfo(&pid, nullptr, nullptr) &&
           pid == QCoreApplication::applicationPid() && !heldByThisProcess().contains(m_path);
}

bool TInstanceLock::Admit(TMessageBox& box) {
    if (TryLock()) return true;
    box.Ask(SecondCopyText, TMsgIcon::Stop, {QStringLiteral("OK")});
    return false;
}

} // namespace kvor
