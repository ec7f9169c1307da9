/*
 * Splits an expression into arithmetic characters and words for the calculated-field builder. Next
 * returns one item per call and waits until the following call to step past it. After a word,
 * ExtractArguments can therefore start from the character that completed it.
 */
#include "expr/CalcScanner.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"

namespace {

bool EndsWord(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('(') || c == QLatin1Char(')') ||
           c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char('/');
}

bool IsArithmetic(QChar c)
{
    return EndsWord(c) || c == QLatin1Char(':');
}

} // namespace

TCalcScanner::TCalcScanner(const QString& expression) : m_text(expression)
{
    while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
        ++m_pos;
}

void TCalcScanner::Advance()
{
    ++m_pos;
    while (m_pos + 1 < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
        ++m_pos;
}

bool TCalcScanner::Next()
{
    if (m_stepPending) {
        Advance();
        m_stepPending = false;
    }
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos);
        if (m_word.isEmpty()) {
            if (IsArithmetic(c)) {
                m_char = c;
                m_isWord = false;
                m_stepPending = true;
                return true;
            }
        } else if (EndsWord(c)) {
            m_completed = m_word;
            m_word.clear();
            m_isWord = true;
            m_stepPending = true;
            return true;
        }
        m_word += c;
        Advance();
    }
    return false;
}

QString TCalcScanner::ExtractArguments()
{
    // The reported position is one-based: for m_pos 4 it says 5.
    if (m_text.at(m_pos) != QLatin1Char('('))
        throw Exception(Fmt(Translate("Строка: \"%s\"; Позиция: \"%d\"; Найдено: \"%s\"; Ожидалась \"(\""), m_text,
                            QString::number(m_pos + 1), QString(m_text.at(m_pos))));
    QString arguments;
    int depth = 1;
    // Nested parentheses are counted, and Advance skips blanks. The loop stops on the parenthesis
    // that closes the first one and leaves m_pos there, so the next call to Next steps past it.
    for (;;) {
        Advance();
        if (m_pos >= m_text.size())
            throw Exception(Fmt(Translate("Строка: \"%s\"; Ожидалась \")\""), m_text));
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return arguments;
        arguments += c;
    }
}
