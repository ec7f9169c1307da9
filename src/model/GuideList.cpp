/*
 * Holds the guides of a package or a report. It finds them by name by sorting lazily and falling
 * back on the parent list, tracks their modified flags, and writes or merges the local-data file.
 * AddGuide marks the list unsorted, so the next FindGuide sorts m_guides again. That sort changes
 * which guide Guide(i) returns and the order in which SaveLocalization writes them.
 */
#include "model/GuideList.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"

#include <QFile>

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
    // Each guide gets the list's event hub, so a guide added later announces its changes like a
    // loaded one.
    m_guides.back()->SetEvents(m_events);
    m_sorted = false;
    return m_guides.back().get();
}

TGuide* TGuideList::FindGuide(const QString& name, int mode)
{
    // Lower-bound comparator: a stored guide against the searched name, case ignored.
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
    // With duplicate names, lower_bound stops on the first of the equal run, which the stable sort
    // left in document order.
    auto it = std::lower_bound(m_guides.begin(), m_guides.end(), name, less);
    if (it != m_guides.end() && (*it)->Name().compare(name, Qt::CaseInsensitive) == 0)
        return it->get();
    // Reached only when this list lacks the name, so a report's guide hides a package guide with
    // the same name.
    if (m_parent)
        return m_parent->FindGuide(name, mode);
    // Whether this raises depends on mode; with a mode that does not raise, the caller gets
    // nullptr.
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
    // True as soon as any guide is modified; an empty list gives false.
    return std::any_of(m_guides.begin(), m_guides.end(), [](const auto& g) { return g->GetModified(); });
}

void TGuideList::ClearModified()
{
    for (auto& g : m_guides)
        g->SetModified(false);
}

void TGuideList::SaveLocalization(const QString& fileName) const
{
    // The header written here carries the type and version that LoadLocalization checks before
    // merging.
    TXMLDocumentPtr document = NewXMLDocument(QStringLiteral("tallix"));
    TXMLNode root = document->DocumentElement();
    TXMLNode info = root.append_child("info");
    SetChildText(info, QStringLiteral("packagetype"), LocalizationPackageType());
    SetChildText(info, QStringLiteral("version"), m_localizationVersion);
    TXMLNode guides = root.append_child("guides");
    for (const auto& guide : m_guides)
        guide->WriteLocalization(guides);
    document->SaveToFile(fileName);
}

void TGuideList::LoadLocalization(const QString& fileName)
{
    // The file is read inside its own scope, so it is closed before the header is checked.
    TXMLDocument document;
    {
        QFile file(fileName);
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(FileErrorText(file));
            document.LoadFromBytes(file.readAll());
        } catch (const Exception& e) {
            // Open and parse errors alike are raised again with the file name in front, so the
            // user sees which file failed.
            throw Exception(
                Fmt(Translate("Не удалось прочитать файл локальных данных \"%s\": %s"), fileName, e.Message()));
        }
    }
    TXMLNode root = GetDocumentElement(document, xeRaise);
    TXMLNode info = FindChildNode(root, QStringLiteral("info"), xeRaise);
    const QString type = GetChildText(info, QStringLiteral("packagetype"), QString(), xeRaise);
    // Type and version are compared ignoring ASCII letter case only.
    if (!SameTextAscii(type, LocalizationPackageType()))
        throw Exception(Fmt(Translate("Ожидался тип файла: \"%s\". Найден: \"%s\""), LocalizationPackageType(), type));
    const QString version = GetChildText(info, QStringLiteral("version"), QString(), xeRaise);
    if (!SameTextAscii(version, m_localizationVersion))
        throw Exception(
            Fmt(Translate("Ожидалась версия файла: \"%s\". Найдена: \"%s\""), m_localizationVersion, version));
    TXMLNode guides = FindChildNode(root, QStringLiteral("guides"), xeRaise);
    // Each guide picks out its own part of "guides"; they are visited in the list's current,
    // possibly sorted, order.
    for (const auto& guide : m_guides)
        guide->MergeLocalization(guides);
}
