#pragma once
// The dBase file itself: header, field descriptors, records and the end-of-file marker, the
// encoding of field values, and the file-level operations that change a table (create, append,
// rewrite, delete mark, Zap, Pack). Every operation returns a result code of DsConsts.h, which
// no caller may drop; only the dataset (DsDbfTable) turns them into database errors. The
// invariants of the file are listed at the top of DsDbfApi.cpp.
#include "platform/FileIo.h"
#include "tablestore/DsCP.h"
#include "tablestore/DsCharset.h"
#include "tablestore/DsConsts.h"
#include "tablestore/DsDataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvor {

enum class TDbfFamily { dBase3, dBase4, dBase5, dBase7, FoxPro };

// "dBase III", "dBase IV", "dBase 5", "dBase 7", "FoxPro".
QString dbfFamilyName(TDbfFamily family);

// The family of a version byte (byte 29 separates dBase III from dBase IV for 0x03); false for
// a version byte the table store does not know.
bool dbfFamilyOf(std::uint8_t version, std::uint8_t languageDriver, TDbfFamily& family);

class TDbfMemo;

// One field as its descriptor describes it.
struct TDbfField {
    QString Name;
    char Type = 'C'; // the type letter
    int Length = 0;
    int Decimals = 0;
    int Offset = 0; // in the record; 1 for the first field, the deletion flag being byte 0
    // FoxPro stores I fields as plain little-endian integers; the dBase family inverts the sign
    // bit and stores them big-endian.
    bool LittleEndianInteger = false;
    // FoxPro's B fields of 8 bytes hold a double; elsewhere B is a binary memo.
    bool FoxPro = false;
    // The character set of a C or memo field when its table has one (TDbfFile::SetCharset);
    // nullptr: the code page's tables and Windows-1250, as the program's own tables are read.
    const TDbfCharset* Charset = nullptr;
    // The memo file of a memo field of an open table (missing or not); nullptr elsewhere.
    const TDbfMemo* Memo = nullptr;
};

// The field type a dataset shows for a type letter.
TFieldType dbfFieldType(char letter);
// The same for a field, whose family may change what its letter means.
TFieldType dbfFieldType(const TDbfField& field);

// What a version byte says of the file, whatever its language driver byte: "dBase III",
// "dBase IV with memo", "Visual FoxPro", ...; empty for a version byte not known.
QString dbfVersionName(std::uint8_t version);

// The number a number field (N, F, Y) holds, as the decimal text of all its digits and no more:
// blanks, '+', leading zeros and an exponent are gone, nothing is rounded. False when the field
// holds no such number (blank, asterisks, text that is no number, other letters).
bool dbfStoredDigits(const TDbfField& field, const char* bytes, QString& digits);

// A memo file beside a table: dBase III and IV (.dbt) or FoxPro (.fpt) blocks.
class TDbfMemo {
public:
    enum class Layout { dBase3, dBase4, FoxPro };
    // fd kNoFile: the memo file is missing; reading a memo that is not empty then fails.
    TDbfMemo(fileio::Handle fd, const QString& path, Layout layout, std::uint8_t version);
    // The memo a field points at: text (QString) for M fields, bytes for the others, invalid for
    // an empty pointer. Raises EDatabaseError naming the memo file when it is missing or damaged.
    QVariant Read(const TDbfField& field, const char* bytes, CP_TYPE codePage) const;
    const QString& Path() const { return m_path; }

private:
    QByteArray Block(std::uint64_t block) const;
    [[noreturn]] void Damaged(std::uint64_t block, const QString& why) const;
    fileio::Handle m_fd;
    QString m_path;
    Layout m_layout;
    std::uint32_t m_blockSize = 512;
};

// The descriptors a new table gets for field definitions (hidden ones skipped): DS_OK, or
// DS_INVALID_FIELD_TYPE, DS_INVALID_FIELD_SIZE, DS_INVALID_PARAMETER (no fields).
[[nodiscard]] int dbfDescriptorsFor(const TFieldDefs& defs, QList<TDbfField>& fields);

// The file of a table: the folder (a '\' is taken as a folder separator, a missing separator is
// added; empty means the current folder) and the table name with its extension replaced by ".dbf".
QString dbfTablePath(const QString& directory, const QString& tableName);

// The existing file that a path names, whatever the case of its file name (tables copied from a
// Windows machine may be called CENIK.DBF); the path itself when no such file exists.
QString dbfExistingPath(const QString& path);

class TDbfFile {
public:
    static constexpr std::uint8_t kDeletedFlag = '*';
    static constexpr std::uint8_t kLiveFlag = ' ';
    static constexpr char kTerminator = 0x0D;
    static constexpr char kEofMarker = 0x1A;

    TDbfFile() = default;
    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    // Creates the file (replacing one of that name) with no records. Every definition is checked
    // before the file is touched, so a refused definition leaves an existing file as it was.
    [[nodiscard]] static int Create(const QString& path, CP_TYPE codePage, const TFieldDefs& defs);

    // Opens the file and reads its header and descriptors. An exclusive table takes an exclusive
    // advisory lock, a shared one a shared lock; either fails at once with DS_CANNOT_OPEN_FILE
    // when another opener holds a conflicting lock.
    [[nodiscard]] int Open(const QString& path, bool readOnly, bool exclusive, int cacheRecords,
                           CP_TYPE codePage);
    void Close();
    bool IsOpen() const { return m_fd != fileio::kNoFile; }

    bool ReadOnly() const { return m_readOnly; }
    bool Exclusive() const { return m_exclusive; }
    bool HasMemoFile() const { return m_memoFd != fileio::kNoFile; }
    // The file as opened (links resolved).
    const QString& Path() const { return m_path; }
    std::uint8_t Version() const { return std::uint8_t(m_header[0]); }
    TDbfFamily Family() const { return m_family; }
    std::uint8_t LanguageDriver() const { return std::uint8_t(m_header[29]); }
    int HeaderLength() const { return m_headerLength; }
    int RecordLength() const { return m_recordLength; }
    std::uint32_t RecordCount() const { return m_recordCount; }
    const QList<TDbfField>& Fields() const { return m_fields; }
    // The header as held in memory (32 bytes, 68 for the dBase 7 family).
    const QByteArray& Header() const { return m_header; }

    CP_TYPE CodePage() const { return m_codePage; }
    void SetCodePage(CP_TYPE codePage) {
        m_codePage = codePage;
        m_pageCharset = codePageInfo(codePage).Charset;
    }
    // The character set of the table's text instead of the code page's tables; nullptr goes
    // back to them.
    void SetCharset(std::shared_ptr<const TDbfCharset> charset);
    const TDbfCharset* Charset() const { return m_charset.get(); }
    // The memo file of a table with memo fields (nullptr for the others).
    const TDbfMemo* Memo() const { return m_memo.get(); }

    // The record cache: one block of consecutive records, filled only on a miss.
    int CacheRecords() const { return m_cacheRecords; }
    void SetCacheRecords(int records);
    void InvalidateCache() { m_cacheCount = 0; }
    // How many times the record area was read into the cache since the file was opened.
    std::uint64_t ReadCount() const { return m_readCount; }
    // Points record at record n (from 1) through the cache. Moving forwards a missing block
    // starts at n, moving backwards it ends at n. DS_BEGIN_OF_FILE / DS_END_OF_FILE when the
    // record is not there.
    [[nodiscard]] int Fetch(std::uint32_t n, bool forward, const char*& record);

    // Appends a record after the last one. A kill at any moment leaves a table that opens, and
    // with the record once this returned. A table held exclusively takes the record, the end
    // marker and the header's count straight into a mapping of the file (see MapAppendWindow);
    // a shared one writes the record and the end marker with one call, then the header.
    [[nodiscard]] int AppendRecord(const char* record, std::uint32_t& recordNumber);

    // Bulk appending, for a table that was just created or emptied and is held exclusively, so
    // that nobody can see it before its writer is done: appended records gather in blocks of a
    // few hundred kilobytes, each written with one call, then the header. A kill leaves a table
    // that opens with the records of the last block written. Any other use of the file (a read,
    // a rewrite, a delete mark, Zap, Pack, Close) first writes what is pending and ends it.
    void BeginBulk();
    [[nodiscard]] int EndBulk();
    bool InBulk() const { return m_bulk; }
    [[nodiscard]] int RewriteRecord(std::uint32_t n, const char* record);
    [[nodiscard]] int MarkDeleted(std::uint32_t n);
    [[nodiscard]] int Zap();
    // Removes the deleted records. A table with one writes the packed table beside it and renames
    // it into place, so that a process stopped at any moment leaves either the old table or the
    // packed one, each whole.
    [[nodiscard]] int Pack();
    // Called while Pack writes the packed table: after each chunk of BufferRecords records with the
    // number of live records copied so far, and with -1 just before the packed file takes the
    // table's name. Only tests
    // set it, to stop a packing process at a chosen point.
    static void (*PackProgress)(std::int64_t step);

    // The value of field i (from 0) of a record: an invalid QVariant for null.
    QVariant ReadField(const char* record, int i) const;
    // The text of C field i, as ReadField gives it, with the empty text for null.
    QString ReadText(const char* record, int i) const;
    // Encodes a value (already of the field's type) into field i of a record. Raises
    // EDatabaseError for a value the field cannot hold (a number wider than the field, a date
    // outside the years 1 to 9999); the record is then unchanged.
    void WriteField(char* record, int i, const QVariant& value) const;
    // Text into C field i, without a QVariant around it.
    void WriteText(char* record, int i, const QString& text) const;
    // The decimal text of a number into N or F field i with all its digits: padded with zeros to
    // the field's decimals, never rounded to them. Raises EDatabaseError for text that is no
    // number or is wider than the field.
    void WriteDigits(char* record, int i, const QString& text) const;

    // The same codec for a descriptor that belongs to no open file (creation checks, tests).
    static QVariant decodeField(const TDbfField& field, const char* bytes, CP_TYPE codePage);
    static QByteArray encodeField(const TDbfField& field, const QVariant& value, CP_TYPE codePage);
    // Encodes straight into the field's bytes at out (field.Length of them), without temporaries.
    static void encodeInto(const TDbfField& field, const QVariant& value, CP_TYPE codePage, char* out);

private:
    // Writes the header held in memory. A table that others may write too takes the header lock
    // and re-reads the record count first (see SharedWrite).
    [[nodiscard]] int WriteHeader();
    // While a shared writable table is changed: an exclusive lock of the header bytes, held only
    // for the one append or header write, and the record count as the header now says it, so
    // that two openers never write at the same place or put back a count that is out of date.
    class SharedWrite;
    [[nodiscard]] int RefreshRecordCount();
    // Writes the records waiting in bulk mode with the end marker in one call, then the header.
    [[nodiscard]] int FlushBulk();
    // Writes the header held in memory with the record count; the caller holds the lock.
    [[nodiscard]] int StoreHeader();
    // Appends through the mapping; DS_OK, an error, or kNotMapped when the file cannot be mapped.
    [[nodiscard]] int AppendMapped(const char* record, std::uint32_t& recordNumber);
    // Maps the stretch of the file from the page of offset on, reserving the disk space first
    // (fileio::reserve), so that a full disk is found here rather than as a fault when a record
    // is copied in.
    // The file is longer than its records while the window is mapped; a kill then leaves zeros
    // after the end marker, which the header's count leaves out.
    [[nodiscard]] int MapAppendWindow(std::int64_t offset, std::int64_t end);
    // Unmaps and cuts the file back to its records and the end marker.
    [[nodiscard]] int EndMapped();
    static constexpr int kNotMapped = -1;
    [[nodiscard]] int ReadAt(std::int64_t offset, char* data, std::int64_t size, std::int64_t& got) const;
    [[nodiscard]] int WriteAt(std::int64_t offset, const char* data, std::int64_t size) const;
    // The records as far as a read-only mapping of the file covers them (nullptr: read them).
    // Fills of small blocks copy from it instead of calling the system once a block; what others write
    // shows in it at once, as in a read. Made at the first fill, dropped before the file shrinks.
    const char* ReadMapped(std::uint32_t first, std::uint32_t count);
    void DropReadMap();
    // The character set a C field's text is read and written in (nullptr: the code page's tables).
    const TDbfCharset* TextCharset(const TDbfField& field) const {
        return field.Charset ? field.Charset : m_pageCharset;
    }
    std::int64_t RecordOffset(std::uint32_t n) const {
        return std::int64_t(m_headerLength) + std::int64_t(n - 1) * m_recordLength;
    }

    fileio::Handle m_fd = fileio::kNoFile;
    fileio::Handle m_memoFd = fileio::kNoFile;
    QString m_path; // the file as opened, links resolved: Pack replaces the file under this name
    bool m_readOnly = false;
    bool m_exclusive = false;
    TDbfFamily m_family = TDbfFamily::dBase3;
    QByteArray m_header;
    int m_headerLength = 0;
    int m_recordLength = 0;
    std::uint32_t m_recordCount = 0;
    QList<TDbfField> m_fields;
    CP_TYPE m_codePage = ascii_ANSI;
    const TDbfCharset* m_pageCharset = nullptr; // codePageInfo(m_codePage).Charset
    std::shared_ptr<const TDbfCharset> m_charset;
    std::unique_ptr<TDbfMemo> m_memo;

    bool m_bulk = false;
    std::vector<char> m_block;        // records waiting in bulk mode, with room for the end marker
    std::uint32_t m_blockCount = 0;   // how many records m_block holds
    std::vector<char> m_appendBuffer; // one record and the end marker

    char* m_headerMap = nullptr;    // the header's page, mapped while appending through the mapping
    char* m_window = nullptr;       // the mapped stretch that the next records go into
    std::int64_t m_windowStart = 0; // its offset in the file (a multiple of the page size)
    std::int64_t m_windowLength = 0;
    bool m_reserved = false;       // the file was made longer than its records
    std::int64_t m_recordsEnd = 0; // where the file ends once the reserve is cut off again
    bool m_mapUnavailable = false; // mapping failed once: appends are written instead

    const char* m_readMap = nullptr;
    std::int64_t m_readMapLength = 0; // the header and the records counted when it was made
    bool m_readMapUnavailable = false;

    int m_cacheRecords = 10;
    std::vector<char> m_cache;
    std::uint32_t m_cacheFirst = 0;
    std::uint32_t m_cacheCount = 0;
    std::uint64_t m_readCount = 0;
};

} // namespace kvor
