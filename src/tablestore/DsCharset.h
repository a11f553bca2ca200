#pragma once
// The character sets of dBase files that other programs wrote: which one a file's own marks name
// (a .cpg file beside it, else the language driver byte of its header), and the conversion of its
// text through it. The program's own tables carry neither mark and keep their Windows-1250 bytes;
// a table uses a character set only when its owner sets one (TDsDbfTable::SetCharset).
#include "platform/SystemCharset.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>

namespace kvor {

class TDbfCharset {
public:
    // The character set of that name (as Qt's converters know it: "windows-1252", "IBM852",
    // "UTF-8", ...; on Windows the system's code page of that name); nullptr when there is none.
    static std::shared_ptr<const TDbfCharset> byName(const QString& name);

    const QString& Name() const { return m_name; }
    QString decode(QByteArrayView bytes) const;
    // The bytes of text into out: whole characters only, at most capacity bytes. Returns the
    // number of bytes written, or -1 when a character has no byte in this character set.
    qsizetype encodeInto(QStringView text, char* out, qsizetype capacity) const;

    TDbfCharset(const QString& name, std::unique_ptr<SystemCharset> charset);

private:
    QString m_name;
    std::unique_ptr<SystemCharset> m_charset;
};

// Which character set a file's marks name and why. An empty Name means the program's own
// Windows-1250, read and written as the table store always did.
struct TDbfCharsetChoice {
    QString Name;
    QString Reason;
};

// The name Qt knows for the text of a .cpg file or a --codepage argument: "1252", "cp1252",
// "ANSI 1252" -> "windows-1252"; "852", "cp852" -> "IBM852"; "88591" -> "ISO-8859-1"; "UTF8" ->
// "UTF-8"; anything else as it is.
QString dbfCharsetName(const QString& text);
// The character set a language driver byte stands for; empty for 0 and for bytes not known.
QString dbfLanguageDriverCharset(std::uint8_t languageDriver);
// The table's .cpg file when there is one (whatever the case of its name), else its language
// driver byte, else the program's own Windows-1250.
TDbfCharsetChoice dbfCharsetOf(const QString& tablePath, std::uint8_t languageDriver);

} // namespace kvor
