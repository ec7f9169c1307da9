/*
 * Splits an expression text into tokens for a parser built on it. The constructor fills the first
 * buffer and reads the first token. Each NextToken skips blanks, refilling the buffer when it runs
 * dry, and records the token's start in m_tokenPtr, leaving m_sourcePtr just past the token.
 * TokenString and TokenFloat read the token back from those two positions. At returns 0 beyond the
 * buffered part, and the scanning loops take that as the end.
 */
#include "expr/Parser_2.h"

#include "base/Exception.h"
#include "base/Language.h"
#include "base/Format.h"
#include "expr/NumberText.h"

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsIdentStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

} // namespace

TParser_2::TParser_2(const QString& text) : m_text(text)
{
    ReadBuffer();
    NextToken();
}

void TParser_2::Error(const QString& message) const
{
    throw Exception(Fmt(QStringLiteral("%s on line %d"), message, QString::number(m_sourceLine)));
}

void TParser_2::ReadBuffer()
{
    // The buffer holds the text from the current position on. When it is full, it ends at the start of its last
    // line, so that no token is cut in two; a buffer without a line break is a line that does not fit.
    const qsizetype count = std::min<qsizetype>(BufferSize, m_text.size() - m_sourcePtr);
    m_sourceEnd = m_sourcePtr + count;
    if (count == BufferSize) {
        qsizetype cut = -1;
        // The backward search finds the buffer's last line break, and the text after it is read
        // with the next fill.
        for (qsizetype i = m_sourcePtr + BufferSize - 2; i > m_sourcePtr; --i) {
            if (m_text.at(i) == QLatin1Char('\n')) {
                cut = i + 1;
                break;
            }
        }
        if (cut < 0)
            Error(QStringLiteral("Line too long"));
        m_sourceEnd = cut;
    }
}

void TParser_2::SkipBlanks()
{
    for (;;) {
        const char16_t c = At(m_sourcePtr);
        if (c == 0) {
            // Reaching the buffer's end while text remains triggers a refill rather than the end
            // of the text.
            if (m_sourcePtr == m_sourceEnd && m_sourceEnd < m_text.size()) {
                ReadBuffer();
                continue;
            }
            return;
        }
        // Lines are counted only while blanks are skipped. Line breaks end a string literal with
        // an error, and Error reports this count.
        if (c == u'\n')
            ++m_sourceLine;
        if (c > 32)
            return;
        ++m_sourcePtr;
    }
}

void TParser_2::SkipStringLiteral()
{
    // Quoted parts and #nnn character codes in any order. Only the extent matters: no rule accepts a string.
    qsizetype p = m_sourcePtr;
    bool wide = false;
    for (;;) {
        const char16_t c = At(p);
        if (c == u'#') {
            ++p;
            unsigned code = 0;
            while (IsDigit(At(p))) {
                // Clamping keeps long digit runs from overflowing; only whether a code exceeds 127
                // matters.
                code = std::min(code * 10 + unsigned(At(p) - u'0'), 0x10000u);
                ++p;
            }
            if (code > 127)
                wide = true;
        } else if (c == u'\'') {
            ++p;
            for (;;) {
                const char16_t q = At(p);
                if (q == 0 || q == u'\r' || q == u'\n') {
                    m_sourcePtr = p;
                    Error(QStringLiteral("Invalid string constant"));
                }
                ++p;
                // A doubled quote stands for one quote, so 'it''s' is a single literal.
                if (q == u'\'') {
                    if (At(p) != u'\'')
                        break;
                    ++p;
                }
            }
        } else {
            break;
        }
    }
    m_sourcePtr = p;
    // Example: 'a'#13#10 stays toString, while #1025 makes the literal toWString.
    m_token = wide ? toWString : toString;
}

char16_t TParser_2::NextToken()
{
    SkipBlanks();
    qsizetype p = m_sourcePtr;
    m_tokenPtr = p;
    const char16_t c = At(p);
    if (c == u'\'' || c == u'#') {
        SkipStringLiteral();
        return m_token;
    }
    if (c == u'$') {
        ++p;
        while (IsHexDigit(At(p)))
            ++p;
        m_token = toInteger;
    } else if (IsDigit(c)) {
        ++p;
        while (IsDigit(At(p)))
            ++p;
        m_token = toInteger;
        // Every following digit, point, E or sign is taken into the number. So "1E-5" is one
        // token, and so is "3-1", which is why SeparateSigns puts a blank before such signs.
        for (char16_t d = At(p); IsDigit(d) || d == u'.' || d == u'e' || d == u'E' || d == u'+' || d == u'-';
             d = At(p)) {
            ++p;
            m_token = toFloat;
        }
        const char16_t suffix = At(p);
        // The suffix makes even a plain integer a float, as in "5d".
        if (suffix == u'c' || suffix == u'C' || suffix == u'd' || suffix == u'D' || suffix == u's' || suffix == u'S') {
            m_token = toFloat;
            m_floatType = QChar(suffix);
            ++p;
        } else {
            m_floatType = QChar();
        }
    } else if (IsIdentStart(c)) {
        ++p;
        while (IsIdentStart(At(p)) || IsDigit(At(p)))
            ++p;
        m_token = toSymbol;
    } else {
        m_token = c;
        // The end code is not stepped over, so later calls keep returning toEOF.
        if (c != toEOF)
            ++p;
    }
    m_sourcePtr = p;
    return m_token;
}

void TParser_2::CheckToken(char16_t c) const
{
    if (m_token != c)
        Error(Fmt(QStringLiteral("''%s'' expected"), QString(QChar(c))));
}

QString TParser_2::TokenString() const
{
    return m_text.mid(m_tokenPtr, m_sourcePtr - m_tokenPtr);
}

long double TParser_2::TokenFloat() const
{
    qsizetype length = m_sourcePtr - m_tokenPtr;
    // The suffix character is not part of the numeric text.
    if (!m_floatType.isNull())
        --length;
    const QStringView text = QStringView(m_text).mid(m_tokenPtr, length);
    long double value = 0;
    if (!TextToFloat(text, DecimalSeparator(), value))
        throw Exception(
            Fmt(TranslateToolkit(QStringLiteral("'%s' is not a valid floating point value")), text.toString()));
    return value;
}
