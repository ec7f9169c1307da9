/*
 * Draws horizontal column titles in several stacked levels. Each title is split on '|', and
 * m_levels holds the largest number of parts over all sections. The header's height grows to that
 * many lines. Relevel recomputes m_levels whenever sections are added or removed, header data
 * change or the model resets. When there is more than one level, paintEvent paints each visible
 * section through paintSection. paintSection asks CellRect for each level's cell, and a cell
 * widens over the visually adjacent columns whose titles share the leading parts.
 */
#include "editing/ui/GridHeader.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionHeader>

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionCountChanged, this, &TGridHeader::Relevel);
    // Merged cells depend on which columns are visual neighbours, so a move must repaint the whole
    // header.
    connect(this, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
}

void TGridHeader::setModel(QAbstractItemModel* model)
{
    // Drops every connection from the old model to this header, so its header changes no longer
    // trigger Relevel.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::headerDataChanged, this, &TGridHeader::Relevel);
        connect(model, &QAbstractItemModel::modelReset, this, &TGridHeader::Relevel);
    }
    Relevel();
}

QStringList TGridHeader::Parts(int logicalIndex) const
{
    if (!model())
        return {};
    return model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('|'));
}

void TGridHeader::Relevel()
{
    int levels = 1;
    for (int i = 0; i < count(); ++i)
        levels = qMax(levels, int(Parts(i).size()));
    // Geometry is updated only when the level count changes, which makes the view lay out the new
    // header height.
    if (levels != m_levels) {
        m_levels = levels;
        updateGeometry();
    }
    viewport()->update();
}

QString TGridHeader::LevelText(int logicalIndex, int level) const
{
    const QStringList parts = Parts(logicalIndex);
    return level < parts.size() ? parts.at(level) : QString();
}

bool TGridHeader::SameUpTo(int logicalA, int logicalB, int level) const
{
    const QStringList a = Parts(logicalA), b = Parts(logicalB);
    // The last level of a title never merges: it names the column itself.
    if (level >= a.size() - 1 || level >= b.size() - 1)
        return false;
    for (int l = 0; l <= level; ++l)
        if (a.at(l) != b.at(l))
            return false;
    return true;
}

int TGridHeader::TitleWidth(int logicalIndex) const
{
    const QStringList parts = Parts(logicalIndex);
    const int visual = visualIndex(logicalIndex);
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
    int width = 0;
    for (int level = 0; level < int(parts.size()); ++level) {
        const bool shared = (visual > 0 && SameUpTo(this->logicalIndex(visual - 1), logicalIndex, level)) ||
                            (visual + 1 < count() && SameUpTo(this->logicalIndex(visual + 1), logicalIndex, level));
        // A shared part spans several columns, so the combined width holds its text and this
        // column need not fit it alone.
        if (shared)
            continue;
        int needed = fontMetrics().horizontalAdvance(parts.at(level)) + margins;
        // Only the last level carries the sort marker, so only that level gets room for it.
        if (level == int(parts.size()) - 1)
            needed += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
        width = qMax(width, needed);
    }
    return width;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    size.setHeight(line * m_levels);
    return size;
}

QRect TGridHeader::CellRect(int logical, int level) const
{
    // Each level gets an equal slice of the header height.
    const int line = height() / qMax(1, m_levels);
    const QStringList parts = Parts(logical);
    int visual = visualIndex(logical);
    int first = visual, last = visual;
    // Walks outward over visual neighbours that share levels 0..level, so every column of a span
    // computes the same rectangle.
    while (first > 0 && SameUpTo(logicalIndex(first - 1), logical, level))
        --first;
    while (last + 1 < count() && SameUpTo(logicalIndex(last + 1), logical, level))
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    // A title with fewer levels than the header fills the rest of the height with its last part.
    const int bottomLevel = level >= parts.size() - 1 ? m_levels - 1 : level;
    return QRect(left, level * line, right - left, (bottomLevel - level + 1) * line);
}

void TGridHeader::paintEvent(QPaintEvent* event)
{
    // A single-level header keeps the default drawing.
    if (m_levels <= 1) {
        QHeaderView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const int pos = sectionViewportPosition(logical);
        // Sections wholly outside the area to repaint are skipped; a span that is partly visible
        // is still drawn whole by any visible member, because paintSection clips to the span cell
        // rather than to the section.
        if (pos > event->rect().right() || pos + sectionSize(logical) < event->rect().left())
            continue;
        paintSection(&painter, QRect(pos, 0, sectionSize(logical), height()), logical);
    }
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (m_levels <= 1) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // In the multi-level path the rect argument is not used; each level's cell comes from
    // CellRect.
    const QStringList parts = Parts(logicalIndex);
    for (int level = 0; level < m_levels && level < parts.size(); ++level) {
        const QRect cell = CellRect(logicalIndex, level);
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = cell;
        option.section = logicalIndex;
        option.text = parts.at(level);
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        const bool last = level >= parts.size() - 1;
        // The sort indicator appears only on the last part of the title, in the same cell that
        // TitleWidth reserves marker room for.
        if (last && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
            option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                              : QStyleOptionHeader::SortUp;
        painter->save();
        painter->setClipRect(cell);
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
        // The last part already fills down to the bottom of the header, so no lower levels are
        // drawn for this title.
        if (last)
            break;
    }
}
