#pragma once

#include "editing/ui/GridFooter.h"

#include <QTableView>

class QTimer;
class TGridHeader;

// The report grid: a table view with multi-level titles, a yellow footer row, record numbers, click-to-sort,
// a find dialog and spreadsheet-like keys (type to edit, Enter and Tab move on to the next cell the user can type
// into, Esc cancels, Insert adds a row, Ctrl+Del deletes the selected rows, Ctrl+C copies the selection as
// tab-separated text, Ctrl+V and Ctrl+Z ask the window to paste and to take back a change).
class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    TGridHeader* Header() const { return m_header; }
    TGridFooter* Footer() const { return m_footer; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    bool IsEditing() const { return state() == EditingState; }
    // The selection as tab-separated lines, rows and columns in view order.
    QString SelectionText() const;
    void CopySelection();
    // Moves to the next cell whose text contains text (case ignored), starting after the current one.
    bool FindNext(const QString& text, bool currentColumnOnly, bool matchCase);
    void ShowFindDialog();
    // The rows the selection touches, in ascending order.
    QList<int> SelectedRows() const;
    // The next (or previous) cell in view order that takes input, across rows; invalid when there is none.
    QModelIndex NextEditableCell(const QModelIndex& from, bool forward) const;

signals:
    void AddRowRequested();
    void DeleteRowsRequested();
    void PasteRequested();
    void UndoRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void ScheduleFooter();
    void MoveToNextCell();

    TGridHeader* m_header;
    TGridFooter* m_footer;
    QTimer* m_footerTimer;
    bool m_readOnly = false;
};
