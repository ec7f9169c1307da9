#pragma once

#include "model/ReportField.h"

#include <QHash>
#include <QString>

class TReport;

// The key texts of a report's rows (unique columns' values joined with "_") with their record numbers,
// so that a duplicate row is refused without scanning the table. Keys compare with letter case ignored.
class TUniqueFieldValueList
{
public:
    // Takes the unique-key fields of the report's description; none when it has no description.
    explicit TUniqueFieldValueList(TReport* report);

    const TFieldList& KeyFields() const { return m_keyFields; }
    int KeyFieldCount() const { return int(m_keyFields.size()); }
    int Count() const { return int(m_values.size()); }

    void Clear() { m_values.clear(); }
    void Remove(const QString& key) { m_values.remove(Normal(key)); }
    // The record number stored with key; -1 when it is not present.
    int IndexOf(const QString& key) const { return m_values.value(Normal(key), -1); }
    // False, storing nothing, when key is present; otherwise true, and key is stored when recNo >= 0.
    bool Add(const QString& key, int recNo);

    // The form keys are stored in: equal for keys that differ only in letter case. Keys are mostly codes and
    // numbers in ASCII, which come back as they are (no copy) unless they hold a small letter.
    static QString Normal(const QString& key);

private:
    TFieldList m_keyFields;
    // Hashed rather than a plain list: loading a large report checks every row's key.
    QHash<QString, int> m_values;
};
