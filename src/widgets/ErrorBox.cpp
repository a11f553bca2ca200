/*
 * Turns exceptions into the text the user sees, and shows failures of guarded commands in the
 * error box.
 */
#include "widgets/ErrorBox.h"

#include "tablestore/DsConsts.h"

#include "widgets/Interaction.h"

#include <QGuiApplication>

namespace kvor {

QString errorText(const std::exception& error) {
    // The database error's own message is preferred to what().
    if (auto* own = dynamic_cast<const EKvorError*>(&error)) return own->message();
    return QString::fromUtf8(error.what());
}

void showErrorBox(const QString& text, QWidget* parent) {
    interaction().ShowError(text, QString(), parent);
}

bool runGuarded(const std::function<void()>& command, QWidget* parent) {
    QString failure;
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        // An exception not derived from std::exception gets a fixed text.
        failure = QStringLiteral("Neznámá chyba.");
    }
    // Override cursors stack, and each restore removes only one, so the loop clears them all.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    showErrorBox(failure, parent);
    return false;
}

} // namespace kvor
