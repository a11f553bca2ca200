#pragma once
// The start of a command-line program that paints only into pictures and PDF files: no screen is
// needed, so Qt's offscreen platform serves unless the caller chose a platform. That platform
// reads fonts from one folder only (QT_QPA_FONTDIR); on Linux it asks fontconfig, but on Windows,
// without the folder, it has no fonts at all and every text would be left out of what the
// program writes. There it is pointed at the system's font folder, where the faces of the windows
// and forms are installed, unless the caller gave one.
namespace kvor {

// Call before the application object is made.
void useHeadlessPainting();

} // namespace kvor
