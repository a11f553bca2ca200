// The file layer on Windows. A lock on a byte past the end keeps the rules that flock keeps on
// Linux (an exclusive opener excludes every other opener of the program, shared ones only an
// exclusive one); sharing modes add that nobody writes an exclusive table but its opener, and
// everybody shares deletion so that a finished pack can take the table's name. Windows' byte-range locks
// are mandatory (a locked range cannot be read by others), so writers serialise on a byte far
// past the end of any table instead of on the header itself.
#ifdef _WIN32
#include "platform/FileIo.h"

#include <QDir>

#include <algorithm>
#include <windows.h>

namespace kvor::fileio {

namespace {

// No dBase table comes near these offsets (their record counts are 32-bit, their records < 64 KB).
constexpr std::int64_t kUpdateLockOffset = std::int64_t(1) << 62;
// Held by every opener for as long as the file is open, shared or exclusive: flock's rules among
// the program's openers, while other programs (a backup) may still read an exclusive table.
constexpr std::int64_t kOpenLockOffset = kUpdateLockOffset + 1;

HANDLE handle(Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    return o;
}

DWORD shareFor(Share share) {
    return share == Share::Exclusive ? FILE_SHARE_READ | FILE_SHARE_DELETE
                                     : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

Handle openNative(const QString& path, DWORD access, Share share, DWORD disposition) {
    HANDLE h = ::CreateFileW(native(path).c_str(), access, shareFor(share), nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoFile;
    OVERLAPPED o = at(kOpenLockOffset);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (share == Share::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(h, flags, 0, 1, 0, &o)) {
        ::CloseHandle(h);
        return kNoFile;
    }
    return reinterpret_cast<Handle>(h);
}

} // namespace

Handle open(const QString& path, bool write, bool create, Share share) {
    const DWORD access = GENERIC_READ | (write ? GENERIC_WRITE : 0);
    return openNative(path, access, share, create ? OPEN_ALWAYS : OPEN_EXISTING);
}

Handle createLike(const QString& path, Handle) {
    // Permissions and owner come from the folder's inheritable ones, as for any file made there.
    return openNative(path, GENERIC_READ | GENERIC_WRITE, Share::Exclusive, CREATE_ALWAYS);
}

void close(Handle file) {
    if (file != kNoFile) ::CloseHandle(handle(file));
}

bool remove(const QString& path) {
    return ::DeleteFileW(native(path).c_str()) != 0;
}

IoStatus readAt(Handle file, std::int64_t offset, char* data, std::int64_t size, std::int64_t& got) {
    got = 0;
    if (offset < 0) return IoStatus::BadOffset;
    while (got < size) {
        OVERLAPPED o = at(offset + got);
        const DWORD want = DWORD(std::min<std::int64_t>(size - got, 1 << 30));
        DWORD r = 0;
        if (!::ReadFile(handle(file), data + got, want, &r, &o)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return IoStatus::Failed;
        }
        if (r == 0) break;
        got += r;
    }
    return IoStatus::Ok;
}

IoStatus writeAt(Handle file, std::int64_t offset, const char* data, std::int64_t size) {
    if (offset < 0) return IoStatus::BadOffset;
    std::int64_t done = 0;
    while (done < size) {
        OVERLAPPED o = at(offset + done);
        const DWORD want = DWORD(std::min<std::int64_t>(size - done, 1 << 30));
        DWORD r = 0;
        if (!::WriteFile(handle(file), data + done, want, &r, &o) || r == 0) return IoStatus::Failed;
        done += r;
    }
    return IoStatus::Ok;
}

bool size(Handle file, std::int64_t& bytes) {
    LARGE_INTEGER s{};
    if (!::GetFileSizeEx(handle(file), &s)) return false;
    bytes = s.QuadPart;
    return true;
}

bool resize(Handle file, std::int64_t bytes) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = bytes;
    return ::SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &info, sizeof info) != 0;
}

bool reserve(Handle file, std::int64_t start, std::int64_t length) {
    // Extending the file allocates its clusters: a full disk refuses here.
    std::int64_t current = 0;
    if (!size(file, current)) return false;
    return start + length <= current || resize(file, start + length);
}

bool sync(Handle file) {
    return ::FlushFileBuffers(handle(file)) != 0;
}

void syncFolder(const QString&) {
    // NTFS journals its folders, and replace() moves with MOVEFILE_WRITE_THROUGH.
}

bool lockUpdates(Handle file, std::int64_t) {
    OVERLAPPED o = at(kUpdateLockOffset);
    return ::LockFileEx(handle(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o) != 0;
}

void unlockUpdates(Handle file, std::int64_t) {
    OVERLAPPED o = at(kUpdateLockOffset);
    (void)::UnlockFileEx(handle(file), 0, 1, 0, &o);
}

std::int64_t mapGranularity() {
    static const std::int64_t granularity = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return std::max<std::int64_t>(4096, info.dwAllocationGranularity);
    }();
    return granularity;
}

char* map(Handle file, std::int64_t offset, std::int64_t length, bool) {
    const std::uint64_t end = std::uint64_t(offset + length);
    HANDLE section = ::CreateFileMappingW(handle(file), nullptr, PAGE_READWRITE, DWORD(end >> 32),
                                          DWORD(end & 0xFFFFFFFFu), nullptr);
    if (!section) return nullptr;
    void* p = ::MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, DWORD(std::uint64_t(offset) >> 32),
                              DWORD(std::uint64_t(offset) & 0xFFFFFFFFu), SIZE_T(length));
    // The view keeps the section alive.
    ::CloseHandle(section);
    return static_cast<char*>(p);
}

const char* mapForReading(Handle, std::int64_t, std::int64_t) {
    return nullptr;
}

void unmap(char* address, std::int64_t) {
    if (address) ::UnmapViewOfFile(address);
}

bool replace(const QString& from, const QString& to, Handle& replaced, bool write, Share share) {
    // An open file cannot be replaced here: the caller's handle goes first, and comes back if the
    // move fails (someone else opened the file in between).
    close(replaced);
    replaced = kNoFile;
    if (::MoveFileExW(native(from).c_str(), native(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    replaced = open(to, write, false, share);
    return false;
}

} // namespace kvor::fileio
#endif
