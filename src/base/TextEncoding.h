#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>

// Converts between UTF-8 and a document's declared encoding. Single-byte encodings (windows-1251 and its
// kin) go through a table built from the platform converter, so that a character the encoding lacks is
// detected exactly instead of being replaced by '?'.
class TTextEncoding
{
public:
    // Raises Exception when the platform knows no such encoding.
    explicit TTextEncoding(const QString& name);

    static bool IsUtf8Name(const QString& name);
    const QString& Name() const { return m_name; }
    bool IsUtf8() const { return m_utf8; }

    QByteArray DecodeToUtf8(const QByteArray& bytes) const;
    // Characters the encoding lacks become XML character references (&#xHHHH;).
    QByteArray EncodeFromUtf8(const QByteArray& utf8) const;
    // Plain text conversion; characters the encoding lacks raise Exception.
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;

private:
    QString m_name;
    bool m_utf8 = false;
    bool m_singleByte = false;
    std::array<char16_t, 256> m_toUnicode{};
    std::unordered_map<char16_t, unsigned char> m_fromUnicode;
};

// The encoding named in an XML declaration at the start of the bytes; "" when none is declared.
QString DeclaredXmlEncoding(const QByteArray& bytes);
