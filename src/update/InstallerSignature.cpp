/*
 * Checks Ed25519 signatures over a byte block or a whole file against a list of PEM public keys;
 * any one key that verifies is enough. The keys compiled into the program come from an included
 * table, and callers may pass those or others. A file is memory-mapped when possible and otherwise
 * read whole before the same check.
 */
#include "update/InstallerSignature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace kvor::signature {

namespace {

const char* const kBuiltInKeys[] = {
#include "update/VendorKeys.inc"
};

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> ed25519Key(const QByteArray& pem) {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio) return nullptr;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key that does not parse or is not Ed25519 comes back null, and verifies skips it rather
    // than rejecting the signature.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

bool verifiesWith(EVP_PKEY* key, QByteArrayView data, QByteArrayView signature) {
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself, in one pass: no digest is named.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return false;
    // Only a result of exactly 1 counts; a mismatch (0) and any error (negative) both fail.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.data()),
                            size_t(data.size())) == 1;
}

} // namespace

QList<QByteArray> builtInKeys() {
    QList<QByteArray> keys;
    for (const char* pem : kBuiltInKeys)
        keys << QByteArray(pem);
    return keys;
}

bool verifies(QByteArrayView data, QByteArrayView signature, const QList<QByteArray>& publicKeys) {
    // A signature of the wrong length is refused before any key is parsed.
    if (signature.size() != kLength) return false;
    for (const QByteArray& pem : publicKeys) {
        const auto key = ed25519Key(pem);
        if (key && verifiesWith(key.get(), data, signature)) return true;
    }
    return false;
}

bool fileVerifies(QFile& file, QByteArrayView signature, const QList<QByteArray>& publicKeys) {
    const qint64 size = file.size();
    // An empty file is checked as the empty message without mapping anything.
    if (size == 0) return verifies(QByteArrayView(), signature, publicKeys);
    // Mapped rather than read: an installer of a few hundred megabytes costs no copy in memory.
    uchar* bytes = file.map(0, size);
    if (!bytes) {
        // Reads from the start whatever the file's current position was.
        if (!file.seek(0)) return false;
        return verifies(file.readAll(), signature, publicKeys);
    }
    const bool ok = verifies(QByteArrayView(bytes, size), signature, publicKeys);
    // The mapping is released only after every key has been tried.
    file.unmap(bytes);
    return ok;
}

} // namespace kvor::signature
