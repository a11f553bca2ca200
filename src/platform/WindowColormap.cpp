/*
 * Gives X11 windows the screen's default colormap when they use the screen's default visual. Only
 * builds with xcb, and not on Windows, compile the X11 part. A ColormapWatcher is installed as an
 * application-wide event filter and corrects each window when its native surface is created.
 * Windows that already exist are corrected once, at installation. The watcher's object name lets a
 * second call find it and return without installing another one.
 */
#include "platform/WindowColormap.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstdlib>

#if defined(KVOR_HAVE_XCB) && QT_CONFIG(xcb) && !defined(Q_OS_WIN)
// Everything X11 below depends on this single switch.
#define KVOR_X11_COLORMAPS 1
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace kvor::sys {

namespace {

#if defined(KVOR_X11_COLORMAPS)
const xcb_screen_t* screenOfRoot(xcb_connection_t* connection, xcb_window_t root) {
    // Walks the screens of the connection's setup and returns the one whose root window is given,
    // or null when none matches.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

void useScreenColormap(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    // Both requests are sent before either reply is awaited, so the two replies cost a single
    // round trip.
    const auto geometryCookie = xcb_get_geometry(connection, window);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    // Either reply may be null when its request fails; in that case the window is left unchanged.
    if (attributes && geometry) {
        const xcb_screen_t* screen = screenOfRoot(connection, geometry->root);
        // The screen's colormap belongs to its default visual only; any other stays as Qt made it.
        if (screen && attributes->visual == screen->root_visual &&
            attributes->colormap != screen->default_colormap) {
            const uint32_t colormap = screen->default_colormap;
            xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
            // Sends the change at once instead of leaving it queued until the next flush.
            xcb_flush(connection);
        }
    }
    // xcb replies are malloc'd and belong to the caller; free of a null reply does nothing.
    std::free(attributes);
    std::free(geometry);
}

class ColormapWatcher final : public QObject {
public:
    // The name by which a second install finds this watcher among the application's children.
    static constexpr const char* kName = "kvor_screen_colormap_watcher";

    // The application parent owns the watcher and deletes it along with itself.
    ColormapWatcher(QObject* parent, xcb_connection_t* connection)
        : QObject(parent), m_connection(connection) {
        setObjectName(QLatin1String(kName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->handle())
                useScreenColormap(m_connection, xcb_window_t(window->winId()));
        }
        // Returns false so that the event still reaches the window and Qt.
        return false;
    }

private:
    xcb_connection_t* m_connection;
};
#endif

} // namespace

void useScreenColormapForWindows(QObject* application) {
#if defined(KVOR_X11_COLORMAPS)
    // A program without a GUI application object, or one not running on X11, gets no native
    // interface.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!application || !x11 || !x11->connection()) return;
    // Only direct children are searched, which is where a previous call placed its watcher.
    if (application->findChild<QObject*>(QLatin1String(ColormapWatcher::kName), Qt::FindDirectChildrenOnly))
        return;
    // A filter on the application sees the events of every object, so every new window passes
    // through it.
    application->installEventFilter(new ColormapWatcher(application, x11->connection()));
    // Windows that exist already, such as a splash shown before this call.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) useScreenColormap(x11->connection(), xcb_window_t(window->winId()));
#else
    Q_UNUSED(application);
#endif
}

} // namespace kvor::sys
