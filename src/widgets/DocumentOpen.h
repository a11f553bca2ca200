#pragma once
// Opening a document with the desktop's viewer, and telling the user when that did not happen:
// a clerk who clicks a help item or "Zobrazit ULČ" and sees nothing must learn that the file could
// not be shown and where it lies, so that it can be opened some other way.
#include <QString>

class QWidget;

namespace kvor {

// What the user is told; %1 is the file's absolute path.
inline const QString kDocumentMissingText = QStringLiteral("Soubor nelze otevřít, protože chybí:\r%1");
inline const QString kDocumentNoViewerText =
    QStringLiteral("Soubor nelze otevřít: v počítači chybí program, který by ho zobrazil.\r"
                   "Soubor je uložen zde:\r%1");

// Hands the file to the desktop through the interaction seam and returns at once. A missing file, or a
// desktop without an application for it, is told in the message box (warning icon, one button "OK")
// over the owner; when the owner has gone by then, over the window the user is working in.
void openDocumentOrTell(const QString& path, QWidget* owner);

} // namespace kvor
