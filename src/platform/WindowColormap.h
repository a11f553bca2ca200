#pragma once
// Every native window of the program on X11 uses the screen's own colormap where its visual is the
// screen's default one.
//
// Qt gives each window a colormap of its own even for the default visual. On a true-colour screen
// that changes nothing on the screen, but tools that read the screen back (xwd and the screenshot
// and test scripts built on it) then treat the program's windows as regions of another visual:
// they read a window that lies wholly inside a lower window of the program from that lower window,
// whose covered part the X server returns black. With the screen's colormap the screen reads back
// as it is shown. Windows of any other visual keep the colormap Qt gave them.
class QObject;

namespace kvor::sys {

// Watches the application's windows from now on and gives each native window, as it is created,
// the screen's colormap. Does nothing off X11; a second call does nothing.
void useScreenColormapForWindows(QObject* application);

} // namespace kvor::sys
