#pragma once

#include <QString>
#include <QStringList>

// A statement text with named parameters ":NAME" turned into the positional markers Firebird takes.
struct TParsedSql
{
    QString Sql;       // the text with every parameter written "?"
    QStringList Names; // one per marker, in order, upper case; "" for a "?" written in the text
};

// Markers inside string literals, quoted names and comments stay as written.
TParsedSql ParseNamedParams(const QString& sql);

// Parameter and column names match as unquoted Firebird names do: without regard to letter case.
bool SameDbName(const QString& a, const QString& b);
