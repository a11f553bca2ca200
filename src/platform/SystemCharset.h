#pragma once
// A character set of the operating system, by name: the conversion of text to and from the bytes of
// files other programs wrote (a DOS Czech table, a Western European one, a shapefile's). Qt's own
// converters come first; where Qt has none of that name (a Windows build of Qt carries no ICU and
// knows only the Unicode forms and Latin-1), Windows' code pages serve, so that a name means the
// same bytes on both systems. The program's own Windows-1250 never goes through here (Cp1250.h).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace kvor {

class SystemCharset {
public:
    // The character set of that name ("windows-1252", "IBM852", "Shift_JIS", "UTF-8", ...);
    // nullptr when neither Qt nor the system knows it.
    static std::unique_ptr<SystemCharset> byName(const QString& name);
    virtual ~SystemCharset() = default;

    // Bytes the character set leaves undefined come back as a substitute character.
    virtual QString decode(QByteArrayView bytes) const = 0;
    // The bytes of text; nullopt when a character has no byte of its own in the character set
    // (a converter may put '?' or a look-alike in its place without saying so: the caller that
    // must not change text checks by decoding the result).
    virtual std::optional<QByteArray> encode(QStringView text) const = 0;
};

} // namespace kvor
