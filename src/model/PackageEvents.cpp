#include "model/PackageEvents.h"

#include "base/Messager.h"
#include "model/Guide.h"

#include <algorithm>
#include <atomic>

namespace {
int NextPackageSerial()
{
    // Packages may be opened on several threads at once (the package check).
    static std::atomic<int> serial{0};
    return ++serial;
}
} // namespace

TPackageEvents::TPackageEvents() : m_scope(QStringLiteral("#%1/").arg(NextPackageSerial()))
{
}

void TPackageEvents::Subscribe(IPackageObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TPackageEvents::Unsubscribe(IPackageObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void TPackageEvents::NodeChanged(TReportNode* node)
{
    // A copy: an observer may unsubscribe while it hears the news.
    const std::vector<IPackageObserver*> observers = m_observers;
    for (IPackageObserver* observer : observers)
        observer->NodeChanged(node);
}

void TPackageEvents::GuideSaved(const TGuide* guide)
{
    Messager().Send(HubName(guide->Name()));
}
