/*
 * Extends a table view with a custom header, a footer widget laid out under the viewport,
 * spreadsheet-style keys and copy and find. Footer values are recomputed by a single-shot 50 ms
 * timer that model signals and row changes restart, so a burst of changes costs one recalculation;
 * header resizes, moves and scrolling only repaint it. In editable mode Enter and Tab move through
 * NextEditableCell, skipping cells that take no input. Copy, find and navigation all walk columns
 * in visual order, translating through the header's visual and logical indexes so moved columns
 * are honoured.
 */
#include "editing/ui/DBGrid.h"

#include "base/Language.h"
#include "editing/ui/FindDialog.h"
#include "editing/ui/GridHeader.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), m_header(new TGridHeader(this)), m_footer(new TGridFooter(this)), m_footerTimer(new QTimer(this))
{
    setHorizontalHeader(m_header);
    // Rows come in the order of the report until a title is clicked.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // Rows get a fixed height of the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each start restarts the interval, so Recalculate runs once, 50 ms after the last change of a
    // burst.
    m_footerTimer->setSingleShot(true);
    m_footerTimer->setInterval(50);
    connect(m_footerTimer, &QTimer::timeout, m_footer, &TGridFooter::Recalculate);
    // Resizing, moving and scrolling change only where the footer draws its values, not the
    // values, so a repaint is enough.
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

void TDBGrid::setModel(QAbstractItemModel* model)
{
    // Cutting every connection from the old model keeps its signals from scheduling footer updates
    // for a model that is no longer shown.
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // Footer values follow the data, computed once per burst of changes rather than on every paint.
    connect(model, &QAbstractItemModel::modelReset, this, &TDBGrid::ScheduleFooter);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TDBGrid::ScheduleFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &TDBGrid::ScheduleFooter);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TDBGrid::ScheduleFooter);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TDBGrid::ScheduleFooter);
    ScheduleFooter();
}

void TDBGrid::ScheduleFooter()
{
    m_footerTimer->start();
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed);
}

// Reserves a bottom viewport margin as tall as the footer and places the footer just under the
// viewport, spanning the frame's inner width; the margin is reset only when it differs.
void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const int footerHeight = m_footer->sizeHint().height();
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect vp = viewport()->geometry();
    m_footer->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), footerHeight);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row())
        ScheduleFooter(); // field-value footers show the current row
}

// Each selected row is counted once; with no selection the current row stands in, and the result
// is sorted.
QList<int> TDBGrid::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    if (rows.isEmpty() && currentIndex().isValid())
        rows << currentIndex().row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Copies the rectangle spanned by the selected rows and visual columns. Cells inside it that are
// not selected stay empty so the columns keep their alignment; selecting (0, A) and (1, B) gives
// "a\t" and "\tb" on two lines. Tabs and newlines inside cell text become spaces so they cannot
// break the layout.
QString TDBGrid::SelectionText() const
{
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty() && currentIndex().isValid())
        indexes << currentIndex();
    if (indexes.isEmpty())
        return QString();
    QList<int> rows, columns;
    for (const QModelIndex& i : indexes) {
        if (!rows.contains(i.row()))
            rows << i.row();
        const int visual = horizontalHeader()->visualIndex(i.column());
        if (!columns.contains(visual))
            columns << visual;
    }
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        for (int visual : columns) {
            const QModelIndex index = model()->index(row, horizontalHeader()->logicalIndex(visual));
            QString text = selectionModel()->isSelected(index) || index == currentIndex() ? index.data().toString()
                                                                                           : QString();
            text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << text;
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TDBGrid::CopySelection()
{
    QApplication::clipboard()->setText(SelectionText());
}

// Cells are searched row by row in visual column order, starting after the current cell and
// wrapping from the last row to row 0, each cell at most once, so the current cell is checked
// last. Without a current cell, visual -1 makes the first step land on row 0, visual column 0.
// Case sensitivity follows matchCase.
bool TDBGrid::FindNext(const QString& text, bool currentColumnOnly, bool matchCase)
{
    if (!model() || text.isEmpty())
        return false;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    if (rows == 0 || columns == 0)
        return false;
    const QModelIndex start = currentIndex();
    int row = start.isValid() ? start.row() : 0;
    int visual = start.isValid() ? horizontalHeader()->visualIndex(start.column()) : -1;
    const int fixedVisual = start.isValid() ? horizontalHeader()->visualIndex(start.column()) : 0;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const long long total = (long long)rows * (currentColumnOnly ? 1 : columns);
    for (long long step = 0; step < total; ++step) {
        // In single-column mode the search stays in the current visual column; without a current
        // cell the first step checks row 0 instead of advancing.
        if (currentColumnOnly) {
            visual = fixedVisual;
            if (step > 0 || start.isValid())
                row = (row + 1) % rows;
        } else if (++visual >= columns) {
            visual = 0;
            row = (row + 1) % rows;
        }
        const QModelIndex index = model()->index(row, horizontalHeader()->logicalIndex(visual));
        if (index.data().toString().contains(text, cs)) {
            setCurrentIndex(index);
            scrollTo(index);
            return true;
        }
    }
    return false;
}

void TDBGrid::ShowFindDialog()
{
    TFindDialog dialog(this);
    dialog.exec();
}

// Steps through visual columns, wrapping to the next or previous row, and gives an invalid index
// once it runs past the first or last row. Hidden and non-editable cells are skipped, so the loop
// always ends at a cell or at a grid edge.
QModelIndex TDBGrid::NextEditableCell(const QModelIndex& from, bool forward) const
{
    if (!model() || !from.isValid())
        return QModelIndex();
    const int columns = model()->columnCount();
    const int rows = model()->rowCount();
    int row = from.row();
    int visual = horizontalHeader()->visualIndex(from.column());
    for (;;) {
        visual += forward ? 1 : -1;
        if (visual >= columns) {
            visual = 0;
            ++row;
        } else if (visual < 0) {
            visual = columns - 1;
            --row;
        }
        if (row < 0 || row >= rows)
            return QModelIndex();
        const QModelIndex index = model()->index(row, horizontalHeader()->logicalIndex(visual));
        if (!isColumnHidden(index.column()) && (index.flags() & Qt::ItemIsEditable))
            return index;
    }
}

// In editable mode the cursor goes to the next cell that takes input. In read-only mode it goes to
// the next visual column, wrapping to the first column of the next row; on the last cell of the
// last row nextVisual is reset so the cursor stays put.
void TDBGrid::MoveToNextCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!m_readOnly) {
        // Cells the user cannot type into are passed over; after the last one the cursor stays.
        const QModelIndex next = NextEditableCell(current, true);
        if (next.isValid())
            setCurrentIndex(next);
        return;
    }
    const int visual = horizontalHeader()->visualIndex(current.column());
    int nextVisual = visual + 1;
    int row = current.row();
    if (nextVisual >= model()->columnCount()) {
        nextVisual = 0;
        if (row + 1 < model()->rowCount())
            ++row;
        else
            nextVisual = visual;
    }
    setCurrentIndex(model()->index(row, horizontalHeader()->logicalIndex(nextVisual)));
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab and Shift+Tab, also out of an open editor, go to the cells that take input.
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && !m_readOnly && currentIndex().isValid()) {
        const QModelIndex next = NextEditableCell(currentIndex(), cursorAction == MoveNext);
        // With no cell ahead, returning the current index keeps the cursor where it is.
        return next.isValid() ? next : currentIndex();
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor accepts the value and moves on, as it does outside one; otherwise the next key typed
    // would overwrite the value just entered.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        // The editor is closed with no hint, so MoveToNextCell alone decides where the cursor
        // goes.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        MoveToNextCell();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts are handled before the base class can act on them; paste, undo, insert and row
    // delete apply only when the grid is editable and go to the window as signals.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !m_readOnly) {
        emit PasteRequested();
        return;
    }
    if (event->matches(QKeySequence::Undo) && !m_readOnly) {
        emit UndoRequested();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        ShowFindDialog();
        return;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && !m_readOnly) {
        emit AddRowRequested();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && !m_readOnly) {
        emit DeleteRowsRequested();
        return;
    }
    // Inside an editor, Enter is left to the editor and ends in closeEditor, which does the move
    // itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        MoveToNextCell();
        return;
    }
    QTableView::keyPressEvent(event);
}
