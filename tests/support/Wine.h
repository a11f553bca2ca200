#pragma once
// Whether a test runs under Wine: for the few checks where Wine itself, or a font that only Wine
// ships, behaves unlike a Windows desktop. Such a check states the difference under Wine alone
// (QEXPECT_FAIL, or the measure Wine gives) and stays whole on Linux and on Windows.
#include <QLibrary>
#include <QtGlobal>

namespace kvor::testing {

inline bool runsUnderWine() {
#ifdef Q_OS_WIN
    // Wine's ntdll exports its version; Windows' does not.
    static const bool wine = QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
    return wine;
#else
    return false;
#endif
}

// Wine's own Tahoma, the face of the Tahoma texts under Wine, sets the flag that tells renderers to
// take its line metrics from the typographic ascender (1566/2048 em), not from the Windows ascender
// (2049/2048 em) as Microsoft's Tahoma does. Its ascent is then lower than the accents of Czech
// letters (á, ž, Č, Á), so text placed by its top rises by two or three pixels above that top.
inline constexpr char wineTahomaAscent[] =
    "Wine's Tahoma takes its ascent from the typographic metrics (1566/2048 em), below the accents "
    "of á, ž and Č; Microsoft's Tahoma ascends 2049/2048 em";

} // namespace kvor::testing
