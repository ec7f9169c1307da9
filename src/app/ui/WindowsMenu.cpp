/*
 * Builds the window menu for an MDI area: two arrange actions wired straight to the area, a
 * separator, then one checkable entry per sub-window. The entries are rebuilt each time the menu
 * is about to show. Place sizes a new sub-window to most of the viewport and steps it diagonally
 * from the newest visible window.
 */
#include "app/ui/WindowsMenu.h"

#include "base/Language.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {
// A new window takes this part of the area, leaving room for a few cascade steps.
constexpr double WindowShare = 0.9;
} // namespace

// The initial Refresh leaves the arrange actions disabled and the separator hidden while the area
// is empty.
TWindowsMenu::TWindowsMenu(QMdiArea* area, QWidget* parent) : QMenu(SourceText("Окна"), parent), m_area(area)
{
    setObjectName(QStringLiteral("mWindows"));
    actCascade = addAction(SourceText("Расположить каскадом"));
    actCascade->setObjectName(QStringLiteral("actCascade"));
    actTile = addAction(SourceText("Расположить мозаикой"));
    actTile->setObjectName(QStringLiteral("actTile"));
    m_listStart = addSeparator();
    connect(actCascade, &QAction::triggered, m_area, &QMdiArea::cascadeSubWindows);
    connect(actTile, &QAction::triggered, m_area, &QMdiArea::tileSubWindows);
    connect(this, &QMenu::aboutToShow, this, &TWindowsMenu::Refresh);
    Refresh();
}

void TWindowsMenu::Refresh()
{
    // Only the window entries are rebuilt; the arrange actions and the separator stay.
    for (QAction* action : m_list)
        delete action;
    m_list.clear();
    // Creation order keeps each window's number stable whichever window is active.
    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    actCascade->setEnabled(!windows.isEmpty());
    actTile->setEnabled(!windows.isEmpty());
    m_listStart->setVisible(!windows.isEmpty());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        const QString title = window->widget() ? window->widget()->windowTitle() : window->windowTitle();
        // The first nine get their digit as the accelerator.
        QString text = number < 10 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
        // Ampersands are doubled so that a title such as "A&B" does not create an accelerator.
        text += QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = addAction(text);
        action->setObjectName(QStringLiteral("miWindow%1").arg(number));
        action->setCheckable(true);
        action->setChecked(window == m_area->activeSubWindow());
        // A minimised window is restored before activation, so choosing it actually shows it.
        connect(action, &QAction::triggered, this, [this, window] {
            if (window->isMinimized())
                window->showNormal();
            m_area->setActiveSubWindow(window);
        });
        m_list << action;
    }
}

void TWindowsMenu::Place(QMdiSubWindow* window)
{
    const QRect area = m_area->viewport()->rect();
    QStyleOptionTitleBar option;
    option.initFrom(window);
    // The step is at least 16 pixels, even when the style reports a smaller title bar.
    const int step = qMax(16, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    // For example, a 1000×800 viewport gives 900×720, which is then grown to the minimum size hint
    // and capped at the viewport.
    QSize size(int(area.width() * WindowShare), int(area.height() * WindowShare));
    size = size.expandedTo(window->minimumSizeHint()).boundedTo(area.size());

    // Cascade from the last window opened that is still on screen.
    QPoint position(0, 0);
    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (*it == window || !(*it)->isVisible() || (*it)->isMinimized() || (*it)->isMaximized())
            continue;
        position = (*it)->pos() + QPoint(step, step);
        break;
    }
    // For example, a previous window at (100,100) with a step of 20 gives (120,120); 120+900
    // exceeds 1000, so the window restarts at (0,0).
    if (position.x() < 0 || position.y() < 0 || position.x() + size.width() > area.width() ||
        position.y() + size.height() > area.height())
        position = QPoint(0, 0);
    window->setGeometry(QRect(position, size));
}
