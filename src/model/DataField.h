#pragma once

#include "model/OrderField.h"

// A data column of the report ("field").
class TDataField : public TOrderField
{
public:
    TDataField(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group, int order)
        : TOrderField(fkField, description, group, order)
    {
        ReadColumn(node);
        ReadCommon(node, subst);
    }
};
