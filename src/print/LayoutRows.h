#pragma once
// Layouts written as the element tables they come from: one row per element with its name,
// content, position and size in millimetres from the band's top-left corner, font and notes.
//
//   {"QRLabel4", Caption, u"Žádost o uznání osiva"_s, 14.6, 14.6, 0, 0, arial(18).bold(), {}},
//   {"laICO", Value, u""_s, 11.1, 11.9, 0, 0, tahoma(8), rightEdge(18.5) | Shrink},
//   {"QRDBText1", Field, u"STUPEN"_s, 104.5, 95.8, 8.2, 4.5, {}, {}},
//
// Width and height are given for fixed boxes (the text wraps and is cut at the box), lines,
// rectangles and pictures; 0 for auto-sized texts. A row without a font takes the band's default
// for captions or for values. Fonts and notes are values the compiler checks: a family or a note
// the layouts do not know does not build.
#include "report/ReportModel.h"

#include <span>

namespace kvor {

enum class TRowContent {
    Caption,    // a fixed text
    Value,      // a text the layout sets at print time; Text is its design text
    Field,      // the display text of the field named by Text
    Expression, // the texts of the two fields named by Text ("CZP ZAHRPARTIE"), joined
    Rotated,    // a caption turned to read upwards in its fixed box
    Rect,
    HLine,
    VLine,
    Picture,
};

// A row's font: a design family (see ReportFonts.h) at a size in points, with its style. The
// default names no family: the row takes the band's font.
struct TRowFont {
    const char* Family = nullptr;
    double Size = 0;
    bool Bold = false;
    bool Italic = false;

    constexpr TRowFont bold() const { return {Family, Size, true, Italic}; }
    constexpr TRowFont italic() const { return {Family, Size, Bold, true}; }
    // The font the element prints with.
    TReportFont orBand(const TReportFont& bandFont) const;
};

constexpr TRowFont arial(double points) {
    return {"Arial", points};
}
constexpr TRowFont arialCE(double points) {
    return {"Arial CE", points};
}
constexpr TRowFont tahoma(double points) {
    return {"Tahoma", points};
}

// What a row asks beyond its place and font, combined with |.
enum class TRowNote : unsigned {
    Thick = 1,       // lines and rectangles with pen 3
    Right = 2,       // right-aligned in its box
    Centred = 4,     // centred in its box
    Transparent = 8, // no white background behind the text
    Stretched = 16,  // a picture filling its box
    Shrink = 32,     // a text too wide for its room prints smaller instead of losing characters
};

struct TRowNotes {
    unsigned Flags = 0;
    // Auto-sized and right-aligned with its right edge here, in millimetres; 0 for none.
    double RightEdge = 0;

    constexpr TRowNotes() = default;
    constexpr TRowNotes(TRowNote note) : Flags(static_cast<unsigned>(note)) {}
    constexpr bool has(TRowNote note) const { return Flags & static_cast<unsigned>(note); }
    friend constexpr TRowNotes operator|(TRowNotes a, TRowNotes b) {
        a.Flags |= b.Flags;
        if (b.RightEdge > 0) a.RightEdge = b.RightEdge;
        return a;
    }
};

constexpr TRowNotes operator|(TRowNote a, TRowNote b) {
    return TRowNotes(a) | TRowNotes(b);
}

constexpr TRowNotes rightEdge(double right) {
    TRowNotes notes;
    notes.RightEdge = right;
    return notes;
}

struct TLayoutRow {
    const char* Name;
    TRowContent Content;
    QString Text;
    double Left;
    double Top;
    double Width;
    double Height;
    TRowFont Font;
    TRowNotes Notes;
};

// The fonts of a band's rows that name none.
struct TRowFonts {
    TReportFont Caption;
    TReportFont Value;
};

// Adds one element per row to the band.
void addLayoutRows(TReportBand& band, std::span<const TLayoutRow> rows, const TRowFonts& fonts);

} // namespace kvor
