/*
 * Converts between numbers and user-facing text with a configurable decimal separator. The
 * separator is cached in g_separator, either read once from the system locale or set by
 * SetDecimalSeparator. TextToFloat validates the text by hand, rewrites it in ASCII and lets
 * std::from_chars convert it. FloatToText formats through snprintf's exponent form and then lays
 * out the digits itself.
 */
#include "expr/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QChar g_separator;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBlank(QChar c)
{
    // Every control character and the space count as blanks, but code 0 does not.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

QString Digits(unsigned long long value)
{
    return QString::number(value);
}

} // namespace

QChar DecimalSeparator()
{
    // A null separator means "not yet read", so setting a null QChar makes the next call consult
    // the locale again.
    if (g_separator.isNull()) {
        const QString point = QLocale::system().decimalPoint();
        g_separator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    }
    return g_separator;
}

void SetDecimalSeparator(QChar separator)
{
    g_separator = separator;
}

bool TextToFloat(QStringView text, QChar separator, long double& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    // The number is rewritten in ASCII with a point and handed to from_chars, which ignores the process locale.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(n) + 1);
    bool negative = false;
    // The sign is kept out of the ASCII text because from_chars does not accept a leading '+'; it
    // is applied to the result at the end.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int mantissaDigits = 0;
    // Decimal magnitude of the first significant digit, to tell overflow from underflow.
    long magnitude = 0;
    bool significant = false;
    while (i < n && IsDigit(text[i])) {
        significant = significant || text[i] != QLatin1Char('0');
        if (significant)
            ++magnitude;
        ascii += static_cast<char>(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && text[i] == separator) {
        ascii += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (!significant && text[i] == QLatin1Char('0'))
                --magnitude;
            significant = significant || text[i] != QLatin1Char('0');
            ascii += static_cast<char>(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    // A text holding only a sign or a separator has no mantissa digits and is rejected.
    if (mantissaDigits == 0)
        return false;
    long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ascii += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ascii += static_cast<char>(text[i++].unicode());
        }
        int exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            // Capping at 10^6 keeps the long from overflowing on long digit runs. from_chars still
            // receives every digit, and only the sum's sign is used below.
            exponent = std::min(exponent * 10 + (text[i].unicode() - '0'), 1000000L);
            ascii += static_cast<char>(text[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    long double result = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const std::from_chars_result converted = std::from_chars(first, last, result);
    if (converted.ptr != last)
        return false;
    if (converted.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero; too large is not a number.
        if (significant && magnitude + exponent > 0)
            return false;
        result = 0;
    } else if (converted.ec != std::errc()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

QString FloatToText(long double value, QChar separator)
{
    if (value == 0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const bool negative = value < 0;
    const long double magnitude = negative ? -value : value;
    // Whole numbers below 10^15 print as their digits; this is the common case and needs no rounding.
    if (magnitude < 1e15L && std::floor(magnitude) == magnitude) {
        const QString digits = Digits(static_cast<unsigned long long>(magnitude));
        return negative ? QLatin1Char('-') + digits : digits;
    }
    char buffer[64];
    // This gives fifteen significant digits: one before the point and 14 after it.
    std::snprintf(buffer, sizeof buffer, "%.14Le", magnitude);
    // buffer: d.dddddddddddddde[+-]x
    QString digits;
    digits += QLatin1Char(buffer[0]);
    const char* p = buffer + 2;
    while (*p != 'e')
        digits += QLatin1Char(*p++);
    const int exponent = std::atoi(p + 1);
    // Example: 12.5 prints as "1.25000000000000e+01", leaving digits "125" and exponent 1, so the
    // last branch yields "12", the separator, then "5".
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out;
    if (negative)
        out += QLatin1Char('-');
    if (exponent >= 15 || exponent < -4) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += separator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        // Example: 0.00015 has exponent -4 and digits "15", which gives "0", the separator, "000"
        // and "15".
        out += QLatin1Char('0') + QString(separator) + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        // This branch is reached when rounding to 15 digits removed the fraction. For example,
        // 123456789012345.6 prints as 1.23456789012346e+14: 15 digits with exponent 14, so nothing
        // is padded.
        out += digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(exponent + 1) + separator + digits.mid(exponent + 1);
    }
    return out;
}
