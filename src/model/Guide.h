#pragma once

#include "model/ReportNode.h"

enum TGuideKind : unsigned char
{
    gkGlobal = 0,
    gkLocal = 1,
    gkStatic = 2,
};

// One guide: a list of items (codes with titles) that reports draw their lookup values from.
class TGuide : public TReportNode
{
public:
    explicit TGuide(TXMLNode node);

    QString GetCaption() const override;

    const QString& Name() const { return m_name; }
    const QString& Title() const { return m_title; }
    const QString& Key() const { return m_key; }
    const QString& Version() const { return m_version; }
    TGuideKind GuideKind() const { return m_guideKind; }
    TXMLNode ItemsNode() const { return m_itemsNode; }

private:
    QString m_name;
    QString m_title;
    QString m_key;
    QString m_version;
    TGuideKind m_guideKind = gkGlobal;
    TXMLNode m_itemsNode;
};
