#pragma once

#include <QString>

class TGuideItem;

// How a filter parameter sees its selection box: a list of keys with shown titles, one selected.
// The report window implements it over its real box; the item lets it pick the entry's picture.
class ILookupBox
{
public:
    enum TColor
    {
        clWindow, // the normal window colour: the selection is the one the view shows
        clYellow, // changed but not applied yet
    };

    virtual ~ILookupBox() = default;
    // Empties the keys and the shown titles; nothing is selected afterwards.
    virtual void Clear() = 0;
    virtual void Add(const QString& key, const QString& title, const TGuideItem* item) = 0;
    virtual int Count() const = 0;
    virtual QString KeyAt(int index) const = 0;
    // -1 when nothing is selected.
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
    virtual void SetColor(TColor color) = 0;
};
