/*
 * Joins two tables of one report, the current one (now) and an earlier one (then), row by row on a
 * case-folded key built from the report's unique key fields, and reads their integer columns for
 * differences, percent changes, large-change tests and totals. The constructor hashes the then
 * rows' keys, looks up each now row in table order, then appends the then rows no now row matched
 * and counts the rows found on one side only. Each joined row keeps a row index into each table it
 * comes from. Reads check those indexes and the columns against the tables' current sizes and
 * types, since the tables can change after the join is built.
 */
#include "editing/ReportComparison.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "editing/MemDataSet.h"
#include "editing/ReportDataSet.h"
#include "expr/NumberText.h"
#include "model/Description.h"
#include "model/FieldOfCDS.h"
#include "model/GroupField.h"
#include "model/Report.h"

#include <QByteArray>
#include <QHash>

#include <charconv>
#include <string>
#include <cmath>

namespace {
// Keys are folded UTF-16 units, the one form every text and number is put into.
using TKey = std::u16string;

void AppendFolded(TKey& key, char32_t code)
{
    // Case-folds one code point and appends it as one UTF-16 unit or, above U+FFFF, as a surrogate
    // pair, so that keys from UTF-8 cells and from digits share one form.
    code = QChar::toCaseFolded(code);
    if (QChar::requiresSurrogates(code)) {
        key += QChar::highSurrogate(code);
        key += QChar::lowSurrogate(code);
    } else {
        key += char16_t(code);
    }
}

// A UTF-8 text folded into key without a text of its own; a broken sequence is U+FFFD.
void AppendFoldedUtf8(TKey& key, QByteArrayView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        // ASCII needs no table: only A to Z change, to a to z.
        if (c < 0x80) {
            key += char16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++p;
            continue;
        }
        // The lead byte gives the sequence length: 0xF0 and up 4, 0xE0 and up 3, 0xC0 and up 2,
        // and a stray continuation byte 0. Example: "é" is C3 A9, so length is 2 and code starts
        // at 0x03, then becomes (0x03 << 6) | 0x29 = 0xE9.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        char32_t code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
        // A sequence is whole only if enough bytes remain and every byte after the lead has the
        // form 10xxxxxx.
        bool valid = length > 0 && end - p >= length;
        for (int i = 1; valid && i < length; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // A broken sequence advances one byte only, so the next byte is tried again as a lead.
        if (!valid) {
            key += char16_t(0xFFFD);
            ++p;
            continue;
        }
        AppendFolded(key, code);
        p += length;
    }
}

// The row's key: the key fields' texts joined with "_", letter case folded, so that two keys the report takes for
// one are one here.
void MakeKey(TKey& key, const TMemDataSet& table, int row, const std::vector<int>& fields)
{
    // Cleared here so that one buffer can be reused for every row.
    key.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        // The separator comes before every field after the first, even a null one, so positions
        // are kept: fields "A", null, "B" give "a__b".
        if (i > 0)
            key += u'_';
        const int field = fields[i];
        if (table.RowIsNull(row, field))
            continue;
        if (table.IsIntegerField(field)) {
            // 24 chars hold the 20 of the most negative 64-bit value.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, table.RowInteger(row, field)).ptr;
            key.append(digits, end);
            continue;
        }
        AppendFoldedUtf8(key, table.RowUtf8(row, field));
    }
}

// The key's units as bytes: a copy to keep, or a view for a look-up.
QByteArray KeyBytes(const TKey& key)
{
    // A deep copy, for the keys stored in the hash.
    return QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size() * sizeof(char16_t)));
}

QByteArray KeyView(const TKey& key)
{
    // fromRawData shares key's memory without copying, so the result is valid only until key
    // changes; it serves one look-up before the next MakeKey.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(key.data()),
                                   qsizetype(key.size() * sizeof(char16_t)));
}

// Every key name must be a field of the table, else an exception naming it is raised.
std::vector<int> KeyFields(const TMemDataSet& table, const QStringList& keyNames)
{
    std::vector<int> fields;
    for (const QString& name : keyNames) {
        const int field = table.FieldIndex(name);
        if (field < 0)
            throw Exception(Fmt(Translate("В отчете нет ключевого поля \"%s\"."), name));
        fields.push_back(field);
    }
    return fields;
}
} // namespace

TReportComparison::TReportComparison(const TMemDataSet& now, const TMemDataSet& then, const QStringList& keyNames,
                                     std::vector<TColumn> columns)
    : m_now(now), m_then(then), m_columns(std::move(columns))
{
    // Columns are resolved by name on each side where no index was given; a missing or non-integer
    // column gets -1 on that side, and its reads there find nothing.
    for (TColumn& column : m_columns) {
        if (column.NowField < 0)
            column.NowField = now.FieldIndex(column.Name);
        if (column.ThenField < 0)
            column.ThenField = then.FieldIndex(column.Name);
        if (column.NowField >= 0 && !now.IsIntegerField(column.NowField))
            column.NowField = -1;
        if (column.ThenField >= 0 && !then.IsIntegerField(column.ThenField))
            column.ThenField = -1;
    }
    const std::vector<int> nowKeys = KeyFields(now, keyNames);
    const std::vector<int> thenKeys = KeyFields(then, keyNames);

    // The earlier period is the build side; a key it holds twice joins its first row, as the report's key list
    // keeps the first.
    const int thenRows = then.RowCount();
    QHash<QByteArray, int> thenIndex;
    thenIndex.reserve(thenRows);
    TKey key;
    key.reserve(128);
    // Backwards, so that of two rows with one key the first stays.
    for (int row = thenRows - 1; row >= 0; --row) {
        MakeKey(key, then, row, thenKeys);
        // insert replaces the value of an existing key, so the last insert, the lowest row, stays.
        thenIndex.insert(KeyBytes(key), row);
    }

    // Marks the then rows joined by any now row; two now rows with one key both join the same then
    // row.
    std::vector<char> matched(size_t(thenRows), 0);
    const int nowRows = now.RowCount();
    m_rows.reserve(size_t(nowRows) + size_t(thenRows) / 8);
    for (int row = 0; row < nowRows; ++row) {
        MakeKey(key, now, row, nowKeys);
        const auto it = thenIndex.constFind(KeyView(key));
        TRow joined;
        joined.NowRow = row;
        if (it != thenIndex.constEnd()) {
            joined.ThenRow = it.value();
            matched[size_t(it.value())] = 1;
        } else {
            // A now row with no then match keeps no then row and is counted as only now.
            ++m_onlyNow;
        }
        m_rows.push_back(joined);
    }
    // Unmatched then rows follow all now rows, in table order.
    for (int row = 0; row < thenRows; ++row)
        if (!matched[size_t(row)]) {
            TRow only;
            only.ThenRow = row;
            m_rows.push_back(only);
            ++m_onlyThen;
        }
}

// Empty when the dataset has no report, description or root group; otherwise the root group's
// unique key fields in list order.
QStringList TReportComparison::KeyNames(const TReportDataSet& dataSet)
{
    QStringList names;
    TDescription* description = dataSet.Report() ? dataSet.Report()->Description() : nullptr;
    if (!description || !description->RootGroup())
        return names;
    TFieldList list;
    description->RootGroup()->GetUniqueKeyFields(list);
    for (const TFieldEntry& entry : list)
        names << entry.Name;
    return names;
}

// Takes stored and calculated fields whose type is neither string nor unknown, by name and title
// only; the constructor finds their indexes.
std::vector<TReportComparison::TColumn> TReportComparison::NumberColumns(const TReportDataSet& dataSet)
{
    std::vector<TColumn> columns;
    for (TFieldOfCDS* field : dataSet.Fields()) {
        if (field->Kind() != fkField && field->Kind() != fkCalc)
            continue;
        if (field->DataType() == dtString || field->DataType() == dtUnknown)
            continue;
        TColumn column;
        column.Name = field->Name();
        column.Title = field->Title();
        columns.push_back(column);
    }
    return columns;
}

// Returns false without touching value for an index out of range, a non-integer column or a null
// cell.
bool TReportComparison::Value(const TMemDataSet& table, int tableRow, int field, qint64& value)
{
    // The open report's rows may change under a comparison until it is made again: out of range reads nothing.
    if (tableRow < 0 || field < 0 || tableRow >= table.RowCount() || field >= table.FieldCount() ||
        !table.IsIntegerField(field) || table.RowIsNull(tableRow, field))
        return false;
    value = table.RowInteger(tableRow, field);
    return true;
}

bool TReportComparison::NowValue(int row, int column, qint64& value) const
{
    return Value(m_now, m_rows[size_t(row)].NowRow, m_columns[size_t(column)].NowField, value);
}

bool TReportComparison::ThenValue(int row, int column, qint64& value) const
{
    return Value(m_then, m_rows[size_t(row)].ThenRow, m_columns[size_t(column)].ThenField, value);
}

qint64 TReportComparison::Difference(int row, int column) const
{
    // A side that has no value counts as 0: now 150 with then missing gives 150.
    qint64 now = 0, then = 0;
    NowValue(row, column, now);
    ThenValue(row, column, then);
    return now - then;
}

// Relative to the absolute earlier value, so the sign follows the direction even for negatives:
// now -50, then -100 gives (-50 + 100) * 100 / 100 = +50. No percent when then is 0.
bool TReportComparison::Percent(qint64 now, qint64 then, double& percent)
{
    if (then == 0)
        return false;
    percent = (double(now) - double(then)) * 100.0 / std::fabs(double(then));
    return true;
}

QString TReportComparison::PercentText(qint64 now, qint64 then)
{
    double percent = 0;
    if (!Percent(now, then, percent))
        return QString();
    // One decimal; a small drop such as -0.04 prints as "-0.0" and is shown as "0.0". Example: now
    // 1005, then 1000 give 0.5, shown as "+0.5" with the locale's separator.
    QString text = QString::number(percent, 'f', 1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    if (text != QLatin1String("0.0") && !text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}

QString TReportComparison::DifferenceText(qint64 difference)
{
    // Only positive differences get a sign added; 0 stays "0".
    return difference > 0 ? QStringLiteral("+") + QString::number(difference) : QString::number(difference);
}

bool TReportComparison::LargeChange(qint64 now, qint64 then, double threshold)
{
    // Equal values are never large, both 0 included; a change from 0 is always large.
    if (now == then)
        return false;
    double percent = 0;
    if (!Percent(now, then, percent))
        return true; // from nothing to something
    return std::fabs(percent) >= threshold;
}

bool TReportComparison::LargeChange(int row, int column, double threshold) const
{
    qint64 now = 0, then = 0;
    NowValue(row, column, now);
    ThenValue(row, column, then);
    return LargeChange(now, then, threshold);
}

std::vector<TReportComparison::TTotal> TReportComparison::Totals(const std::vector<int>& rows) const
{
    std::vector<TTotal> totals(m_columns.size());
    // Which columns can be read is settled once per column, not per cell.
    auto usable = [](const TMemDataSet& table, int field) {
        return field >= 0 && field < table.FieldCount() && table.IsIntegerField(field);
    };
    const int nowRows = m_now.RowCount();
    const int thenRows = m_then.RowCount();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int nowField = usable(m_now, m_columns[c].NowField) ? m_columns[c].NowField : -1;
        const int thenField = usable(m_then, m_columns[c].ThenField) ? m_columns[c].ThenField : -1;
        TTotal& total = totals[c];
        for (int row : rows) {
            const TRow& r = m_rows[size_t(row)];
            // Rows missing on a side, out of range, or null there add nothing.
            if (nowField >= 0 && r.NowRow >= 0 && r.NowRow < nowRows && !m_now.RowIsNull(r.NowRow, nowField))
                total.Now += m_now.RowInteger(r.NowRow, nowField);
            if (thenField >= 0 && r.ThenRow >= 0 && r.ThenRow < thenRows && !m_then.RowIsNull(r.ThenRow, thenField))
                total.Then += m_then.RowInteger(r.ThenRow, thenField);
        }
    }
    return totals;
}

QVariant TReportComparison::KeyValue(int row, const QString& field) const
{
    // The now side is read first; the then side serves rows only in then or fields only there;
    // otherwise a null variant.
    const TRow& r = m_rows[size_t(row)];
    if (r.NowRow >= 0 && r.NowRow < m_now.RowCount()) {
        const int index = m_now.FieldIndex(field);
        if (index >= 0)
            return m_now.RowValue(r.NowRow, index);
    }
    if (r.ThenRow >= 0 && r.ThenRow < m_then.RowCount()) {
        const int index = m_then.FieldIndex(field);
        if (index >= 0)
            return m_then.RowValue(r.ThenRow, index);
    }
    return QVariant();
}
