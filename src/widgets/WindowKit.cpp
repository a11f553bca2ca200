/*
 * BusyCursor pushes the wait cursor onto the application's override stack when it is built and
 * pops it once: std::exchange clears m_active on the first restore(), so the destructor after an
 * explicit restore() pops nothing. centerOnScreen moves a window's frame to the middle of a
 * screen's available area.
 */
#include "widgets/WindowKit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <utility>

namespace kvor {

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    restore();
}

void BusyCursor::restore() {
    if (std::exchange(m_active, false)) QGuiApplication::restoreOverrideCursor();
}

void centerOnScreen(QWidget* window, QScreen* screen) {
    if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace kvor
