#pragma once

#include "model/ILookupBox.h"

#include <QStringList>

#include <functional>
#include <vector>

// A selection box without a window: the keys, titles, selection and colour a filter parameter sets. The report
// session keeps one per filter parameter; a window's box shows it and hands the user's choice back.
class TListLookupBox : public ILookupBox
{
public:
    void Clear() override
    {
        Keys.clear();
        Titles.clear();
        Items.clear();
        Index = -1;
        ++Generation;
    }
    void Add(const QString& key, const QString& title, const TGuideItem* item) override
    {
        Keys << key;
        Titles << title;
        Items.push_back(item);
        ++Generation;
    }
    int Count() const override { return int(Keys.size()); }
    QString KeyAt(int index) const override { return Keys.at(index); }
    int ItemIndex() const override { return Index; }
    void SetItemIndex(int index) override
    {
        const bool changed = index != Index;
        Index = index;
        if (OnChanged)
            OnChanged(changed);
    }
    void SetColor(TColor color) override
    {
        Color = color;
        if (OnChanged)
            OnChanged(false);
    }

    QStringList Keys, Titles;
    std::vector<const TGuideItem*> Items;
    int Index = -1;
    TColor Color = clWindow;
    // Counts the changes of the entries, so that a view knows when to fill itself again.
    int Generation = 0;
    // Called after the selection was set (selectionChanged: it differs from before) and after the colour changed.
    std::function<void(bool selectionChanged)> OnChanged;
};
