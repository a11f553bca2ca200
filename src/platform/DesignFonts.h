#pragma once
// The fonts that the windows and the printed forms are designed for: "Arial", "Arial CE" and
// "Tahoma". A design name is shown with the real face whenever it is installed; otherwise with a
// Debian-packaged face chosen by measured text width: Liberation Sans has the metrics of Arial
// (equal advances, so geometry is kept exactly), and DejaVu Sans Condensed comes within a few per
// cent of Tahoma on Czech text (DejaVu Sans itself is 12-15 % wider, which cuts texts that fit the
// designed pixel and millimetre widths). Every substitute has the Central European characters.
// Windows and forms share this one choice, so that a text measured for the screen and for paper
// is the same text.
#include <QString>

namespace kvor {

// The installed family that shows a design font name; any other name is returned as it is.
QString designFontFamily(const QString& designName);

// Makes the design names resolve to their installed families for every font made by name,
// in windows and on paper alike. Idempotent; needs the application object.
void installDesignFontSubstitutes();

} // namespace kvor
