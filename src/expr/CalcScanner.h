#pragma once

#include <QChar>
#include <QString>

// Walks a calculated field's expression one character at a time, skipping blanks (the last character is always
// visited). Digits, parentheses, operators, "." and ":" are characters of the arithmetic text; any other
// character starts a word, which a digit, parenthesis, operator or "." completes. A word still open at the end
// is dropped.
class TCalcScanner
{
public:
    explicit TCalcScanner(const QString& expression);

    // Moves to the next arithmetic character or complete word; false at the end of the expression.
    bool Next();
    bool IsWord() const { return m_isWord; }
    QChar Char() const { return m_char; }
    const QString& Word() const { return m_completed; }
    // Reads the parenthesised argument text that starts at the character that completed the word, and stops on
    // its closing parenthesis.
    QString ExtractArguments();

private:
    void Advance();

    const QString m_text;
    qsizetype m_pos = 0;
    QString m_word;
    QString m_completed;
    QChar m_char;
    bool m_isWord = false;
    bool m_stepPending = false;
};
