#pragma once

#include <QString>

// How a field-group parameter sees its drop-down grid column: a key list and a pick list of titles.
class ILookupColumn
{
public:
    virtual ~ILookupColumn() = default;
    virtual void Clear() = 0;
    virtual void Add(const QString& key, const QString& title) = 0;
};
