/*
 * Installs the font substitutes, then makes the design face at 8 points the application's font.
 */
#include "widgets/Fonts.h"

#include "platform/DesignFonts.h"

#include <QApplication>
#include <QFont>

namespace kvor {

void installFontSubstitutes() {
    installDesignFontSubstitutes();
}

void installWindowFonts() {
    installFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
}

} // namespace kvor
