#pragma once

#include "model/FieldOfCDS.h"

// A column that takes a number among the description's order fields.
class TOrderField : public TFieldOfCDS
{
public:
    int Order() const { return m_order; }

protected:
    TOrderField(TFieldKind kind, TDescription* description, TGroupField* group, int order)
        : TFieldOfCDS(kind, description, group), m_order(order)
    {
    }

private:
    int m_order;
};
