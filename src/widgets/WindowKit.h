#pragma once
// What the windows of the program share beside the interaction seam: the busy cursor while a step
// runs on the user-interface thread, and placing a window in the middle of its screen.
class QScreen;
class QWidget;

namespace kvor {

// The busy cursor from construction until restore() or the end of the scope, whichever comes
// first; restored on every path, once.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void restore();

private:
    bool m_active = true;
};

// Moves the window, frame included, to the middle of the screen's room beside its panels. Without a
// screen given: the window's own screen, else the primary one.
void centerOnScreen(QWidget* window, QScreen* screen = nullptr);

} // namespace kvor
