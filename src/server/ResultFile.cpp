/*
 * Writes one statement's result straight into a new DBF file through MySQL's prepared-statement
 * protocol, but only when every column is text or a date that the file's field can hold. copyOf
 * judges each column, and any other column makes writeResultFile return false before a file
 * exists, so the caller can copy the result another way. Text is fetched straight into a single
 * reused record buffer at its field's offset, and dates into MYSQL_TIME slots that are converted
 * per row. Each row is appended in bulk mode and then handed to recordWritten.
 */
#include "server/ResultFile.h"

#include "platform/Cp1250.h"
#include "server/ZConnection.h"
#include "server/ZQuery.h"
#include "tablestore/DsDbfApi.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mysql.h>
#include <vector>

namespace kvor {

namespace {

// MySQL's binary character set: such string columns hold bytes rather than text and are not copied
// here.
constexpr unsigned kBinaryCharset = 63;

enum class TCopy { Text, Date };

// How a column's values are copied, or false for a column left to the query's copy.
bool copyOf(const MYSQL_FIELD& column, const TFieldDef& def, TCopy& copy) {
    switch (column.type) {
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        copy = TCopy::Text;
        // Both the server type and the field definition built from it must agree; either mismatch
        // sends the whole result to the query's copy.
        return column.charsetnr != kBinaryCharset && def.DataType == ftString;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        copy = TCopy::Date;
        return def.DataType == ftDate;
    default:
        return false;
    }
}

struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

} // namespace

bool writeResultFile(TZConnection& connection, const QString& statement, const QString& path,
                     const TRecordWritten& recordWritten) {
    connection.CheckConnected();
    // The statement is owned here, so it is closed on every return and on every error that fail()
    // raises.
    std::unique_ptr<MYSQL_STMT, StatementCloser> stmt(mysql_stmt_init(connection.Handle()));
    if (!stmt) connection.RaiseLastError();
    const auto fail = [&stmt] {
        TZConnection::RaiseError(mysql_stmt_errno(stmt.get()), mysql_stmt_error(stmt.get()));
    };
    const QByteArray sql = cp1250::encode(statement);
    if (mysql_stmt_prepare(stmt.get(), sql.constData(), sql.size()) != 0) fail();
    const std::unique_ptr<MYSQL_RES, ResultFreer> meta(mysql_stmt_result_metadata(stmt.get()));
    // No result metadata means the statement yields no rows to write, so false is returned.
    if (!meta) return false;
    const unsigned columns = mysql_num_fields(meta.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    TFieldDefs defs;
    std::vector<TCopy> copies(columns);
    for (unsigned i = 0; i < columns; ++i) {
        defs << resultFieldDef(fields[i], int(i) + 1, true);
        // Every column is checked before the file is created, so a false return leaves no file
        // behind.
        if (!copyOf(fields[i], defs.back(), copies[i])) return false;
    }

    dsCheck(TDbfFile::Create(path, ascii_ANSI, defs));
    TDbfFile file;
    dsCheck(file.Open(path, false, true, 1, ascii_ANSI));
    file.BeginBulk();
    const QList<TDbfField>& out = file.Fields();
    Q_ASSERT(out.size() == qsizetype(columns));

    // Text goes straight into its field's bytes; the library cuts what is longer than the field,
    // as the field would.
    std::vector<char> record(size_t(file.RecordLength()), ' ');
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    std::vector<MYSQL_TIME> dates(columns);
    for (unsigned i = 0; i < columns; ++i) {
        MYSQL_BIND& b = binds[i];
        std::memset(&b, 0, sizeof b);
        b.length = &lengths[i];
        b.is_null = &nulls[i];
        if (copies[i] == TCopy::Text) {
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = record.data() + out[i].Offset;
            // Example: a field of length 10 lets the library write at most 10 bytes of the value
            // at the field's offset.
            b.buffer_length = static_cast<unsigned long>(out[i].Length);
        } else {
            b.buffer_type = MYSQL_TYPE_DATE;
            b.buffer = &dates[i];
            b.buffer_length = sizeof(MYSQL_TIME);
        }
    }
    if (mysql_stmt_execute(stmt.get()) != 0 || mysql_stmt_bind_result(stmt.get(), binds.data()) != 0) fail();
    for (;;) {
        const int fetched = mysql_stmt_fetch(stmt.get());
        if (fetched == MYSQL_NO_DATA) break;
        // MYSQL_DATA_TRUNCATED is expected when a text is longer than its field; the part that
        // fits is kept.
        if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) fail();
        record[0] = char(TDbfFile::kLiveFlag);
        for (unsigned i = 0; i < columns; ++i) {
            const TDbfField& field = out[i];
            if (copies[i] == TCopy::Text) {
                // Null and empty text alike are blanks.
                const size_t used = nulls[i] ? 0 : std::min<size_t>(lengths[i], size_t(field.Length));
                // The buffer is reused, so the previous row's text is still there. Example: "abc"
                // in a 10-byte field blanks bytes 3 to 9, while a 15-character value uses all 10
                // and blanks none.
                std::memset(record.data() + field.Offset + used, ' ', size_t(field.Length) - used);
            } else {
                const MYSQL_TIME& t = dates[i];
                // The zero date and partial zero dates are no date.
                const QDate date = nulls[i] ? QDate() : QDate(int(t.year), int(t.month), int(t.day));
                file.WriteField(record.data(), int(i), date.isValid() ? QVariant(date) : QVariant());
            }
        }
        std::uint32_t appended = 0;
        dsCheck(file.AppendRecord(record.data(), appended));
        // The record bytes are overwritten by the next fetch, so the callback must take what it
        // needs now.
        if (recordWritten) recordWritten(file, record.data());
    }
    dsCheck(file.EndBulk());
    file.Close();
    return true;
}

} // namespace kvor
