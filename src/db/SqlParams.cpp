/*
 * Copies SQL text in a single pass from left to right, replacing each ":NAME" with "?" and
 * recording the names in marker order so that they line up with the engine's input parameters.
 * Quoted strings and names, line comments and block comments are copied unchanged through
 * copyUntil, which appends the text up to a position and moves i to it.
 */
#include "db/SqlParams.h"

namespace {
bool IsNameStart(QChar c)
{
    // A name must start with a letter or an underscore, so ":1" and "::" stay as written.
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

TParsedSql ParseNamedParams(const QString& sql)
{
    TParsedSql result;
    result.Sql.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    auto copyUntil = [&](int end) {
        result.Sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays part of the literal.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at n, so the rest of the text is copied unchanged.
            copyUntil(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied up to its newline, and the newline itself is then copied as
            // an ordinary character.
            const int end = int(sql.indexOf(QLatin1Char('\n'), i));
            copyUntil(end < 0 ? n : end);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsNamePart(sql[j]))
                ++j;
            // For example, "ID = :id_1" becomes "ID = ?" with Names ["ID_1"]; after the first
            // character, digits and '$' may also be part of the name.
            result.Names << sql.mid(i + 1, j - i - 1).toUpper();
            result.Sql += QLatin1Char('?');
            i = j;
        } else if (c == QLatin1Char('?')) {
            // A literal "?" gets an empty name, so later names keep their positions.
            result.Names << QString();
            result.Sql += c;
            ++i;
        } else {
            result.Sql += c;
            ++i;
        }
    }
    return result;
}

bool SameDbName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
