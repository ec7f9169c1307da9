/*
 * Keeps one page viewer for the whole program. ShowHelpPage calls it through Guarded, and
 * AttachHelpPage binds F1 on a window to ShowHelpPage.
 */
#include "base/ui/HelpPage.h"

#include "base/Dialogs.h"

#include <QShortcut>
#include <QString>
#include <QWidget>

namespace {
THelpPageViewer& Viewer()
{
    static THelpPageViewer viewer;
    return viewer;
}
} // namespace

void SetHelpPageViewer(THelpPageViewer viewer)
{
    Viewer() = std::move(viewer);
}

void ShowHelpPage(const QString& page, QWidget* window)
{
    // An empty viewer makes this do nothing, so windows can attach F1 before the shell has set a
    // viewer.
    if (Viewer())
        Guarded([&] { Viewer()(page, window); });
}

void AttachHelpPage(QWidget* window, const QString& page)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // F1 fires while focus is on the window itself or on any widget inside it.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, page] { ShowHelpPage(page, window); });
}
