#pragma once

#include "model/ILookupColumn.h"

#include <QStringList>

// The keys and titles a drop-down column offers, kept by the report session; the grid's editor shows the titles
// and stores the keys.
class TPickList : public ILookupColumn
{
public:
    void Clear() override
    {
        Keys.clear();
        Titles.clear();
    }
    void Add(const QString& key, const QString& title) override
    {
        Keys << key;
        Titles << title;
    }
    // The title shown for a stored key; the key itself when the list lacks it.
    QString TitleOf(const QString& key) const
    {
        const qsizetype i = Keys.indexOf(key);
        return i >= 0 ? Titles.at(i) : key;
    }

    QStringList Keys, Titles;
};
