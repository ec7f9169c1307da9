#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>

using TXMLNode = pugi::xml_node;

// A document's text in a buffer the parser can take over and build its tree in, without a copy.
class TXMLText
{
public:
    TXMLText() = default;
    explicit TXMLText(size_t capacity) { Reserve(capacity); }
    // Room for capacity bytes, the ones held kept; raises std::bad_alloc when memory is short.
    void Reserve(size_t capacity);
    char* Data() { return m_data.get(); }
    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    void SetSize(size_t size) { m_size = size; } // at most Capacity()
    QByteArray ToBytes() const { return QByteArray(m_data.get(), qsizetype(m_size)); }

private:
    friend class TXMLDocument;
    struct TFree
    {
        void operator()(char* data) const;
    };
    std::unique_ptr<char, TFree> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// An XML document over pugixml that loads and saves in its declared encoding. Everything it does not
// interpret (comments, CDATA, whitespace, unknown elements, attribute order) survives a load and save.
class TXMLDocument
{
public:
    TXMLDocument();

    // Raises Exception with the parser's message; a DTD that declares entities is refused.
    void LoadFromBytes(const QByteArray& bytes);
    // The same for text the document takes over: a UTF-8 text is parsed where it lies, without a copy.
    void LoadFromText(TXMLText text);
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
