#pragma once

#include "expr/ICalcField.h"

class TCalcField;

// A report's calculated field as the expression engine reads it: its expression, its repeater ids and the
// fields of its description found by name.
class TCalcFieldLink : public ICalcField
{
public:
    explicit TCalcFieldLink(const TCalcField* field) : m_field(field) {}

    const TCalcField* Field() const { return m_field; }

    QString Expression() const override;
    QString SubstituteIds(const QString& name) const override;
    void FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const override;

private:
    const TCalcField* m_field;
};
