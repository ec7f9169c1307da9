#pragma once

#include "model/OrderField.h"

// The column that holds a row's code in the student-records database ("dbcode").
class TDBCode : public TOrderField
{
public:
    TDBCode(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group, int order)
        : TOrderField(fkDBCode, description, group, order)
    {
        ReadColumn(node);
        ReadCommon(node, subst);
    }
};
