#pragma once
// Whether the current request's last save reached the server. Without a connection "Zapsat" keeps
// the request only in the local table, under its provisional number; the editor shows that, and
// "Smazat" warns before it drops such a request.
//
// Kept in a small file beside the request table (data/zadost.stav), not in the table, whose layout
// other programs read: the file holds the number (id_trivan) of the request whose last save was
// not sent. No file, or a file naming another request, means that the request shown was sent (or
// comes from before the file existed, when nothing is known).
#include <QObject>
#include <QString>

namespace kvor {

class TSendState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "zadost.stav";

    explicit TSendState(QObject* parent = nullptr) : QObject(parent) {}

    // The state file; read again by Follow.
    void SetFile(const QString& path) { m_path = path; }
    // The request now in the editor, by its number: it is unsent when the file names it.
    void Follow(const QString& requestNumber);
    // The request was saved locally and not (yet) sent.
    void MarkUnsent(const QString& requestNumber);
    // The request reached the server, or was dropped: nothing waits.
    void MarkSent();
    bool Unsent() const { return m_unsent; }

signals:
    void unsentChanged(bool unsent);

private:
    void setUnsent(bool unsent);

    QString m_path;
    bool m_unsent = false;
};

} // namespace kvor
