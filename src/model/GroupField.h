#pragma once

#include "model/ReportField.h"

#include <memory>

// A group of fields ("groupfield"); the root group of a description holds all others.
class TGroupField : public TReportField
{
public:
    struct TMember
    {
        QString Name; // the name the member is listed under
        std::unique_ptr<TReportField> Field;
    };

    TGroupField(TXMLNode node, const TSubst& subst, TDescription* description);
    ~TGroupField() override;

    const std::vector<TMember>& Members() const { return m_members; }
    void AddMember(const QString& listedName, std::unique_ptr<TReportField> field);

    // Appends, depth first in document order, every member whose kind is in kinds; walks into every
    // member group whether or not groups are asked for.
    void Collect(TFieldList& list, TFieldKinds kinds) const;
    // Appends every match of name (letter case ignored) at any depth: a matching group contributes its
    // subtree, then itself when its kind is in kinds.
    void FindByName(const QString& name, TFieldList& list, TFieldKinds kinds) const;
    // The unique filter parameters, group parameters and database codes among the direct members.
    void GetUniqueKeyFields(TFieldList& list) const;
    // Lines "paramname=nodekey": the innermost repeater parameter of every repeated field, once each.
    void GetCompositeParams(QStringList& list) const;

private:
    std::vector<TMember> m_members;
};
