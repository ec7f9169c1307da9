/*
 * Wraps a named text encoding for decoding and encoding document bytes. An empty name or a UTF-8
 * name passes bytes through unchanged. For any other name the constructor probes Qt's decoder.
 * When every byte decodes on its own to one UTF-16 unit, it builds byte-to-character and
 * character-to-byte tables that the single-byte paths use instead of Qt's codecs. Other encodings
 * go through QStringDecoder and QStringEncoder with a round-trip check. DeclaredXmlEncoding reads
 * the encoding name from an XML declaration.
 */
#include "base/TextEncoding.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

bool TTextEncoding::IsUtf8Name(const QString& name)
{
    const QString n = name.trimmed().toLower();
    // Case and surrounding blanks are ignored, so " UTF-8 " and "" both select the passthrough.
    return n.isEmpty() || n == QLatin1String("utf-8") || n == QLatin1String("utf8");
}

TTextEncoding::TTextEncoding(const QString& name) : m_name(name.trimmed()), m_utf8(IsUtf8Name(name))
{
    if (m_utf8)
        return;
    const QByteArray latinName = m_name.toLatin1();
    QStringDecoder probe(latinName.constData());
    if (!probe.isValid())
        throw Exception(Fmt(Translate("Неизвестная кодировка документа: \"%s\""), m_name));
    // A single-byte encoding decodes every byte on its own into exactly one UTF-16 unit.
    m_singleByte = true;
    for (int b = 0; b < 256; ++b) {
        // A fresh stateless decoder for each byte, so no byte's result depends on the byte before
        // it.
        QStringDecoder dec(latinName.constData(), QStringDecoder::Flag::Stateless);
        const char byte = char(b);
        const QString ch = dec.decode(QByteArrayView(&byte, 1));
        // A byte that yields no unit, two units or an error marks the encoding as not single-byte,
        // and the tables are not used.
        if (ch.size() != 1 || dec.hasError()) {
            m_singleByte = false;
            break;
        }
        m_toUnicode[size_t(b)] = ch.at(0).unicode();
    }
    if (m_singleByte) {
        // Walking from 255 down lets the lowest byte win where two bytes decode to one character.
        // Bytes decoding to U+FFFD get no reverse entry, so that character cannot be encoded.
        for (int b = 255; b >= 0; --b)
            if (m_toUnicode[size_t(b)] != 0xFFFD)
                m_fromUnicode[m_toUnicode[size_t(b)]] = static_cast<unsigned char>(b);
    }
}

QString TTextEncoding::Decode(const QByteArray& bytes) const
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    if (m_singleByte) {
        QString out(bytes.size(), Qt::Uninitialized);
        // Each byte yields exactly one UTF-16 unit, so the output length equals the input length.
        char16_t* dst = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            dst[i] = m_toUnicode[static_cast<unsigned char>(bytes[i])];
        return out;
    }
    QStringDecoder dec(m_name.toLatin1().constData());
    return QString(dec.decode(bytes));
}

QByteArray TTextEncoding::DecodeToUtf8(const QByteArray& bytes) const
{
    if (m_utf8)
        return bytes;
    return Decode(bytes).toUtf8();
}

QByteArray TTextEncoding::EncodeFromUtf8(const QByteArray& utf8) const
{
    if (m_utf8)
        return utf8;
    const QString text = QString::fromUtf8(utf8);
    if (m_singleByte) {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // A character below 0x80 that its own byte decodes to is written as that byte without
            // a map lookup.
            if (c < 0x80 && m_toUnicode[c] == c) {
                out.append(char(c));
                continue;
            }
            auto it = m_fromUnicode.find(c);
            if (it != m_fromUnicode.end()) {
                out.append(char(it->second));
                continue;
            }
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
                ++i;
            }
            // A character the encoding lacks becomes an XML character reference, and a surrogate
            // pair becomes one reference to its full code point: U+1F600 gives &#x1F600;.
            out.append("&#x").append(QByteArray::number(quint32(code), 16).toUpper()).append(';');
        }
        return out;
    }
    QStringEncoder enc(m_name.toLatin1().constData());
    QByteArray out(enc.encode(text));
    // Decoding the result and comparing catches characters the encoder replaced without raising
    // its error flag.
    if (enc.hasError() || Decode(out) != text)
        throw Exception(Fmt(Translate("Документ содержит символы, которых нет в кодировке \"%s\""), m_name));
    return out;
}

QByteArray TTextEncoding::Encode(const QString& text) const
{
    if (m_utf8)
        return text.toUtf8();
    if (m_singleByte) {
        QByteArray out;
        out.reserve(text.size());
        for (QChar ch : text) {
            // Unlike EncodeFromUtf8 there is no escaping: any unmapped character, a lone surrogate
            // half included, throws.
            auto it = m_fromUnicode.find(ch.unicode());
            if (it == m_fromUnicode.end())
                throw Exception(Fmt(Translate("Текст содержит символы, которых нет в кодировке \"%s\""), m_name));
            out.append(char(it->second));
        }
        return out;
    }
    QStringEncoder enc(m_name.toLatin1().constData());
    QByteArray out(enc.encode(text));
    if (enc.hasError() || Decode(out) != text)
        throw Exception(Fmt(Translate("Текст содержит символы, которых нет в кодировке \"%s\""), m_name));
    return out;
}

QString DeclaredXmlEncoding(const QByteArray& bytes)
{
    // Only the first 512 bytes are searched, so the declaration must open the document, after an
    // optional byte order mark.
    QByteArray head = bytes.left(512);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    // Text without an XML declaration at its very start, leading whitespace included, gives "".
    if (!head.startsWith("<?xml"))
        return QString();
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return QString();
    // For <?xml version="1.0" encoding='windows-1251'?> this yields windows-1251; only the text
    // before "?>" is searched.
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const auto match = re.match(QString::fromLatin1(head.left(end)));
    return match.hasMatch() ? match.captured(1) : QString();
}
