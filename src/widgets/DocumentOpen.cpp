#include "widgets/DocumentOpen.h"

#include "platform/Desktop.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace kvor {

void openDocumentOrTell(const QString& path, QWidget* owner) {
    QPointer<QWidget> guardedOwner(owner);
    desktop::openDocument(path, [guardedOwner](const QString& absolutePath, desktop::TOpenProblem problem) {
        const QString& text =
            problem == desktop::TOpenProblem::Missing ? kDocumentMissingText : kDocumentNoViewerText;
        QWidget* over = guardedOwner ? guardedOwner.data() : QApplication::activeModalWidget();
        if (!over) over = QApplication::activeWindow();
        TMessageBox box(over);
        box.Ask(text.arg(QDir::toNativeSeparators(absolutePath)), TMsgIcon::Warning, {QStringLiteral("OK")});
    });
}

} // namespace kvor
