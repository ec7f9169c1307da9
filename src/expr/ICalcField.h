#pragma once

#include <QString>
#include <QStringList>

// A set of report field kinds: bit n for the kind with ordinal n
// (0 fkFilterParam, 1 fkField, 2 fkFieldGroupParam, 3 fkGroupField, 4 fkCalc, 5 fkDBCode).
using TCalcKindSet = unsigned;

// The calculated field being evaluated, with the report description around it. The description's calculated
// field implements it.
class ICalcField
{
public:
    virtual ~ICalcField() = default;

    virtual QString Expression() const = 0;
    // The field's SubstituteIds: the "%s" of name receive the field's repeater ids in order.
    virtual QString SubstituteIds(const QString& name) const = 0;
    // FindByName of the description's root group: appends to names the Name of every report field listed
    // under name (letter case ignored) whose kind is in kinds, group members included.
    virtual void FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const = 0;
};
