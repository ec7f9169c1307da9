#include "model/GuideList.h"

#include "base/Format.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"

#include <algorithm>

TGuideList::TGuideList(const QString& localizationVersion, TGuideList* parent, TPackageEvents* events)
    : m_localizationVersion(localizationVersion), m_parent(parent), m_events(events)
{
}

void TGuideList::LoadGuides(TXMLNode element)
{
    ForEachElement(element, [this](TXMLNode child) {
        if (SameNameNoCase(child, "guide"))
            AddGuide(child);
    });
}

TGuide* TGuideList::AddGuide(TXMLNode element)
{
    m_guides.push_back(std::make_unique<TGuide>(element));
    m_guides.back()->SetEvents(m_events);
    m_sorted = false;
    return m_guides.back().get();
}

TGuide* TGuideList::FindGuide(const QString& name, int mode)
{
    auto less = [](const std::unique_ptr<TGuide>& a, const QString& b) {
        return a->Name().compare(b, Qt::CaseInsensitive) < 0;
    };
    if (!m_sorted) {
        // Stable, so that of two guides with the same name the first in the document is found.
        std::stable_sort(m_guides.begin(), m_guides.end(), [](const auto& a, const auto& b) {
            return a->Name().compare(b->Name(), Qt::CaseInsensitive) < 0;
        });
        m_sorted = true;
    }
    auto it = std::lower_bound(m_guides.begin(), m_guides.end(), name, less);
    if (it != m_guides.end() && (*it)->Name().compare(name, Qt::CaseInsensitive) == 0)
        return it->get();
    if (m_parent)
        return m_parent->FindGuide(name, mode);
    ReportXMLError(Fmt(Translate("Не найден справочник: \"%s\""), name), mode);
    return nullptr;
}

TGuide* TGuideList::FindIn(TGuideList* list, const QString& name, int mode)
{
    if (list)
        return list->FindGuide(name, mode);
    ReportXMLError(Fmt(Translate("Не найден справочник: \"%s\""), name), mode);
    return nullptr;
}

bool TGuideList::GetModified() const
{
    return std::any_of(m_guides.begin(), m_guides.end(), [](const auto& g) { return g->GetModified(); });
}

void TGuideList::ClearModified()
{
    for (auto& g : m_guides)
        g->SetModified(false);
}
