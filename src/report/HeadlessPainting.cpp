/*
 * Writes Qt's platform and font-folder variables only where the caller left them empty, so a
 * caller's own choice always wins.
 */
#include "report/HeadlessPainting.h"

#include <QDir>
#include <QtGlobal>

namespace kvor {

void useHeadlessPainting() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        QString windows = qEnvironmentVariable("SystemRoot");
        // Falls back from SystemRoot to windir, then to a fixed default.
        if (windows.isEmpty()) windows = qEnvironmentVariable("windir", QStringLiteral("C:\\Windows"));
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(windows + QStringLiteral("/Fonts")).toLocal8Bit());
    }
#endif
}

} // namespace kvor
