/*
 * Implements a dBase table dataset over TDbfFile, with TDsDatabase as the connection holder. A
 * table registers with its database through SetDatabase, and disconnecting the database closes
 * every registered table. Each open table keeps a one-based cursor number m_recNo, a flag
 * m_hasRecord and a private copy of the current record's raw bytes in m_record. Moves fetch
 * records from the file, skip deleted or filtered ones and copy the visible one into that buffer.
 * Field reads and writes decode or encode through the file on the buffer, and Post appends it or
 * rewrites it in place. Bookmarks are the record number packed into four bytes, and Locate scans
 * from the first record comparing prepared keys.
 */
#include "tablestore/DsDbfTable.h"

#include "platform/Cp1250.h"
#include "platform/CzechLocale.h"
#include "platform/EmptyDate.h"
#include "tablestore/DsDbParser.h"
#include "tablestore/Wildcard.h"

#include <climits>
#include <cstring>
#include <optional>

namespace kvor {

namespace {

// Shifts 24, 16, 8 and 0 take the most significant byte first, so record 258 gives the bytes 00 00
// 01 02.
TBookmark bookmarkOf(std::uint32_t n) {
    // Big-endian, so that bookmarks order as their record numbers do.
    TBookmark b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((n >> (24 - 8 * i)) & 0xFF);
    return b;
}

// The inverse of bookmarkOf, so 00 00 01 02 gives 258. Any bookmark not exactly four bytes long is
// refused, including the empty one GetBookmark returns when there is no record.
bool recordOf(const TBookmark& b, std::uint32_t& n) {
    if (b.size() != 4) return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | std::uint8_t(b[i]);
    return true;
}

// A key value as the text a string field is compared with; null compares as the empty text.
QString keyText(const QVariant& v) {
    return v.isValid() && !v.isNull() ? variantToText(v) : QString();
}

std::optional<double> keyNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::QString) {
        QString text = v.toString().trimmed();
        bool ok = false;
        double d = text.toDouble(&ok); // '.' as the decimal point, as in expression text
        if (ok) return d;
        return czech::parseFloat(text);
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// One key field of a locate with its value prepared for the field's type.
struct LocateKey {
    const TField* Field = nullptr;
    // Never is the default, so a key whose value could not be prepared, or whose field type is not
    // handled below, matches no record.
    enum Kind { Text, Number, Boolean, Date, DateTime, Time, Never } Kind = Never;
    QString TextValue;
    double NumberValue = 0;
    bool BoolValue = false;
    QDate DateValue;
    QTime TimeValue;
};

// Text keys are cut to 255 characters and upper-cased for a case-insensitive locate, and
// keyMatches upper-cases the field text the same way. Boolean and time keys go through the field's
// own conversion. A type not handled here, or an EConvertError from any conversion, leaves the key
// as Never.
LocateKey prepareKey(const TField* field, const QVariant& value, TLocateOptions options) {
    LocateKey key;
    key.Field = field;
    TFieldType t = field->DataType();
    try {
        if (isStringType(t)) {
            key.Kind = LocateKey::Text;
            key.TextValue = keyText(value).left(255);
            if (options & loCaseInsensitive) key.TextValue = key.TextValue.toUpper();
        } else if (isIntegerType(t) || isFloatType(t)) {
            // The comma operator sets both members only when the value parsed as a number.
            if (auto d = keyNumber(value)) key.Kind = LocateKey::Number, key.NumberValue = *d;
        } else if (t == ftBoolean) {
            QVariant b = field->convert(value);
            if (b.isValid()) key.Kind = LocateKey::Boolean, key.BoolValue = b.toBool();
        } else if (t == ftDate || t == ftDateTime) {
            // A throwaway ftDate field converts the value, so the key keeps only a date. For a
            // DateTime field, keyMatches compares it at midnight, so a record stored with any
            // other time of day does not match.
            QVariant d = TField(nullptr, TFieldDef{QString(), ftDate}, 0).convert(value);
            if (d.isValid())
                key.Kind = t == ftDate ? LocateKey::Date : LocateKey::DateTime, key.DateValue = d.toDate();
        } else if (t == ftTime) {
            QVariant tm = field->convert(value);
            if (tm.isValid()) key.Kind = LocateKey::Time, key.TimeValue = tm.toTime();
        }
    } catch (const EConvertError&) {
        key.Kind = LocateKey::Never;
    }
    return key;
}

// Compares one prepared key with a field value as GetFieldValue returns it. An invalid value means
// the field is empty.
bool keyMatches(const LocateKey& key, const QVariant& v, TLocateOptions options) {
    switch (key.Kind) {
    case LocateKey::Text: {
        QString text = v.isValid() ? v.toString() : QString();
        if (options & loCaseInsensitive) text = text.toUpper();
        // The key is the pattern and the record text is the subject, both upper-cased when the
        // locate ignores case.
        if (options & loPartialKey) return matchesPattern(text, key.TextValue);
        return text == key.TextValue;
    }
    // An empty field stands for 0, false or the empty date, as in the filter language.
    case LocateKey::Number:
        // The comparison is exact double equality. A stored 1.50 read as 1.5 matches a key of 1.5,
        // and an empty field matches a key of 0.
        return (v.isValid() ? v.toDouble() : 0.0) == key.NumberValue;
    case LocateKey::Boolean:
        return (v.isValid() && v.toBool()) == key.BoolValue;
    case LocateKey::Date:
        return (v.isValid() ? v.toDate() : emptyDate()) == key.DateValue;
    case LocateKey::DateTime:
        return (v.isValid() ? v.toDateTime() : QDateTime(emptyDate(), QTime(0, 0))) ==
               QDateTime(key.DateValue, QTime(0, 0));
    case LocateKey::Time:
        return (v.isValid() ? v.toTime() : QTime(0, 0)) == key.TimeValue;
    case LocateKey::Never:
        return false;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDsDatabase

TDsDatabase::TDsDatabase(QObject* parent) : QObject(parent) {}

// Disconnecting closes every registered table. The back-pointers are then cleared so that a table
// destroyed later does not touch this object's list.
TDsDatabase::~TDsDatabase() {
    try {
        SetConnected(false);
    } catch (...) {
        // A failing close handler must not escape a destructor; the tables are closed regardless.
    }
    for (TDsDbfTable* table : m_tables)
        table->m_database = nullptr;
}

// While connected, the connection value takes the new name at once, without reconnecting.
void TDsDatabase::SetDatabaseName(const QString& name) {
    m_databaseName = name;
    if (m_connection) *m_connection = name;
}

// BeforeConnect fires before the name is checked, so a handler can still supply the name. On
// disconnect the tables are closed before the connection is dropped.
void TDsDatabase::SetConnected(bool connected) {
    if (connected == Connected()) return;
    if (connected) {
        Fire(BeforeConnect);
        if (m_databaseName.isEmpty())
            throw EDatabaseError::prefixed(Name(), QStringLiteral("Database name missing"));
        m_connection = m_databaseName;
        Fire(AfterConnect);
    } else {
        Fire(BeforeDisconnect);
        // The loop runs over a copy, so a table leaving this database during its Close does not
        // disturb the iteration.
        const QList<TDsDbfTable*> tables = m_tables;
        for (TDsDbfTable* table : tables)
            table->Close();
        m_connection.reset();
        Fire(AfterDisconnect);
    }
}

// Changing the mode disconnects first, closing every table. The new mode therefore takes effect
// only at the next connect.
void TDsDatabase::SetExclusive(bool exclusive) {
    if (exclusive == m_exclusive) return;
    SetConnected(false);
    m_exclusive = exclusive;
}

void TDsDatabase::SetReadOnly(bool readOnly) {
    if (readOnly == m_readOnly) return;
    SetConnected(false);
    m_readOnly = readOnly;
}

// ---------------------------------------------------------------------------------------------
// TDsDbfTable: properties

TDsDbfTable::TDsDbfTable(QObject* parent) : TDataSet(parent) {}

TDsDbfTable::~TDsDbfTable() {
    // Every change reached the file when it was posted, except appends waiting in bulk mode,
    // which the file writes as it closes.
    m_file.reset();
    if (m_database) m_database->m_tables.removeAll(this);
}

// Every structural setter below calls this, so changes are refused while the table is open.
void TDsDbfTable::CheckStructureProperties() const {
    CheckInactive();
}

void TDsDbfTable::SetDatabase(TDsDatabase* database) {
    if (database == m_database) return;
    CheckStructureProperties();
    if (m_database) m_database->m_tables.removeAll(this);
    m_database = database;
    if (m_database) m_database->m_tables.append(this);
}

void TDsDbfTable::SetTableName(const QString& name) {
    CheckStructureProperties();
    m_tableName = name;
}

void TDsDbfTable::SetExclusive(bool exclusive) {
    CheckStructureProperties();
    // The database's flag is read only at the time of this call. A later change on the database
    // does not reach this table until the setter runs again.
    m_exclusive = exclusive || (m_database && m_database->Exclusive());
}

void TDsDbfTable::SetReadOnly(bool readOnly) {
    CheckStructureProperties();
    m_readOnly = readOnly || (m_database && m_database->ReadOnly());
}

void TDsDbfTable::SetBufferRecords(int records) {
    CheckStructureProperties();
    // A count below 1 is ignored and the previous count stays.
    if (records >= 1) m_bufferRecords = records;
}

// When a current record exists it is reloaded. If it is now hidden, Resync moves to a neighbour.
// With no record, the scan starts from the top, since records shown again may now supply one.
void TDsDbfTable::SetShowDeleted(bool show) {
    if (show == m_showDeleted) return;
    m_showDeleted = show;
    if (!Active()) return;
    CheckBrowseMode();
    if (m_hasRecord) {
        if (MoveCurrent() != DS_OK) Resync();
    } else {
        InternalFirst();
    }
    SetEofBof(!m_hasRecord, !m_hasRecord);
    Notify(TDataEvent::DataSetChange);
}

// Without an open file the code page is only stored, and InternalOpen passes it on. With a file,
// the cache and the current record are reloaded so that text is decoded anew.
void TDsDbfTable::SetCodePage(CP_TYPE codePage) {
    if (codePage == m_codePage) return;
    m_codePage = codePage;
    if (!m_file) return;
    CheckBrowseMode();
    m_file->SetCodePage(codePage);
    InternalRefresh();
    Notify(TDataEvent::DataSetChange);
}

void TDsDbfTable::SetCharset(std::shared_ptr<const TDbfCharset> charset) {
    // Shared pointers compare by identity, so an equal but distinct charset object still causes a
    // refresh.
    if (charset == m_charset) return;
    m_charset = std::move(charset);
    if (!m_file) return;
    CheckBrowseMode();
    m_file->SetCharset(m_charset);
    InternalRefresh();
    Notify(TDataEvent::DataSetChange);
}

QString TDsDbfTable::TablePath() const {
    return dbfTablePath(m_database ? m_database->DatabaseName() : QString(), m_tableName);
}

void TDsDbfTable::RaiseIfError(int code) const {
    if (code != DS_OK) throw EDatabaseError::fromResult(code);
}

// FieldNo is the one-based position of the file field, which every accessor turns back into an
// index with FieldNo - 1.
TFieldDefs TDsDbfTable::DefsFromFile(const TDbfFile& file) {
    TFieldDefs defs;
    int number = 0;
    for (const TDbfField& f : file.Fields()) {
        TFieldDef def;
        def.FieldNo = ++number;
        def.DataType = dbfFieldType(f);
        def.Name = f.Name;
        auto taken = [&defs](const QString& name) {
            for (const TFieldDef& d : defs)
                if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // A name already taken, compared without case, gets a suffix from the file name. A second
        // NAME becomes NAME_1, or NAME_2 if NAME_1 is also taken.
        for (int suffix = 1; taken(def.Name); ++suffix)
            def.Name = QStringLiteral("%1_%2").arg(f.Name).arg(suffix);
        if (def.DataType == ftString || def.DataType == ftUnknown || isBlobType(def.DataType))
            def.Size = f.Length;
        // For BCD the Size holds the file's decimal count and the precision is fixed at 32.
        if (def.DataType == ftBCD) def.Precision = 32, def.Size = f.Decimals;
        def.ReadOnly = def.DataType == ftAutoInc;
        defs << def;
    }
    return defs;
}

// Does nothing while open. Otherwise it connects the database as a side effect and reads the
// definitions through a temporary file opened read-only, non-exclusive and with one buffered
// record.
void TDsDbfTable::UpdateFieldDefs() {
    if (Active()) return;
    if (!m_database) throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing Database property"));
    if (m_tableName.isEmpty())
        throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing TableName property"));
    m_database->SetConnected(true);
    TDbfFile file;
    RaiseIfError(file.Open(TablePath(), true, false, 1, m_codePage));
    FieldDefs() = DefsFromFile(file);
}

// ---------------------------------------------------------------------------------------------
// Table operations

void TDsDbfTable::CreateTable() {
    CheckInactive();
    if (!m_database) throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing Database property"));
    if (m_tableName.isEmpty())
        throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing TableName property"));
    m_database->SetConnected(true);
    // Cleared before creating, so a failed create leaves no request for bulk mode. Only a
    // successful create sets it, and the next InternalOpen starts bulk mode from it.
    m_bulkAtOpen = false;
    int code = TDbfFile::Create(TablePath(), m_codePage, FieldDefs());
    // These three results describe the field definitions and are reported with the table name;
    // every other failure goes through RaiseIfError.
    if (code == DS_INVALID_FIELD_TYPE || code == DS_INVALID_FIELD_SIZE || code == DS_INVALID_PARAMETER)
        throw EDatabaseError::prefixed(Name(), dsResultMessage(code), code);
    RaiseIfError(code);
    m_bulkAtOpen = true;
}

// Does nothing on a closed table, unlike Pack. After emptying the file, bulk mode starts and the
// cursor has no record, with both Eof and Bof set.
void TDsDbfTable::Zap() {
    if (!Active()) return;
    CheckBrowseMode();
    RaiseIfError(m_file->Zap());
    m_file->BeginBulk();
    m_recNo = 0;
    m_hasRecord = false;
    SetEofBof(true, true);
    Notify(TDataEvent::DataSetChange);
}

void TDsDbfTable::Pack() {
    if (!Active()) throw EDatabaseError::fromResult(DS_INVALID_HANDLE);
    CheckBrowseMode();
    RaiseIfError(m_file->Pack());
    // The records moved under the buffer: stand on the first one again rather than keep a record
    // number that now names another record (a later Post would overwrite it).
    bool found = InternalFirst();
    // Bof is set even when a record was found, because the cursor stands on the first visible one.
    SetEofBof(!found, true);
    Notify(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------------------------
// Opening and moving

void TDsDbfTable::InternalOpen() {
    // The new file is kept in a local until every step has succeeded, so a failed open leaves
    // m_file empty and the table closed.
    if (!m_database) throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing Database property"));
    if (m_tableName.isEmpty())
        throw EDatabaseError::prefixed(Name(), QStringLiteral("Missing TableName property"));
    m_database->SetConnected(true);
    auto file = std::make_unique<TDbfFile>();
    RaiseIfError(file->Open(TablePath(), m_readOnly, m_exclusive, m_bufferRecords, m_codePage));
    FieldDefs() = DefsFromFile(*file);
    if (m_charset) file->SetCharset(m_charset);
    // The buffer has the file's record length and starts as spaces. The cursor begins before the
    // first record, with no record.
    m_record = QByteArray(file->RecordLength(), ' ');
    if (m_bulkAtOpen) file->BeginBulk(); // only an exclusive, writable file takes it
    // Cleared on every open, so only the first open after CreateTable asks for bulk mode.
    m_bulkAtOpen = false;
    m_file = std::move(file);
    m_recNo = 0;
    m_hasRecord = false;
}

void TDsDbfTable::InternalClose() {
    // Records still waiting in bulk mode are written now; when that fails the table stays open
    // (the waiting records are given up, so a second Close succeeds).
    if (m_file) RaiseIfError(m_file->EndBulk());
    m_file.reset();
    m_record.clear();
    m_recNo = 0;
    m_hasRecord = false;
}

bool TDsDbfTable::Visible(const char* record) const {
    // Byte 0 of each record holds the deletion mark.
    if (!m_showDeleted && std::uint8_t(record[0]) == TDbfFile::kDeletedFlag) return false;
    // The filter expression of this table is always the one bound to its file.
    const auto* filter = static_cast<const TDsDbParser*>(FilterExpression());
    return !filter || filter->PassesRecord(record);
}

// The parser is bound to the current file, which is null when the table is closed.
std::unique_ptr<TDsExpression> TDsDbfTable::NewFilterExpression() const {
    return std::make_unique<TDsDbParser>(m_file.get());
}

void TDsDbfTable::FilterChanged() {
    TDataSet::FilterChanged();
    // The current record may no longer pass (or a hidden one pass again): start from the top.
    if (Active()) First();
}

// Fetch hands back the file's bytes and the direction of travel. They are copied into the buffer
// only when visible, so a hidden record leaves the buffer as it was.
int TDsDbfTable::Load(bool forward) {
    const char* record = nullptr;
    if (int code = m_file->Fetch(m_recNo, forward, record); code != DS_OK) return code;
    if (!Visible(record)) return DS_RECORD_DELETED;
    std::memcpy(m_record.data(), record, size_t(m_record.size()));
    return DS_OK;
}

// Steps through record numbers 1 to count and skips hidden records. With a count of 3, m_recNo 2
// and record 3 hidden, it tries 3, then reaches 4 and returns DS_END_OF_FILE with m_recNo left at
// 4.
int TDsDbfTable::MoveNext() {
    const std::uint32_t count = m_file->RecordCount();
    for (;;) {
        // A position already past the end is not increased further.
        if (m_recNo > count) return DS_END_OF_FILE;
        if (++m_recNo > count) return DS_END_OF_FILE;
        int code = Load(true);
        if (code != DS_RECORD_DELETED) return code;
    }
}

// A position far past the end, for example after the file shrank, is first pulled back to count +
// 1. With a count of 5 and m_recNo 9, it tries record 5 first.
int TDsDbfTable::MovePrior() {
    const std::uint32_t count = m_file->RecordCount();
    if (m_recNo > count + 1) m_recNo = count + 1;
    for (;;) {
        if (m_recNo == 0) return DS_BEGIN_OF_FILE;
        if (--m_recNo == 0) return DS_BEGIN_OF_FILE;
        int code = Load(false);
        if (code != DS_RECORD_DELETED) return code;
    }
}

// Reloads the record at m_recNo. A hidden record gives DS_RECORD_DELETED, which callers answer
// with Resync.
int TDsDbfTable::MoveCurrent() {
    if (m_recNo > m_file->RecordCount()) return DS_END_OF_FILE;
    if (m_recNo < 1) return DS_BEGIN_OF_FILE;
    return Load(true);
}

// The cursor has no record before any error is raised.
bool TDsDbfTable::InternalFirst() {
    m_recNo = 0;
    int code = MoveNext();
    m_hasRecord = code == DS_OK;
    if (!m_hasRecord) m_recNo = 0;
    if (code != DS_OK && code != DS_END_OF_FILE && code != DS_BEGIN_OF_FILE) RaiseIfError(code);
    return m_hasRecord;
}

bool TDsDbfTable::InternalLast() {
    m_recNo = m_file->RecordCount() + 1;
    int code = MovePrior();
    m_hasRecord = code == DS_OK;
    if (!m_hasRecord) m_recNo = 0;
    if (code != DS_OK && code != DS_END_OF_FILE && code != DS_BEGIN_OF_FILE) RaiseIfError(code);
    return m_hasRecord;
}

// At either end the cursor keeps its record number and flag, and the buffer is unchanged because
// Load copies only on success.
bool TDsDbfTable::InternalNext() {
    std::uint32_t saved = m_recNo;
    int code = MoveNext();
    if (code == DS_OK) {
        m_hasRecord = true;
        return true;
    }
    m_recNo = saved; // the cursor keeps the record it had
    if (code != DS_END_OF_FILE && code != DS_BEGIN_OF_FILE) RaiseIfError(code);
    return false;
}

bool TDsDbfTable::InternalPrior() {
    std::uint32_t saved = m_recNo;
    int code = MovePrior();
    if (code == DS_OK) {
        m_hasRecord = true;
        return true;
    }
    m_recNo = saved;
    if (code != DS_END_OF_FILE && code != DS_BEGIN_OF_FILE) RaiseIfError(code);
    return false;
}

// A malformed bookmark, a number out of range or a hidden record returns false and leaves the
// cursor where it was.
bool TDsDbfTable::InternalGotoBookmark(const TBookmark& bookmark) {
    std::uint32_t n = 0;
    if (!recordOf(bookmark, n)) return false;
    std::uint32_t saved = m_recNo;
    m_recNo = n;
    int code = MoveCurrent();
    if (code == DS_OK) {
        m_hasRecord = true;
        return true;
    }
    m_recNo = saved;
    if (code != DS_END_OF_FILE && code != DS_BEGIN_OF_FILE && code != DS_RECORD_DELETED) RaiseIfError(code);
    return false;
}

// Moves to the next visible record after the current position or, failing that, to the previous
// one. If neither exists, the cursor has no record.
void TDsDbfTable::Resync() {
    std::uint32_t saved = m_recNo;
    int code = MoveNext();
    if (code == DS_OK) {
        m_hasRecord = true;
        return;
    }
    m_recNo = saved;
    code = MovePrior();
    m_hasRecord = code == DS_OK;
    if (!m_hasRecord) m_recNo = 0;
}

// Drops the file's cache before reloading, so the current record is read from the file again.
void TDsDbfTable::InternalRefresh() {
    if (!m_file) return;
    m_file->InvalidateCache();
    if (!m_hasRecord) return;
    if (MoveCurrent() != DS_OK) Resync();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDsDbfTable::InternalInitRecord(bool) {
    // There is no insertion in the middle of a dBase file: every new record is appended.
    m_savedRecNo = m_recNo;
    // Together with the saved record number, this lets InternalCancel put the cursor back where it
    // stood before the insert.
    m_savedHasRecord = m_hasRecord;
    m_record.fill(' ');
}

// An insert appends the buffer and makes the new record number current. An edit rewrites the
// record at m_recNo.
void TDsDbfTable::InternalPost() {
    if (State() == TDataSetState::dsInsert) {
        std::uint32_t n = 0;
        RaiseIfError(m_file->AppendRecord(m_record.constData(), n));
        m_recNo = n;
        m_hasRecord = true;
    } else {
        RaiseIfError(m_file->RewriteRecord(m_recNo, m_record.constData()));
    }
}

// After an insert is cancelled, the cursor goes back to its saved position. With no record the
// buffer is blanked; otherwise it is reloaded.
void TDsDbfTable::InternalCancel() {
    if (State() == TDataSetState::dsInsert) {
        m_recNo = m_savedRecNo;
        m_hasRecord = m_savedHasRecord;
    }
    if (!m_hasRecord) {
        m_record.fill(' ');
        return;
    }
    // Re-reading drops every change of the buffer, those made while browsing included.
    if (MoveCurrent() != DS_OK) Resync();
}

// The flag is also set in the buffer so that it agrees with the file. When deleted records are
// hidden, Resync moves the cursor off the record.
void TDsDbfTable::InternalDelete() {
    RaiseIfError(m_file->MarkDeleted(m_recNo));
    m_record[0] = char(TDbfFile::kDeletedFlag);
    if (!m_showDeleted) Resync();
}

// While browsing on a record, a field may change without Edit, subject to CanModify and the
// field's ReadOnly flag. In every other case the base rules apply.
void TDsDbfTable::CheckCanSetField(const TField& field) const {
    TDataSetState s = State();
    if (s != TDataSetState::dsBrowse || !m_hasRecord) {
        TDataSet::CheckCanSetField(field);
        return;
    }
    // Browsing: the value goes into the buffer of the current record and reaches the file only
    // with a following Edit and Post.
    CheckCanModify();
    if (field.ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
}

// A field number that does not map to a file field is ignored without error. Errors from the file
// are raised again with the table name.
void TDsDbfTable::SetFieldValueInternal(const TField& field, const QVariant& value) {
    int i = field.Def().FieldNo - 1;
    if (!m_file || i < 0 || i >= m_file->Fields().size()) return;
    try {
        m_file->WriteField(m_record.data(), i, value);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError::prefixed(Name(), e.message(), e.code());
    }
}

// Only C fields take the text directly; any other field type converts it as a value.
void TDsDbfTable::SetFieldTextInternal(const TField& field, const QString& text) {
    int i = field.Def().FieldNo - 1;
    if (!m_file || i < 0 || i >= m_file->Fields().size()) return;
    if (m_file->Fields().at(i).Type != 'C') {
        SetFieldValueInternal(field, QVariant(text));
        return;
    }
    m_file->WriteText(m_record.data(), i, text);
}

// Without a record, and outside an insert, every field reads as an invalid variant.
QVariant TDsDbfTable::GetFieldValue(const TField& field) const {
    if (!m_file || (!m_hasRecord && State() != TDataSetState::dsInsert)) return QVariant();
    int i = field.Def().FieldNo - 1;
    if (i < 0 || i >= m_file->Fields().size()) return QVariant();
    return m_file->ReadField(m_record.constData(), i);
}

// Fields other than C are formatted by the base class. C fields return the text decoded from the
// buffer.
QString TDsDbfTable::GetFieldText(const TField& field) const {
    const int i = field.Def().FieldNo - 1;
    if (!m_file || i < 0 || i >= m_file->Fields().size() || m_file->Fields().at(i).Type != 'C')
        return TDataSet::GetFieldText(field);
    if (!m_hasRecord && State() != TDataSetState::dsInsert) return QString();
    return m_file->ReadText(m_record.constData(), i);
}

// Returns false when there is no record or the field does not map to a file field. Otherwise
// dbfStoredDigits reads the field's bytes at its offset in the buffer.
bool TDsDbfTable::StoredDigits(const TField& field, QString& digits) const {
    if (!m_file || (!m_hasRecord && State() != TDataSetState::dsInsert)) return false;
    const int i = field.Def().FieldNo - 1;
    if (i < 0 || i >= m_file->Fields().size()) return false;
    const TDbfField& f = m_file->Fields().at(i);
    return dbfStoredDigits(f, m_record.constData() + f.Offset, digits);
}

// Only N and F fields take the digits straight into the buffer. Any other field gets them as a
// value through SetValue, which applies its own checks.
void TDsDbfTable::SetFieldDigits(TField& field, const QString& digits) {
    const int i = field.Def().FieldNo - 1;
    if (!m_file || i < 0 || i >= m_file->Fields().size() ||
        (m_file->Fields().at(i).Type != 'N' && m_file->Fields().at(i).Type != 'F')) {
        field.SetValue(digits);
        return;
    }
    CheckActive();
    CheckCanSetField(field);
    try {
        m_file->WriteDigits(m_record.data(), i, digits);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError::prefixed(Name(), e.message(), e.code());
    }
    SetModified(true);
    Notify(TDataEvent::FieldChange, &field);
}

bool TDsDbfTable::CanModify() const {
    return !m_readOnly && !(m_file && m_file->ReadOnly());
}

// The fields are paired with the file's fields once; each record is built in one buffer and
// handed to the file, which gathers it into its bulk block.
class TDsDbfTable::Appender : public TRecordAppender {
public:
    // Field indexes are not checked here, because RecordAppender has already checked them.
    // TextLength is 0 for non-C fields, which turns the fast path off for them.
    Appender(TDsDbfTable& table, const QList<TField*>& fields) : m_table(table) {
        const TDbfFile& file = *table.m_file;
        for (TField* f : fields) {
            const int i = f->Def().FieldNo - 1;
            const TDbfField& d = file.Fields().at(i);
            m_targets.push_back({f, i, d.Offset, d.Type == 'C' ? d.Length : 0});
        }
        m_record = QByteArray(file.RecordLength(), ' ');
        // The fast path is used only when the code page keeps bytes and no charset is installed on
        // the file.
        m_keepsBytes = codePageInfo(file.CodePage()).KeepsBytes && !file.Charset();
    }

    // The values are taken in the order of the fields given to the constructor. Each record starts
    // as spaces so that fields left unset are empty.
    void Append(const QVariant* const* values) override {
        TDbfFile& file = *m_table.m_file;
        char* record = m_record.data();
        std::memset(record, ' ', size_t(m_record.size()));
        for (size_t k = 0; k < m_targets.size(); ++k) {
            const Target& t = m_targets[k];
            const QVariant& value = *values[k];
            // Text that fits a C field, by far the most frequent value, is encoded right here.
            if (t.TextLength > 0 && m_keepsBytes && value.typeId() == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(value.constData());
                // Text longer than the field falls through to the general write below.
                if (text.size() <= t.TextLength) {
                    cp1250::encodeInto(text, record + t.Offset, t.TextLength);
                    continue;
                }
            }
            try {
                // When the field takes the value as it is, the value is read as a QString without
                // conversion.
                if (t.Field->TakesAsItIs(value))
                    file.WriteText(record, t.Index, *static_cast<const QString*>(value.constData()));
                else
                    file.WriteField(record, t.Index, t.Field->convert(value));
            } catch (const EDatabaseError& e) {
                throw EDatabaseError::prefixed(m_table.Name(), e.message(), e.code());
            }
        }
        // The appended record becomes the table's current record.
        std::uint32_t n = 0;
        m_table.RaiseIfError(file.AppendRecord(record, n));
        m_table.m_recNo = n;
        m_table.m_hasRecord = true;
    }

private:
    struct Target {
        TField* Field;
        int Index;      // in the file's fields
        int Offset;     // in the record
        int TextLength; // of a C field, 0 for the other types
    };
    TDsDbfTable& m_table;
    std::vector<Target> m_targets;
    QByteArray m_record;
    bool m_keepsBytes = false;
};

// Returns null unless the open file is in bulk mode, the table is browsing and no append events
// are set. Each field must belong to this table, be writable and map to a file field, and a
// string-typed field must be a C field.
std::unique_ptr<TRecordAppender> TDsDbfTable::RecordAppender(const QList<TField*>& fields) {
    if (!m_file || !m_file->InBulk() || State() != TDataSetState::dsBrowse || HasAppendEvents())
        return nullptr;
    for (TField* f : fields) {
        const int i = f->Def().FieldNo - 1;
        // Only the file's own C fields take text as it is; any other field of this table is
        // written through its conversion.
        if (f->DataSet() != this || f->ReadOnly() || i < 0 || i >= m_file->Fields().size()) return nullptr;
        if (isStringType(f->DataType()) && m_file->Fields().at(i).Type != 'C') return nullptr;
    }
    return std::make_unique<Appender>(*this, fields);
}

// ---------------------------------------------------------------------------------------------
// Positions

int TDsDbfTable::RecNo() const {
    // Without a record the number is 0.
    return m_hasRecord ? int(m_recNo) : 0;
}

// Numbers below 1 are ignored. Going through a bookmark means a hidden or missing record leaves
// the cursor where it was.
void TDsDbfTable::SetRecNo(int recNo) {
    if (recNo < 1) return;
    GotoBookmark(bookmarkOf(std::uint32_t(recNo)));
}

int TDsDbfTable::RecordCount() const {
    // Counts every record in the file, deleted or filtered ones included, capped at INT_MAX.
    return m_file ? int(std::min<std::uint32_t>(m_file->RecordCount(), INT_MAX)) : 0;
}

TBookmark TDsDbfTable::GetBookmark() const {
    return m_hasRecord ? bookmarkOf(m_recNo) : TBookmark();
}

int TDsDbfTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    std::uint32_t x = 0, y = 0;
    bool hasA = recordOf(a, x), hasB = recordOf(b, y);
    // A malformed bookmark sorts before a valid one, and two malformed ones are equal. An empty
    // bookmark against record 1 gives -1.
    if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Field names are separated by ';', and names that FindField does not know are dropped.
// BeforeScroll fires even when the parameters are refused.
bool TDsDbfTable::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    QList<const TField*> fields;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        if (const TField* f = FindField(name.trimmed())) fields << f;

    const bool isArray =
        keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList;
    // A list or string list supplies one value per field, and values beyond the field count are
    // ignored.
    QVariantList values = isArray ? keyValues.toList() : QVariantList{keyValues};
    Fire(BeforeScroll);
    // A single value for several fields, or too few values: DS_INVALID_PARAMETER, not raised.
    if (fields.isEmpty() || (!isArray && fields.size() > 1) || values.size() < fields.size()) return false;

    QList<LocateKey> keys;
    for (int i = 0; i < fields.size(); ++i)
        keys << prepareKey(fields[i], values[i], options);

    // The position and buffer are saved so that a failed search, or a raised error, leaves the
    // cursor as it was.
    std::uint32_t savedRecNo = m_recNo;
    bool savedHas = m_hasRecord;
    QByteArray savedRecord = m_record;
    m_recNo = 0;
    bool found = false;
    for (;;) {
        int code = MoveNext();
        if (code != DS_OK) {
            if (code != DS_END_OF_FILE) {
                m_recNo = savedRecNo;
                m_hasRecord = savedHas;
                m_record = savedRecord;
                RaiseIfError(code);
            }
            break;
        }
        // GetFieldValue returns nothing without a record, so the flag is set before the keys read
        // the loaded buffer.
        m_hasRecord = true;
        bool all = true;
        for (const LocateKey& key : keys) {
            if (!keyMatches(key, GetFieldValue(*key.Field), options)) {
                all = false;
                break;
            }
        }
        if (all) {
            found = true;
            break;
        }
    }
    if (!found) {
        m_recNo = savedRecNo;
        m_hasRecord = savedHas;
        m_record = savedRecord;
        return false;
    }
    SetEofBof(false, false);
    Notify(TDataEvent::DataSetChange);
    Fire(AfterScroll);
    return true;
}

} // namespace kvor
