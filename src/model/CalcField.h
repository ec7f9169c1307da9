#pragma once

#include "model/FieldOfCDS.h"

// A column computed per row from its expression ("calcfield"); it takes no order number.
class TCalcField : public TFieldOfCDS
{
public:
    TCalcField(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group);

    const QString& Expression() const { return m_expression; }

private:
    QString m_expression;
};
