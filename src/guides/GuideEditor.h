#pragma once

#include "guides/ColumnObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TGuide;

// What the guide editor window shows and changes: one row per item of the guide, one grid column per column
// definition that is not a check column, the check column as a check mark per row. Every change goes straight
// into the guide's element and marks the guide modified.
class TGuideEditor
{
public:
    // Raises the XML helpers' errors for a guide without "columns" or "items" and for incomplete definitions.
    explicit TGuideEditor(TGuide* guide);

    TGuide* Guide() const { return m_guide; }
    QString Caption() const;
    // Items can be added and deleted in user guides only.
    bool CanAddItems() const;
    // The messages of key lists that could not be built whole, one per drop-down column.
    const QStringList& KeyListErrors() const { return m_keyListErrors; }

    int GridColumnCount() const { return int(m_gridColumns.size()); }
    // The definition of a grid column: its own, whatever check column stands before it.
    const TColumnObject* GridColumn(int column) const { return m_columns[m_gridColumns[size_t(column)]].get(); }
    int RowCount() const { return int(m_rows.size()); }
    TXMLNode Item(int row) const { return m_rows[size_t(row)]; }

    QString DisplayText(int row, int column) const;
    // The stored value of a cell (a drop-down cell's key).
    QString Value(int row, int column) const;
    bool CanEdit(int column) const;
    // Stores an accepted value; line breaks become blanks.
    void SetValue(int row, int column, const QString& value);

    bool HasCheckColumn() const { return m_checkColumn >= 0; }
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);

    // Appends an item with every defined attribute present and empty; returns its row.
    int AddItem();
    void DeleteItem(int row);

    // Announces the guide to whatever follows it, when it is modified (also by an earlier edit).
    // Returns whether it was announced.
    bool AnnounceChanges();

private:
    void Changed();
    QString AttrValue(int row, const QString& attr) const;

    TGuide* m_guide;
    std::vector<std::unique_ptr<TColumnObject>> m_columns; // every definition, in document order
    std::vector<size_t> m_gridColumns;                    // per grid column, its definition in m_columns
    int m_checkColumn = -1;
    std::vector<TXMLNode> m_rows;
    QStringList m_keyListErrors;
};
