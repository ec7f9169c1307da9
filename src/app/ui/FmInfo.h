#pragma once

#include <QDialog>

class QTableWidget;
class TInfo;

// The package information window: type, version, organisation and local-data state.
class TfmInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TfmInfo(TInfo* info, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }

private:
    QTableWidget* m_grid;
};

void ShowPackageInfo(TInfo* info, QWidget* parent);
