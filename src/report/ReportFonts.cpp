#include "report/ReportFonts.h"

#include "platform/DesignFonts.h"

#include <QFontMetricsF>

namespace kvor {

void installReportFonts() {
    installDesignFontSubstitutes();
}

QString reportFontFamily(const QString& designName) {
    return designFontFamily(designName);
}

QFont reportQFont(const TReportFont& font) {
    installReportFonts();
    QFont f(reportFontFamily(font.Name));
    // Points to hundredths of a millimetre: 1 pt = 25.4 / 72 mm.
    f.setPixelSize(std::max(1, qRound(font.Size * 25.4 / 72.0 * reportUnitsPerMm)));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    // Hinting would fit glyphs to a pixel grid that does not exist at this scale and change widths.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

double reportTextWidth(const TReportFont& font, const QString& text) {
    QFontMetricsF metrics(reportQFont(font));
    return metrics.horizontalAdvance(text) / reportUnitsPerMm;
}

double reportLineHeight(const TReportFont& font) {
    QFontMetricsF metrics(reportQFont(font));
    return metrics.height() / reportUnitsPerMm;
}

} // namespace kvor
