#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Tables as text: what spreadsheets put on the clipboard, and CSV files for them.

// Lines of tab-separated cells, as spreadsheets copy a block: a cell in double quotes may hold tabs, line breaks
// and doubled quotes. Line breaks are "\r\n", "\n" or "\r"; a final one ends the last line, it does not start an
// empty one.
std::vector<QStringList> ParseTabSeparated(const QString& text);

// Rows as CSV for spreadsheets: UTF-8 with a byte order mark (so that Cyrillic opens right), cells separated by
// ";" (the list separator of the Russian and Ukrainian regional settings), lines ended by "\r\n"; a cell holding
// the separator, a quote or a line break is quoted.
QByteArray CsvBytes(const std::vector<QStringList>& rows);
// Writes CsvBytes into fileName, replacing the file only once everything is written; raises on failure.
void WriteCsvFile(const QString& fileName, const std::vector<QStringList>& rows);

// Asks where to write a CSV file, proposing title (characters file systems refuse become "_") in folder, or in
// the stored start folder when folder is "". Adds ".csv" to a name without extension and asks before replacing a
// file. "" when the user cancelled either question.
QString AskCsvFileName(const QString& folder, const QString& title);
