/*
 * Shows the persons of a report cell in a modal dialog: the request's panel lines in a read-only
 * box above a sortable table. ShowPersonListOf resolves the list query from the report's "kind"
 * guide and the configured product version. ShowPersonList then builds a TPersonList, hands its
 * ownership to the dialog, runs it before the window shows and closes it after exec returns.
 * RunList runs the query under a wait cursor. FillGrid copies the result into a QStandardItemModel
 * behind a sort proxy, so copying and searching follow the row order the user sees.
 */
#include "db/ui/FmPopupVenlorList.h"

#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "editing/ReportSession.h"
#include "model/GuideList.h"
#include "model/Report.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TfmPopupVenlorList::TfmPopupVenlorList(std::unique_ptr<TPersonList> list, QWidget* parent)
    : QDialog(parent), m_list(std::move(list))
{
    setObjectName(QStringLiteral("fmPopupVenlorList"));
    // The first letter is a Latin C, as the title has always been written.
    setWindowTitle(SourceText("Cписок Venlor по фамилиям"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    mParams = new QPlainTextEdit;
    mParams->setObjectName(QStringLiteral("mParams"));
    mParams->setReadOnly(true);
    mParams->setLineWrapMode(QPlainTextEdit::NoWrap);
    ExcludeFromTranslation(mParams);

    m_model = new QStandardItemModel(this);
    // Copy and Find read through this proxy rather than m_model, so their row numbers are the
    // sorted display rows.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    grSQL = new QTableView;
    grSQL->setObjectName(QStringLiteral("grSQL"));
    grSQL->setModel(m_proxy);
    grSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grSQL->setSelectionBehavior(QAbstractItemView::SelectRows);
    grSQL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grSQL->horizontalHeader()->setSectionsMovable(true);
    grSQL->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grSQL->verticalHeader()->setDefaultSectionSize(grSQL->fontMetrics().height() + 6);
    // Every resize, by the user or by setColumnWidth in FillGrid, refreshes the hidden widths
    // label.
    connect(grSQL->horizontalHeader(), &QHeaderView::sectionResized, this, &TfmPopupVenlorList::UpdateWidths);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(mParams);
    splitter->addWidget(grSQL);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);

    gbCount = new QGroupBox(SourceText("Человек в списке"));
    gbCount->setObjectName(QStringLiteral("gbCount"));
    lCount = new QLabel(QStringLiteral("0"));
    lCount->setObjectName(QStringLiteral("lCount"));
    lCount->setAlignment(Qt::AlignCenter);
    QFont bold = lCount->font();
    bold.setBold(true);
    lCount->setFont(bold);
    auto* countLayout = new QVBoxLayout(gbCount);
    countLayout->addWidget(lCount);
    lWidths = new QLabel;
    lWidths->setObjectName(QStringLiteral("lWidths"));
    lWidths->setVisible(false);
    lWidths->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnClose = new QPushButton(SourceText("Закрыть"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(gbCount);
    bottom->addWidget(lWidths, 1);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    auto* copy = new QAction(SourceText("Копировать"), this);
    copy->setObjectName(QStringLiteral("actCopy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &TfmPopupVenlorList::CopySelection);
    auto* selectAll = new QAction(SourceText("Выделить все"), this);
    selectAll->setObjectName(QStringLiteral("actSelectAll"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, grSQL, &QTableView::selectAll);
    auto* find = new QAction(SourceText("Поиск..."), this);
    find->setObjectName(QStringLiteral("actFind"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &TfmPopupVenlorList::Find);
    auto* widths = new QAction(this);
    widths->setObjectName(QStringLiteral("actWidths"));
    widths->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(widths, &QAction::triggered, this, [this] { lWidths->setVisible(!lWidths->isVisible()); });
    // These three shortcuts fire only while focus is inside the widget they are added to. On the
    // table, that keeps Ctrl+C and Ctrl+A in the parameter box working on its own text. Find is
    // also added to the dialog, so Ctrl+F works from anywhere in it.
    for (QAction* a : {copy, selectAll, find})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grSQL->addActions({copy, selectAll, find});
    // Right-clicking the table shows the actions added to it just above as its context menu.
    grSQL->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(widths);
    addAction(find);

    // The panel shows the list's parameter lines once, at construction; RunList does not change
    // it.
    mParams->setPlainText(m_list->PanelLines().join(QLatin1Char('\n')));
    resize(760, 520);
    SetHelpPage(this, QStringLiteral("personlist.html"));
    TranslateWindow(this);
}

TfmPopupVenlorList::~TfmPopupVenlorList() = default;

void TfmPopupVenlorList::RunList()
{
    // The override cursor is a stack, so each path must restore it exactly once. The catch
    // restores before rethrowing, and the normal path restores after Run returns. FillGrid runs
    // only after a successful Run.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_list->Run();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    FillGrid();
}

void TfmPopupVenlorList::FillGrid()
{
    // clear drops headers and columns too, so a refill starts empty. With no result, or an
    // inactive one, the count shows 0 and the table stays empty.
    m_model->clear();
    TDisplayResultSet* result = m_list->Result();
    if (!result || !result->Active()) {
        lCount->setText(QStringLiteral("0"));
        return;
    }
    m_model->setColumnCount(result->ColumnCount());
    for (int c = 0; c < result->ColumnCount(); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, result->DisplayLabel(c));
    for (int r = 0; r < result->RowCount(); ++r) {
        QList<QStandardItem*> row;
        for (int c = 0; c < result->ColumnCount(); ++c) {
            auto* item = new QStandardItem(result->Text(r, c));
            // Numbers and dates sort by value, not by text.
            item->setData(result->Value(r, c), Qt::UserRole);
            row << item;
        }
        m_model->appendRow(row);
    }
    // With this sort role the proxy compares raw values. For example, 9 sorts before 10, where
    // text order would put "10" first.
    m_proxy->setSortRole(Qt::UserRole);
    lCount->setText(QString::number(result->RowCount()));
    grSQL->setSortingEnabled(true);
    // Enabling sorting sorts by the header's current indicator. Setting the indicator to -1 leaves
    // no column marked and has the proxy show the rows in the result's order.
    grSQL->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Settings are looked up by the result's display label, and they replace that column's title
    // and width. Columns without a setting keep the label and the default width.
    for (int c = 0; c < result->ColumnCount(); ++c) {
        const QString name = result->DisplayLabel(c);
        if (!m_list->HasColumnSetting(name))
            continue;
        const TPersonList::TColumnSetting setting = m_list->ColumnSetting(name);
        m_model->setHeaderData(c, Qt::Horizontal, setting.Title);
        grSQL->setColumnWidth(c, setting.Width);
    }
    // Called once more because columns that got no width from a setting never emitted
    // sectionResized.
    UpdateWidths();
}

void TfmPopupVenlorList::UpdateWidths()
{
    QString text;
    for (int c = 0; c < m_model->columnCount(); ++c)
        text += QLatin1Char(' ') + QString::number(grSQL->columnWidth(c));
    lWidths->setText(text);
}

void TfmPopupVenlorList::CopySelection()
{
    // selectedRows returns rows in selection order, so they are sorted by proxy row to match the
    // order on screen.
    QModelIndexList rows = grSQL->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    QHeaderView* header = grSQL->horizontalHeader();
    for (const QModelIndex& row : rows) {
        QStringList cells;
        // Cells follow the header's visual order; logicalIndex maps each visual position to the
        // model column, so a column dragged to the front is copied first.
        for (int v = 0; v < header->count(); ++v)
            cells << m_proxy->index(row.row(), header->logicalIndex(v)).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    // An empty selection leaves the clipboard untouched. Otherwise rows are tab-separated lines,
    // each ending with a newline.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TfmPopupVenlorList::Find()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, Translate("Поиск"), Translate("Найти:"), QLineEdit::Normal,
                                               m_findText, &ok);
    // Cancel or an empty entry ends the search, keeping the previous search text and the current
    // cell.
    if (!ok || text.isEmpty())
        return;
    m_findText = text;
    const int rows = m_proxy->rowCount();
    const int columns = m_proxy->columnCount();
    // Searching starts on the row after the current one, so repeated Find moves on, and it wraps
    // round. For example, with 5 rows and row 3 current, rows are tried in the order 4, 0, 1, 2,
    // 3. With no rows the loop never runs, so the modulo never divides by zero.
    const int start = grSQL->currentIndex().isValid() ? grSQL->currentIndex().row() + 1 : 0;
    for (int i = 0; i < rows; ++i) {
        const int r = (start + i) % rows;
        // Within a row the first column whose display text contains the search text, in any letter
        // case, becomes current and is scrolled into view.
        for (int c = 0; c < columns; ++c)
            if (m_proxy->index(r, c).data().toString().contains(text, Qt::CaseInsensitive)) {
                grSQL->setCurrentIndex(m_proxy->index(r, c));
                grSQL->scrollTo(m_proxy->index(r, c));
                return;
            }
    }
}

void ShowPersonListOf(TReport* report, const TPersonListRequest& request, QWidget* parent)
{
    TGuide* kindGuide = TGuideList::FindIn(report->Guides(), QStringLiteral("kind"), xeRaise);
    const TSoftSupport version = ReadSoftSupport();
    TXMLNode fields;
    const QString sql = GetPersonListQuery(kindGuide, request.Kind, version, fields);
    ShowPersonList(request.Params, request.Display, fields, request.Kind, report, version, sql, parent);
}

void ShowPersonList(const QStringList& params, const QStringList& display, TXMLNode fields, const QString& kind,
                    TReport* report, TSoftSupport version, const QString& sql, QWidget* parent)
{
    auto list = std::make_unique<TPersonList>(report, version, sql, params, display, kind, fields);
    // The window takes ownership of the list. RunList runs before exec, so the grid is filled
    // before the window appears.
    TfmPopupVenlorList window(std::move(list), parent);
    window.RunList();
    window.exec();
    // Reached the same way whether the user closed with the button, Esc or the title bar, since
    // exec returns in each case; the list is reached through the window that still owns it.
    window.List().Close();
}
