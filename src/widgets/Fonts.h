#pragma once
// The windows are designed for Tahoma 8 (a few texts for Arial); they are shown with the faces that
// platform/DesignFonts.h chooses by measured width, the same faces the printed forms use, so that
// texts keep the widths the windows were laid out for.

namespace kvor {

// Makes "Tahoma", "Arial" and "Arial CE" resolve to the installed faces. Idempotent; call after the
// application object exists, before the first window is created.
void installFontSubstitutes();

// The substitutes, and Tahoma 8 as the font of every window.
void installWindowFonts();

} // namespace kvor
