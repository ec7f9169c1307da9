#pragma once

#include "base/XMLDocument.h"
#include "db/PersonList.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TReport;
struct TPersonListRequest;

// The persons behind a report cell: the request on top, the list below (sortable by heading, searchable,
// copyable), the count under "Человек в списке". Ctrl+W shows the column widths, for whoever writes the
// package's "sqlfields".
class TfmPopupVenlorList : public QDialog
{
    Q_OBJECT

public:
    TfmPopupVenlorList(std::unique_ptr<TPersonList> list, QWidget* parent = nullptr);
    ~TfmPopupVenlorList() override;

    QPlainTextEdit* mParams;
    QTableView* grSQL;
    QGroupBox* gbCount;
    QLabel* lCount;
    QLabel* lWidths;
    QPushButton* btnClose;

    TPersonList& List() { return *m_list; }
    // Runs the list and fills the grid; raises the version and missing-query errors.
    void RunList();

private:
    void FillGrid();
    void UpdateWidths();
    void CopySelection();
    void Find();

    std::unique_ptr<TPersonList> m_list;
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QString m_findText;
};

// Builds and shows the person list modally: the parameter panel, the list, its transaction committed on close.
// Version and missing-query errors are raised before the window shows.
void ShowPersonList(const QStringList& params, const QStringList& display, TXMLNode fields, const QString& kind,
                    TReport* report, TSoftSupport version, const QString& sql, QWidget* parent);
// The person list of a report window's request: the list query of the request's kind from the report's guide
// "kind" for the configured product version.
void ShowPersonListOf(TReport* report, const TPersonListRequest& request, QWidget* parent);
