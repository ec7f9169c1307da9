#include "model/UniqueFieldValueList.h"

#include "model/Description.h"
#include "model/Report.h"

TUniqueFieldValueList::TUniqueFieldValueList(TReport* report)
{
    if (report && report->Description())
        report->Description()->RootGroup()->GetUniqueKeyFields(m_keyFields);
}

bool TUniqueFieldValueList::Add(const QString& key, int recNo)
{
    const QString folded = key.toCaseFolded();
    if (m_values.contains(folded))
        return false;
    if (recNo >= 0)
        m_values.insert(folded, recNo);
    return true;
}
