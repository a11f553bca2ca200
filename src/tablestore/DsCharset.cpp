/*
 * Works out which character set a dBase file written by another program names, and converts that
 * file's text through it. dbfCharsetOf first looks for a .cpg file beside the table, whose text
 * dbfCharsetName turns into a converter name. Failing that, it looks up the header's language
 * driver byte in kDriverCharsets. An answer of Windows-1250 comes back as an empty name, meaning
 * the program's own bytes. TDbfCharset wraps a SystemCharset found by name, decodes through it,
 * and encodes text only where each character reads back as itself.
 */
#include "tablestore/DsCharset.h"

#include "tablestore/DsDbfApi.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace kvor {

namespace {

// One row of the driver byte table. dbfLanguageDriverCharset scans the rows in order and takes the
// first whose Byte matches.
struct DriverCharset {
    std::uint8_t Byte;
    const char* Charset;
};

// Language driver bytes as dBase, FoxPro and the shapefile writers set them.
constexpr DriverCharset kDriverCharsets[] = {
    {0x01, "IBM437"},       {0x02, "IBM850"},       {0x03, "windows-1252"}, {0x04, "macintosh"},
    {0x08, "IBM865"},       {0x09, "IBM437"},       {0x0A, "IBM850"},       {0x0B, "IBM437"},
    {0x0D, "IBM437"},       {0x0E, "IBM850"},       {0x0F, "IBM437"},       {0x10, "IBM850"},
    {0x11, "IBM437"},       {0x12, "IBM850"},       {0x13, "Shift_JIS"},    {0x14, "IBM850"},
    {0x15, "IBM437"},       {0x16, "IBM850"},       {0x17, "IBM865"},       {0x18, "IBM437"},
    {0x19, "IBM437"},       {0x1A, "IBM850"},       {0x1B, "IBM437"},       {0x1C, "IBM863"},
    {0x1D, "IBM850"},       {0x1F, "IBM852"},       {0x22, "IBM852"},       {0x23, "IBM852"},
    {0x24, "IBM860"},       {0x25, "IBM850"},       {0x26, "IBM866"},       {0x37, "IBM850"},
    {0x40, "IBM852"},       {0x4D, "GBK"},          {0x4E, "windows-949"},  {0x4F, "Big5"},
    {0x50, "TIS-620"},      {0x57, "windows-1252"}, {0x58, "windows-1252"}, {0x59, "windows-1252"},
    {0x64, "IBM852"},       {0x65, "IBM866"},       {0x66, "IBM865"},       {0x67, "IBM861"},
    {0x6A, "IBM737"},       {0x6B, "IBM857"},       {0x6C, "IBM863"},       {0x78, "Big5"},
    {0x79, "windows-949"},  {0x7A, "GBK"},          {0x7B, "Shift_JIS"},    {0x7C, "TIS-620"},
    {0x7D, "windows-1255"}, {0x7E, "windows-1256"}, {0x86, "IBM737"},       {0x87, "IBM852"},
    {0x88, "IBM857"},       {0xC8, "windows-1250"}, {0xC9, "windows-1251"}, {0xCA, "windows-1254"},
    {0xCB, "windows-1253"}, {0xCC, "windows-1257"},
};

// Case-insensitive, so "WINDOWS-1250" in a .cpg file also yields the empty name that keeps the
// bytes.
bool isDefault(const QString& name) {
    return name.compare(QLatin1String("windows-1250"), Qt::CaseInsensitive) == 0;
}

} // namespace

TDbfCharset::TDbfCharset(const QString& name, std::unique_ptr<SystemCharset> charset)
    : m_name(name), m_charset(std::move(charset)) {}

// Name() keeps the caller's own spelling. Returns nullptr when SystemCharset has no converter of
// that name.
std::shared_ptr<const TDbfCharset> TDbfCharset::byName(const QString& name) {
    auto charset = SystemCharset::byName(name);
    if (!charset) return nullptr;
    return std::make_shared<const TDbfCharset>(name, std::move(charset));
}

QString TDbfCharset::decode(QByteArrayView bytes) const {
    return m_charset->decode(bytes);
}

// Each character is encoded and checked before the room left is looked at, so a character the set
// lacks gives -1 even when it would not have fitted. Example: "abc" with capacity 2 writes "ab";
// "c" is encoded, does not fit, and the result is 2.
qsizetype TDbfCharset::encodeInto(QStringView text, char* out, qsizetype capacity) const {
    qsizetype written = 0;
    // Character by character, so that a character of several bytes is never cut in half.
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate followed by another unit is taken with it as one character; a high
        // surrogate in the last position is taken alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = text.mid(i, length);
        const std::optional<QByteArray> encoded = m_charset->encode(character);
        if (!encoded) return -1;
        const QByteArray& bytes = *encoded;
        // The converters put a substitute (or a look-alike: 'č' as 'c') in place of a character
        // the set lacks without reporting it; such a byte would read back as another text.
        const bool plainAscii = bytes.size() == 1 && character.size() == 1 && character[0].unicode() < 0x80 &&
                                bytes[0] == char(character[0].unicode());
        if (!plainAscii && m_charset->decode(bytes) != character) return -1;
        // Running out of room ends the text at a whole character instead of failing; the bytes
        // written so far are the result.
        if (written + bytes.size() > capacity) break;
        std::memcpy(out + written, bytes.constData(), size_t(bytes.size()));
        written += bytes.size();
        i += length;
    }
    return written;
}

// Example: "ANSI 1252" matches with 1252 captured and gives "windows-1252". "oem_866" gives
// "IBM866", and "88592" gives "ISO-8859-2" (88592 minus 88590). "latin2" does not match and comes
// back unchanged. Any other three- to five-digit number becomes "IBM" followed by that number.
QString dbfCharsetName(const QString& given) {
    const QString text = given.trimmed();
    static const QRegularExpression number(
        QStringLiteral("^(?:cp|ansi[ _]?|windows-|ibm|oem[ _]?)?(\\d{3,5})$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = number.match(text); m.hasMatch()) {
        const int code = m.captured(1).toInt();
        if (code >= 88591 && code <= 88599) return QStringLiteral("ISO-8859-%1").arg(code - 88590);
        if (code == 874 || (code >= 1250 && code <= 1258)) return QStringLiteral("windows-%1").arg(code);
        if (code == 932) return QStringLiteral("Shift_JIS");
        if (code == 936) return QStringLiteral("GBK");
        if (code == 949) return QStringLiteral("windows-949");
        if (code == 950) return QStringLiteral("Big5");
        return QStringLiteral("IBM%1").arg(code);
    }
    if (text.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) return QStringLiteral("UTF-8");
    return text;
}

QString dbfLanguageDriverCharset(std::uint8_t languageDriver) {
    for (const DriverCharset& d : kDriverCharsets)
        if (d.Byte == languageDriver) return QString::fromLatin1(d.Charset);
    return QString();
}

TDbfCharsetChoice dbfCharsetOf(const QString& tablePath, std::uint8_t languageDriver) {
    QString cpgPath = tablePath;
    const qsizetype dot = cpgPath.lastIndexOf(u'.');
    // Only a dot after the last slash starts an extension, so "data.v1/table" keeps its whole name
    // and gets ".cpg" appended.
    if (dot > cpgPath.lastIndexOf(u'/')) cpgPath.truncate(dot);
    cpgPath = dbfExistingPath(cpgPath + QStringLiteral(".cpg"));
    QFile cpg(cpgPath);
    if (cpg.open(QIODevice::ReadOnly)) {
        // At most 256 bytes are read, taken as Latin-1 and trimmed. An empty or blank .cpg file
        // falls through to the driver byte.
        const QString text = QString::fromLatin1(cpg.read(256)).trimmed();
        if (!text.isEmpty()) {
            const QString name = dbfCharsetName(text);
            const QString reason = QStringLiteral("soubor %1").arg(QFileInfo(cpgPath).fileName());
            return {isDefault(name) ? QString() : name, reason};
        }
    }
    // Example: byte 0x1f is formatted as "0x1f", upper-cased to "0X1F", and given back its
    // lower-case x as "0x1F".
    const QString hex = QStringLiteral("0x%1")
                            .arg(languageDriver, 2, 16, QLatin1Char('0'))
                            .toUpper()
                            .replace(QLatin1String("0X"), QLatin1String("0x"));
    if (const QString name = dbfLanguageDriverCharset(languageDriver); !name.isEmpty())
        return {isDefault(name) ? QString() : name, QStringLiteral("jazykový ovladač %1").arg(hex)};
    // An unknown driver byte, 0 included, leaves the name empty, so the table keeps its
    // Windows-1250 bytes.
    return {QString(), QStringLiteral("výchozí, jazykový ovladač %1 nic neurčuje").arg(hex)};
}

} // namespace kvor
