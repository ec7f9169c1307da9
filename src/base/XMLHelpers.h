#pragma once

#include "base/XMLDocument.h"

#include <QString>

// How a lookup reports what it did not find.
enum TXMLErrorMode
{
    xeSilent = 0,
    xeWarning = 1,
    xeError = 2,
    xeInformation = 3,
    xeRaise = 4,
};

void ReportXMLError(const QString& text, int mode);

TXMLDocumentPtr NewXMLDocument(const QString& rootName);
TXMLNode GetDocumentElement(const TXMLDocument& doc, int mode);
TXMLNode FindChildNode(TXMLNode node, const QString& name, int mode);
QString GetChildText(TXMLNode node, const QString& name, const QString& defaultValue, int mode);
void SetChildText(TXMLNode node, const QString& name, const QString& text);
QString GetAttr(TXMLNode node, const QString& name, const QString& defaultValue, int mode);
TXMLNode FindChildByAttr(TXMLNode node, const QString& attrName, const QString& value);
QString NodePath(TXMLNode node);

// Small conveniences over pugixml in QString terms.
QString NodeName(TXMLNode node);
// The text of an element; one that holds child elements has no text of its own and raises Exception.
QString NodeText(TXMLNode node);
void SetNodeText(TXMLNode node, const QString& text);
void SetAttr(TXMLNode node, const QString& name, const QString& value);
bool SameNameNoCase(TXMLNode node, const char* name); // ASCII letters only
// Element children only, in document order.
template <typename F> void ForEachElement(TXMLNode node, F&& f)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            f(child);
}

// Whether a text can name an XML element or attribute.
bool IsXMLName(const QString& text);
bool IsXMLNameStartChar(char32_t c);
bool IsXMLNameChar(char32_t c);
