#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>

using TXMLNode = pugi::xml_node;

// An XML document over pugixml that loads and saves in its declared encoding. Everything it does not
// interpret (comments, CDATA, whitespace, unknown elements, attribute order) survives a load and save.
class TXMLDocument
{
public:
    TXMLDocument();

    // Raises Exception with the parser's message; a DTD that declares entities is refused.
    void LoadFromBytes(const QByteArray& bytes);
    // The same for a file's bytes; a UTF-8 document is parsed where it is read, without a copy.
    void LoadFromFile(const QString& fileName);
    QByteArray SaveToBytes() const;
    void SaveToFile(const QString& fileName) const; // atomic: a failed save keeps the old file
    // A plain write for a work file that is packed and removed at once: not forced to the disk first.
    void SaveToWorkFile(const QString& fileName) const;

    pugi::xml_document& Doc() { return m_doc; }
    const pugi::xml_document& Doc() const { return m_doc; }
    TXMLNode DocumentElement() const { return m_doc.document_element(); }
    QString Encoding() const { return m_encoding; }
    // New documents are written indented; loaded ones exactly as they came, whitespace included.
    void SetIndented(bool indented) { m_indented = indented; }

private:
    // Takes a parse's result: raises for a failed parse or a DTD with entities, else records the encoding.
    void Accept(const pugi::xml_parse_result& result, const QString& encoding);

    pugi::xml_document m_doc;
    QString m_encoding = QStringLiteral("UTF-8");
    bool m_indented = false;
};

using TXMLDocumentPtr = std::unique_ptr<TXMLDocument>;
