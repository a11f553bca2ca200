// The dBase file: its codec and the operations that change it.
//
// Invariants of a table file (the numbers are referred to where they are relied on):
//  1. The header holds the version byte (a family dbfFamilyOf knows), the record count (bytes 4-7),
//     the header length (8-9) and the record length (10-11); the field descriptors follow and end
//     with 0x0D before the header length.
//  2. Field i starts at 1 + the lengths of the fields before it; the record length is at least
//     1 + the lengths of all fields. Byte 0 of a record is its flag: ' ' live, '*' deleted.
//  3. The table is the first count records after the header. The file holds at least that much;
//     what lies after them (the end marker 0x1A, zeros of a reserved append window, a record cut
//     short by a kill) is not part of the table, and Open cuts the count down to the whole
//     records the file holds.
//  4. A record is in the file before any count that includes it: appends write the record and
//     the end marker first and the header after them, a mapped append copies the record into the
//     mapping before it stores the count. A kill at any moment therefore leaves a table that opens.
//  5. Only an exclusive opener changes the file's length in other ways than appending (Zap, Pack,
//     cutting back an append window). Shared openers append under the header lock only, having
//     re-read the count, so no two of them write at the same place or lower the count.
//  6. Pack never moves a record inside the file: the packed table is written beside it, put on
//     the disk and renamed over it, so that either the old table or the packed one is the table.
//
// In memory:
//  7. m_header's count is m_recordCount. In bulk mode the m_blockCount waiting records are counted
//     but not yet in the file; nothing else reads or changes the file before they are written.
//  8. The cache holds records m_cacheFirst .. m_cacheFirst + m_cacheCount - 1, all of the table,
//     as they were when read or as this opener last wrote them.
//  9. An append window starts at a multiple of the mapping granularity; while one is mapped the
//     file may be longer than its records (m_reserved), and m_recordsEnd is where it is cut back.
#include "tablestore/DsDbfApi.h"

#include "platform/Cp1250.h"
#include "platform/FileIo.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace kvor {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDBase7HeaderSize = 68;
constexpr int kDescriptorSize = 32;
constexpr int kDBase7DescriptorSize = 48;
constexpr double kMsPerDay = 86400000.0;

std::uint16_t getU16(const char* p) {
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

std::uint32_t getU32(const char* p) {
    return std::uint32_t(std::uint8_t(p[0])) | (std::uint32_t(std::uint8_t(p[1])) << 8) |
           (std::uint32_t(std::uint8_t(p[2])) << 16) | (std::uint32_t(std::uint8_t(p[3])) << 24);
}

void putU16(char* p, std::uint16_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void putU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

bool allBytes(const char* p, int n, char c) {
    for (int i = 0; i < n; ++i)
        if (p[i] != c) return false;
    return true;
}

// Days from 1 January of year 1 (day 1) in the count that @ fields use.
qint64 dayNumber(const QDate& d) {
    return d.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
}

// The decimal text of an N or F field: blanks, sign, digits, point, digits, exponent. Trailing
// blanks are accepted too, since other writers left-align their numbers.
bool parseNumber(const char* p, int n, double& value) {
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    int start = i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    int digits = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i, ++digits;
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        int j = i + 1;
        if (j < n && (p[j] == '+' || p[j] == '-')) ++j;
        int expDigits = 0;
        while (j < n && p[j] >= '0' && p[j] <= '9')
            ++j, ++expDigits;
        if (expDigits == 0) return false;
        i = j;
    }
    int end = i;
    while (i < n && p[i] == ' ')
        ++i;
    if (i != n) return false;
    bool ok = false;
    value = QByteArray(p + start, end - start).toDouble(&ok);
    return ok && std::isfinite(value);
}

// The value of a number field that holds a whole number of up to 64 bits (blanks around it, a
// sign, digits, at most a point and zeros after it), as qint64 or, beyond that, quint64.
std::optional<QVariant> wholeNumber(const char* p, int n) {
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    const bool negative = i < n && p[i] == '-';
    if (i < n && (p[i] == '-' || p[i] == '+')) ++i;
    const int start = i;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    const int end = i;
    if (i < n && p[i] == '.')
        for (++i; i < n && p[i] == '0';)
            ++i;
    while (i < n && p[i] == ' ')
        ++i;
    if (i != n || end == start) return std::nullopt;
    std::uint64_t magnitude = 0;
    if (std::from_chars(p + start, p + end, magnitude).ptr != p + end) return std::nullopt; // too wide
    if (!negative) {
        if (magnitude <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(magnitude));
        return QVariant(quint64(magnitude));
    }
    if (magnitude > std::uint64_t(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
    return QVariant(qint64(0 - magnitude));
}

QString fieldLabel(const TDbfField& f) {
    return f.Name.isEmpty() ? QStringLiteral("?") : f.Name;
}

} // namespace

QString dbfFamilyName(TDbfFamily family) {
    switch (family) {
    case TDbfFamily::dBase3:
        return QStringLiteral("dBase III");
    case TDbfFamily::dBase4:
        return QStringLiteral("dBase IV");
    case TDbfFamily::dBase5:
        return QStringLiteral("dBase 5");
    case TDbfFamily::dBase7:
        return QStringLiteral("dBase 7");
    case TDbfFamily::FoxPro:
        return QStringLiteral("FoxPro");
    }
    return QString();
}

bool dbfFamilyOf(std::uint8_t version, std::uint8_t languageDriver, TDbfFamily& family) {
    switch (version) {
    case 0x02:
    case 0x30:
    case 0xF5:
        family = TDbfFamily::FoxPro;
        return true;
    case 0x03:
        family = languageDriver == 0 ? TDbfFamily::dBase3 : TDbfFamily::dBase4;
        return true;
    case 0x04:
    case 0x8C:
        family = TDbfFamily::dBase7;
        return true;
    case 0x05:
        family = TDbfFamily::dBase5;
        return true;
    case 0x83:
        family = TDbfFamily::dBase3;
        return true;
    case 0x8B:
        family = TDbfFamily::dBase4;
        return true;
    default:
        return false;
    }
}

TFieldType dbfFieldType(char letter) {
    switch (letter) {
    case 'C':
        return ftString;
    case 'D':
        return ftDate;
    case 'N':
    case 'F':
    case 'O':
        return ftFloat;
    case 'L':
        return ftBoolean;
    case 'I':
        return ftInteger;
    case '+':
        return ftAutoInc;
    case '@':
        return ftDateTime;
    case 'M':
        return ftMemo;
    case 'B':
        return ftTypedBinary;
    case 'P':
        return ftGraphic;
    case 'G':
        return ftDBaseOle;
    case 'T':
        // FoxPro's date and time (both, not a time of day).
        return ftDateTime;
    case 'Y':
        return ftCurrency;
    default:
        return ftUnknown;
    }
}

TFieldType dbfFieldType(const TDbfField& field) {
    if (field.Type == 'B' && field.FoxPro && field.Length == 8) return ftFloat;
    return dbfFieldType(field.Type);
}

QString dbfVersionName(std::uint8_t version) {
    // The version byte (the first of the header), and what it says of the file.
    static const struct {
        std::uint8_t Byte;
        const char* Name;
    } kVersions[] = {
        {0x02, "FoxBASE"},
        {0x03, "dBase III+ (no memo)"},
        {0x04, "dBase 7 (no memo)"},
        {0x05, "dBase 5 (no memo)"},
        {0x30, "Visual FoxPro"},
        {0x83, "dBase III+ with memo (.dbt)"},
        {0x8B, "dBase IV with memo (.dbt)"},
        {0x8C, "dBase 7 with memo (.dbt)"},
        {0xF5, "FoxPro 2 with memo (.fpt)"},
    };
    for (const auto& v : kVersions)
        if (v.Byte == version) return QString::fromLatin1(v.Name);
    return QString();
}

int dbfDescriptorsFor(const TFieldDefs& defs, QList<TDbfField>& fields) {
    fields.clear();
    int offset = 1;
    for (const TFieldDef& def : defs) {
        if (def.Hidden) continue;
        TDbfField f;
        f.Name = def.Name.left(10);
        switch (def.DataType) {
        case ftString:
        case ftWideString:
            // The length is one byte in the descriptor: a wider string cannot be stored.
            if (def.Size < 1 || def.Size > 255) return DS_INVALID_FIELD_SIZE;
            f.Type = 'C', f.Length = def.Size;
            break;
        case ftSmallint:
        case ftWord:
            f.Type = 'N', f.Length = 6;
            break;
        case ftInteger:
        case ftAutoInc:
            f.Type = 'N', f.Length = 11;
            break;
        case ftBoolean:
            f.Type = 'L', f.Length = 1;
            break;
        case ftFloat:
        case ftCurrency:
            f.Type = 'N', f.Length = 19, f.Decimals = 4;
            break;
        case ftBCD: {
            int p = def.Precision, s = def.Size;
            f.Type = 'N';
            if ((s >= 0 && p - s >= 2 && p <= 20 && s <= 18) || (p == 1 && s == 0))
                f.Length = p, f.Decimals = s;
            else
                f.Length = 20, f.Decimals = 4;
            break;
        }
        case ftDate:
            f.Type = 'D', f.Length = 8;
            break;
        case ftTime:
            f.Type = 'C', f.Length = 11;
            break;
        case ftDateTime:
            f.Type = 'C', f.Length = 30;
            break;
        case ftBlob:
        case ftMemo:
        case ftFmtMemo:
        case ftGraphic:
        case ftDBaseOle:
        case ftTypedBinary:
            f.Type = 'M', f.Length = 10;
            break;
        default:
            return DS_INVALID_FIELD_TYPE;
        }
        f.Offset = offset;
        offset += f.Length;
        fields << f;
    }
    if (fields.isEmpty()) return DS_INVALID_PARAMETER;
    if (offset > 0xFFFF || kHeaderSize + kDescriptorSize * fields.size() + 1 > 0xFFFF)
        return DS_INVALID_FIELD_SIZE;
    return DS_OK;
}

QString dbfTablePath(const QString& directory, const QString& tableName) {
    // A backslash in the name separates folders too, as it does in the folder.
    QString name = tableName;
    name.replace(u'\\', u'/');
    qsizetype slash = name.lastIndexOf(u'/');
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot > slash) name.truncate(dot);
    name += QStringLiteral(".dbf");
    if (directory.isEmpty()) return name;
    QString dir = directory;
    dir.replace(u'\\', u'/');
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir + name;
}

QString dbfExistingPath(const QString& path) {
    QFileInfo info(path);
    if (info.exists()) return path;
    const QDir dir = info.dir();
    const QString name = info.fileName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Field codec

namespace {

// The character set text goes through: the field's own (the table's owner set one), else the
// code page's; nullptr where the file holds the program's own Windows-1250 bytes.
const TDbfCharset* textCharset(const TDbfField& field, CP_TYPE codePage) {
    return field.Charset ? field.Charset : codePageInfo(codePage).Charset;
}

// Text of a C field or a memo: cut at the first NUL byte, trailing blanks removed (leading ones
// stay).
QString decodeText(const TDbfCharset* charset, const char* p, qsizetype n) {
    qsizetype len = 0;
    while (len < n && p[len] != '\0')
        ++len;
    if (charset) {
        QString text = charset->decode(QByteArrayView(p, len));
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
        return text;
    }
    while (len > 0 && p[len - 1] == ' ')
        --len;
    return cp1250::decode(QByteArrayView(p, len));
}

int withoutTrailingBlanks(const char* p, int len) {
    // A field is mostly padding, so the blanks are passed over eight at a time first.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
    for (std::uint64_t word; len >= 8; len -= 8) {
        std::memcpy(&word, p + len - 8, sizeof word);
        if (word != kEightBlanks) break;
    }
    while (len > 0 && p[len - 1] == ' ')
        --len;
    return len;
}

// The text of a C field: as decodeText, without a copy where the bytes are kept. A NUL byte
// cannot be a blank, so looking for it only before the trailing blanks finds the same one.
QString decodeFieldText(const TDbfCharset* charset, const char* p, int n) {
    if (charset) return decodeText(charset, p, n);
    int len = withoutTrailingBlanks(p, n);
    if (const void* nul = std::memchr(p, '\0', size_t(len)))
        len = withoutTrailingBlanks(p, int(static_cast<const char*>(nul) - p));
    return cp1250::decode(QByteArrayView(p, len));
}

// The plain decimal text of sign, digits and a power of ten: no exponent, no leading zeros, a
// zero without a sign. At most 400 places either side of the point.
bool plainDecimal(bool negative, QByteArray digits, int pointAt, QString& out) {
    if (pointAt < -400 || pointAt > int(digits.size()) + 400) return false;
    QByteArray text;
    if (pointAt <= 0) {
        text = "0." + QByteArray(-pointAt, '0') + digits;
    } else if (pointAt >= digits.size()) {
        text = digits + QByteArray(pointAt - digits.size(), '0');
    } else {
        text = digits.left(pointAt) + '.' + digits.mid(pointAt);
    }
    qsizetype lead = 0;
    while (lead + 1 < text.size() && text[lead] == '0' && text[lead + 1] != '.')
        ++lead;
    text.remove(0, lead);
    if (text.startsWith('.')) text.prepend('0');
    const bool zero = std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
    out = QString::fromLatin1((negative && !zero ? "-" : "") + text);
    return true;
}

// The digits of the decimal text p[0..n): blanks around it, a sign, digits with at most one
// point, an optional exponent.
bool digitsOfText(const char* p, int n, QString& out) {
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    while (n > i && p[n - 1] == ' ')
        --n;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    QByteArray digits;
    int pointAt = -1;
    for (; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            digits += p[i];
        else if (p[i] == '.' && pointAt < 0)
            pointAt = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty()) return false;
    if (pointAt < 0) pointAt = int(digits.size());
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        int from = i + 1;
        if (from < n && p[from] == '+') ++from; // from_chars takes a '-' but no '+'
        int exponent = 0;
        const std::from_chars_result r = std::from_chars(p + from, p + n, exponent);
        if (from >= n || r.ec != std::errc() || r.ptr != p + n) return false;
        if (exponent < -400 || exponent > 400) return false;
        pointAt += exponent;
        i = n;
    }
    if (i != n) return false;
    return plainDecimal(negative, digits, pointAt, out);
}

} // namespace

bool dbfStoredDigits(const TDbfField& field, const char* p, QString& digits) {
    const int n = field.Length;
    switch (field.Type) {
    case 'N':
    case 'F': {
        int length = n;
        if (const char* nul = static_cast<const char*>(std::memchr(p, '\0', size_t(n))))
            length = int(nul - p);
        return digitsOfText(p, length, digits);
    }
    case 'Y': {
        if (n < 8) return false;
        const std::int64_t units =
            std::int64_t(std::uint64_t(getU32(p)) | (std::uint64_t(getU32(p + 4)) << 32));
        const bool negative = units < 0;
        // The magnitude of the most negative count does not fit a signed number.
        const std::uint64_t magnitude = negative ? 0 - std::uint64_t(units) : std::uint64_t(units);
        QByteArray text = QByteArray::number(magnitude).rightJustified(5, '0');
        return plainDecimal(negative, text, int(text.size()) - 4, digits);
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Memo files

TDbfMemo::TDbfMemo(fileio::Handle fd, const QString& path, Layout layout, std::uint8_t version)
    : m_fd(fd), m_path(path), m_layout(layout) {
    if (fd == fileio::kNoFile) return;
    char header[32] = {};
    std::int64_t got = 0;
    if (fileio::readAt(fd, 0, header, sizeof header, got) != fileio::IoStatus::Ok || got < 22) return;
    if (layout == Layout::FoxPro) {
        // Big-endian, at bytes 6 and 7.
        m_blockSize = (std::uint32_t(std::uint8_t(header[6])) << 8) | std::uint8_t(header[7]);
        if (m_blockSize == 0) m_blockSize = 64;
    } else if (version == 0x8B || version == 0x8C) {
        // dBase IV keeps its block size at bytes 20 and 21; dBase III blocks are always 512.
        m_blockSize = getU16(header + 20);
        if (m_blockSize == 0) m_blockSize = 512;
    }
}

void TDbfMemo::Damaged(std::uint64_t block, const QString& why) const {
    throw EDatabaseError(
        QStringLiteral("Soubor poznámek %1 je poškozený: blok %2 %3").arg(m_path).arg(block).arg(why),
        DS_END_OF_BLOB);
}

QByteArray TDbfMemo::Block(std::uint64_t block) const {
    if (m_fd == fileio::kNoFile)
        throw EDatabaseError(QStringLiteral("Soubor poznámek %1 chybí").arg(m_path), DS_CANNOT_OPEN_FILE);
    std::int64_t fileSize = 0;
    if (!fileio::size(m_fd, fileSize)) Damaged(block, QStringLiteral("nelze přečíst"));
    const std::uint64_t size = std::uint64_t(fileSize);
    const std::uint64_t offset = block * m_blockSize;
    if (block == 0 || offset >= size) Damaged(block, QStringLiteral("leží za koncem souboru"));
    auto readAt = [&](std::uint64_t at, std::uint64_t length) {
        QByteArray bytes(qsizetype(length), '\0');
        std::int64_t got = 0;
        if (fileio::readAt(m_fd, std::int64_t(at), bytes.data(), std::int64_t(length), got) !=
                fileio::IoStatus::Ok ||
            got != std::int64_t(length))
            Damaged(block, QStringLiteral("nelze přečíst"));
        return bytes;
    };
    const std::uint64_t rest = size - offset;
    if (m_layout == Layout::FoxPro) {
        if (rest < 8) Damaged(block, QStringLiteral("nemá záhlaví"));
        const QByteArray head = readAt(offset, 8);
        const std::uint32_t length = (std::uint32_t(std::uint8_t(head[4])) << 24) |
                                     (std::uint32_t(std::uint8_t(head[5])) << 16) |
                                     (std::uint32_t(std::uint8_t(head[6])) << 8) | std::uint8_t(head[7]);
        if (length > rest - 8) Damaged(block, QStringLiteral("je delší než soubor"));
        return readAt(offset + 8, length);
    }
    const QByteArray head = readAt(offset, std::min<std::uint64_t>(rest, 8));
    if (head.size() == 8 && head.startsWith(QByteArrayView("\xFF\xFF\x08\x00", 4))) {
        // dBase IV: a block header with the length of the memo, the header's 8 bytes included.
        const std::uint32_t length = getU32(head.constData() + 4);
        if (length < 8 || length - 8 > rest - 8) Damaged(block, QStringLiteral("je delší než soubor"));
        return readAt(offset + 8, length - 8);
    }
    // dBase III: the text runs up to the end-of-file marker 0x1A.
    QByteArray text;
    for (std::uint64_t at = offset; at < size;) {
        const QByteArray chunk = readAt(at, std::min<std::uint64_t>(size - at, 4096));
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) return text + chunk.left(end);
        text += chunk;
        at += std::uint64_t(chunk.size());
    }
    Damaged(block, QStringLiteral("nemá ukončení 0x1A"));
}

QVariant TDbfMemo::Read(const TDbfField& field, const char* p, CP_TYPE codePage) const {
    const int n = field.Length;
    std::uint64_t block = 0;
    if (n == 4) {
        // Visual FoxPro: the block number as a little-endian binary number.
        block = getU32(p);
    } else {
        int i = 0;
        while (i < n && (p[i] == ' ' || p[i] == '\0'))
            ++i;
        int end = i;
        while (end < n && p[end] >= '0' && p[end] <= '9')
            ++end;
        for (int j = end; j < n; ++j)
            if (p[j] != ' ' && p[j] != '\0')
                throw EDatabaseError(QStringLiteral("Pole %1 neukazuje do souboru poznámek %2: '%3'")
                                         .arg(fieldLabel(field), m_path, QString::fromLatin1(p, n).trimmed()),
                                     DS_END_OF_BLOB);
        if (end > i && std::from_chars(p + i, p + end, block).ec != std::errc())
            throw EDatabaseError(
                QStringLiteral("Pole %1 ukazuje za konec souboru poznámek %2").arg(fieldLabel(field), m_path),
                DS_END_OF_BLOB);
    }
    if (block == 0) return QVariant();
    const QByteArray bytes = Block(block);
    if (field.Type != 'M') return bytes;
    return decodeText(textCharset(field, codePage), bytes.constData(), bytes.size());
}

QVariant TDbfFile::decodeField(const TDbfField& field, const char* p, CP_TYPE codePage) {
    const int n = field.Length;
    if (allBytes(p, n, ' ')) return QVariant();
    switch (field.Type) {
    case 'C':
        return decodeFieldText(textCharset(field, codePage), p, n);
    case 'D': {
        // Anything but eight digits of a real date reads as null rather than as some other day.
        if (n < 8) return QVariant();
        for (int i = 0; i < 8; ++i)
            if (p[i] < '0' || p[i] > '9') return QVariant();
        auto num = [p](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i)
                v = v * 10 + (p[i] - '0');
            return v;
        };
        QDate d(num(0, 4), num(4, 2), num(6, 2));
        if (!d.isValid()) return QVariant();
        return d;
    }
    case 'N':
    case 'F': {
        // Asterisks are what dBase writers put where a number did not fit and what some put for
        // null: either way there is no number to show, and 0 would be a wrong one.
        auto blank = [](const char* from, const char* to) {
            return std::all_of(from, to, [](char c) { return c == '*' || c == ' '; });
        };
        if (blank(p, p + n)) return QVariant();
        // The whole field counts, however wide; text that is no number reads as 0.
        int length = n;
        double v = 0.0;
        if (!parseNumber(p, n, v)) {
            v = 0.0;
            // Some writers left-align a number and end it with a NUL byte: the number is what
            // stands before it.
            if (const char* nul = static_cast<const char*>(std::memchr(p, '\0', size_t(n)))) {
                length = int(nul - p);
                if (blank(p, nul)) return QVariant();
                if (!parseNumber(p, length, v)) v = 0.0;
            }
        }
        // A whole number beyond what a double holds exactly keeps all its digits.
        if (std::abs(v) >= 9007199254740992.0)
            if (std::optional<QVariant> exact = wholeNumber(p, length)) return *exact;
        return v;
    }
    case 'L':
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return QVariant(); // '?' and anything unreadable: unknown
        }
    case 'I':
    case '+': {
        if (n < 4) return QByteArray(p, n);
        if (field.LittleEndianInteger) return int(std::int32_t(getU32(p)));
        if (allBytes(p, 4, '\0')) return QVariant();
        std::uint32_t u = (std::uint32_t(std::uint8_t(p[0])) << 24) |
                          (std::uint32_t(std::uint8_t(p[1])) << 16) |
                          (std::uint32_t(std::uint8_t(p[2])) << 8) | std::uint32_t(std::uint8_t(p[3]));
        return int(std::int32_t(u ^ 0x80000000u));
    }
    case '@': {
        if (n < 8) return QByteArray(p, n);
        if (allBytes(p, 8, '\0')) return QVariant();
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u = (u << 8) | std::uint8_t(p[i]);
        double ms;
        std::memcpy(&ms, &u, sizeof ms);
        // Beyond the years the program can show the value is not a time stamp at all.
        if (!std::isfinite(ms) || ms < kMsPerDay || ms > 4.0e14) return QVariant();
        qint64 total = qint64(std::llround(ms));
        qint64 day = total / qint64(kMsPerDay);
        qint64 rest = total % qint64(kMsPerDay);
        QDate date = QDate(1, 1, 1).addDays(day - 1);
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(rest)));
    }
    case 'O': {
        // A double in the byte order of the machines that write these files (little-endian).
        if (n < 8) return QByteArray(p, n);
        std::uint64_t u = std::uint64_t(getU32(p)) | (std::uint64_t(getU32(p + 4)) << 32);
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    case 'Y': {
        // Currency: a little-endian 64-bit count of ten-thousandths (dbfStoredDigits gives it
        // exactly; a double rounds amounts beyond 2^53 ten-thousandths).
        if (n < 8) return QByteArray(p, n);
        std::uint64_t u = std::uint64_t(getU32(p)) | (std::uint64_t(getU32(p + 4)) << 32);
        return double(std::int64_t(u)) / 10000.0;
    }
    case 'T': {
        // FoxPro's date and time: the Julian day number and the milliseconds since midnight,
        // both little-endian. Day 0 is an empty value.
        if (n != 8) return QByteArray(p, n);
        const std::uint32_t day = getU32(p), ms = getU32(p + 4);
        if (day == 0) return QVariant();
        const QDate date = QDate::fromJulianDay(qint64(day));
        if (!date.isValid() || ms >= std::uint32_t(kMsPerDay)) return QByteArray(p, n);
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
    }
    case 'B':
        if (field.FoxPro && n == 8) {
            std::uint64_t u = std::uint64_t(getU32(p)) | (std::uint64_t(getU32(p + 4)) << 32);
            double v;
            std::memcpy(&v, &u, sizeof v);
            return v;
        }
        [[fallthrough]];
    case 'M':
    case 'P':
    case 'G': {
        if (field.Memo) return field.Memo->Read(field, p, codePage);
        if (field.Type == 'G') return QByteArray(p, n);
        QByteArray text = QByteArray(p, n).trimmed();
        bool ok = false;
        int block = text.toInt(&ok);
        return ok ? block : 0;
    }
    default:
        return QByteArray(p, n);
    }
}

namespace {

[[noreturn]] void refuseNumber(const TDbfField& field, const QString& text) {
    throw EDatabaseError(QStringLiteral("Číslo %1 se nevejde do pole %2 (šířka %3, desetinná místa %4)")
                             .arg(text, fieldLabel(field))
                             .arg(field.Length)
                             .arg(field.Decimals),
                         DS_INVALID_FIELD_SIZE);
}

[[noreturn]] void refuseDate(const TDbfField& field, const QVariant& value) {
    throw EDatabaseError(
        QStringLiteral("Datum %1 nelze zapsat do pole %2").arg(value.toString(), fieldLabel(field)),
        DS_INVALID_FIELD_SIZE);
}

// The fixed-point text of a number with the field's decimals into text (room for 400 characters);
// returns its length, 0 for a value that has none (not finite).
int fixedText(double v, int decimals, char* text) {
    if (!std::isfinite(v)) return 0;
    // Most values have no more decimals than the field: their digits are an exact integer count of
    // the last decimal place. Below 2^50 the product is within 1/16 of the true one, so the count
    // is the correctly rounded one.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (decimals < int(std::size(kPowers))) {
        const double scaled = v * kPowers[decimals];
        if (std::abs(scaled) < 1125899906842624.0 && scaled == std::trunc(scaled)) {
            long long units = std::llabs(static_cast<long long>(scaled));
            char digits[24];
            int count = int(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
            int len = 0;
            if (units != 0 && scaled < 0) text[len++] = '-'; // a value that rounds to zero has no sign
            const int whole = count - decimals;
            if (whole <= 0) {
                text[len++] = '0';
            } else {
                std::memcpy(text + len, digits, size_t(whole));
                len += whole;
            }
            if (decimals > 0) {
                text[len++] = '.';
                for (int i = whole; i < 0; ++i)
                    text[len++] = '0';
                const int from = std::max(whole, 0);
                std::memcpy(text + len, digits + from, size_t(count - from));
                len += count - from;
            }
            return len;
        }
    }
    // Values with more decimals than the field round as the Qt formatter rounds them (an exact
    // half away from zero).
    QByteArray formatted = QByteArray::number(v, 'f', decimals);
    if (formatted.startsWith('-') && formatted.count('0') + formatted.count('.') == formatted.size() - 1)
        formatted.remove(0, 1);
    // Wider than any field can be: only its beginning is kept, for the message.
    std::memcpy(text, formatted.constData(), size_t(std::min<qsizetype>(formatted.size(), 400)));
    return int(formatted.size());
}

// The digits of a 64-bit whole number with the field's decimals as zeros, exactly: a double
// would round numbers beyond 2^53 (wide server integers in N20 fields).
int wholeText(const QVariant& value, int decimals, char* text) {
    char* end = value.typeId() == QMetaType::ULongLong
                    ? std::to_chars(text, text + 24, value.toULongLong()).ptr
                    : std::to_chars(text, text + 24, value.toLongLong()).ptr;
    int len = int(end - text);
    if (decimals > 0) {
        text[len++] = '.';
        std::memset(text + len, '0', size_t(decimals));
        len += decimals;
    }
    return len;
}

void putU64(char* p, std::uint64_t v) {
    putU32(p, std::uint32_t(v));
    putU32(p + 4, std::uint32_t(v >> 32));
}

// Text into a C field: through the character set that textCharset gives for it, else as
// Windows-1250 bytes ('?' for a character it lacks, as the program always stored them); blanks
// after it.
void encodeText(const TDbfField& field, const TDbfCharset* charset, const QString& text, int n, char* out) {
    if (charset) {
        const qsizetype written = charset->encodeInto(text, out, n);
        if (written < 0)
            throw EDatabaseError(QStringLiteral("Text '%1' nelze zapsat do pole %2 v kódování %3")
                                     .arg(text, fieldLabel(field), charset->Name()),
                                 DS_INVALID_FIELD_SIZE);
        std::memset(out + written, ' ', size_t(n - written));
        return;
    }
    const qsizetype written = cp1250::encodeInto(text, out, n);
    std::memset(out + written, ' ', size_t(n - written));
}

} // namespace

void TDbfFile::encodeInto(const TDbfField& field, const QVariant& value, CP_TYPE codePage, char* out) {
    const int n = field.Length;
    if (field.Type == 'C' && value.typeId() == QMetaType::QString) {
        // Strings, the values most often written, are read in place rather than copied out.
        encodeText(field, textCharset(field, codePage), *static_cast<const QString*>(value.constData()), n,
                   out);
        return;
    }
    if (!value.isValid() || value.isNull()) {
        std::memset(out, ' ', size_t(n));
        if ((field.Type == 'I' || field.Type == '+') && n >= 4) std::memset(out, 0, 4);
        if (field.Type == '@' && n >= 8) std::memset(out, 0, 8);
        return;
    }
    // A value that the field refuses is refused before any byte of the field changes.
    switch (field.Type) {
    case 'C':
        encodeText(field, textCharset(field, codePage), value.toString(), n, out);
        return;
    case 'D': {
        QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid() || d.year() < 1 || d.year() > 9999) refuseDate(field, value);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", d.year(), d.month(), d.day());
        std::memset(out, ' ', size_t(n));
        std::memcpy(out, digits, size_t(std::min(n, 8)));
        return;
    }
    case 'N':
    case 'F': {
        char text[401];
        const bool whole = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
        const int len = whole ? wholeText(value, field.Decimals, text)
                              : fixedText(value.toDouble(), field.Decimals, text);
        // A cut number would silently store a different value: refuse it instead.
        if (len == 0) refuseNumber(field, value.toString());
        if (len > n) refuseNumber(field, QString::fromLatin1(text, std::min(len, 400)));
        std::memset(out, ' ', size_t(n - len));
        std::memcpy(out + (n - len), text, size_t(len));
        return;
    }
    case 'L':
        std::memset(out, ' ', size_t(n));
        // A foreign file may declare a logical field without bytes: there is nothing to write.
        if (n >= 1) out[0] = value.toBool() ? 'T' : 'F';
        return;
    case 'I':
    case '+': {
        std::memset(out, ' ', size_t(n));
        if (n < 4) return;
        if (field.LittleEndianInteger) {
            putU32(out, std::uint32_t(std::int32_t(value.toInt())));
            return;
        }
        std::uint32_t u = std::uint32_t(std::int32_t(value.toInt())) ^ 0x80000000u;
        for (int i = 0; i < 4; ++i)
            out[i] = char((u >> (24 - 8 * i)) & 0xFF);
        return;
    }
    case 'O':
    case 'Y': {
        if (n < 8) {
            std::memset(out, ' ', size_t(n));
            return;
        }
        double v = value.toDouble();
        std::uint64_t u;
        if (field.Type == 'O') {
            std::memcpy(&u, &v, sizeof u);
        } else {
            const double units = std::round(v * 10000.0);
            // An amount beyond the 64-bit count would wrap around into another amount.
            if (!std::isfinite(units) || std::abs(units) >= 9.2e18)
                throw EDatabaseError(QStringLiteral("Částka %1 se nevejde do pole %2")
                                         .arg(value.toString(), fieldLabel(field)),
                                     DS_INVALID_FIELD_SIZE);
            u = std::uint64_t(std::int64_t(units));
        }
        std::memset(out, ' ', size_t(n));
        putU64(out, u);
        return;
    }
    case '@': {
        if (n < 8) {
            std::memset(out, ' ', size_t(n));
            return;
        }
        QDateTime dt = value.toDateTime();
        if (!dt.isValid() || dt.date().year() < 1) refuseDate(field, value);
        double ms = double(dayNumber(dt.date())) * kMsPerDay + double(dt.time().msecsSinceStartOfDay());
        std::uint64_t u;
        std::memcpy(&u, &ms, sizeof u);
        std::memset(out, ' ', size_t(n));
        for (int i = 0; i < 8; ++i)
            out[i] = char((u >> (56 - 8 * i)) & 0xFF);
        return;
    }
    default: {
        std::memset(out, ' ', size_t(n));
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray raw = value.toByteArray();
            std::memcpy(out, raw.constData(), size_t(std::min<qsizetype>(raw.size(), n)));
        } else {
            cp1250::encodeInto(value.toString(), out, n);
        }
        return;
    }
    }
}

QByteArray TDbfFile::encodeField(const TDbfField& field, const QVariant& value, CP_TYPE codePage) {
    QByteArray out(field.Length, ' ');
    encodeInto(field, value, codePage, out.data());
    return out;
}

QVariant TDbfFile::ReadField(const char* record, int i) const {
    const TDbfField& f = m_fields.at(i);
    return decodeField(f, record + f.Offset, m_codePage);
}

QString TDbfFile::ReadText(const char* record, int i) const {
    const TDbfField& f = m_fields.at(i);
    return decodeFieldText(TextCharset(f), record + f.Offset, f.Length);
}

void TDbfFile::WriteField(char* record, int i, const QVariant& value) const {
    const TDbfField& f = m_fields.at(i);
    encodeInto(f, value, m_codePage, record + f.Offset);
}

void TDbfFile::WriteText(char* record, int i, const QString& text) const {
    const TDbfField& f = m_fields.at(i);
    // The code page's character set was looked up when it was set: this runs for every field of
    // every appended record.
    encodeText(f, TextCharset(f), text, f.Length, record + f.Offset);
}

void TDbfFile::WriteDigits(char* record, int i, const QString& text) const {
    const TDbfField& f = m_fields.at(i);
    const QByteArray given = text.trimmed().toLatin1();
    QString digits;
    if (!digitsOfText(given.constData(), int(given.size()), digits))
        throw EDatabaseError(QStringLiteral("'%1' není číslo (pole %2)").arg(text, fieldLabel(f)),
                             DS_INVALID_FIELD_SIZE);
    // Fewer decimals than the field has are filled up as a written number would be, as far as
    // the field is wide; more are kept, since readers take the text as it stands and rounding
    // would lose them. A number too wide without its exponent keeps the exponent.
    const qsizetype point = digits.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(digits.size() - point - 1);
    const int room = f.Length - int(digits.size()) - (point < 0 ? 1 : 0);
    if (f.Decimals > decimals && room > 0) {
        if (point < 0) digits += u'.';
        digits += QString(std::min(f.Decimals - decimals, room), u'0');
    }
    if (digits.size() > f.Length) digits = QString::fromLatin1(given);
    if (digits.size() > f.Length) refuseNumber(f, digits);
    char* out = record + f.Offset;
    std::memset(out, ' ', size_t(f.Length - digits.size()));
    const QByteArray latin = digits.toLatin1();
    std::memcpy(out + (f.Length - latin.size()), latin.constData(), size_t(latin.size()));
}

void TDbfFile::SetCharset(std::shared_ptr<const TDbfCharset> charset) {
    m_charset = std::move(charset);
    for (TDbfField& f : m_fields)
        f.Charset = m_charset.get();
}

// ---------------------------------------------------------------------------------------------
// File operations

TDbfFile::~TDbfFile() {
    Close();
}

namespace {

// The result code of a positioned read or write; failed is the operation's own code.
int ioResult(fileio::IoStatus status, int failed) {
    switch (status) {
    case fileio::IoStatus::Ok:
        return DS_OK;
    case fileio::IoStatus::BadOffset:
        return DS_CANNOT_SEEK_FILE;
    case fileio::IoStatus::Failed:
        break;
    }
    return failed;
}

} // namespace

int TDbfFile::ReadAt(std::int64_t offset, char* data, std::int64_t size, std::int64_t& got) const {
    return ioResult(fileio::readAt(m_fd, offset, data, size, got), DS_CANNOT_READ_FILE);
}

int TDbfFile::WriteAt(std::int64_t offset, const char* data, std::int64_t size) const {
    return ioResult(fileio::writeAt(m_fd, offset, data, size), DS_CANNOT_WRITE_FILE);
}

int TDbfFile::Create(const QString& path, CP_TYPE codePage, const TFieldDefs& defs) {
    QList<TDbfField> fields;
    if (int code = dbfDescriptorsFor(defs, fields); code != DS_OK) return code;

    bool memo = std::any_of(fields.begin(), fields.end(), [](const TDbfField& f) { return f.Type == 'M'; });
    const int headerLength = kHeaderSize + kDescriptorSize * int(fields.size()) + 1;
    int recordLength = 1;
    for (const TDbfField& f : fields)
        recordLength += f.Length;

    QByteArray bytes(headerLength + 1, '\0');
    char* h = bytes.data();
    QDate today = QDate::currentDate();
    h[0] = char(memo ? 0x8B : 0x03);
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    putU32(h + 4, 0);
    putU16(h + 8, std::uint16_t(headerLength));
    putU16(h + 10, std::uint16_t(recordLength));
    h[29] = char(memo ? codePageInfo(codePage).LanguageDriver : 0);
    char* d = h + kHeaderSize;
    for (const TDbfField& f : fields) {
        QByteArray name = cp1250::encode(f.Name).left(10);
        std::memcpy(d, name.constData(), size_t(name.size()));
        d[11] = f.Type;
        d[16] = char(f.Length);
        d[17] = char(f.Decimals);
        d += kDescriptorSize;
    }
    bytes[headerLength - 1] = kTerminator;
    bytes[headerLength] = kEofMarker;

    // Take the lock before truncating: a file that someone holds open stays as it is. An existing
    // table is replaced under its own name, whatever the case of its letters.
    const fileio::Handle fd = fileio::open(dbfExistingPath(path), true, true, fileio::Share::Exclusive);
    if (fd == fileio::kNoFile) return DS_CANNOT_OPEN_FILE;
    int code = DS_OK;
    if (!fileio::resize(fd, 0) ||
        fileio::writeAt(fd, 0, bytes.constData(), bytes.size()) != fileio::IoStatus::Ok)
        code = DS_CANNOT_WRITE_FILE;
    fileio::close(fd);
    return code;
}

int TDbfFile::Open(const QString& givenPath, bool readOnly, bool exclusive, int cacheRecords,
                   CP_TYPE codePage) {
    Close();
    const QString path = dbfExistingPath(givenPath);
    const fileio::Share share = exclusive ? fileio::Share::Exclusive : fileio::Share::Shared;
    const fileio::Handle fd = fileio::open(path, !readOnly, false, share);
    if (fd == fileio::kNoFile) return DS_CANNOT_OPEN_FILE;
    m_fd = fd;
    m_path = QFileInfo(path).canonicalFilePath();
    if (m_path.isEmpty()) m_path = path;
    m_mapUnavailable = false;
    m_readOnly = readOnly;
    m_exclusive = exclusive;
    SetCodePage(codePage);
    SetCacheRecords(cacheRecords);

    auto fail = [this](int code) {
        Close();
        return code;
    };

    m_header = QByteArray(kHeaderSize, '\0');
    std::int64_t got = 0;
    if (int code = ReadAt(0, m_header.data(), kHeaderSize, got); code != DS_OK) return fail(code);
    if (got < kHeaderSize) return fail(DS_CANNOT_READ_FILE);
    if (!dbfFamilyOf(std::uint8_t(m_header[0]), std::uint8_t(m_header[29]), m_family))
        return fail(DS_INVALID_DATABASE_FILE);
    int descriptorStart = kHeaderSize, descriptorSize = kDescriptorSize;
    if (m_family == TDbfFamily::dBase7) {
        m_header.resize(kDBase7HeaderSize);
        if (int code =
                ReadAt(kHeaderSize, m_header.data() + kHeaderSize, kDBase7HeaderSize - kHeaderSize, got);
            code != DS_OK)
            return fail(code);
        if (got < kDBase7HeaderSize - kHeaderSize) return fail(DS_CANNOT_READ_FILE);
        descriptorStart = kDBase7HeaderSize, descriptorSize = kDBase7DescriptorSize;
    }
    if (m_header[15] == 1) return fail(DS_TABLE_CRYPTED);

    m_recordCount = getU32(m_header.constData() + 4);
    m_headerLength = getU16(m_header.constData() + 8);
    m_recordLength = getU16(m_header.constData() + 10);
    if (m_headerLength <= descriptorStart) return fail(DS_INVALID_DATABASE_FILE);

    QByteArray descriptors(m_headerLength - descriptorStart, '\0');
    if (int code = ReadAt(descriptorStart, descriptors.data(), descriptors.size(), got); code != DS_OK)
        return fail(code);
    if (got < descriptors.size()) return fail(DS_CANNOT_READ_FILE);

    m_fields.clear();
    int offset = 1;
    const char* p = descriptors.constData();
    const int available = int(descriptors.size());
    // Some writers end the descriptors with 0x0A instead of 0x0D; a field name never starts with
    // either.
    for (int pos = 0; pos < available && p[pos] != kTerminator && p[pos] != '\n'; pos += descriptorSize) {
        // A descriptor that runs past the header length means the header is not what it says.
        if (pos + descriptorSize > available) return fail(DS_INVALID_DATABASE_FILE);
        const char* d = p + pos;
        const int nameBytes = m_family == TDbfFamily::dBase7 ? 32 : 11;
        int nameLength = int(std::find(d, d + nameBytes, '\0') - d);
        QByteArray name(d, nameLength);
        while (!name.isEmpty() && std::uint8_t(name.back()) <= ' ')
            name.chop(1);
        TDbfField f;
        f.Name = cp1250::decode(name);
        if (m_family == TDbfFamily::dBase7) {
            f.Type = d[32];
            f.Length = std::uint8_t(d[33]);
            f.Decimals = std::uint8_t(d[34]);
        } else {
            f.Type = d[11];
            f.Length = std::uint8_t(d[16]);
            f.Decimals = std::uint8_t(d[17]);
        }
        f.Offset = offset;
        f.LittleEndianInteger = m_family == TDbfFamily::FoxPro;
        f.FoxPro = m_family == TDbfFamily::FoxPro;
        offset += f.Length;
        m_fields << f;
    }
    if (m_fields.isEmpty() || m_recordLength == 0 || m_recordLength < offset)
        return fail(DS_INVALID_DATABASE_FILE);

    // Only whole records count: a header that claims more than the file holds (a write cut short)
    // shows what is there, and the next append continues right after it.
    std::int64_t size = 0;
    if (!fileio::size(m_fd, size)) return fail(DS_CANNOT_READ_FILE);
    std::int64_t whole = size > m_headerLength ? (size - m_headerLength) / m_recordLength : 0;
    if (std::int64_t(m_recordCount) > whole) m_recordCount = std::uint32_t(whole);
    putU32(m_header.data() + 4, m_recordCount);
    Q_ASSERT(m_recordLength >= offset);                                                            // 2
    Q_ASSERT(std::int64_t(m_headerLength) + std::int64_t(m_recordCount) * m_recordLength <= size); // 3

    QString memoPath = path;
    qsizetype dot = memoPath.lastIndexOf(u'.');
    if (dot > memoPath.lastIndexOf(u'/')) memoPath.truncate(dot);
    memoPath += m_family == TDbfFamily::FoxPro ? QStringLiteral(".fpt") : QStringLiteral(".dbt");
    const QString memoExisting = dbfExistingPath(memoPath);
    if (QFileInfo::exists(memoExisting)) {
        m_memoFd = fileio::open(memoExisting, !readOnly, false, share);
        if (m_memoFd == fileio::kNoFile) return fail(DS_CANNOT_OPEN_FILE);
    }
    const bool memoFields = std::any_of(m_fields.begin(), m_fields.end(), [](const TDbfField& f) {
        return f.Type == 'M' || f.Type == 'P' || f.Type == 'G' ||
               (f.Type == 'B' && !(f.FoxPro && f.Length == 8));
    });
    if (memoFields) {
        const TDbfMemo::Layout layout = m_family == TDbfFamily::FoxPro ? TDbfMemo::Layout::FoxPro
                                        : Version() == 0x83            ? TDbfMemo::Layout::dBase3
                                                                       : TDbfMemo::Layout::dBase4;
        m_memo = std::make_unique<TDbfMemo>(m_memoFd, memoExisting, layout, Version());
        for (TDbfField& f : m_fields)
            if (f.Type == 'M' || f.Type == 'P' || f.Type == 'G' || f.Type == 'B') f.Memo = m_memo.get();
    }
    SetCharset(m_charset);
    return DS_OK;
}

void TDbfFile::Close() {
    // A caller that must know whether the waiting records reached the file ends bulk mode first.
    (void)EndBulk();
    (void)EndMapped();
    DropReadMap();
    m_readMapUnavailable = false;
    m_memo.reset();
    fileio::close(m_memoFd);
    fileio::close(m_fd);
    m_memoFd = m_fd = fileio::kNoFile;
    m_fields.clear();
    m_recordCount = 0;
    m_cacheCount = 0;
    m_cache.clear();
    m_cache.shrink_to_fit();
    m_readCount = 0;
}

void TDbfFile::SetCacheRecords(int records) {
    m_cacheRecords = std::max(1, records);
    m_cacheCount = 0;
}

// Blocks this large are read: one system call for a block is as good as a mapping, and the system's
// copy of the file's pages is faster than copying them out of a mapping page by page.
constexpr size_t kMappedFillBelow = 64 * 1024;

int TDbfFile::Fetch(std::uint32_t n, bool forward, const char*& record) {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (int code = EndBulk(); code != DS_OK) return code;
    if (n < 1) return DS_BEGIN_OF_FILE;
    if (n > m_recordCount) return DS_END_OF_FILE;
    if (m_cacheCount > 0 && n >= m_cacheFirst && n - m_cacheFirst < m_cacheCount) {
        record = m_cache.data() + size_t(n - m_cacheFirst) * size_t(m_recordLength);
        return DS_OK;
    }
    std::uint32_t block = std::uint32_t(m_cacheRecords);
    std::uint32_t first = forward ? n : (n > block ? n - block + 1 : 1);
    // Records past the count are not part of the table, so the block never reaches beyond it.
    std::uint32_t count = std::min<std::uint32_t>(block, m_recordCount - first + 1);
    size_t bytes = size_t(count) * size_t(m_recordLength);
    if (m_cache.size() < bytes) m_cache.resize(bytes);
    m_cacheCount = 0;
    std::int64_t got = 0;
    ++m_readCount;
    if (const char* mapped = bytes < kMappedFillBelow ? ReadMapped(first, count) : nullptr) {
        std::memcpy(m_cache.data(), mapped, bytes);
        got = std::int64_t(bytes);
    } else if (int code = ReadAt(RecordOffset(first), m_cache.data(), std::int64_t(bytes), got);
               code != DS_OK) {
        return code;
    }
    std::uint32_t whole = std::uint32_t(got / m_recordLength);
    m_cacheFirst = first;
    m_cacheCount = whole;
    Q_ASSERT(std::uint64_t(m_cacheFirst) + m_cacheCount <= std::uint64_t(m_recordCount) + 1); // 8
    if (n - first >= whole) return forward ? DS_END_OF_FILE : DS_BEGIN_OF_FILE;
    record = m_cache.data() + size_t(n - first) * size_t(m_recordLength);
    return DS_OK;
}

const char* TDbfFile::ReadMapped(std::uint32_t first, std::uint32_t count) {
    const std::int64_t end = RecordOffset(first) + std::int64_t(count) * m_recordLength;
    if (end > m_readMapLength) {
        // Records appended since the mapping was made (or none made yet): map what the count now
        // covers, which invariant 3 keeps within the file, so that no page lies past its end.
        DropReadMap();
        const std::int64_t length =
            std::int64_t(m_headerLength) + std::int64_t(m_recordCount) * m_recordLength;
        if (m_readMapUnavailable || end > length) return nullptr;
        m_readMap = fileio::mapForReading(m_fd, 0, length);
        if (!m_readMap) {
            m_readMapUnavailable = true;
            return nullptr;
        }
        m_readMapLength = length;
    }
    return m_readMap + RecordOffset(first);
}

void TDbfFile::DropReadMap() {
    fileio::unmap(const_cast<char*>(m_readMap), m_readMapLength);
    m_readMap = nullptr;
    m_readMapLength = 0;
}

class TDbfFile::SharedWrite {
public:
    // An exclusive table needs no lock: nobody else has the file open.
    explicit SharedWrite(TDbfFile& file) : m_fd(file.m_exclusive ? fileio::kNoFile : file.m_fd) {
        if (m_fd == fileio::kNoFile) return;
        if (!fileio::lockUpdates(m_fd, kHeaderSize)) {
            m_fd = fileio::kNoFile;
            m_code = DS_TABLE_BUSY;
            return;
        }
        m_code = file.RefreshRecordCount();
    }
    ~SharedWrite() {
        if (m_fd != fileio::kNoFile) fileio::unlockUpdates(m_fd, kHeaderSize);
    }
    SharedWrite(const SharedWrite&) = delete;
    SharedWrite& operator=(const SharedWrite&) = delete;
    int Code() const { return m_code; }

private:
    fileio::Handle m_fd;
    int m_code = DS_OK;
};

int TDbfFile::RefreshRecordCount() {
    char count[4];
    std::int64_t got = 0;
    if (int code = ReadAt(4, count, 4, got); code != DS_OK) return code;
    if (got < 4) return DS_CANNOT_READ_FILE;
    std::int64_t size = 0;
    if (!fileio::size(m_fd, size)) return DS_CANNOT_READ_FILE;
    // As at opening, only whole records count.
    const std::int64_t whole = size > m_headerLength ? (size - m_headerLength) / m_recordLength : 0;
    m_recordCount = std::uint32_t(std::min<std::int64_t>(getU32(count), whole));
    return DS_OK;
}

int TDbfFile::StoreHeader() {
    Q_ASSERT(m_blockCount == 0); // 7: the stored count never includes records still waiting
    putU32(m_header.data() + 4, m_recordCount);
    return WriteAt(0, m_header.constData(), m_header.size());
}

int TDbfFile::WriteHeader() {
    SharedWrite lock(*this);
    if (lock.Code() != DS_OK) return lock.Code();
    return StoreHeader();
}

int TDbfFile::AppendRecord(const char* record, std::uint32_t& recordNumber) {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (m_readOnly) return DS_TABLE_READ_ONLY;
    if (m_bulk) {
        if (m_recordCount == 0xFFFFFFFFu) return DS_CANNOT_WRITE_FILE;
        const size_t length = size_t(m_recordLength);
        std::memcpy(m_block.data() + size_t(m_blockCount) * length, record, length);
        ++m_blockCount;
        recordNumber = ++m_recordCount;
        // Flushed when one more record and the end marker would not fit.
        if ((size_t(m_blockCount) + 1) * length + 1 > m_block.size()) return FlushBulk();
        return DS_OK;
    }
    if (m_exclusive && !m_mapUnavailable) {
        const int code = AppendMapped(record, recordNumber);
        if (code != kNotMapped) return code;
        m_mapUnavailable = true; // no mapping or no room for one: written as below from now on
    }
    SharedWrite lock(*this);
    if (lock.Code() != DS_OK) return lock.Code();
    if (m_recordCount == 0xFFFFFFFFu) return DS_CANNOT_WRITE_FILE;
    std::uint32_t n = m_recordCount + 1;
    m_appendBuffer.resize(size_t(m_recordLength) + 1);
    std::memcpy(m_appendBuffer.data(), record, size_t(m_recordLength));
    m_appendBuffer.back() = kEofMarker;
    if (int code = WriteAt(RecordOffset(n), m_appendBuffer.data(), std::int64_t(m_appendBuffer.size()));
        code != DS_OK) {
        // A write cut short (a full disk) may have put part of the record over the end marker:
        // the file is put back to its records and the marker, as far as that still goes.
        if (fileio::resize(m_fd, RecordOffset(n))) (void)WriteAt(RecordOffset(n), &kEofMarker, 1);
        return code;
    }
    m_recordCount = n;
    recordNumber = n;
    return StoreHeader();
}

int TDbfFile::AppendMapped(const char* record, std::uint32_t& recordNumber) {
    if (m_recordCount == 0xFFFFFFFFu) return DS_CANNOT_WRITE_FILE;
    const std::uint32_t n = m_recordCount + 1;
    const std::int64_t offset = RecordOffset(n);
    const std::int64_t end = offset + m_recordLength + 1;
    if (!m_window || offset < m_windowStart || end > m_windowStart + m_windowLength)
        if (int code = MapAppendWindow(offset, end); code != DS_OK) return code;
    Q_ASSERT(offset >= m_windowStart && end <= m_windowStart + m_windowLength); // 9
    char* p = m_window + (offset - m_windowStart);
    std::memcpy(p, record, size_t(m_recordLength));
    p[m_recordLength] = kEofMarker;
    // The count goes in only after the record: a kill in between leaves the table as it was.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    putU32(m_headerMap + 4, n);
    putU32(m_header.data() + 4, n);
    m_recordCount = n;
    m_recordsEnd = end;
    recordNumber = n;
    return DS_OK;
}

int TDbfFile::MapAppendWindow(std::int64_t offset, std::int64_t end) {
    const std::int64_t page = fileio::mapGranularity();
    if (!m_headerMap) {
        m_headerMap = fileio::map(m_fd, 0, m_header.size(), false);
        if (!m_headerMap) return kNotMapped;
    }
    if (!m_reserved && !fileio::size(m_fd, m_recordsEnd)) return DS_CANNOT_READ_FILE;
    // Windows grow from 64 KB to 1 MB: a single append reserves little, a long run of them
    // maps seldom, and what the last window reserves beyond the last record (written as zeros,
    // then cut off again) stays small.
    const std::int64_t previous = m_window ? m_windowLength : 0;
    fileio::unmap(m_window, m_windowLength);
    m_window = nullptr;
    const std::int64_t start = offset / page * page;
    const std::int64_t wanted = std::clamp<std::int64_t>(previous * 2, 64 * 1024, 1024 * 1024);
    const std::int64_t length = std::max(wanted, (end - start + page - 1) / page * page);
    m_reserved = true;
    // Without room for the window (a nearly full disk, a size limit) the records are written one
    // by one instead, which uses the room left to the last byte and reports what stops them.
    if (!fileio::reserve(m_fd, start, length)) {
        (void)EndMapped();
        return kNotMapped;
    }
    // The pages are made present at once: one that cannot be had is an error here rather than a
    // fault in the copy.
    m_window = fileio::map(m_fd, start, length, true);
    if (!m_window) {
        (void)EndMapped();
        return kNotMapped;
    }
    m_windowStart = start;
    m_windowLength = length;
    Q_ASSERT(m_windowStart % page == 0); // 9
    return DS_OK;
}

int TDbfFile::EndMapped() {
    fileio::unmap(m_window, m_windowLength);
    fileio::unmap(m_headerMap, m_header.size());
    m_window = m_headerMap = nullptr;
    m_windowStart = m_windowLength = 0;
    if (!m_reserved) return DS_OK;
    m_reserved = false;
    return fileio::resize(m_fd, m_recordsEnd) ? DS_OK : DS_CANNOT_WRITE_FILE;
}

void TDbfFile::BeginBulk() {
    if (!IsOpen() || m_readOnly || !m_exclusive || m_bulk) return;
    constexpr size_t kBlockBytes = 256 * 1024;
    const size_t length = size_t(m_recordLength);
    const size_t records = std::max<size_t>(1, kBlockBytes / length);
    m_block.assign((records + 1) * length + 1, '\0'); // room for one more record and the marker
    m_blockCount = 0;
    m_bulk = true;
}

// Writes the waiting records with the end marker in one call, then the header with their count.
int TDbfFile::FlushBulk() {
    if (m_blockCount == 0) return DS_OK;
    const std::int64_t bytes = std::int64_t(m_blockCount) * m_recordLength;
    const std::uint32_t first = m_recordCount - m_blockCount + 1;
    m_block[size_t(bytes)] = kEofMarker;
    const std::uint32_t count = m_blockCount;
    m_blockCount = 0;
    if (int code = WriteAt(RecordOffset(first), m_block.data(), bytes + 1); code != DS_OK) {
        m_recordCount -= count; // the records never reached the file
        return code;
    }
    return StoreHeader();
}

int TDbfFile::EndBulk() {
    if (!m_bulk) return DS_OK;
    const int code = FlushBulk();
    m_bulk = false;
    m_block.clear();
    m_block.shrink_to_fit();
    return code;
}

int TDbfFile::RewriteRecord(std::uint32_t n, const char* record) {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (int code = EndBulk(); code != DS_OK) return code;
    if (m_readOnly) return DS_TABLE_READ_ONLY;
    if (n < 1 || n > m_recordCount) return DS_INVALID_PARAMETER;
    if (int code = WriteAt(RecordOffset(n), record, m_recordLength); code != DS_OK) return code;
    if (m_cacheCount > 0 && n >= m_cacheFirst && n - m_cacheFirst < m_cacheCount)
        std::memcpy(m_cache.data() + size_t(n - m_cacheFirst) * size_t(m_recordLength), record,
                    size_t(m_recordLength));
    return DS_OK;
}

int TDbfFile::MarkDeleted(std::uint32_t n) {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (int code = EndBulk(); code != DS_OK) return code;
    if (m_readOnly) return DS_TABLE_READ_ONLY;
    if (n < 1 || n > m_recordCount) return DS_INVALID_PARAMETER;
    const char flag = char(kDeletedFlag);
    if (int code = WriteAt(RecordOffset(n), &flag, 1); code != DS_OK) return code;
    if (m_cacheCount > 0 && n >= m_cacheFirst && n - m_cacheFirst < m_cacheCount)
        m_cache[size_t(n - m_cacheFirst) * size_t(m_recordLength)] = flag;
    return WriteHeader();
}

int TDbfFile::Zap() {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (!m_exclusive) return DS_TABLE_BUSY;
    if (m_readOnly) return DS_TABLE_READ_ONLY;
    // Records still waiting to be written would be cut off at once: they are dropped.
    m_recordCount -= m_blockCount;
    m_blockCount = 0;
    (void)EndBulk();
    m_cacheCount = 0;
    if (int code = EndMapped(); code != DS_OK) return code;
    DropReadMap(); // its pages would lie past the end
    if (!fileio::resize(m_fd, m_headerLength)) return DS_CANNOT_WRITE_FILE;
    m_recordCount = 0;
    return WriteHeader();
}

void (*TDbfFile::PackProgress)(std::int64_t step) = nullptr;

namespace {

int writeAllAt(fileio::Handle fd, std::int64_t offset, const char* data, std::int64_t size) {
    return fileio::writeAt(fd, offset, data, size) == fileio::IoStatus::Ok ? DS_OK : DS_CANNOT_WRITE_FILE;
}

void reportPackProgress(std::int64_t step) {
    if (TDbfFile::PackProgress) TDbfFile::PackProgress(step);
}

} // namespace

int TDbfFile::Pack() {
    if (!IsOpen()) return DS_INVALID_HANDLE;
    if (int code = EndBulk(); code != DS_OK) return code;
    if (int code = EndMapped(); code != DS_OK) return code;
    if (!m_exclusive) return DS_TABLE_BUSY;
    if (m_readOnly) return DS_TABLE_READ_ONLY;
    m_cacheCount = 0;
    DropReadMap(); // the file may be cut or replaced
    // The records are visited in chunks of BufferRecords (the progress seam counts them), but the
    // live ones gather in blocks of a few hundred kilobytes, each written with one call, whatever
    // BufferRecords is: the program's tables pack with 10. Neither ever needs more room than the
    // table has records, so a large BufferRecords asks for no memory the table could never fill.
    constexpr size_t kBlockBytes = 256 * 1024;
    const std::int64_t length = m_recordLength;
    const size_t chunkRecords = std::max<size_t>(1, std::min<size_t>(size_t(m_cacheRecords), m_recordCount));
    const size_t blockRecords =
        std::max<size_t>(1, std::min<size_t>(kBlockBytes / size_t(length), m_recordCount));

    // The records are read through a mapping of the file where one can be had: nothing copies
    // the deleted ones, and no call reads a chunk. Nobody else has the file, and Open left the
    // count within its length, so the mapping never reaches past the end. Otherwise (no mapping,
    // an address space too small) the chunks are read.
    const std::int64_t recordsEnd = RecordOffset(m_recordCount + 1);
    const char* source = m_recordCount > 0 ? fileio::map(m_fd, 0, recordsEnd, false) : nullptr;
    auto unmapSource = [&] {
        fileio::unmap(const_cast<char*>(source), recordsEnd);
        source = nullptr;
    };
    auto unmapAtReturn = qScopeGuard(unmapSource);
    std::vector<char> chunk(source ? 0 : chunkRecords * size_t(length));
    // Records n, n + 1, ... (at most want of them): where they are and how many whole ones.
    auto fetch = [&](std::uint32_t n, size_t want, const char*& records, std::uint32_t& whole) {
        if (source) {
            records = source + RecordOffset(n);
            whole = std::uint32_t(want);
            return int(DS_OK);
        }
        std::int64_t got = 0;
        if (int code = ReadAt(RecordOffset(n), chunk.data(), std::int64_t(want) * length, got); code != DS_OK)
            return code;
        records = chunk.data();
        whole = std::uint32_t(got / length);
        return int(DS_OK);
    };

    // Records are never moved inside the file: a process stopped half-way would leave some of them
    // twice and the count of the old table. Up to the first deleted record nothing moves, so a
    // table without one only loses what lies after its records, in place.
    std::uint32_t firstDeleted = 0;
    for (std::uint32_t n = 1; n <= m_recordCount && firstDeleted == 0;) {
        const size_t want = std::min<size_t>(chunkRecords, m_recordCount - n + 1);
        const char* records = nullptr;
        std::uint32_t whole = 0;
        if (int code = fetch(n, want, records, whole); code != DS_OK) return code;
        for (std::uint32_t i = 0; i < whole && firstDeleted == 0; ++i)
            if (std::uint8_t(records[size_t(i) * size_t(length)]) == kDeletedFlag) firstDeleted = n + i;
        if (whole < want) break;
        n += whole;
    }
    // A packed table that a stopped Pack left behind is of no use: the old table is still whole.
    const QString packedName = m_path + QStringLiteral(".pack");
    (void)fileio::remove(packedName);
    if (firstDeleted == 0) {
        unmapSource();
        if (!fileio::resize(m_fd, recordsEnd)) return DS_CANNOT_WRITE_FILE;
        return WriteHeader();
    }

    // The packed table is written beside the old one, under the table's lock of its own, and takes
    // the old one's name in one rename once it is complete: until then the old file is the table.
    // It keeps the table's permissions and, where the packing user may give it (the super-user
    // packing a user's table), its owner.
    const fileio::Handle packed = fileio::createLike(packedName, m_fd);
    if (packed == fileio::kNoFile) {
        (void)fileio::remove(packedName);
        return DS_CANNOT_CREATE_FILE;
    }
    bool replaced = false;
    auto discard = qScopeGuard([&] {
        if (replaced) return;
        fileio::close(packed);
        (void)fileio::remove(packedName);
    });

    QByteArray header(m_headerLength, '\0');
    std::int64_t got = 0;
    if (int code = ReadAt(0, header.data(), m_headerLength, got); code != DS_OK) return code;
    if (got < m_headerLength) return DS_CANNOT_READ_FILE;
    std::int64_t writePos = m_headerLength;
    std::uint32_t kept = 0;
    std::vector<char> block(blockRecords * size_t(length));
    size_t gathered = 0;
    auto writeBlock = [&] {
        const std::int64_t bytes = std::int64_t(gathered) * length;
        if (int code = writeAllAt(packed, writePos, block.data(), bytes); code != DS_OK) return code;
        writePos += bytes;
        kept += std::uint32_t(gathered);
        gathered = 0;
        return int(DS_OK);
    };
    for (std::uint32_t n = 1; n <= m_recordCount;) {
        const size_t want = std::min<size_t>(chunkRecords, m_recordCount - n + 1);
        const char* records = nullptr;
        std::uint32_t whole = 0;
        if (int code = fetch(n, want, records, whole); code != DS_OK) return code;
        if (whole == 0) break;
        for (std::uint32_t i = 0; i < whole; ++i) {
            const char* rec = records + size_t(i) * size_t(length);
            if (std::uint8_t(rec[0]) == kDeletedFlag) continue;
            std::memcpy(block.data() + gathered * size_t(length), rec, size_t(length));
            if (++gathered == blockRecords)
                if (int code = writeBlock(); code != DS_OK) return code;
        }
        n += whole;
        reportPackProgress(kept + gathered);
        if (whole < want) break;
    }
    if (int code = writeBlock(); code != DS_OK) return code;
    Q_ASSERT(kept <= m_recordCount && writePos == m_headerLength + std::int64_t(kept) * length);
    // Windows cannot give a mapped file's name to another.
    unmapSource();
    QByteArray packedHeader = m_header;
    putU32(packedHeader.data() + 4, kept);
    header.replace(0, packedHeader.size(), packedHeader);
    if (int code = writeAllAt(packed, 0, header.constData(), header.size()); code != DS_OK) return code;
    // On the disk before the name: a power cut must not leave the name on a file still empty.
    if (!fileio::sync(packed)) return DS_CANNOT_WRITE_FILE;
    reportPackProgress(-1);
    if (!fileio::replace(packedName, m_path, m_fd, !m_readOnly, fileio::Share::Exclusive)) {
        // Where the table had to be closed for the move and could not be opened again, it is closed.
        if (m_fd == fileio::kNoFile) Close();
        return DS_CANNOT_CREATE_FILE;
    }
    replaced = true;
    m_fd = packed;
    fileio::syncFolder(QFileInfo(m_path).absolutePath());
    m_recordCount = kept;
    putU32(m_header.data() + 4, kept);
    return DS_OK;
}

} // namespace kvor
