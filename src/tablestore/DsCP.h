#pragma once
// Code pages of dBase tables: how the text of C fields and memos goes between the program and the
// file, and what a new file says about its language driver. A file's own driver byte never picks
// the page: the owner of a table names it, so files with any driver byte open as they always did.
#include <QString>
#include <cstdint>

namespace kvor {

class TDbfCharset;

// The code pages a table can be opened with. The program's own tables hold Windows-1250 bytes
// (ascii_ANSI, FoxPro_Czech_1250: the bytes are kept as they are); the DOS Czech and Western
// European pages convert their text through their own character set, so that what is read is
// what the file holds and nothing a page cannot hold is written as something else.
enum CP_TYPE { ascii_ANSI, dBASE_CSY_cp852, FoxPro_Czech_1250, WEurope_ANSI };

inline constexpr int CP_TYPE_COUNT = 4;

// What the table store holds for one code page.
struct TCodePageInfo {
    std::uint8_t LanguageDriver;    // header byte 29 of a new table with memo fields
    const char* LanguageDriverName; // 8 characters, written into a dBase 7 header
    // The character set of the page's C fields and memos; nullptr where the file holds the
    // program's own Windows-1250 bytes.
    const TDbfCharset* Charset = nullptr;
    bool KeepsBytes = true; // no Charset: the bytes go to the file and back unchanged
};

// The data of a code page; an ordinal outside the enumeration gets the data of ascii_ANSI.
const TCodePageInfo& codePageInfo(CP_TYPE codePage);
// "ascii_ANSI", "WEurope_ANSI", ...; empty for an ordinal outside the enumeration.
QString codePageName(CP_TYPE codePage);
// The member of that name (exact spelling), or false when there is none.
bool codePageFromName(const QString& name, CP_TYPE& codePage);

} // namespace kvor
