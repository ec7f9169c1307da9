#include "editing/CalcFieldLink.h"

#include "model/CalcField.h"
#include "model/Description.h"

QString TCalcFieldLink::Expression() const
{
    return m_field->Expression();
}

QString TCalcFieldLink::SubstituteIds(const QString& name) const
{
    return m_field->SubstituteIds(name);
}

void TCalcFieldLink::FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const
{
    const TDescription* description = m_field->Description();
    if (!description || !description->RootGroup())
        return;
    TFieldList found;
    description->RootGroup()->FindByName(name, found, TFieldKinds(kinds));
    // The dataset's columns carry the substituted names, not the names the fields are listed under.
    for (const TFieldEntry& entry : found)
        names.append(entry.Field->Name());
}
