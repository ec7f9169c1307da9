#pragma once

#include <QString>

class TMemDataSet;
class TReport;
class TStatement;

// How the columns of an import select map onto report fields.
enum TAppropriateOrder
{
    aoThrough = 0, // by position: a field's order number is its column
    aoByname = 1,  // by column name; other columns are ignored
    aoInvalid = -1,
};

TAppropriateOrder AppropriateOrderFromText(const QString& text);

// Runs the report's import SQL for the configured product version against the student-records database and
// appends each result row whose unique key is new and whose guide keys are known to data (the report's edit
// table, "cdsData"), logging every step and row in a process log. Raises with the message for the user; a row
// appended but not posted when the import stops is cancelled, so the report never keeps a half-filled row.
void DataImport(TReport* report, TMemDataSet& data);

// The unique key text of the statement's current row (key values joined with "_") and whether every
// guide-bound key value is an item of its guide.
QString GetKeyExpression(TReport* report, const TStatement& query, TAppropriateOrder order, bool& known);
