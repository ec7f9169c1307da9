/*
 * The placeholder engine behind Fmt and FormatStrings. Format copies ordinary characters, turns
 * "%%" into one percent sign and hands every other percent sign to Placeholder. The mode decides
 * which types pass and what a failed placeholder does: lenient copies the percent sign and goes
 * on, while strict throws through InvalidFormat. The argument cursor next is shared across
 * placeholders, so an index placeholder moves it and the following ones continue from there.
 */
#include "base/Format.h"

#include "base/Exception.h"
#include "base/Language.h"

namespace {
enum class TMode
{
    Lenient,
    Strict,
};

[[noreturn]] void InvalidFormat(const QString& format)
{
    throw Exception(Fmt(TranslateToolkit(QStringLiteral("Format '%s' invalid or incompatible with argument")), format));
}

// Reads digits at pos; -1 when there are none, -2 when the number is above MaxFormatWidth.
int ReadNumber(const QString& text, qsizetype& pos)
{
    // For "12s" it reads 12 and leaves pos on 's'. It stops at -2 as soon as the running value
    // passes MaxFormatWidth.
    int value = -1;
    while (pos < text.size() && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9') {
        value = (value < 0 ? 0 : value * 10) + (text.at(pos).unicode() - '0');
        if (value > MaxFormatWidth)
            return -2;
        ++pos;
    }
    return value;
}

// One placeholder starting at text[i] == '%'. Returns false when it does not parse or has no argument.
bool Placeholder(const QString& text, qsizetype i, const QStringList& args, qsizetype& next, TMode mode,
                 QString& out, qsizetype& end)
{
    qsizetype pos = i + 1;
    int number = ReadNumber(text, pos);
    if (number == -2)
        return false;
    // "%2:s" sets the cursor to 2 and clears number so the width is read afresh; "%:s" fails
    // because no index precedes the colon.
    if (pos < text.size() && text.at(pos) == QLatin1Char(':')) {
        if (number < 0)
            return false;
        next = number;
        ++pos;
        number = -1;
    }
    bool left = false;
    // A minus sign is accepted only when no digits came first, so "%-5s" parses and "%5-s" does
    // not.
    if (number < 0 && pos < text.size() && text.at(pos) == QLatin1Char('-')) {
        left = true;
        ++pos;
    }
    // Digits read without a colon are the width: "%10s" pads to 10.
    const int width = number >= 0 ? number : ReadNumber(text, pos);
    if (width == -2)
        return false;
    int precision = -1;
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        precision = ReadNumber(text, pos);
        if (precision < 0) // none, or above the limit
            return false;
    }
    // Fails when the text ends inside the specification or no argument is left.
    if (pos >= text.size() || next >= args.size())
        return false;
    const QChar type = text.at(pos).toLower();
    // The type letter is case-insensitive; strict mode accepts only s, lenient mode also d.
    if (type != QLatin1Char('s') && (mode == TMode::Strict || type != QLatin1Char('d')))
        return false;
    QString value = args.at(next++);
    // For example, "%-6.3s" with "abcdef" gives "abc" left-justified to "abc   ".
    if (precision >= 0)
        value.truncate(precision);
    if (width > value.size())
        value = left ? value.leftJustified(width) : value.rightJustified(width);
    out += value;
    end = pos;
    return true;
}

QString Format(const QString& format, const QStringList& args, TMode mode)
{
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Placeholder sets end to the type letter's position; the loop's ++i then moves past it.
        qsizetype end = i;
        if (Placeholder(format, i, args, next, mode, out, end)) {
            i = end;
            continue;
        }
        if (mode == TMode::Strict)
            InvalidFormat(format);
        // In lenient mode only the percent sign is copied here; the rest of the failed
        // specification follows as ordinary characters.
        out += c;
    }
    return out;
}
} // namespace

QString Fmt(const QString& format, const QStringList& args)
{
    return Format(format, args, TMode::Lenient);
}

QString FormatStrings(const QString& format, const QStringList& values)
{
    return Format(format, values, TMode::Strict);
}
