#pragma once

#include "base/WindowPlacement.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TZrJvAppXMLFileStorage;

// One window's part of the settings: its placement under a base path and, optionally, named values under a
// sub-path of it. It attaches itself to the default storage that exists when it is created, so no window
// needs a link to the main window. Named values live in memory; RestoreFormPlacement fills them from the
// settings tree and SaveFormPlacement copies them back.
class TZrJvFormStorage
{
public:
    using TPlacementGetter = std::function<std::optional<TWindowPlacement>()>;
    using TPlacementSetter = std::function<void(const TWindowPlacement&)>;

    // basePath like "fmReports"; valuesSubPath like "values" (empty: the window keeps no named values).
    explicit TZrJvFormStorage(const QString& basePath, const QString& valuesSubPath = QString());
    ~TZrJvFormStorage();
    TZrJvFormStorage(const TZrJvFormStorage&) = delete;
    TZrJvFormStorage& operator=(const TZrJvFormStorage&) = delete;

    // nullptr when there was no default storage at creation, or once it is gone.
    TZrJvAppXMLFileStorage* AppStorage() const { return m_appStorage; }
    // With a trailing backslash: "fmReports\".
    const QString& AppStoragePath() const { return m_basePath; }
    QString ValuePath(const QString& name) const;
    // An inactive storage keeps nothing: restoring and saving do nothing.
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // Declares a named value; its default gives its type (text, boolean or integer). Names ignore ASCII case.
    void AddValue(const QString& name, const QVariant& defaultValue);
    bool HasValue(const QString& name) const;
    QStringList ValueNames() const;
    QVariant DefaultValue(const QString& name) const;
    // The current value in its default's type; one that does not convert reads as the default.
    // Raises Exception for a name that was never declared.
    QVariant ReadValue(const QString& name) const;
    // Replaces the value in memory, as given: it reaches the tree with the next save.
    void WriteValue(const QString& name, const QVariant& value);

    // How the window reports and takes its placement; a window without them keeps only named values.
    void SetPlacementHandlers(TPlacementGetter getter, TPlacementSetter setter);

    // Placement (when one is stored) and named values from the tree.
    void RestoreFormPlacement();
    // Placement and named values into the tree.
    void SaveFormPlacement();

private:
    friend class TZrJvAppXMLFileStorage;

    struct TValue
    {
        QString Name;
        QVariant Default;
        QVariant Value;
    };
    qsizetype IndexOf(const QString& name) const; // names compare with ASCII letter case ignored
    size_t Require(const QString& name) const;    // raises Exception for an unknown name

    TZrJvAppXMLFileStorage* m_appStorage = nullptr;
    QString m_basePath;
    QString m_valuesSubPath;
    bool m_active = true;
    std::vector<TValue> m_values;
    TPlacementGetter m_getPlacement;
    TPlacementSetter m_setPlacement;
};
