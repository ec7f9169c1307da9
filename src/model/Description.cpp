/*
 * Builds a report description's field tree from its XML element. The constructor first counts,
 * without building anything, how many fields the "groupfield" root would expand to, and raises
 * above MaxFields or MaxNesting. Only then does it build the root group and load its members
 * recursively. LoadGroupMembers creates one field object per recognised element, handing out
 * numbers from the shared order counter to data fields and parameters. Repeaters go to Repeater,
 * which loads their content once per lookup-list entry with an extended substitution. AllFields
 * gathers the finished tree once and keeps the list.
 */
#include "model/Description.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Messager.h"
#include "model/CalcField.h"
#include "model/DBCode.h"
#include "model/DataField.h"
#include "model/LookupGrid.h"
#include "model/LookupParam.h"
#include "model/PackageEvents.h"
#include "model/Report.h"
#include "base/XMLHelpers.h"
#include "model/LookupList.h"

#include <algorithm>

TDescription::TDescription(TXMLNode node, TReport* report) : m_node(node), m_report(report)
{
    TXMLNode root = FindChildNode(node, QStringLiteral("groupfield"), xeRaise);
    // The count runs before any field or repeater registration exists, so an oversized description
    // fails with nothing half built; counting starts at depth 1 for the root.
    if (CountMembers(root, 1) > MaxFields)
        throw Exception(Fmt(Translate("Описание отчета \"%s\" разворачивается более чем в %d полей"),
                            m_report ? m_report->Title() : QString(), QString::number(MaxFields)));
    m_rootGroup = std::make_unique<TGroupField>(root, TSubst(), this);
    LoadGroupMembers(root, m_rootGroup.get(), TSubst());
}

TDescription::~TDescription() = default;

const TFieldList& TDescription::AllFields()
{
    // Built on the first call and reused after that, so every later call returns the same list.
    if (!m_allFields) {
        m_allFields.emplace();
        m_rootGroup->Collect(*m_allFields, AllFieldKinds);
    }
    return *m_allFields;
}

qint64 TDescription::CountMembers(TXMLNode element, int depth) const
{
    if (depth > MaxNesting)
        throw Exception(Fmt(Translate("Описание отчета \"%s\" вкладывает группы глубже %d уровней"),
                            m_report ? m_report->Title() : QString(), QString::number(MaxNesting)));
    qint64 count = 0;
    ForEachElement(element, [&](TXMLNode child) {
        // Once the count passes MaxFields, each remaining sibling is skipped; the caller only
        // needs to know the limit was exceeded.
        if (count > MaxFields)
            return;
        if (SameNameNoCase(child, "field") || SameNameNoCase(child, "calcfield") ||
            SameNameNoCase(child, "filterparam") || SameNameNoCase(child, "fieldgroupparam") ||
            SameNameNoCase(child, "dbcode")) {
            ++count;
        } else if (SameNameNoCase(child, "groupfield")) {
            // A group counts itself plus its members one level deeper, e.g. a group of three
            // fields counts 4.
            count += 1 + CountMembers(child, depth + 1);
        } else if (SameNameNoCase(child, "repeater")) {
            // A repeater that cannot be read counts nothing here: building it raises the error in its place.
            qint64 entries = 0;
            // The list is loaded with the same arguments Repeater uses, so the count matches the
            // entries that would be built.
            try {
                TLookupList list;
                list.Load(FindChildNode(child, QStringLiteral("source"), xeRaise),
                          m_report ? m_report->Guides() : nullptr, true);
                entries = list.Count();
            } catch (const Exception&) {
                return;
            }
            if (entries == 0)
                return;
            // The content is counted once and multiplied by the entries, e.g. 50 entries of 400
            // fields give 20000, exactly MaxFields and still accepted. A nesting error from this
            // call is not caught by the try above.
            const qint64 each =
                CountMembers(FindChildNode(child, QStringLiteral("content"), xeSilent), depth + 1);
            // Both factors are at most MaxFields + 1 here, so the product cannot overflow.
            count += std::min(entries, MaxFields + 1) * std::min(each, MaxFields + 1);
        }
    });
    return count;
}

void TDescription::LoadGroupMembers(TXMLNode element, TGroupField* group, const TSubst& subst)
{
    ForEachElement(element, [&](TXMLNode child) {
        if (SameNameNoCase(child, "field")) {
            // Data fields take the next order number; calc fields and groups take none.
            auto field = std::make_unique<TDataField>(child, subst, this, group, m_orderCounter++);
            // The name is read before the field is moved into the group.
            const QString name = field->Name();
            group->AddMember(name, std::move(field));
        } else if (SameNameNoCase(child, "calcfield")) {
            auto field = std::make_unique<TCalcField>(child, subst, this, group);
            const QString name = field->Name();
            group->AddMember(name, std::move(field));
        } else if (SameNameNoCase(child, "groupfield")) {
            auto nested = std::make_unique<TGroupField>(child, subst, this);
            TGroupField* nestedGroup = nested.get();
            const QString name = nested->Name();
            // The nested group is added before its members, so it precedes them in document order.
            group->AddMember(name, std::move(nested));
            LoadGroupMembers(child, nestedGroup, subst);
        } else if (SameNameNoCase(child, "repeater")) {
            Repeater(child, group, subst);
        } else if (SameNameNoCase(child, "filterparam") || SameNameNoCase(child, "fieldgroupparam") ||
                   SameNameNoCase(child, "dbcode")) {
            // Listed under the name as written: the window and the saved parameters refer to it that way.
            const QString written = GetAttr(child, QStringLiteral("name"), QString(), xeRaise);
            // The number is taken before the constructor runs, whichever of the three kinds is
            // built.
            const int order = m_orderCounter++;
            std::unique_ptr<TReportField> field;
            if (SameNameNoCase(child, "filterparam"))
                field = std::make_unique<TLookupParam>(child, subst, this, group, order);
            else if (SameNameNoCase(child, "fieldgroupparam"))
                field = std::make_unique<TLookupGrid>(child, subst, this, group, order);
            else
                field = std::make_unique<TDBCode>(child, subst, this, group, order);
            group->AddMember(written, std::move(field));
        }
    });
}

void TDescription::Repeater(TXMLNode element, TGroupField* group, const TSubst& subst)
{
    // A repeater missing "source", "content" or "paramname" raises.
    TXMLNode source = FindChildNode(element, QStringLiteral("source"), xeRaise);
    TXMLNode content = FindChildNode(element, QStringLiteral("content"), xeRaise);
    const QString paramName = GetAttr(element, QStringLiteral("paramname"), QString(), xeRaise);

    TLookupList entries;
    entries.Load(source, m_report ? m_report->Guides() : nullptr, true);

    // Only a list drawn from a guide, with a report present, registers for changes.
    if (!entries.SourceGuide().isEmpty() && m_report) {
        TReport* report = m_report;
        // The repeated fields come from the guide's items: a change of the guide rebuilds the open report.
        Messager().Register(report->HubName(), TPackageEvents::HubName(report->Events(), entries.SourceGuide()),
                            [report](const QString&) { report->RequestRebuild(); });
    }

    // Each entry loads the same content into the same group, so repeated fields become siblings;
    // the substitution carries the entry's key and title under paramName.
    for (int i = 0; i < entries.Count(); ++i) {
        const TLookupEntry& entry = entries.Entry(i);
        LoadGroupMembers(content, group, subst.Extended(entry.Key, entry.Title, paramName));
    }
}
