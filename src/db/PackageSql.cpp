/*
 * Decides whether SQL from packages may run, and reports what was refused or failed.
 * SqlTextRefusal splits the text into tokens as the engine reads it, requires a SELECT or WITH
 * start and looks for generator changes and row locks. StatementTypeRefusal judges the statement
 * type the engine reports. Both return an empty string to allow; otherwise they return a phrase
 * that SqlRefusalMessage puts into the user's message.
 */
#include "db/PackageSql.h"

#include "base/Format.h"
#include "base/Language.h"
#include "base/Log.h"
#include "db/DatabaseError.h"

#include <QRegularExpression>

#include <ibase.h>

#include <vector>

namespace {
enum TTokenKind
{
    tkWord,   // a plain name or key word, upper case
    tkNumber, // digits, a point, an exponent
    tkSymbol, // one character of punctuation
    // Only words and numbers keep their text, so nothing inside a literal, quoted name or
    // parameter is ever matched as a key word.
    tkOther,  // a string literal, a quoted name, a parameter
};

struct TToken
{
    TTokenKind Kind;
    QString Text;
};

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsWordPart(QChar c)
{
    // "$" can continue a name but not start one, so "$X" becomes a symbol and then a word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The closing delimiter of an alternative string literal q'<open>…<close>'.
QChar ClosingOf(QChar open)
{
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '<':
        return QLatin1Char('>');
    // Any other opener closes with itself, e.g. q'!text!'.
    default:
        return open;
    }
}

// The tokens the engine reads, without comments. The rules are the engine's: a line comment ends at a line
// feed, a block comment at the first "*/", a literal at its quote that is not doubled. An unterminated
// literal or comment swallows the rest, which the engine refuses anyway.
std::vector<TToken> Tokens(const QString& sql)
{
    std::vector<TToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Reads from the opening quote at i. A doubled quote belongs to the text, so 'it''s' is one
    // token; with no closing quote, i goes to the end.
    auto quoted = [&](QChar quote) {
        qsizetype j = i + 1;
        while (j < n) {
            if (sql[j] == quote) {
                if (j + 1 < n && sql[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        i = qMin(j + 1, n);
        tokens.push_back({tkOther, QString()});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment without a line feed runs to the end of the text.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && sql[i + 1] == QLatin1Char('\'')) {
            // q'{…}': the literal ends at the closing delimiter followed by a quote, whatever stands inside.
            const QChar close = ClosingOf(sql[i + 2]);
            qsizetype j = i + 3;
            // Example q'{a'b}': the scan passes the inner quote and stops at "}'", and i moves
            // past both.
            while (j + 1 < n && !(sql[j] == close && sql[j + 1] == QLatin1Char('\'')))
                ++j;
            i = j + 1 < n ? j + 2 : n;
            tokens.push_back({tkOther, QString()});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted(c);
        } else if (IsWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsWordPart(sql[j]))
                ++j;
            tokens.push_back({tkWord, sql.mid(i, j - i).toUpper()});
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            // Runs over letters, digits and points, and over a sign just after E, so 1.5e-3 is one
            // token "1.5E-3"; in 1-1 the minus is a separate symbol.
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('.') ||
                             ((sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')) && j > i &&
                              (sql[j - 1] == QLatin1Char('e') || sql[j - 1] == QLatin1Char('E')))))
                ++j;
            tokens.push_back({tkNumber, sql.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsWordStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && IsWordPart(sql[j]))
                ++j;
            tokens.push_back({tkOther, QString()});
            i = j;
        } else {
            tokens.push_back({tkSymbol, QString(c)});
            ++i;
        }
    }
    return tokens;
}

bool IsSymbol(const TToken& token, char c)
{
    return token.Kind == tkSymbol && token.Text == QLatin1Char(c);
}

bool IsWord(const std::vector<TToken>& tokens, size_t at, const char* word)
{
    return at < tokens.size() && tokens[at].Kind == tkWord && tokens[at].Text == QLatin1String(word);
}

// The step of GEN_ID( generator , step ) starting at the token after GEN_ID: true only for the number zero
// written alone (with a sign at most).
bool ZeroStep(const std::vector<TToken>& tokens, size_t at)
{
    if (at >= tokens.size() || !IsSymbol(tokens[at], '('))
        return false;
    int depth = 0;
    size_t comma = 0;
    size_t end = 0;
    // A comma inside a nested call sits at depth 2 and is ignored. A second comma at depth 1 means
    // the call does not have exactly two arguments.
    for (size_t i = at; i < tokens.size() && !end; ++i) {
        if (IsSymbol(tokens[i], '('))
            ++depth;
        else if (IsSymbol(tokens[i], ')') && --depth == 0)
            end = i;
        else if (depth == 1 && IsSymbol(tokens[i], ',')) {
            if (comma)
                return false;
            comma = i;
        }
    }
    if (!comma || !end)
        return false;
    // Example GEN_ID(G, -0): the tokens are ( G , - 0 ). The sign is skipped, one token is left
    // before the closing bracket and "0" matches, so the result is true. GEN_ID(G, 1-1) leaves
    // three tokens there and is refused.
    size_t first = comma + 1;
    if (first < end && (IsSymbol(tokens[first], '+') || IsSymbol(tokens[first], '-')))
        ++first;
    // Accepts 0, 00, 0., 0.0 and .0; an exponent such as 0E0 does not match and counts as a step.
    static const QRegularExpression zero(QStringLiteral("^(0+(\\.0*)?|\\.0+)$"));
    return end == first + 1 && tokens[first].Kind == tkNumber && zero.match(tokens[first].Text).hasMatch();
}

QString PlaceText(TSqlPlace place)
{
    switch (place) {
    case spImport:
        return QStringLiteral("import");
    case spPersonList:
        return QStringLiteral("person list");
    case spGuide:
        return QStringLiteral("guide");
    }
    return QString();
}
} // namespace

QString StatementTypeRefusal(unsigned statementType)
{
    // Each phrase names what the statement would do and fills the "what" slot of
    // SqlRefusalMessage; only a plain select is allowed.
    switch (statementType) {
    case isc_info_sql_stmt_select:
        return QString();
    case isc_info_sql_stmt_insert:
        return Translate("добавление записей (INSERT)");
    case isc_info_sql_stmt_update:
        return Translate("изменение записей (UPDATE)");
    case isc_info_sql_stmt_delete:
        return Translate("удаление записей (DELETE)");
    case isc_info_sql_stmt_ddl:
        return Translate("изменение структуры или прав базы данных");
    case isc_info_sql_stmt_get_segment:
    case isc_info_sql_stmt_put_segment:
        return Translate("операция с BLOB");
    case isc_info_sql_stmt_exec_procedure:
        return Translate("выполнение процедуры или блока (EXECUTE)");
    case isc_info_sql_stmt_start_trans:
        return Translate("управление транзакцией (SET TRANSACTION)");
    case isc_info_sql_stmt_commit:
        return Translate("завершение транзакции (COMMIT)");
    case isc_info_sql_stmt_rollback:
        return Translate("откат транзакции (ROLLBACK)");
    case isc_info_sql_stmt_select_for_upd:
        return Translate("блокировка записей (WITH LOCK)");
    case isc_info_sql_stmt_set_generator:
        return Translate("изменение генератора (SET GENERATOR)");
    case isc_info_sql_stmt_savepoint:
        return Translate("точка сохранения (SAVEPOINT)");
    // An unknown type is refused too, with its number in the text.
    default:
        return Fmt(Translate("оператор неизвестного вида (%s)"), QString::number(statementType));
    }
}

QString SqlTextRefusal(const QString& sql)
{
    const std::vector<TToken> tokens = Tokens(sql);
    size_t first = 0;
    // Leading brackets are skipped, so (SELECT …) passes the first-word check.
    while (first < tokens.size() && IsSymbol(tokens[first], '('))
        ++first;
    if (!IsWord(tokens, first, "SELECT") && !IsWord(tokens, first, "WITH")) {
        QString words;
        // Up to two leading words name the operator, e.g. "execute block" gives EXECUTE BLOCK.
        // Empty SQL, or text that starts with a symbol, gets the general phrase.
        for (size_t i = first; i < tokens.size() && i < first + 2 && tokens[i].Kind == tkWord; ++i)
            words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + tokens[i].Text;
        if (words.isEmpty())
            return Translate("текст, который не является запросом SELECT");
        return Fmt(Translate("оператор %s"), words);
    }
    // Scans the whole text, so a generator change in a subquery is found too; comments and
    // literals were already dropped by Tokens.
    for (size_t i = first; i < tokens.size(); ++i) {
        if (IsWord(tokens, i, "GEN_ID") && !ZeroStep(tokens, i + 1))
            return Translate("изменение генератора (GEN_ID с шагом, отличным от 0)");
        if (IsWord(tokens, i, "NEXT") && IsWord(tokens, i + 1, "VALUE") && IsWord(tokens, i + 2, "FOR"))
            return Translate("изменение генератора (NEXT VALUE FOR)");
        // The engine reports such a select as a plain one; it would lock rows, and waits on locks of others.
        if (IsWord(tokens, i, "WITH") && IsWord(tokens, i + 1, "LOCK"))
            return StatementTypeRefusal(isc_info_sql_stmt_select_for_upd);
    }
    return QString();
}

QString SqlRefusalMessage(TSqlPlace place, const QString& owner, const QString& sql, const QString& what)
{
    // The refusal and its SQL go to LogIfEnabled before the user's text is built.
    LogIfEnabled(QStringLiteral("[PackageSql]"), QStringLiteral("refused (") + PlaceText(place) +
                                                     QStringLiteral(" of \"") + owner + QStringLiteral("\"): ") +
                                                     what + QStringLiteral("\nSQL: ") + sql);
    QString format;
    switch (place) {
    case spImport:
        format = Translate("Запрос импорта отчета \"%s\" отклонен: %s не допускается, разрешено только чтение данных.");
        break;
    case spPersonList:
        format = Translate("Запрос списка лиц отчета \"%s\" отклонен: %s не допускается, разрешено только чтение данных.");
        break;
    case spGuide:
        format = Translate("Запрос справочника \"%s\" отклонен: %s не допускается, разрешено только чтение данных.");
        break;
    }
    // The first %s takes the owner's name, the second the phrase of what was refused.
    return Fmt(format, owner, what);
}

void LogPackageSqlError(TSqlPlace place, const QString& owner, const QString& sql, const TDatabaseError& error)
{
    // Details adds the ISC code, SQLSTATE and the library's full text, which the one-line user
    // message lacks.
    LogIfEnabled(QStringLiteral("[PackageSql]"), QStringLiteral("failed (") + PlaceText(place) +
                                                     QStringLiteral(" of \"") + owner + QStringLiteral("\"): ") +
                                                     error.Details() + QStringLiteral("\nSQL: ") + sql);
}
