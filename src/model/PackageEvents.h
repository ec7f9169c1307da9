#pragma once

#include <QString>

#include <vector>

class TGuide;
class TReport;
class TReportNode;

// What a package's objects announce; the package tree and the report windows listen. Everything is scoped to
// one package, so two open packages never hear each other.
class IPackageObserver
{
public:
    virtual ~IPackageObserver() = default;
    // A node's unsaved-changes flag or caption changed.
    virtual void NodeChanged(TReportNode* node) = 0;
};

class TPackageEvents
{
public:
    TPackageEvents();
    TPackageEvents(const TPackageEvents&) = delete;
    TPackageEvents& operator=(const TPackageEvents&) = delete;

    void Subscribe(IPackageObserver* observer);
    void Unsubscribe(IPackageObserver* observer);

    void NodeChanged(TReportNode* node);
    // A guide was changed and saved: every lookup and report of this package that follows it is refreshed
    // through the change hub.
    void GuideSaved(const TGuide* guide);

    // The change hub is process-wide and two packages may hold the same report ids and guide names: the names
    // and messages a package's objects register carry this package's own prefix.
    QString HubName(const QString& name) const { return m_scope + name; }
    static QString HubName(const TPackageEvents* events, const QString& name)
    {
        return events ? events->HubName(name) : name;
    }

private:
    QString m_scope;
    std::vector<IPackageObserver*> m_observers;
};
