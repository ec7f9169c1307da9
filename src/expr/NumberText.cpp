#include "expr/NumberText.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

QChar g_separator;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// strtold follows the process locale, which Qt sets from the environment; the text is normalised to a point
// before the conversion, so the conversion itself must always use the C locale.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

QString Digits(unsigned long long value)
{
    return QString::number(value);
}

} // namespace

QChar DecimalSeparator()
{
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
    std::string ascii;
    ascii.reserve(static_cast<size_t>(n) + 1);
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ascii += static_cast<char>(text[i++].unicode());
    int mantissaDigits = 0;
    while (i < n && IsDigit(text[i])) {
        ascii += static_cast<char>(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && text[i] == separator) {
        ascii += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            ascii += static_cast<char>(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ascii += static_cast<char>(text[i++].unicode());
        int exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            ascii += static_cast<char>(text[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    errno = 0;
    char* end = nullptr;
    const long double result = strtold_l(ascii.c_str(), &end, CLocale());
    if (end != ascii.c_str() + ascii.size() || std::isinf(result))
        return false;
    value = result;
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
    std::snprintf(buffer, sizeof buffer, "%.14Le", magnitude);
    // buffer: d.dddddddddddddde[+-]x
    QString digits;
    digits += QLatin1Char(buffer[0]);
    const char* p = buffer + 2;
    while (*p != 'e')
        digits += QLatin1Char(*p++);
    const int exponent = std::atoi(p + 1);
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
        out += QLatin1Char('0') + QString(separator) + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        out += digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(exponent + 1) + separator + digits.mid(exponent + 1);
    }
    return out;
}
