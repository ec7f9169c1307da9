#pragma once

#include "model/GuideKey.h"
#include "model/ILookupColumn.h"

// A field-group parameter ("fieldgroupparam"): a grid column whose cells are picked from the lookup.
class TLookupGrid : public TGuideKey
{
public:
    TLookupGrid(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group, int order)
        : TGuideKey(fkFieldGroupParam, node, subst, description, group, order)
    {
    }

    // The column is the report window's; it must outlive this binding or be unbound with nullptr.
    void SetColumn(ILookupColumn* column) { m_column = column; }
    ILookupColumn* Column() const { return m_column; }

    // Refills the column's key and pick lists with the offered entries; key is not used.
    void RefreshControl(const QString& key) override;

private:
    ILookupColumn* m_column = nullptr;
};
