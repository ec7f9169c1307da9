/*
 * Reads an item's required editor and title attributes and its text from the XML element; SetValue
 * keeps Value and the node's text equal.
 */
#include "model/AddInfo.h"

#include "base/XMLHelpers.h"

TAddInfo::TAddInfo(TXMLNode element) : Node(element)
{
    Editor = GetAttr(element, QStringLiteral("editor"), QString(), xeRaise);
    Title = GetAttr(element, QStringLiteral("title"), QString(), xeRaise);
    Value = NodeText(element);
}

void TAddInfo::SetValue(const QString& text)
{
    Value = text;
    SetNodeText(Node, text);
}
