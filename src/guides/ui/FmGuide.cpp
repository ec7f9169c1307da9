/*
 * A modal dialog over a TGuideEditor: the table view reads the editor through TGuideModel, and
 * TGuideDelegate supplies the in-place editors. Add and Delete, reachable from the menu bar, the
 * context menu and their shortcuts, go through the model so that the view learns of row changes,
 * and are enabled only for user guides. OK first pushes an open cell editor's value into the
 * model, then asks the editor to announce the guide; Cancel only rejects. The destructor removes
 * the view and model before the editor they refer to.
 */
#include "guides/ui/FmGuide.h"

#include "base/Dialogs.h"
#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "guides/GuideEditor.h"
#include "guides/ui/GuideDelegate.h"
#include "guides/ui/GuideModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Default width of each grid column in pixels; the last column stretches over the remaining width.
const int ColumnWidth = 200;
}

TfmGuide::TfmGuide(TGuide* guide, QWidget* parent)
    : QDialog(parent), vstGuide(new QTableView), m_editor(std::make_unique<TGuideEditor>(guide))
{
    setObjectName(QStringLiteral("fmGuide"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(640, 420);

    actAddItem = new QAction(SourceText("Добавить"), this);
    actAddItem->setObjectName(QStringLiteral("actAddItem"));
    actAddItem->setShortcut(QKeySequence(Qt::Key_Insert));
    actDeleteItem = new QAction(SourceText("Удалить"), this);
    actDeleteItem->setObjectName(QStringLiteral("actDeleteItem"));
    actDeleteItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actOk = new QAction(TranslateToolkit(QStringLiteral("OK")), this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel = new QAction(SourceText("Отмена"), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));
    // Both actions follow the same user-guide test, which AddItem and DeleteItem repeat
    // themselves.
    const bool local = m_editor->CanAddItems();
    actAddItem->setEnabled(local);
    actDeleteItem->setEnabled(local);

    auto* menuBar = new QMenuBar;
    menuBar->setObjectName(QStringLiteral("mmGuide"));
    menuBar->addAction(actAddItem);
    menuBar->addAction(actDeleteItem);

    vstGuide->setObjectName(QStringLiteral("vstGuide"));
    m_model = new TGuideModel(*m_editor, this);
    vstGuide->setModel(m_model);
    vstGuide->setItemDelegate(new TGuideDelegate(*m_editor, vstGuide));
    vstGuide->setSelectionBehavior(QAbstractItemView::SelectItems);
    vstGuide->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks are handled below: one click on any editable cell starts editing it.
    vstGuide->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    vstGuide->verticalHeader()->hide();
    vstGuide->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    vstGuide->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    vstGuide->horizontalHeader()->setStretchLastSection(true);
    vstGuide->setContextMenuPolicy(Qt::CustomContextMenu);
    // Titles, item values and attribute names are the package's own texts.
    ExcludeFromTranslation(vstGuide);
    // A click on a cell starts editing it.
    connect(vstGuide, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The indexWidget test keeps a click on a cell whose editor is already open from starting
        // it again.
        if (m_editor->CanEdit(index.column()) && !vstGuide->indexWidget(index))
            vstGuide->edit(index);
    });
    connect(vstGuide, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu lives on the stack; exec blocks until an action is chosen or the menu is
        // dismissed, and a disabled action shows but cannot be chosen.
        QMenu menu(this);
        menu.addAction(actAddItem);
        menu.addSeparator();
        menu.addAction(actDeleteItem);
        menu.exec(vstGuide->viewport()->mapToGlobal(pos));
    });

    // The buttons only trigger the actions, so actOk and actCancel hold all of their behaviour.
    auto* ok = new QPushButton(actOk->text());
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(actCancel->text());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the cell editors.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(vstGuide, 1);
    layout->addLayout(buttons);
    // Adding the actions to the dialog itself keeps their shortcuts active anywhere in the window.
    addActions({actAddItem, actDeleteItem});

    connect(actAddItem, &QAction::triggered, this, [this] { Guarded([this] { AddItem(); }); });
    connect(actDeleteItem, &QAction::triggered, this, [this] { Guarded([this] { DeleteItem(); }); });
    connect(actOk, &QAction::triggered, this, [this] { Ok(); });
    // Edits are in the guide already; cancelling only closes without announcing them.
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);

    // The window title is set after translation, so the caption with the guide's name is the one
    // that stays.
    TranslateWindow(this);
    SetHelpPage(this, QStringLiteral("guide.html"));
    setWindowTitle(m_editor->Caption());
    // The first cell is made current so that typing starts editing at the top left without a
    // click.
    if (m_model->rowCount() > 0)
        vstGuide->setCurrentIndex(m_model->index(0, 0));
    // These messages appear from the constructor, before the window itself is shown.
    for (const QString& error : m_editor->KeyListErrors())
        ShowError(error);
}

TfmGuide::~TfmGuide()
{
    // The grid and its model read the editor while they go; they go first.
    delete vstGuide;
    delete m_model;
}

void TfmGuide::AddItem()
{
    if (!m_editor->CanAddItems())
        return;
    // The model inserts the row so that the view is told of it; the new row then becomes current
    // in its first column.
    const int row = m_model->AddItem();
    vstGuide->setCurrentIndex(m_model->index(row, 0));
    vstGuide->setFocus();
}

void TfmGuide::DeleteItem()
{
    if (!m_editor->CanAddItems())
        return;
    const QModelIndex current = vstGuide->currentIndex();
    if (!current.isValid())
        return;
    // Afterwards the same row index stays current in the same column, or the last row when the
    // deleted one was last: deleting row 4 of rows 0 to 4 leaves 4 rows and makes row 3 current.
    m_model->DeleteItem(current.row());
    const int rows = m_model->rowCount();
    if (rows > 0)
        vstGuide->setCurrentIndex(m_model->index(std::min(current.row(), rows - 1), current.column()));
}

void TfmGuide::Ok()
{
    // An editor still open hands its value over first.
    if (QWidget* editor = vstGuide->indexWidget(vstGuide->currentIndex()))
        vstGuide->itemDelegate()->setModelData(editor, m_model, vstGuide->currentIndex());
    // What follows the guide may refuse the change (a lookup of an open report); the edits stay in the guide and
    // the window closes in any case.
    Guarded([this] { m_editor->AnnounceChanges(); });
    accept();
}

void EditGuide(TGuide* guide, QWidget* parent)
{
    // The dialog lives on the stack for the run of exec; its constructor may raise before anything
    // is shown.
    TfmGuide window(guide, parent);
    window.exec();
}
