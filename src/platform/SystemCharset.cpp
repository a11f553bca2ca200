// Character sets by name: Qt's converters, else (on Windows) the system's code pages. Both kinds
// are stateless: every call converts a whole value, nothing is carried from one call to the next.
#include "platform/SystemCharset.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kvor {

namespace {

class QtCharset final : public SystemCharset {
public:
    QtCharset(QStringDecoder decoder, QStringEncoder encoder)
        : m_decoder(std::move(decoder)), m_encoder(std::move(encoder)) {}

    QString decode(QByteArrayView bytes) const override { return m_decoder.decode(bytes); }

    std::optional<QByteArray> encode(QStringView text) const override {
        QByteArray bytes = m_encoder.encode(text);
        if (m_encoder.hasError()) {
            m_encoder.resetState();
            return std::nullopt;
        }
        return bytes;
    }

private:
    // Stateless converters; their calls are not const all the same.
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;
};

#ifdef Q_OS_WIN

struct NamedCodePage {
    const char* Name;
    UINT CodePage;
};

// The names Qt's converters use for pages that Windows numbers otherwise; "windows-N", "IBMN",
// "cpN" and "ISO-8859-N" are numbered by rule.
constexpr NamedCodePage kNamedCodePages[] = {
    {"Shift_JIS", 932}, {"SJIS", 932},      {"GBK", 936},         {"GB2312", 936},
    {"Big5", 950},      {"TIS-620", 874},   {"macintosh", 10000}, {"KOI8-R", 20866},
    {"KOI8-U", 21866},  {"GB18030", 54936}, {"EUC-KR", 51949},
};

UINT codePageOf(const QString& name) {
    for (const NamedCodePage& n : kNamedCodePages)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return n.CodePage;
    static const QRegularExpression numbered(QStringLiteral("^(windows-|ibm|cp|iso-8859-)(\\d{1,5})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(name);
    if (!m.hasMatch()) return 0;
    const UINT number = m.captured(2).toUInt();
    return m.captured(1).compare(QLatin1String("iso-8859-"), Qt::CaseInsensitive) == 0 ? 28590 + number
                                                                                       : number;
}

class WindowsCharset final : public SystemCharset {
public:
    explicit WindowsCharset(UINT codePage) : m_codePage(codePage) {}

    QString decode(QByteArrayView bytes) const override {
        if (bytes.isEmpty()) return QString();
        const int size = int(bytes.size());
        const int length = ::MultiByteToWideChar(m_codePage, 0, bytes.data(), size, nullptr, 0);
        QString text(length, Qt::Uninitialized);
        ::MultiByteToWideChar(m_codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                              length);
        return text;
    }

    std::optional<QByteArray> encode(QStringView text) const override {
        if (text.isEmpty()) return QByteArray();
        const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
        const int size = int(text.size());
        // No "best fit" ('č' written as 'c'), and a character without a byte reported; a few
        // pages (the stateful and the Unicode ones) take neither, and the caller's read-back
        // check stands in for them.
        BOOL usedDefault = FALSE;
        DWORD flags = WC_NO_BEST_FIT_CHARS;
        BOOL* reportDefault = &usedDefault;
        int length = ::WideCharToMultiByte(m_codePage, flags, wide, size, nullptr, 0, nullptr, reportDefault);
        if (length == 0) {
            flags = 0;
            reportDefault = nullptr;
            length = ::WideCharToMultiByte(m_codePage, flags, wide, size, nullptr, 0, nullptr, nullptr);
            if (length == 0) return std::nullopt;
        }
        QByteArray bytes(length, Qt::Uninitialized);
        ::WideCharToMultiByte(m_codePage, flags, wide, size, bytes.data(), length, nullptr, reportDefault);
        if (usedDefault) return std::nullopt;
        return bytes;
    }

private:
    UINT m_codePage;
};

#endif

} // namespace

std::unique_ptr<SystemCharset> SystemCharset::byName(const QString& name) {
    if (name.isEmpty()) return nullptr;
    const QByteArray latin = name.toLatin1();
    QStringDecoder decoder(latin.constData(), QStringConverter::Flag::Stateless);
    QStringEncoder encoder(latin.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid() && encoder.isValid())
        return std::make_unique<QtCharset>(std::move(decoder), std::move(encoder));
#ifdef Q_OS_WIN
    if (const UINT codePage = codePageOf(name); codePage != 0 && ::IsValidCodePage(codePage))
        return std::make_unique<WindowsCharset>(codePage);
#endif
    return nullptr;
}

} // namespace kvor
