#pragma once

#include "model/Guide.h"

#include <memory>
#include <vector>

// The guides of a package or of a report; a report's list looks in the package's list after its own.
class TGuideList
{
public:
    // The guides announce their changes through events (none outside a package).
    TGuideList(const QString& localizationVersion, TGuideList* parent, TPackageEvents* events = nullptr);

    void LoadGuides(TXMLNode element);
    TGuide* AddGuide(TXMLNode element);
    // Searches this list, then the parent chain; reports "Не найден справочник" through mode when none has it.
    TGuide* FindGuide(const QString& name, int mode);
    // FindGuide on list; without a list the guide is reported missing the same way.
    static TGuide* FindIn(TGuideList* list, const QString& name, int mode);

    // The type a local-data file names in its header.
    static QString LocalizationPackageType() { return QStringLiteral("Localization (for VELT Tallix)"); }
    // Writes the guides' local data to a file (replaced atomically); guides in the list's current order.
    void SaveLocalization(const QString& fileName) const;
    // Merges a local-data file into the guides. A file of another type or local-data version is refused before
    // anything changes; an error inside one guide stops the merge there, the guides before keep what they took.
    void LoadLocalization(const QString& fileName);

    bool GetModified() const;
    void ClearModified();

    int Count() const { return int(m_guides.size()); }
    TGuide* Guide(int index) const { return m_guides[size_t(index)].get(); }
    const QString& LocalizationVersion() const { return m_localizationVersion; }
    TGuideList* Parent() const { return m_parent; }
    TPackageEvents* Events() const { return m_events; }

private:
    std::vector<std::unique_ptr<TGuide>> m_guides;
    QString m_localizationVersion;
    TGuideList* m_parent = nullptr;
    TPackageEvents* m_events = nullptr;
    bool m_sorted = false;
};
