#pragma once

#include <QChar>
#include <QString>

// Tokenizer of expression texts. The current token is a code: toEOF, toSymbol (identifier), toString and
// toWString (string literals), toInteger, toFloat, or for any other token its single character.
// The text is read through a buffer of BufferSize characters that is refilled at line starts, so one line
// must be shorter than the buffer.
class TParser_2
{
public:
    static constexpr char16_t toEOF = 0;
    static constexpr char16_t toSymbol = 1;
    static constexpr char16_t toString = 2;
    static constexpr char16_t toInteger = 3;
    static constexpr char16_t toFloat = 4;
    static constexpr char16_t toWString = 5;
    static constexpr int BufferSize = 4096;

    // Starts on text and reads its first token.
    explicit TParser_2(const QString& text);
    virtual ~TParser_2() = default;

    char16_t NextToken();
    char16_t Token() const { return m_token; }
    // Raises "''c'' expected" unless the current token is the single character c.
    void CheckToken(char16_t c) const;
    QString TokenString() const;
    // The value of the current number literal, converted with the user's decimal separator; raises
    // "'text' is not a valid floating point value" when it does not convert (hexadecimal literals never do).
    long double TokenFloat() const;
    int SourceLine() const { return m_sourceLine; }
    // The suffix character (C, D or S) of the last floating literal, or null.
    QChar FloatType() const { return m_floatType; }

protected:
    // Raises message wrapped as "message on line n".
    [[noreturn]] void Error(const QString& message) const;

private:
    char16_t At(qsizetype i) const { return i < m_sourceEnd ? m_text.at(i).unicode() : char16_t(0); }
    void ReadBuffer();
    void SkipBlanks();
    void SkipStringLiteral();

    QString m_text;
    qsizetype m_sourcePtr = 0; // next character to read
    qsizetype m_sourceEnd = 0; // end of the buffered part of the text
    qsizetype m_tokenPtr = 0;  // start of the current token
    int m_sourceLine = 1;
    char16_t m_token = toEOF;
    QChar m_floatType;
};
