/*
 * Sets up a guide-key column. It reads the column data and loads its lookup list from the required
 * "lookup" child through the report's guides. When that list names a source guide, it registers
 * with Messager so that changes to that guide call RefreshControl, and the destructor removes this
 * registration. ReInit and HasItem look guides up again on every call through the description's
 * report.
 */
#include "model/GuideKey.h"

#include "base/Messager.h"
#include "model/Description.h"
#include "model/GuideList.h"
#include "model/PackageEvents.h"
#include "model/Report.h"
#include "base/XMLHelpers.h"

namespace {
// Null when the description or its report is missing; FindIn then reports the guide as missing
// through its mode.
TGuideList* GuidesOf(const TDescription* description)
{
    return description && description->Report() ? description->Report()->Guides() : nullptr;
}
} // namespace

TGuideKey::TGuideKey(TFieldKind kind, TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group,
                     int order)
    : TOrderField(kind, description, group, order)
{
    ReadColumn(node);
    ReadCommon(node, subst);
    // With xeRaise, a column without "lookup" fails here, before anything is registered with
    // Messager.
    m_lookupNode = FindChildNode(node, QStringLiteral("lookup"), xeRaise);
    // onlyUsed is false, so items not in use are loaded too; their state is kept in each entry's
    // TGuideItem.
    m_items.Load(m_lookupNode, GuidesOf(description), false);
    if (!SourceGuide().isEmpty()) {
        const TReport* report = description ? description->Report() : nullptr;
        const qint64 reportId = report ? report->ReportID() : 0;
        TPackageEvents* events = report ? report->Events() : nullptr;
        // The entry name joins the report ID (0 without a report) and the field name, for example
        // report 12 and field "grade" give "12_grade", so same-named fields of different reports
        // get separate entries.
        m_registeredName = TPackageEvents::HubName(events, QString::number(reportId) + QLatin1Char('_') + Name());
        // The callback captures this, so the destructor's Unregister is what stops calls to a
        // field that no longer exists.
        Messager().Register(m_registeredName, TPackageEvents::HubName(events, SourceGuide()),
                            [this](const QString&) { RefreshControl(QString()); });
    }
}

TGuideKey::~TGuideKey()
{
    if (m_registeredName.isEmpty())
        return;
    try {
        Messager().Unregister(m_registeredName);
    } catch (...) {
        // Only raised while a message is being sent; a destructor has no way to pass it on.
    }
}

void TGuideKey::ReInit()
{
    TGuideList* guides = GuidesOf(Description());
    ForEachElement(m_lookupNode, [&](TXMLNode child) {
        if (!SameNameNoCase(child, "items"))
            return;
        const QString guideName = GetAttr(child, QStringLiteral("sourceguide"), QString(), xeRaise);
        const QString fieldId = GetAttr(child, QStringLiteral("fieldid"), QString(), xeRaise);
        // Every "items" child is re-read from the guide it names, not only from the source guide;
        // a guide that has gone missing raises.
        TGuideList::FindIn(guides, guideName, xeRaise)->ReInitList(m_items, fieldId);
    });
}

void TGuideKey::RefreshControl(const QString&) {}

bool TGuideKey::HasItem(const QString& id) const
{
    TGuideList* guides = GuidesOf(Description());
    TGuide* guide = TGuideList::FindIn(guides, SourceGuide(), xeSilent);
    return guide && guide->HasItem(id);
}
