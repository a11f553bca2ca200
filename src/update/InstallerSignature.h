#pragma once
// Whether a downloaded installer comes from the vendor: a detached Ed25519 signature of its bytes
// (64 bytes, setupkvr.sig beside it on the server), checked against the public keys the program
// was built with. The program runs no installer that none of them verifies.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class QFile;

namespace kvor::signature {

inline constexpr int kLength = 64;

// The vendor's public keys built into the program (PEM), the current one first; a second one while
// the vendor moves to a new key.
QList<QByteArray> builtInKeys();

// Whether the signature is one of the data by one of the keys. Keys that are not Ed25519 public
// keys in PEM are passed over; a signature of another length verifies nothing.
bool verifies(QByteArrayView data, QByteArrayView signature, const QList<QByteArray>& publicKeys);

// The same for a file's whole contents, read from its start.
bool fileVerifies(QFile& file, QByteArrayView signature, const QList<QByteArray>& publicKeys);

} // namespace kvor::signature
