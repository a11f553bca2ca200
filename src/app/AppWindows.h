#pragma once
// What every window of the program shares: how modal windows are shown (the interaction seam that
// tests answer), the busy cursor, centring, and the application's set-up.
#include "widgets/Interaction.h"
#include "widgets/WindowKit.h"

#include <QString>
#include <QStringList>

namespace kvor {

// The application's name, font substitutes and default font; the program calls it once the
// application object exists, and so do the tests that look at its windows. The name is not a
// display name: the window system would then add it to every title, and each window's title is
// exactly the text it sets.
void setUpApplication();

// Qt's own texts (context menus of the fields, the buttons and texts of the file and printer
// dialogs) come in Czech from Qt's translation. The folders where it is looked for, in order:
// beside the program (the package ships it there), then Qt's own translations.
inline const QString kQtTranslation = QStringLiteral("qtbase_cs");
QStringList qtTranslationFolders();
// Installs the first translation found in the folders and returns its file; empty when none was
// found, and Qt's texts stay English.
QString installQtTranslation(const QStringList& folders = qtTranslationFolders());

} // namespace kvor
