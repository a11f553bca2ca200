#pragma once
// A statement's result written straight into a new dBase table. The rows come through the binary
// protocol (a prepared statement) into buffers that are the file's own record bytes, so that no
// value is decoded into program text and encoded again on the way.
//
// Invariant: the file holds exactly the bytes that the query with local table types, copied
// through a memory table into a new table, writes. That is why only results whose columns are all
// text or dates are taken here (text arrives as the Windows-1250 bytes the file stores, a date as
// its three numbers); a result with any other kind of column is left to that copy.
#include <QString>

#include <functional>

namespace kvor {

class TDbfFile;
class TZConnection;

// Told of every record as it is appended: the file being written and the record's bytes.
using TRecordWritten = std::function<void(const TDbfFile& file, const char* record)>;

// Runs statement as a prepared statement and writes its rows into a new table at path (replacing
// a file of that name), its fields those of the result's columns in local table types. Returns
// false, having written nothing, when a column is of a kind this copy does not take. Raises
// ESqlError or EDatabaseError; a file already begun is left for the caller to remove.
bool writeResultFile(TZConnection& connection, const QString& statement, const QString& path,
                     const TRecordWritten& recordWritten = {});

} // namespace kvor
