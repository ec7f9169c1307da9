/*
 * Draws a footer strip inside a table view, with one cell per visible column placed at the
 * horizontal header's section positions so it follows resizing, reordering and scrolling. Each
 * column gets a footer type through SetColumn. Recalculate turns those types into cached strings
 * using the view's model and current index, and paintEvent only draws those strings through Text.
 * A type set by SetColumn therefore shows only after the next Recalculate.
 */
#include "editing/ui/GridFooter.h"

#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTableView>

// Parented to the view, so it lives and dies with it; paintEvent fills its whole rectangle itself,
// so automatic background filling is off.
TGridFooter::TGridFooter(QTableView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("gridFooter"));
    setAutoFillBackground(false);
}

void TGridFooter::SetColumn(int column, TFooterValueType type, const QString& text)
{
    if (column < 0)
        return;
    // Grows the table to reach the column: SetColumn(3, ...) on an empty footer gives four
    // entries, and the first three stay fvtNon, which shows nothing.
    if (size_t(column) >= m_columns.size())
        m_columns.resize(size_t(column) + 1);
    m_columns[size_t(column)].Type = type;
    m_columns[size_t(column)].Static = text;
}

void TGridFooter::ClearColumns()
{
    m_columns.clear();
    update();
}

QString TGridFooter::Text(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)].Value : QString();
}

void TGridFooter::Recalculate()
{
    QAbstractItemModel* model = m_view->model();
    // With no model the row count is zero, so the aggregate loop below never touches the null
    // model.
    const int rows = model ? model->rowCount() : 0;
    const QModelIndex current = m_view->currentIndex();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        TColumn& col = m_columns[c];
        const int column = int(c);
        switch (col.Type) {
        case fvtNon:
            col.Value.clear();
            break;
        case fvtStaticText:
            col.Value = col.Static;
            break;
        case fvtFieldValue:
            col.Value = current.isValid() && model ? model->index(current.row(), column).data().toString() : QString();
            break;
        case fvtSum:
        case fvtAvg:
        case fvtCount: {
            double sum = 0;
            int count = 0;
            for (int r = 0; r < rows; ++r) {
                const QVariant v = model->index(r, column).data(Qt::EditRole);
                // Every non-null value is counted, numeric or not, but only values that convert to
                // double are summed: for 2, "x" and a null, count is 2, sum 2 and average 1.
                if (v.isNull() || !v.isValid())
                    continue;
                bool ok = false;
                const double d = v.toDouble(&ok);
                ++count;
                if (ok)
                    sum += d;
            }
            // An average over no counted values is left empty instead of dividing by zero; sums
            // and averages use the user's locale with up to 15 significant digits.
            if (col.Type == fvtCount)
                col.Value = QString::number(count);
            else if (col.Type == fvtSum)
                col.Value = QLocale().toString(sum, 'g', 15);
            else
                col.Value = count ? QLocale().toString(sum / count, 'g', 15) : QString();
            break;
        }
        }
    }
    update();
}

QSize TGridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QHeaderView* header = m_view->horizontalHeader();
    // Cells start after the row header, when it is shown, and the view's frame;
    // sectionViewportPosition already reflects horizontal scrolling and moved columns.
    const int offset = m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0;
    painter.setPen(palette().color(QPalette::Mid));
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QRect cell(offset + m_view->frameWidth() + header->sectionViewportPosition(logical), 0,
                         header->sectionSize(logical), height() - 1);
        painter.fillRect(cell, QColor(255, 255, 160));
        painter.setPen(palette().color(QPalette::Mid));
        // Narrowing the rectangle by one pixel keeps the outline inside the cell's width.
        painter.drawRect(cell.adjusted(0, 0, -1, 0));
        painter.setPen(palette().color(QPalette::Text));
        // Values are looked up by logical index, so a footer value stays with its column after the
        // user drags columns around.
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, Text(logical));
    }
}
