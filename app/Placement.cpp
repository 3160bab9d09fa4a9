#include "Placement.h"

#include "Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quiver {

namespace {

QRect AvailableFor(const QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The frame around the window's own area, as the window system drew it last.
QMargins FrameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

QRect DefaultWindowPlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    QSize size(std::max(480, available.width() * 3 / 5), std::max(360, available.height() * 3 / 5));
    size = size.boundedTo(available.size());
    QRect placement(QPoint(0, 0), size);
    placement.moveCenter(available.center());
    return placement;
}

QRect FitInto(QRect wanted, const QRect& available)
{
    wanted.setSize(wanted.size().boundedTo(available.size()));
    if (wanted.right() > available.right())
        wanted.moveRight(available.right());
    if (wanted.bottom() > available.bottom())
        wanted.moveBottom(available.bottom());
    if (wanted.left() < available.left())
        wanted.moveLeft(available.left());
    if (wanted.top() < available.top())
        wanted.moveTop(available.top());
    return wanted;
}

QRect FitFrameInto(const QRect& client, const QMargins& frame, const QRect& available)
{
    return FitInto(client + frame, available) - frame;
}

void RestorePlacement(QWidget& window)
{
    // Each axis is restored only when its stored edge lies on the primary screen with
    // room to grab the window; its size comes with it or not at all.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(800, 600);
    const QRect placement = DefaultWindowPlacement();
    int left = placement.left();
    int top = placement.top();
    QSize client = window.size();
    bool placed = false;
    if (Settings.WinPosX >= 0 && Settings.WinPosX < screenSize.width() - 40) {
        left = Settings.WinPosX;
        client.setWidth(Settings.WinPosW);
        placed = true;
    }
    if (Settings.WinPosY >= 0 && Settings.WinPosY < screenSize.height() - 40) {
        top = Settings.WinPosY;
        client.setHeight(Settings.WinPosH);
        placed = true;
    }
    if (placed) {
        // A size stored at another scale factor, or on a larger screen, must not leave
        // the window beyond reach; the frame is fitted once it is known.
        const QRect fitted = FitInto(QRect(QPoint(left, top), client),
                                     screen ? screen->availableGeometry() : QRect(QPoint(0, 0), screenSize));
        window.move(fitted.topLeft());
        window.resize(fitted.size());
    }
    if (Settings.WinPosMaxed == 1)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void KeepFrameOnScreen(QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    const QRect available = AvailableFor(window);
    if (available.contains(window.frameGeometry()))
        return;
    const QMargins frame = FrameOf(window);
    const QRect fitted = FitFrameInto(window.geometry(), frame, available);
    window.resize(fitted.size());
    // move() places the frame.
    window.move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void SavePlacement(const QWidget& window)
{
    // Un-maximising brings back the normal place, so that is what is kept.
    const bool maximised = window.isMaximized();
    const QMargins frame = FrameOf(window);
    const QRect normal = maximised ? window.normalGeometry() : window.geometry();
    Settings.WinPosX = normal.left() - frame.left();
    Settings.WinPosY = normal.top() - frame.top();
    Settings.WinPosW = normal.width();
    Settings.WinPosH = normal.height();
    Settings.WinPosMaxed = maximised ? 1 : 0;
}

}  // namespace quiver
