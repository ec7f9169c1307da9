/*
 * Keeps one handler for the whole program and gives a window an F1 shortcut that passes that
 * window's page to the handler, with errors routed through Guarded.
 */
#include "base/ui/HelpKey.h"

#include "base/Dialogs.h"

#include <QShortcut>
#include <QWidget>

namespace {
THelpHandler& Handler()
{
    static THelpHandler handler;
    return handler;
}
} // namespace

void SetHelpHandler(THelpHandler handler)
{
    Handler() = std::move(handler);
}

void AddHelpKey(QWidget* window, const QString& page)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("scHelp"));
    QObject::connect(key, &QShortcut::activated, window, [window, page] {
        // The handler is looked up at each press, so F1 keys added before SetHelpHandler start
        // working once a handler is set.
        if (Handler())
            Guarded([&] { Handler()(page, window); });
    });
}
