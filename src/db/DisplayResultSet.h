#pragma once

#include "db/Statement.h"
#include "db/Transaction.h"

#include <QString>
#include <QVariant>

#include <vector>

// A select whose rows are all fetched at once for a grid, on a read-only transaction of its own (its SQL
// comes from outside and must never change the database: it runs as an untrusted statement).
class TDisplayResultSet
{
public:
    explicit TDisplayResultSet(TDatabase& database);

    TTransaction& Transaction() { return m_transaction; }
    void SetSQL(const QString& sql);
    const QString& SQL() const { return m_statement.SQL(); }
    bool HasParam(const QString& name) const { return m_statement.HasParam(name); }
    void SetParamText(const QString& name, const QString& value) { m_statement.SetParamText(name, value); }
    void SetParamDateTime(const QString& name, const QDateTime& value) { m_statement.SetParamDateTime(name, value); }
    void SetParamValue(const QString& name, const QVariant& value) { m_statement.SetParamValue(name, value); }

    // Starts the transaction when needed, runs the select and fetches every row.
    void Open();
    void Close();
    bool Active() const { return m_active; }
    // Stops the running select (see TStatement::Cancel).
    void Cancel() { m_statement.Cancel(); }
    // See TStatement::OnSlowCall.
    void SetOnSlowCall(std::function<void()> call) { m_statement.OnSlowCall = std::move(call); }

    int RowCount() const { return int(m_rows.size()); }
    int ColumnCount() const { return int(m_labels.size()); }
    // The column's name as the select gives it; a grid shows it until something better is set.
    QString DisplayLabel(int column) const { return m_labels.value(column); }
    QVariant Value(int row, int column) const;
    QString Text(int row, int column) const { return TStatement::ValueText(Value(row, column)); }

private:
    TTransaction m_transaction;
    TStatement m_statement;
    QStringList m_labels;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_active = false;
};
