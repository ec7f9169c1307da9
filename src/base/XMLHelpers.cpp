/*
 * Reads and writes element text and attributes on pugixml nodes and reports what is missing.
 * Lookups take a mode: xeRaise throws, the warning, error and information modes show a message,
 * and silent and message modes return an empty node or the default, which callers must check.
 * Setters create the child or attribute when it is absent. Names pass between QString and the tree
 * as UTF-8.
 */
#include "base/XMLHelpers.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"

#include <QStringList>

#include <cstring>

namespace {
QByteArray Utf8(const QString& s)
{
    return s.toUtf8();
}

} // namespace

void ReportXMLError(const QString& text, int mode)
{
    // A mode outside the four handled, xeSilent among them, reports nothing; only xeRaise leaves
    // by throwing.
    switch (mode) {
    case xeWarning:
        ShowWarning(text);
        break;
    case xeError:
        ShowError(text);
        break;
    case xeInformation:
        ShowInformation(text);
        break;
    case xeRaise:
        throw Exception(text);
    default:
        break;
    }
}

TXMLDocumentPtr NewXMLDocument(const QString& rootName)
{
    auto doc = std::make_unique<TXMLDocument>();
    doc->SetIndented(true);
    // The declaration node comes first, so SaveToBytes, which writes none of its own, prints it at
    // the top.
    pugi::xml_node decl = doc->Doc().append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    if (!rootName.isEmpty())
        doc->Doc().append_child(Utf8(rootName).constData());
    return doc;
}

TXMLNode GetDocumentElement(const TXMLDocument& doc, int mode)
{
    TXMLNode root = doc.DocumentElement();
    if (!root)
        ReportXMLError(Translate("В XML документе не найден документ-элемент"), mode);
    return root;
}

TXMLNode FindChildNode(TXMLNode node, const QString& name, int mode)
{
    // A null node gives a null child and, unless the mode is silent, a message with an empty path.
    TXMLNode child = node ? node.child(Utf8(name).constData()) : TXMLNode();
    // The path walks up to the document: worth building only for a message someone reads.
    if (!child && mode != xeSilent)
        ReportXMLError(Fmt(Translate("У ноды: \"%s\" не найден элемент: \"%s\""), NodePath(node), name), mode);
    return child;
}

QString GetChildText(TXMLNode node, const QString& name, const QString& defaultValue, int mode)
{
    TXMLNode child = FindChildNode(node, name, mode);
    // A child that is found still goes through NodeText, which throws for nested elements whatever
    // the mode.
    return child ? NodeText(child) : defaultValue;
}

void SetChildText(TXMLNode node, const QString& name, const QString& text)
{
    const QByteArray n = Utf8(name);
    // Only the first child with that name is reused; any later ones are left untouched.
    TXMLNode child = node.child(n.constData());
    if (!child)
        child = node.append_child(n.constData());
    SetNodeText(child, text);
}

QString GetAttr(TXMLNode node, const QString& name, const QString& defaultValue, int mode)
{
    pugi::xml_attribute attr = node ? node.attribute(Utf8(name).constData()) : pugi::xml_attribute();
    if (!attr) {
        if (mode != xeSilent)
            ReportXMLError(Fmt(Translate("У ноды: \"%s\" не найден атрибут: \"%s\""), NodePath(node), name), mode);
        return defaultValue;
    }
    return QString::fromUtf8(attr.value());
}

TXMLNode FindChildByAttr(TXMLNode node, const QString& attrName, const QString& value)
{
    const QByteArray a = Utf8(attrName);
    TXMLNode found;
    for (TXMLNode child = node.first_child(); child && !found; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // A missing attribute is compared as an empty string, and the loop stops at the first
        // match.
        if (SameTextAscii(QString::fromUtf8(child.attribute(a.constData()).value()), value))
            found = child;
    }
    return found;
}

QString NodePath(TXMLNode node)
{
    QStringList names;
    // Walks up to the document node, so element c inside b inside root element a gives
    // "#document\a\b\c".
    for (TXMLNode n = node; n; n = n.parent())
        names.prepend(n.type() == pugi::node_document ? QStringLiteral("#document") : NodeName(n));
    return names.join(QLatin1Char('\\'));
}

QString NodeName(TXMLNode node)
{
    return QString::fromUtf8(node.name());
}

QString NodeText(TXMLNode node)
{
    // Text and CDATA children are joined in order and comments are skipped, so <a>x<!--c-->y</a>
    // gives "xy".
    QString text;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            text += QString::fromUtf8(child.value());
            break;
        case pugi::node_element:
            // Mixed content is refused rather than flattened, so a value is never read from a
            // structured element.
            throw Exception(Fmt(Translate("Элемент \"%s\" содержит вложенные элементы и не имеет текста"),
                                NodePath(node)));
        default:
            break;
        }
    }
    return text;
}

void SetNodeText(TXMLNode node, const QString& text)
{
    // Replace every text child so that no stale fragment survives next to the new text.
    for (TXMLNode child = node.first_child(); child;) {
        // next is taken before the removal, because the removed node's handle no longer leads to
        // its sibling.
        TXMLNode next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            node.remove_child(child);
        child = next;
    }
    // Empty text leaves no text child, so an element with no other children prints as <x/>.
    if (!text.isEmpty())
        node.append_child(pugi::node_pcdata).set_value(Utf8(text).constData());
}

void SetAttr(TXMLNode node, const QString& name, const QString& value)
{
    const QByteArray n = Utf8(name);
    pugi::xml_attribute attr = node.attribute(n.constData());
    if (!attr)
        attr = node.append_attribute(n.constData());
    attr.set_value(Utf8(value).constData());
}

bool SameNameNoCase(TXMLNode node, const char* name)
{
    return SameTextAscii(node.name(), name);
}

bool IsXMLNameStartChar(char32_t c)
{
    // Follows XML 1.0's NameStartChar ranges: 'é' (0xE9) passes, while '×' (0xD7) and '÷' (0xF7)
    // fall into the gaps.
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsXMLNameChar(char32_t c)
{
    // Adds digits, '-', '.', the middle dot and combining marks, which may follow a name's first
    // character but not start it; "a1" passes and "1a" fails.
    return IsXMLNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXMLName(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Works on code points, so a character outside the BMP, stored as a surrogate pair, is checked
    // as one value.
    const QList<uint> codes = text.toUcs4();
    if (!IsXMLNameStartChar(codes.first()))
        return false;
    for (qsizetype i = 1; i < codes.size(); ++i)
        if (!IsXMLNameChar(codes.at(i)))
            return false;
    return true;
}
