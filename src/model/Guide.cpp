#include "model/Guide.h"

#include "app/Format.h"
#include "app/Helpers.h"
#include "model/XMLHelpers.h"

TGuide::TGuide(TXMLNode node) : TReportNode(node)
{
    m_name = GetAttr(node, QStringLiteral("name"), QString(), xeRaise);
    m_key = GetAttr(node, QStringLiteral("key"), QString(), xeRaise);
    m_title = GetAttr(node, QStringLiteral("title"), QString(), xeRaise);
    m_version = GetAttr(node, QStringLiteral("version"), QString(), xeRaise);
    const QString kind = GetAttr(node, QStringLiteral("kind"), QString(), xeRaise);
    if (SameTextAscii(kind, QStringLiteral("local")))
        m_guideKind = gkLocal;
    else if (SameTextAscii(kind, QStringLiteral("static")))
        m_guideKind = gkStatic;
    else
        m_guideKind = gkGlobal;
    m_itemsNode = FindChildNode(node, QStringLiteral("items"), xeRaise);
}

QString TGuide::GetCaption() const
{
    return Fmt(QStringLiteral("%s (%s)"), m_title, m_name);
}
