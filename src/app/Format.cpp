/*
 * Fills a message's placeholders in one pass and copies every other character as it is, so a '%'
 * that ends the format stays literal.
 */
#include "app/Format.h"

QString Fmt(const QString& format, const QStringList& args)
{
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format.at(i + 1);
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            // Each %s or %d takes the next argument. Once the arguments run out, the placeholder
            // stays literal, so Fmt("%s of %s", {"3"}) gives "3 of %s".
            if ((k == QLatin1Char('s') || k == QLatin1Char('d')) && next < args.size()) {
                out += args.at(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
