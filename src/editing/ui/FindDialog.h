#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class TDBGrid;

// Finds a text in the grid's cells: in every column or only in the current one.
class TFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TFindDialog(TDBGrid* grid);

    QLineEdit* TextEdit() const { return m_text; }
    void FindNext();

private:
    TDBGrid* m_grid;
    QLineEdit* m_text;
    QCheckBox* m_currentColumn;
    QCheckBox* m_matchCase;
    QLabel* m_status;
};
