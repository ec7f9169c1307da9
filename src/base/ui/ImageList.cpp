/*
 * Loads main-window icons by index from the resource files, caching each one, and registers the
 * resource bundle once.
 */
#include "base/ui/ImageList.h"

#include <QHash>

QIcon MainImage(int index)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, QIcon(QStringLiteral(":/icons/img%1.svg").arg(index, 2, 10, QLatin1Char('0'))));
    return *it;
}

void InitResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(resources);
        done = true;
    }
}
