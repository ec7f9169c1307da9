/*
 * Builds the name an explanatory note is stored under. The item's id key and field name are joined
 * with "-", each letter found in Alphabet is replaced by the LatinForms entry at the same
 * position, and the result is mended into a valid XML name. For example, "12" and "x" give "12-x",
 * which gets "_" in front because a digit may not start a name.
 */
#include "validation/NoteKey.h"

#include "base/XMLHelpers.h"

#include <QStringList>

namespace {
const QString Alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщьыъэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯ");
const char* const LatinForms[] = {
    "a", "b", "v", "g", "d",  "e",  "yo", "zh", "z",    "i",    "y", "k", "l", "m",  "n",  "o",  "p",
    "r", "s", "t", "u", "f",  "kh", "ts", "ch", "sh",   "shch", "'", "y", "'", "e",  "yu", "ya", "A",
    "B", "V", "G", "D", "E",  "Yo", "Zh", "Z",  "I",    "Y",    "K", "L", "M", "N",  "O",  "P",  "R",
    "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "'",    "Y", "'", "E", "Yu", "Ya",
};
// Transliterate indexes LatinForms by a letter's position in Alphabet, so the two must stay the
// same length and in the same order.
static_assert(sizeof(LatinForms) / sizeof(LatinForms[0]) == 66, "one Latin form per letter");

// Code point c as "_x" + upper-case hex + "_", padded to 4 digits, or 6 beyond 0xFFFF: 0x27 gives
// "_x0027_" and 0x1F600 gives "_x01F600_".
QString Escaped(char32_t c)
{
    return QStringLiteral("_x") +
           QString::number(uint(c), 16).toUpper().rightJustified(c > 0xFFFF ? 6 : 4, QLatin1Char('0')) +
           QLatin1Char('_');
}
} // namespace

QString Transliterate(const QString& text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        const qsizetype index = Alphabet.indexOf(c);
        if (index >= 0)
            result += QLatin1String(LatinForms[index]);
        else
            result += c;
    }
    return result;
}

QString MendXMLName(const QString& name)
{
    if (IsXMLName(name))
        return name;
    if (name.isEmpty())
        return QStringLiteral("_");
    // Works on whole code points, so a character outside the basic plane is escaped once rather
    // than as two halves.
    const QList<uint> codes = name.toUcs4();
    QString result;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes.at(i);
        if (i == 0 && !IsXMLNameStartChar(c)) {
            if (IsXMLNameChar(c))
                result += QLatin1Char('_') + QString::fromUcs4(&c, 1);
            else
                result += Escaped(c);
        } else if (i > 0 && !IsXMLNameChar(c)) {
            result += Escaped(c);
        } else {
            result += QString::fromUcs4(&c, 1);
        }
    }
    return result;
}

QString NoteKey(const QString& idKey, const QString& fieldName)
{
    return MendXMLName(Transliterate(idKey + QLatin1Char('-') + fieldName));
}
