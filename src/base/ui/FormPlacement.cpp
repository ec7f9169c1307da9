/*
 * Converts between a Qt window's state and geometry and TWindowPlacement. The normal rectangle is
 * recorded with the screen's logical resolution so that NormalRectAt can scale it back.
 * ConnectFormPlacement ties both directions to a form storage through lambdas holding a QPointer.
 * If the window is deleted before the storage, the getter then reports nothing and the setter does
 * nothing.
 */
#include "base/ui/FormPlacement.h"

#include "base/ZrJvFormStorage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {
int PixelsPerInch(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 96 is assumed.
    return screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
}

bool OnSomeScreen(const QRect& rect)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    // With no screens known, any rectangle counts as visible and is left in place.
    return QGuiApplication::screens().isEmpty();
}
} // namespace

TWindowPlacement WindowPlacementOf(const QWidget& window)
{
    TWindowPlacement p;
    const Qt::WindowStates state = window.windowState();
    if (state & Qt::WindowMinimized) {
        p.ShowCmd = TWindowPlacement::scMinimized;
        // A window minimised from maximised or full screen records that, so it reopens maximised.
        if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
            p.Flags |= TWindowPlacement::RestoreToMaximized;
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        p.ShowCmd = TWindowPlacement::scMaximized;
    }
    // A top-level window that is not normal keeps its normal geometry aside; one never shown has only its own.
    const QRect normal = window.normalGeometry();
    // A window in normal state, or one without a valid normal geometry, stores its current
    // geometry.
    p.NormalRect = normal.isValid() && state != Qt::WindowNoState ? normal : window.geometry();
    p.PixelsPerInch = PixelsPerInch(window);
    return p;
}

void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement)
{
    QRect rect = placement.NormalRectAt(PixelsPerInch(window));
    if (!OnSomeScreen(rect)) {
        // Keeps the size and moves the top-left to the primary screen's available area.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            rect.moveTopLeft(screen->availableGeometry().topLeft());
    }
    window.setGeometry(rect);
    // Only the minimised and maximised bits are replaced; other state bits stay as they were.
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.OpensMaximized())
        state |= Qt::WindowMaximized;
    window.setWindowState(state);
}

void ConnectFormPlacement(TZrJvFormStorage& storage, QWidget* window)
{
    QPointer<QWidget> guarded(window);
    storage.SetPlacementHandlers(
        [guarded]() -> std::optional<TWindowPlacement> {
            if (!guarded)
                return std::nullopt;
            return WindowPlacementOf(*guarded);
        },
        [guarded](const TWindowPlacement& placement) {
            if (guarded)
                ApplyWindowPlacement(*guarded, placement);
        });
}
