#pragma once

#include "model/ILookupBox.h"

#include <QStringList>

// A selection box without a window: the keys, titles, selection and colour a filter parameter sets.
// Lets report rows be built where no report window is open.
class TListLookupBox : public ILookupBox
{
public:
    void Clear() override
    {
        Keys.clear();
        Titles.clear();
        Index = -1;
    }
    void Add(const QString& key, const QString& title, const TGuideItem*) override
    {
        Keys << key;
        Titles << title;
    }
    int Count() const override { return int(Keys.size()); }
    QString KeyAt(int index) const override { return Keys.at(index); }
    int ItemIndex() const override { return Index; }
    void SetItemIndex(int index) override { Index = index; }
    void SetColor(TColor color) override { Color = color; }

    QStringList Keys, Titles;
    int Index = -1;
    TColor Color = clWindow;
};
