/*
 * Builds a calculated column from its XML node: the required expression, then the column and
 * common attributes.
 */
#include "model/CalcField.h"

#include "base/XMLHelpers.h"

TCalcField::TCalcField(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group)
    : TFieldOfCDS(fkCalc, description, group)
{
    m_expression = GetAttr(node, QStringLiteral("expression"), QString(), xeRaise);
    ReadColumn(node);
    ReadCommon(node, subst);
}
