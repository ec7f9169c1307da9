#pragma once

#include <QHeaderView>

// Column titles in levels: a "|" in a title splits it, and neighbouring columns that share the leading
// levels show them once, spanning the columns.
class TGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TGridHeader(QWidget* parent = nullptr);

    int LevelCount() const { return m_levels; }
    // The rectangle in viewport coordinates of the cell at level that holds the logical column, spans included.
    QRect CellRect(int logicalIndex, int level) const;
    // The text shown at level for the column; "" where the title has fewer levels.
    QString LevelText(int logicalIndex, int level) const;
    // The width the column needs to show the parts of its title that are its own (not spanning neighbours) whole,
    // with room for the sort marker.
    int TitleWidth(int logicalIndex) const;

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void Relevel();
    QStringList Parts(int logicalIndex) const;
    // Whether two visually adjacent columns share the levels 0..level.
    bool SameUpTo(int logicalA, int logicalB, int level) const;

    int m_levels = 1;
};
