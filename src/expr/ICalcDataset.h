#pragma once

#include <QString>
#include <QVariant>

// The dataset a calculated field is evaluated over, as far as the evaluation reads it: the columns by name and
// the values of the current record. The report dataset implements it.
class ICalcDataset
{
public:
    virtual ~ICalcDataset() = default;

    // The dataset's own name; it precedes "Field '...' not found".
    virtual QString Name() const = 0;
    // The column named name (letter case ignored), or -1 when there is none.
    virtual int FieldIndex(const QString& name) const = 0;
    // The current record's value of column index; a null variant when the cell is empty.
    virtual QVariant FieldValue(int index) const = 0;
    // The same for an integer column without a variant: true with value, or with null set for an empty cell.
    // False when the value is not at hand as an integer; FieldValue gives it then.
    virtual bool FieldInteger(int index, qint64& value, bool& null) const
    {
        (void)index, (void)value, (void)null;
        return false;
    }
};
