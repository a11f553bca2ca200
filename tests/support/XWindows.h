#pragma once
// What the X server itself holds about the test's windows, read with the X tools rather than from
// the widgets: a window's pixels as the screen shows them (xwd), the window manager's stacking
// order and active window (xprop on the root window), a window's frame on the screen and the window
// seen at a point (xwininfo, xprop).
// For tests that run in a virtual X server of their own (kvor_test with X11 or X11_WM).
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWindow>

namespace kvor::testing::x11 {

inline QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(15000);
    if (ok) *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return tool.readAllStandardOutput();
}

// The window's pixels as the X server shows them now (what lies on top of it included), read by
// xwd and decoded by xwdtopnm; a null image when the window cannot be read.
inline QImage captureWindow(WId window) {
    bool ok = false;
    const QByteArray ppm = runTool(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("xwd -silent -id %1 | xwdtopnm 2>/dev/null").arg(window)}, &ok);
    QImage image;
    if (!ok || !image.loadFromData(ppm, "PPM")) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

// How many colours the image holds, counted up to the given limit.
inline int colourCount(const QImage& image, int limit = 16) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(line[x]);
            if (colours.size() >= limit) return limit;
        }
    }
    return int(colours.size());
}

// The windows of the root property (a list of window ids such as _NET_CLIENT_LIST_STACKING, bottom
// first), or the one window of _NET_ACTIVE_WINDOW; empty without a window manager.
inline QList<WId> rootWindows(const char* property) {
    const QString text = QString::fromLatin1(
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)}));
    QList<WId> ids;
    const qsizetype hash = text.indexOf(u'#');
    if (hash < 0) return ids;
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& m : number.globalMatch(text.mid(hash)))
        if (const WId id = m.captured().toULongLong(nullptr, 16)) ids << id;
    return ids;
}
inline QList<WId> stackingOrder() {
    return rootWindows("_NET_CLIENT_LIST_STACKING");
}
inline WId activeWindow() {
    const QList<WId> ids = rootWindows("_NET_ACTIVE_WINDOW");
    return ids.isEmpty() ? 0 : ids.first();
}

// The window on the screen with the frame that the window manager put around it
// (_NET_FRAME_EXTENTS), from the X server's own geometry of the window (xwininfo).
inline QRect frameGeometry(WId window) {
    const QString info = QString::fromLatin1(
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}));
    auto value = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return re.match(info).captured(1).toInt();
    };
    QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
    const QString extents =
        QString::fromLatin1(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                              QStringLiteral("_NET_FRAME_EXTENTS")}));
    static const QRegularExpression numbers(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch m = numbers.match(extents);
    if (m.hasMatch())
        client.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                      m.captured(4).toInt());
    return client;
}

// The managed window that is seen at the point (screen coordinates): the topmost one in the window
// manager's stacking order whose frame holds the point; 0 when none does.
inline WId windowAt(const QPoint& point) {
    const QList<WId> stacking = stackingOrder();
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
        if (frameGeometry(*it).contains(point)) return *it;
    return 0;
}

} // namespace kvor::testing::x11
