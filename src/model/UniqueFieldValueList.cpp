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
    if (recNo < 0)
        return !m_values.contains(folded);
    // One look-up: the entry is made, then told apart from one that was there.
    const qsizetype before = m_values.size();
    int& stored = m_values[folded];
    if (m_values.size() == before)
        return false;
    stored = recNo;
    return true;
}
