#include "model/UniqueFieldValueList.h"

#include "model/Description.h"
#include "model/Report.h"

TUniqueFieldValueList::TUniqueFieldValueList(TReport* report)
{
    if (report && report->Description())
        report->Description()->RootGroup()->GetUniqueKeyFields(m_keyFields);
}

QString TUniqueFieldValueList::Normal(const QString& key)
{
    bool ascii = true;
    bool small = false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        small = small || (u >= u'a' && u <= u'z');
    }
    if (ascii && !small)
        return key;
    // Folding first, then ASCII letters in capitals: the same form for every spelling that folds alike
    // (the Kelvin sign meets "K").
    QString normal = ascii ? key : key.toCaseFolded();
    for (QChar& c : normal)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return normal;
}

bool TUniqueFieldValueList::Add(const QString& key, int recNo)
{
    const QString folded = Normal(key);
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
