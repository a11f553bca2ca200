// The file layer on Linux and other POSIX systems: advisory locks stand in for Windows' sharing
// modes among the openers that ask (flock for the whole file, open-file-description locks for the
// header), and appends go through shared mappings over room reserved beforehand (written with zeros).
#ifndef _WIN32
#include "platform/FileIo.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvor::fileio {

namespace {

int fd(Handle file) {
    return int(file);
}

bool takeWholeFile(int fd, Share share) {
    return ::flock(fd, (share == Share::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

bool lockHeader(Handle file, short type, std::int64_t headerBytes) {
    // Locks of the open file description: they exclude two openers in one process too, and
    // closing another descriptor of the file does not drop them.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = off_t(headerBytes);
    while (::fcntl(fd(file), F_OFD_SETLKW, &lock) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

Handle open(const QString& path, bool write, bool create, Share share) {
    const QByteArray native = QFile::encodeName(path);
    const int flags = (write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_CLOEXEC;
    const int f = ::open(native.constData(), flags, 0666);
    if (f < 0) return kNoFile;
    if (!takeWholeFile(f, share)) {
        ::close(f);
        return kNoFile;
    }
    return f;
}

Handle createLike(const QString& path, Handle model) {
    struct stat st {};
    if (::fstat(fd(model), &st) != 0) return kNoFile;
    const QByteArray native = QFile::encodeName(path);
    const int f = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, st.st_mode & 07777);
    if (f < 0) return kNoFile;
    if (!takeWholeFile(f, Share::Exclusive) || ::ftruncate(f, 0) != 0) {
        ::close(f);
        return kNoFile;
    }
    // The file keeps the model's owner where the caller may give it (the super-user working on a
    // user's table); otherwise it belongs to whoever made it, as a file made anew would.
    (void)::fchown(f, st.st_uid, st.st_gid);
    return f;
}

void close(Handle file) {
    if (file != kNoFile) ::close(fd(file));
}

bool remove(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

IoStatus readAt(Handle file, std::int64_t offset, char* data, std::int64_t size, std::int64_t& got) {
    got = 0;
    while (got < size) {
        ssize_t r = ::pread(fd(file), data + got, size_t(size - got), off_t(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno == EINVAL ? IoStatus::BadOffset : IoStatus::Failed;
        }
        if (r == 0) break;
        got += r;
    }
    return IoStatus::Ok;
}

IoStatus writeAt(Handle file, std::int64_t offset, const char* data, std::int64_t size) {
    std::int64_t done = 0;
    while (done < size) {
        ssize_t r = ::pwrite(fd(file), data + done, size_t(size - done), off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno == EINVAL ? IoStatus::BadOffset : IoStatus::Failed;
        }
        if (r == 0) return IoStatus::Failed;
        done += r;
    }
    return IoStatus::Ok;
}

bool size(Handle file, std::int64_t& bytes) {
    struct stat st {};
    if (::fstat(fd(file), &st) != 0) return false;
    bytes = std::int64_t(st.st_size);
    return true;
}

bool resize(Handle file, std::int64_t bytes) {
    return ::ftruncate(fd(file), off_t(bytes)) == 0;
}

bool reserve(Handle file, std::int64_t start, std::int64_t length) {
    std::int64_t current = 0;
    if (!size(file, current)) return false;
    const std::int64_t end = start + length;
    if (start < current &&
        ::posix_fallocate(fd(file), off_t(start), off_t(std::min(end, current) - start)) != 0)
        return false;
    // The stretch past the end is written with zeros rather than allocated: the filesystem takes
    // its room just the same (a full disk refuses the write), and the pages are then in the cache,
    // where allocated room would be read in as zeros page by page when a mapping of it is made
    // present -- several times the cost of the write.
    static const char kZeros[64 * 1024] = {};
    for (std::int64_t at = std::max(start, current); at < end; at += std::int64_t(sizeof kZeros)) {
        const std::int64_t chunk = std::min<std::int64_t>(end - at, std::int64_t(sizeof kZeros));
        if (writeAt(file, at, kZeros, chunk) != IoStatus::Ok) return false;
    }
    return true;
}

bool sync(Handle file) {
    return ::fsync(fd(file)) == 0;
}

void syncFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

bool lockUpdates(Handle file, std::int64_t headerBytes) {
    return lockHeader(file, F_WRLCK, headerBytes);
}

void unlockUpdates(Handle file, std::int64_t headerBytes) {
    (void)lockHeader(file, F_UNLCK, headerBytes);
}

std::int64_t mapGranularity() {
    static const std::int64_t page = std::max<long>(4096, ::sysconf(_SC_PAGESIZE));
    return page;
}

char* map(Handle file, std::int64_t offset, std::int64_t length, bool populate) {
    void* p = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd(file), off_t(offset));
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_WRITE
    // One call instead of a page fault for every page, and a page that cannot be had is an error
    // here rather than a SIGBUS in the copy. Older kernels (EINVAL) fault them in one by one.
    if (populate && ::madvise(p, size_t(length), MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        ::munmap(p, size_t(length));
        return nullptr;
    }
#else
    (void)populate;
#endif
    return static_cast<char*>(p);
}

const char* mapForReading(Handle file, std::int64_t offset, std::int64_t length) {
    void* p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd(file), off_t(offset));
    return p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
}

void unmap(char* address, std::int64_t length) {
    if (address) ::munmap(address, size_t(length));
}

bool replace(const QString& from, const QString& to, Handle& replaced, bool, Share) {
    // An open file can be renamed over: whoever has it open keeps the old one.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
    close(replaced);
    replaced = kNoFile;
    return true;
}

} // namespace kvor::fileio
#endif
