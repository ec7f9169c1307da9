#pragma once

#include <QString>

class TDatabaseError;

// What SQL that comes with a package may do: read, nothing else. The statement type the engine reports after
// preparing decides first; the text is checked for what a select can still change outside any transaction
// (generators). Preparing changes nothing, so both checks run before anything executes.

// "" for a plain select, else what a statement of this type (isc_info_sql_stmt_*) would do, for the user.
QString StatementTypeRefusal(unsigned statementType);

// "" when the text is a query that moves no generator, else what it would do. String literals (also q'…'),
// quoted names and comments are not looked into. The text must start (after comments and opening
// parentheses) with SELECT or WITH; GEN_ID is allowed only with a step written as the number 0, NEXT VALUE FOR
// and WITH LOCK (which the engine reports as a plain select) never.
QString SqlTextRefusal(const QString& sql);

// Where package SQL runs, for the messages that name it.
enum TSqlPlace
{
    spImport,     // the import of a report
    spPersonList, // the person list of a report cell
    spGuide,      // a guide filled from the database
};

// The one sentence the user sees for a refused statement: the place, the report or guide (owner) and what
// was refused. The log gets the statement as well.
QString SqlRefusalMessage(TSqlPlace place, const QString& owner, const QString& sql, const QString& what);

// Writes a database error of package SQL to the log with its code, SQLSTATE, full text and the statement.
void LogPackageSqlError(TSqlPlace place, const QString& owner, const QString& sql, const TDatabaseError& error);
