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
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype && std::strstr(n.value(), "<!ENTITY"))
            return true;
    return false;
}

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

struct TPugiBufferFree
{
    void operator()(char* buffer) const { pugi::get_memory_deallocation_function()(buffer); }
};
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
    m_doc.reset();
    Accept(m_doc.load_buffer(utf8.constData(), size_t(utf8.size()), ParseOptions, pugi::encoding_utf8), encoding);
}

void TXMLDocument::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Fmt(Translate("Не удалось открыть файл \"%s\": %s"), fileName, FileErrorText(file)));
    const qint64 size = file.size();
    // The text goes straight into a buffer from the parser's own allocator, which the parser then owns and
    // builds the tree in: a document of many megabytes is read once and never copied. The buffer ends in a
    // zero, as the parser's own copy does, so that errors at the very end report the same position.
    std::unique_ptr<char, TPugiBufferFree> buffer(
        static_cast<char*>(pugi::get_memory_allocation_function()(size_t(size) + 1)));
    if (!buffer)
        throw std::bad_alloc();
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(buffer.get() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size || file.error() != QFileDevice::NoError)
        throw Exception(Fmt(Translate("Не удалось открыть файл \"%s\": %s"), fileName, FileErrorText(file)));
    file.close();
    buffer.get()[size] = '\0';

    const QByteArray text = QByteArray::fromRawData(buffer.get(), qsizetype(size));
    const QString encoding = DeclaredOrUtf8(text);
    if (StartsWithUtf16Bom(text) || !TTextEncoding::IsUtf8Name(encoding)) {
        // Other encodings are converted to UTF-8 first, a copy the parser could not avoid anyway.
        LoadFromBytes(QByteArray(buffer.get(), qsizetype(size)));
        return;
    }
    m_doc.reset();
    Accept(m_doc.load_buffer_inplace_own(buffer.release(), size_t(size) + 1, ParseOptions, pugi::encoding_utf8),
           encoding);
}

void TXMLDocument::Accept(const pugi::xml_parse_result& result, const QString& encoding)
{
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
    m_indented = false;
}

QByteArray TXMLDocument::SaveToBytes() const
{
    TByteWriter writer;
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), fileName, FileErrorText(file)));
}
