/*
 * Holds a group's members in insertion order, each under the name it was listed with, and owns
 * them. The walks recurse into member groups by checking for fkGroupField and downcasting.
 * Collect, FindByName and GetUniqueKeyFields append to the caller's list and never clear it.
 */
#include "model/GroupField.h"

#include "model/FieldOfCDS.h"

TGroupField::TGroupField(TXMLNode node, const TSubst& subst, TDescription* description)
    : TReportField(fkGroupField, description, nullptr)
{
    ReadCommon(node, subst);
}

TGroupField::~TGroupField() = default;

void TGroupField::AddMember(const QString& listedName, std::unique_ptr<TReportField> field)
{
    m_members.push_back(TMember{listedName, std::move(field)});
}

void TGroupField::Collect(TFieldList& list, TFieldKinds kinds) const
{
    for (const TMember& member : m_members) {
        // A member is appended before its subtree is walked, so a group comes before its members.
        if (HasKind(kinds, member.Field->Kind()))
            list.push_back(TFieldEntry{member.Name, member.Field.get()});
        if (member.Field->Kind() == fkGroupField)
            static_cast<const TGroupField*>(member.Field.get())->Collect(list, kinds);
    }
}

void TGroupField::FindByName(const QString& name, TFieldList& list, TFieldKinds kinds) const
{
    for (const TMember& member : m_members) {
        const auto* group =
            member.Field->Kind() == fkGroupField ? static_cast<const TGroupField*>(member.Field.get()) : nullptr;
        // A matching group's subtree is appended before the group itself, the reverse of Collect's
        // order, and it is not searched again for name.
        if (member.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (group)
                group->Collect(list, kinds);
            if (HasKind(kinds, member.Field->Kind()))
                list.push_back(TFieldEntry{member.Name, member.Field.get()});
        } else if (group) {
            group->FindByName(name, list, kinds);
        }
    }
}

void TGroupField::GetUniqueKeyFields(TFieldList& list) const
{
    for (const TMember& member : m_members) {
        const TFieldKind kind = member.Field->Kind();
        // Only these three kinds are cast to TFieldOfCDS, and only direct members are looked at.
        if (kind != fkFilterParam && kind != fkFieldGroupParam && kind != fkDBCode)
            continue;
        if (static_cast<const TFieldOfCDS*>(member.Field.get())->Unique())
            list.push_back(TFieldEntry{member.Name, member.Field.get()});
    }
}

namespace {
void AddCompositeParam(const TReportField& field, QStringList& list)
{
    // A field outside any repeater has no substitution levels and gives no line.
    if (field.Subst().Levels() == 0)
        return;
    const QString name = field.SubstParamNames().last().trimmed();
    const QString prefix = name + QLatin1Char('=');
    // The first line for a parameter name wins, compared case-insensitively, so fields repeated
    // under "region" give one "region=" line.
    for (const QString& line : list)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return;
    list << prefix + field.NodeKey().trimmed();
}
} // namespace

void TGroupField::GetCompositeParams(QStringList& list) const
{
    // The group itself is checked before its members.
    AddCompositeParam(*this, list);
    for (const TMember& member : m_members) {
        if (member.Field->Kind() == fkGroupField)
            static_cast<const TGroupField*>(member.Field.get())->GetCompositeParams(list);
        else
            AddCompositeParam(*member.Field, list);
    }
}
