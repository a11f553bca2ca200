#pragma once
// The standard error box and the guard that every user command runs through: no exception may
// cross the Qt event loop, so a failure ends the command, restores the cursor and shows its text.
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace kvor {

// The text of a failure as the user sees it (a database error's message, or what()).
QString errorText(const std::exception& error);

// Shows the text in the standard error box (modal, stop icon, one button) through the interaction
// seam.
void showErrorBox(const QString& text, QWidget* parent = nullptr);

// Runs a command; a failure restores every override cursor, shows its text in the error box
// and returns false.
bool runGuarded(const std::function<void()>& command, QWidget* parent = nullptr);

} // namespace kvor
