#include "tablestore/DsCP.h"

#include "tablestore/DsCharset.h"

#include <array>
#include <memory>

namespace kvor {

namespace {

struct Page {
    const char* Name;
    std::uint8_t LanguageDriver;
    const char* LanguageDriverName;
    const char* Charset; // as TDbfCharset::byName knows it; nullptr: Windows-1250 bytes kept
};

// In the order of CP_TYPE.
constexpr Page kPages[CP_TYPE_COUNT] = {
    {"ascii_ANSI", 0x57, "DBWINUS0", nullptr},
    {"dBASE_CSY_cp852", 0x1F, "DB852CZ0", "IBM852"},
    {"FoxPro_Czech_1250", 0x9B, "FOXCZWIN", nullptr},
    {"WEurope_ANSI", 0x58, "DBWINWE0", "windows-1252"},
};

struct Infos {
    std::array<std::shared_ptr<const TDbfCharset>, CP_TYPE_COUNT> Charsets;
    std::array<TCodePageInfo, CP_TYPE_COUNT> Info{};

    Infos() {
        for (int i = 0; i < CP_TYPE_COUNT; ++i) {
            const Page& p = kPages[i];
            if (p.Charset) Charsets[i] = TDbfCharset::byName(QString::fromLatin1(p.Charset));
            // A converter this Qt lacks would leave the page writing Windows-1250 under another
            // page's driver byte: that is a broken build, not a choice.
            Q_ASSERT(!p.Charset || Charsets[i]);
            Info[i] = {p.LanguageDriver, p.LanguageDriverName, Charsets[i].get(), !Charsets[i]};
        }
    }
};

} // namespace

const TCodePageInfo& codePageInfo(CP_TYPE codePage) {
    static const Infos infos;
    int i = int(codePage);
    if (i < 0 || i >= CP_TYPE_COUNT) i = ascii_ANSI;
    return infos.Info[i];
}

QString codePageName(CP_TYPE codePage) {
    int i = int(codePage);
    if (i < 0 || i >= CP_TYPE_COUNT) return QString();
    return QString::fromLatin1(kPages[i].Name);
}

bool codePageFromName(const QString& name, CP_TYPE& codePage) {
    for (int i = 0; i < CP_TYPE_COUNT; ++i) {
        if (name == QLatin1String(kPages[i].Name)) {
            codePage = CP_TYPE(i);
            return true;
        }
    }
    return false;
}

} // namespace kvor
