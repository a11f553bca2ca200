/*
 * Builds a report band from a table of layout rows, adding one element per row. The row's content
 * decides which band call makes the element, and its font falls back to the band's caption or
 * value font. Text elements then take their box, alignment, background and shrinking from the
 * row's notes. Rectangles, lines and pictures use only the notes that concern them.
 */
#include "print/LayoutRows.h"

#include <QStringList>

namespace kvor {

TReportFont TRowFont::orBand(const TReportFont& bandFont) const {
    // A null family means the row named no font, so the band's whole font, including its size,
    // applies.
    if (!Family) return bandFont;
    // For example, tahoma(8) gives Tahoma at 8 points, neither bold nor italic.
    return TReportFont{QString::fromLatin1(Family), Size, Bold, Italic};
}

namespace {

void shapeText(TReportText& text, const TLayoutRow& row) {
    const TRowNotes& notes = row.Notes;
    // A box only when both sizes are given; a row with a 0 in either stays auto-sized.
    if (row.Width > 0 && row.Height > 0) text.box(row.Width, row.Height);
    if (notes.has(TRowNote::Right)) text.alignRight();
    if (notes.has(TRowNote::Centred)) text.center();
    if (notes.RightEdge > 0) text.rightEdge(notes.RightEdge);
    // Transparency and shrinking are always set, to false as well, so the element never keeps some
    // other default.
    text.transparent(notes.has(TRowNote::Transparent));
    text.shrinkToFit(notes.has(TRowNote::Shrink));
}

} // namespace

void addLayoutRows(TReportBand& band, std::span<const TLayoutRow> rows, const TRowFonts& fonts) {
    for (const TLayoutRow& row : rows) {
        const QString name = QString::fromLatin1(row.Name);
        // Only rectangles and lines use the pen.
        const int pen = row.Notes.has(TRowNote::Thick) ? 3 : 1;
        const TReportFont captionFont = row.Font.orBand(fonts.Caption);
        const TReportFont valueFont = row.Font.orBand(fonts.Value);
        switch (row.Content) {
        case TRowContent::Caption:
            shapeText(band.text(name, row.Text, row.Left, row.Top, captionFont), row);
            break;
        case TRowContent::Value:
            shapeText(band.text(name, row.Text, row.Left, row.Top, valueFont), row);
            break;
        case TRowContent::Field:
            shapeText(band.field(name, row.Text, row.Left, row.Top, valueFont), row);
            break;
        case TRowContent::Expression: {
            // For example, "CZP ZAHRPARTIE" gives the fields "CZP" and "ZAHRPARTIE". A text
            // without a blank gives an empty second name, because QStringList::value returns an
            // empty string past the end.
            const QStringList fields = row.Text.split(u' ');
            shapeText(band.expr(name, fields.value(0), fields.value(1), row.Left, row.Top, valueFont), row);
            break;
        }
        case TRowContent::Rotated:
            // A rotated row passes its box directly and takes the caption font.
            shapeText(band.rotated(name, row.Text, row.Left, row.Top, row.Width, row.Height, captionFont),
                      row);
            break;
        case TRowContent::Rect:
            band.rectangle(name, row.Left, row.Top, row.Width, row.Height, pen);
            break;
        case TRowContent::HLine:
            band.hline(name, row.Left, row.Top, row.Width, pen);
            break;
        case TRowContent::VLine:
            band.vline(name, row.Left, row.Top, row.Height, pen);
            break;
        case TRowContent::Picture:
            band.image(name, row.Left, row.Top, row.Width, row.Height)
                .stretch(row.Notes.has(TRowNote::Stretched));
            break;
        }
    }
}

} // namespace kvor
