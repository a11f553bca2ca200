/*
 * Sets up the application's name, fonts and window colormap, and installs Qt's translation from
 * the first listed folder that holds it.
 */
#include "app/AppWindows.h"

#include "platform/WindowColormap.h"
#include "widgets/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace kvor {

void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Kvor Pro"));
    installWindowFonts();
    sys::useScreenColormapForWindows(qApp);
}

QStringList qtTranslationFolders() {
    return {QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtTranslation(const QStringList& folders) {
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        // Owned here until it loads: a translator that fails is freed at the end of its iteration,
        // and the installed one is released to the application object, its parent.
        auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
        if (!translator->load(kQtTranslation, folder)) continue;
        const QString file = translator->filePath();
        QCoreApplication::installTranslator(translator.release());
        return file;
    }
    return QString();
}

} // namespace kvor
