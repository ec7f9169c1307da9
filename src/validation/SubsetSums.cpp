/*
 * Sums one column over the rows that "name=value" pairs select, without filtering the table. Each
 * distinct list of filtered columns gets, once, a hash from joined column values to rows, and Sum
 * looks up a key built from the pairs. RowKeyPart and Sum must render a value alike, or the keys
 * never meet.
 */
#include "validation/SubsetSums.h"

#include "editing/MemDataSet.h"
#include "model/Report.h"

namespace {
const QChar Separator = QChar(0x1F);

bool IsIntegerColumn(const TFieldDef& field)
{
    return field.DataType == dtInteger || field.DataType == dtSmallInt || field.DataType == dtLargeInt;
}
} // namespace

qint64 TSubsetSums::IntegerOf(const QVariant& value)
{
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return TReport::ParseInteger(value.toString());
}

// Integers become plain decimal digits, the same text Sum writes for a parsed filter value.
bool TSubsetSums::RowKeyPart(int row, int field, QString& key) const
{
    const QVariant value = m_data.RowValue(row, field);
    if (value.isNull())
        return false;
    key += value.typeId() == QMetaType::LongLong ? QString::number(value.toLongLong()) : value.toString();
    key += Separator;
    return true;
}

// Named by column numbers in order ({3,7} gives "3,7,"), so {7,3} is a separate index. A row with
// a null in any of the columns joins no group.
TSubsetSums::TIndex& TSubsetSums::IndexOf(const std::vector<int>& fields)
{
    QString name;
    for (int field : fields)
        name += QString::number(field) + QLatin1Char(',');
    auto it = m_indexes.find(name);
    if (it != m_indexes.end())
        return it.value();
    TIndex& index = m_indexes[name];
    index.Fields = fields;
    QString key;
    for (int row = 0; row < m_data.RowCount(); ++row) {
        key.clear();
        bool matchable = true;
        for (int field : fields)
            if (!RowKeyPart(row, field, key)) {
                matchable = false;
                break;
            }
        if (matchable)
            index.Rows[key].push_back(row);
    }
    return index;
}

TSubsetSums::TResult TSubsetSums::Sum(const QStringList& pairs, int field)
{
    std::vector<int> fields;
    QString key;
    bool matchable = true;
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const int column = m_data.FieldByName(eq < 0 ? pair : pair.left(eq));
        const QString text = eq < 0 ? QString() : pair.mid(eq + 1);
        fields.push_back(column);
        // The filter text is trimmed and parsed: " 042" gives key "42" and matches a cell of 42,
        // while text that is no number matches nothing. Text columns must match exactly.
        if (IsIntegerColumn(m_data.Field(column))) {
            bool numeric = false;
            const qint64 number = text.trimmed().toLongLong(&numeric);
            if (!numeric)
                matchable = false;
            key += QString::number(number);
        } else {
            key += text;
        }
        key += Separator;
    }
    TIndex& index = IndexOf(fields);
    TResult result;
    if (!matchable)
        return result;
    const auto it = index.Rows.constFind(key);
    if (it == index.Rows.constEnd())
        return result;
    for (int row : it.value())
        result.Sum += IntegerOf(m_data.RowValue(row, field));
    // Rows were added in ascending order, so this is the last matching row in table order.
    result.LastRow = it.value().back();
    return result;
}
