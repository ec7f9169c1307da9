/*
 * Loads a whole select into memory for display. Open runs the untrusted statement on its own
 * read-only transaction, copies the column names and every row, then closes the cursor, so the
 * grid reads only the copied rows.
 */
#include "db/DisplayResultSet.h"

// m_transaction is declared before m_statement, so it exists when the statement gets its address.
TDisplayResultSet::TDisplayResultSet(TDatabase& database)
    : m_transaction(database, TTransaction::tmReadOnly), m_statement(database, &m_transaction)
{
    m_statement.SetUntrusted(true);
}

void TDisplayResultSet::SetSQL(const QString& sql)
{
    Close();
    m_statement.SetSQL(sql);
}

void TDisplayResultSet::Open()
{
    Close();
    m_statement.ExecQuery();
    for (int i = 0; i < m_statement.FieldCount(); ++i)
        m_labels << m_statement.FieldName(i);
    for (; !m_statement.Eof(); m_statement.Next()) {
        std::vector<QVariant> row(size_t(m_statement.FieldCount()));
        for (int i = 0; i < m_statement.FieldCount(); ++i)
            row[size_t(i)] = m_statement.FieldValue(i);
        m_rows.push_back(std::move(row));
    }
    m_statement.Close();
    m_active = true;
}

void TDisplayResultSet::Close()
{
    m_statement.Close();
    m_labels.clear();
    m_rows.clear();
    m_active = false;
}

QVariant TDisplayResultSet::Value(int row, int column) const
{
    // An index outside the copied rows or columns gives an empty QVariant.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return QVariant();
    return m_rows[size_t(row)][size_t(column)];
}
