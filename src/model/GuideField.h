#pragma once

#include "model/IGuideField.h"

// The view of a guide item that TGuide::FindItem hands out.
class TGuideField : public IGuideField
{
public:
    explicit TGuideField(TXMLNode node);

    const TNameValueList& GetValues() const override { return m_values; }
    TXMLNode GetNode() const override { return m_node; }
    QString GetValue(const QString& name) const override;

private:
    TXMLNode m_node;
    TNameValueList m_values;
};
