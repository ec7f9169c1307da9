#pragma once

#include <QString>
#include <QVariant>

// A sum of cell values with the rules of variant addition: it stays an integer while every value is one and
// fits, and becomes a floating value as soon as a value is fractional, a number text or the sum overflows.
class TVariantSum
{
public:
    // Adds value; a null value is skipped. A text that is not a number raises a conversion error.
    void Add(const QVariant& value);
    void AddInteger(qint64 value);
    bool IsInteger() const { return m_isInteger; }
    qint64 Integer() const { return m_integer; }
    long double Value() const { return m_isInteger ? static_cast<long double>(m_integer) : m_float; }
    // Digits for an integer, the general number format with the locale's separator otherwise.
    QString Text() const;

private:
    void AddFloat(long double value);

    bool m_isInteger = true;
    qint64 m_integer = 0;
    long double m_float = 0;
};
