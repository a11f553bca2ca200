#pragma once
// The few file operations the table store needs from the operating system, with the same
// guarantees on Linux and on Windows:
// - a file is opened shared or exclusive, and an opener that cannot have the mode it asks for is
//   refused at once (flock on Linux, a lock byte past the end on Windows) -- two copies on one
//   folder see each other's tables the same way;
// - positional reads and writes that finish or fail, never half-report;
// - one writer at a time among the shared openers of a table (lockUpdates), waiting rather than
//   failing;
// - mappings for appending, with the room reserved before the mapping so that a full disk is an
//   error at reservation rather than a fault at a store;
// - a file takes another's name in one step (replace), the old file staying whole until then.
// Functions report failure by their return value; none throws.
#include <QString>

#include <cstdint>

namespace kvor::fileio {

// A file descriptor on Linux, a HANDLE on Windows; kNoFile (-1) is no file on both.
using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

enum class Share { Shared, Exclusive };

// Opens (create: creating when missing) for reading or reading and writing. Fails when the file
// is missing, the access is denied or another opener holds a mode that excludes the one asked for.
Handle open(const QString& path, bool write, bool create, Share share);

// Creates path (emptied when it exists) for reading and writing, exclusive, with the permissions
// and, where allowed, the owner of the open file model.
Handle createLike(const QString& path, Handle model);

void close(Handle file);
bool remove(const QString& path);

enum class IoStatus { Ok, BadOffset, Failed };

// Reads up to size bytes at offset; got is less than size only at the end of the file.
IoStatus readAt(Handle file, std::int64_t offset, char* data, std::int64_t size, std::int64_t& got);
// Writes all size bytes at offset or fails (a full disk fails).
IoStatus writeAt(Handle file, std::int64_t offset, const char* data, std::int64_t size);

bool size(Handle file, std::int64_t& bytes);
// Sets the length of the file, cutting or extending with zero bytes.
bool resize(Handle file, std::int64_t bytes);
// Makes sure that the stretch is backed by disk space, extending the file when it ends before.
bool reserve(Handle file, std::int64_t start, std::int64_t length);
// The file's data and size on the disk.
bool sync(Handle file);
// The folder's entries on the disk (a rename made durable); nothing where the system does not need it.
void syncFolder(const QString& folder);

// Waits until this opener is the only one updating the file's header among its shared openers;
// unlockUpdates ends that. Linux locks the header bytes themselves (headerBytes), Windows a byte past
// any table's end because its locks also stop plain readers.
bool lockUpdates(Handle file, std::int64_t headerBytes);
void unlockUpdates(Handle file, std::int64_t headerBytes);

// Offsets of mappings are multiples of this.
std::int64_t mapGranularity();
// Maps a stretch of the file for reading and writing, shared with the file; nullptr when it cannot.
// populate: the pages are made present now, so that one that cannot be had fails here.
char* map(Handle file, std::int64_t offset, std::int64_t length, bool populate);
void unmap(char* address, std::int64_t length);
// Maps a stretch of the file for reading only, shared with the file, so that what others write
// shows at once; nullptr where it cannot, and always on Windows, where a view would stop the other
// openers of a shared table from cutting the file back after a failed append. Unmapped by unmap.
const char* mapForReading(Handle file, std::int64_t offset, std::int64_t length);

// Gives the file from the name to, replacing what has that name. replaced is the caller's open
// handle of the file being replaced, if any: after success it is closed and kNoFile. Where an open
// file cannot be replaced (Windows) it is closed first and opened again if the rename fails.
bool replace(const QString& from, const QString& to, Handle& replaced, bool write, Share share);

} // namespace kvor::fileio
