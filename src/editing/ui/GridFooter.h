#pragma once

#include "model/FieldEnums.h"

#include <QWidget>

#include <vector>

class QTableView;


// The grid's footer row: one yellow cell per column under the data, following column widths, order and
// horizontal scrolling. Values are computed from the model's rows when the data change, not on paint.
class TGridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit TGridFooter(QTableView* view);

    // fvtFieldValue shows the current row's value of the column; fvtStaticText shows text.
    void SetColumn(int column, TFooterValueType type, const QString& text = QString());
    void ClearColumns();
    QString Text(int column) const;
    // Recomputes every value (the grid calls it, coalesced, after changes).
    void Recalculate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TColumn
    {
        TFooterValueType Type = fvtNon;
        QString Static;
        QString Value;
    };
    QTableView* m_view;
    std::vector<TColumn> m_columns;
};
