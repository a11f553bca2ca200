/*
 * Tracks whether the shown request is unsent, mirrored in a file that holds one request number.
 * MarkUnsent writes the number, MarkSent deletes the file, and Follow compares the file with the
 * shown number. setUnsent emits unsentChanged only on a real change.
 */
#include "app/SendState.h"

#include <QFile>
#include <QSaveFile>

namespace kvor {

void TSendState::Follow(const QString& requestNumber) {
    QFile file(m_path);
    QString unsentNumber;
    if (!m_path.isEmpty() && file.open(QIODevice::ReadOnly))
        unsentNumber = QString::fromUtf8(file.readAll()).trimmed();
    // An empty number never counts as unsent, even against an empty file.
    setUnsent(!requestNumber.isEmpty() && unsentNumber == requestNumber);
}

void TSendState::MarkUnsent(const QString& requestNumber) {
    // Shown even when the file cannot be written; only the next start would then not know.
    setUnsent(true);
    if (m_path.isEmpty()) return;
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(requestNumber.toUtf8() + "\r\n");
        file.commit();
    }
}

void TSendState::MarkSent() {
    setUnsent(false);
    if (!m_path.isEmpty()) QFile::remove(m_path);
}

void TSendState::setUnsent(bool unsent) {
    if (unsent == m_unsent) return;
    m_unsent = unsent;
    emit unsentChanged(unsent);
}

} // namespace kvor
