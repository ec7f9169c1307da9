/*
 * Loads XML from bytes, or from a caller's buffer, into a pugixml tree and writes it back in the
 * encoding it came in. Input that is not UTF-8 is converted to UTF-8 before parsing. Accept then
 * refuses a failed parse or a DOCTYPE that declares entities, and records the encoding. Saving
 * prints the tree as UTF-8 and converts it back. TXMLText buffers come from pugixml's allocator,
 * so UTF-8 text can be handed to the parser to own and parse in place.
 */
#include "base/XMLDocument.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/TextEncoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <new>

namespace {
struct TByteWriter : pugi::xml_writer
{
    QByteArray bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
};

bool DeclaresEntities(const pugi::xml_document& doc)
{
    // Only top-level DOCTYPE nodes are searched, and any "<!ENTITY" in their text refuses the
    // document, whether or not the entities are used.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype && std::strstr(n.value(), "<!ENTITY"))
            return true;
    return false;
}

// parse_ws_pcdata keeps text that is only whitespace, so indentation survives a round trip.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                  pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata;

bool StartsWithUtf16Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The encoding the document declares, UTF-8 when it declares none.
QString DeclaredOrUtf8(const QByteArray& bytes)
{
    const QString declared = DeclaredXmlEncoding(bytes);
    return declared.isEmpty() ? QStringLiteral("UTF-8") : declared;
}
} // namespace

TXMLDocument::TXMLDocument() = default;

void TXMLDocument::LoadFromBytes(const QByteArray& bytes)
{
    QByteArray utf8;
    QString encoding;
    if (StartsWithUtf16Bom(bytes)) {
        QStringDecoder dec(QStringDecoder::Utf16);
        utf8 = QString(dec.decode(bytes)).toUtf8();
        encoding = QStringLiteral("UTF-16");
    } else {
        encoding = DeclaredOrUtf8(bytes);
        utf8 = TTextEncoding(encoding).DecodeToUtf8(bytes);
    }
    // This is reached only after conversion succeeds: an unknown declared encoding raises before
    // the old tree is touched.
    m_doc.reset();
    Accept(m_doc.load_buffer(utf8.constData(), size_t(utf8.size()), ParseOptions, pugi::encoding_utf8), encoding);
}

void TXMLText::TFree::operator()(char* data) const
{
    pugi::get_memory_deallocation_function()(data);
}

void TXMLText::Reserve(size_t capacity)
{
    // Nothing happens when a large enough buffer exists; a text that has never allocated always
    // allocates here, even for capacity 0.
    if (capacity <= m_capacity && m_data)
        return;
    // From the parser's own allocator, since the parser frees what it takes over; one byte more for the zero
    // the parser's own copies end in, so that errors at the very end report the same position.
    std::unique_ptr<char, TFree> data(static_cast<char*>(pugi::get_memory_allocation_function()(capacity + 1)));
    if (!data)
        throw std::bad_alloc();
    if (m_size)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void TXMLDocument::LoadFromText(TXMLText text)
{
    // This makes sure a buffer exists and that the byte after Size() is allocated, because Reserve
    // always adds one; an empty text gets its buffer here.
    text.Reserve(text.Size());
    const QByteArray view = QByteArray::fromRawData(text.Data(), qsizetype(text.Size()));
    const QString encoding = DeclaredOrUtf8(view);
    if (StartsWithUtf16Bom(view) || !TTextEncoding::IsUtf8Name(encoding)) {
        // Other encodings are converted to UTF-8 first, a copy the parser could not avoid anyway.
        LoadFromBytes(text.ToBytes());
        return;
    }
    // The terminating zero goes into the spare byte Reserve added, and size counts that byte.
    text.Data()[text.Size()] = '\0';
    m_doc.reset();
    const size_t size = text.Size() + 1;
    // release hands the buffer to the parser, which frees it with pugixml's deallocation function,
    // the same one TFree uses.
    Accept(m_doc.load_buffer_inplace_own(text.m_data.release(), size, ParseOptions, pugi::encoding_utf8), encoding);
}

void TXMLDocument::Accept(const pugi::xml_parse_result& result, const QString& encoding)
{
    // The offset is a byte position in the UTF-8 buffer, so for a converted document it differs
    // from the position in the file.
    if (!result) {
        m_doc.reset();
        throw Exception(Fmt(Translate("Ошибка разбора XML: %s (позиция %d)"), QString::fromUtf8(result.description()),
                            QString::number(result.offset)));
    }
    if (DeclaresEntities(m_doc)) {
        m_doc.reset();
        throw Exception(Translate("XML документ объявляет сущности (DTD) и не может быть открыт"));
    }
    m_encoding = encoding;
    // A loaded document is written back as it came unless SetIndented is called after loading.
    m_indented = false;
}

QByteArray TXMLDocument::SaveToBytes() const
{
    TByteWriter writer;
    // No declaration is generated, so a declaration node kept from the load, or added by
    // NewXMLDocument, is printed like any other node.
    const unsigned flags = (m_indented ? pugi::format_indent : pugi::format_raw) | pugi::format_no_declaration;
    if (m_indented) {
        m_doc.save(writer, "  ", flags, pugi::encoding_utf8);
    } else {
        // The parser keeps no whitespace between top-level nodes: put each on its own line, as files have them.
        for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling()) {
            n.print(writer, "", flags, pugi::encoding_utf8);
            writer.bytes.append('\n');
        }
    }
    // A UTF-16 load is written back as UTF-16 with a byte-order mark. Every other encoding goes
    // through TTextEncoding, which turns missing characters into character references.
    if (m_encoding == QLatin1String("UTF-16")) {
        QStringEncoder enc(QStringEncoder::Utf16, QStringEncoder::Flag::WriteBom);
        return QByteArray(enc.encode(QString::fromUtf8(writer.bytes)));
    }
    return TTextEncoding(m_encoding).EncodeFromUtf8(writer.bytes);
}

void TXMLDocument::SaveToWorkFile(const QString& fileName) const
{
    const QByteArray bytes = SaveToBytes();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), fileName, FileErrorText(file)));
}

void TXMLDocument::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = SaveToBytes();
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and commit puts it in place of the target, so the old
    // file remains if any step fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), fileName, FileErrorText(file)));
}
