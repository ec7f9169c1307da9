#include "db/ui/FmListBox.h"

#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "db/ui/LogLineModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
constexpr int RepaintInterval = 50; // ms

// The log list: one uniform row height for any number of lines, the selected lines copied as text.
class TLogView : public QListView
{
public:
    explicit TLogView(QWidget* parent) : QListView(parent)
    {
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setTextElideMode(Qt::ElideNone);
    }

    // The size the item delegate gives a row showing the text.
    QSize ItemSizeFor(const QString& text) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
        return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    }

    void CopySelection() const
    {
        std::vector<int> rows;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
        if (rows.empty())
            return;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const auto* lines = static_cast<const TLogLineModel*>(model());
        QStringList text;
        text.reserve(qsizetype(rows.size()));
        for (int row : rows)
            text << lines->Line(row);
        QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
    }

    // Lays out the rows that came since, so that the scroll bars and a forced repaint see them.
    void LayOutNow() { executeDelayedItemsLayout(); }
};

class TListBoxLog : public IProcessLog
{
public:
    explicit TListBoxLog(TfmListBox* window) : m_window(window) {}
    ~TListBoxLog() override
    {
        // Work that ended without Finish (an error on the way) must not leave a window that cannot be closed.
        if (m_window && m_window->Busy())
            m_window->Finish();
    }
    void AddLine(const QString& line) override
    {
        if (m_window)
            m_window->AddLine(line);
    }
    void Finish() override
    {
        if (m_window)
            m_window->Finish();
    }
    void SetCancel(std::function<void()> cancel) override
    {
        if (m_window)
            m_window->SetCancel(std::move(cancel));
    }
    void Close() override
    {
        if (m_window)
            m_window->CloseFinished();
    }

private:
    QPointer<TfmListBox> m_window;
};
} // namespace

TfmListBox::TfmListBox(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmListBox"));
    auto* view = new TLogView(this);
    lbList = view;
    lbList->setObjectName(QStringLiteral("lbList"));
    m_model = new TLogLineModel(this);
    lbList->setModel(m_model);
    auto* copy = new QAction(SourceText("Копировать"), lbList);
    copy->setObjectName(QStringLiteral("actCopy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, lbList, [view] { view->CopySelection(); });
    auto* selectAll = new QAction(SourceText("Выделить все"), lbList);
    selectAll->setObjectName(QStringLiteral("actSelectAll"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, lbList, &QListView::selectAll);
    // Window-wide: when the work ends the focus is on Закрыть, and the whole log is two keys away.
    for (QAction* action : {copy, selectAll}) {
        action->setShortcutContext(Qt::WindowShortcut);
        lbList->addAction(action);
    }
    lbList->setContextMenuPolicy(Qt::ActionsContextMenu);
    btnClose = new QPushButton(SourceText("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Esc stops the work while it runs and closes the window once it is over.
    auto* escape = new QAction(this);
    escape->setObjectName(QStringLiteral("actEscape"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    connect(escape, &QAction::triggered, this, [this] {
        if (m_busy)
            RequestCancel();
        else
            close();
    });
    addAction(escape);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (m_busy && m_cancel)
            RequestCancel();
        else
            close();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbList);
    layout->addLayout(buttons);
    resize(640, 420);

    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(RepaintInterval);
    connect(m_flushTimer, &QTimer::timeout, this, &TfmListBox::Flush);
    m_sincePaint.start();
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpPage(this, QStringLiteral("processlog.html"));
    TranslateWindow(this);
}

QStringList TfmListBox::Lines() const
{
    return m_model->Lines();
}

void TfmListBox::AddLine(const QString& line)
{
    m_model->Add(line);
    if (m_sincePaint.elapsed() >= RepaintInterval) {
        Flush();
        // Paint now: the work calling us may not return to the event loop for a while.
        lbList->viewport()->repaint();
    } else if (!m_flushTimer->isActive()) {
        m_flushTimer->start();
    }
}

void TfmListBox::Flush()
{
    m_flushTimer->stop();
    m_sincePaint.restart();
    if (!m_model->HasHidden())
        return;
    auto* view = static_cast<TLogView*>(lbList);
    view->LayOutNow();
    QScrollBar* bar = lbList->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    // Measured only when a longer line comes: measuring every line would cost more than showing it.
    if (m_model->Show())
        m_model->SetItemSize(view->ItemSizeFor(m_model->LongestLine()));
    view->LayOutNow();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TfmListBox::Finish()
{
    Flush();
    m_busy = false;
    m_cancel = nullptr;
    if (m_cancelled) {
        // The user asked to stop: the window goes with the work.
        close();
        return;
    }
    if (windowModality() != Qt::NonModal && isVisible()) {
        // The work is over: the log stays open beside the other windows.
        const QRect frame = geometry();
        hide();
        setWindowModality(Qt::NonModal);
        setGeometry(frame);
        show();
    }
    activateWindow();
    raise();
    btnClose->setFocus();
}

void TfmListBox::CloseFinished()
{
    m_busy = false;
    m_cancel = nullptr;
    close();
}

void TfmListBox::SetCancel(std::function<void()> cancel)
{
    if (!m_busy)
        return;
    m_cancel = std::move(cancel);
    btnClose->setText(m_cancel ? Translate("Прервать") : Translate("Закрыть"));
}

void TfmListBox::RequestCancel()
{
    if (!m_busy || !m_cancel || m_cancelled)
        return;
    m_cancelled = true;
    btnClose->setText(Translate("Прерывание..."));
    btnClose->setEnabled(false);
    // Held here: the work may finish, and forget it, while it runs.
    const std::function<void()> cancel = m_cancel;
    cancel();
}

void TfmListBox::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        if (m_cancel)
            RequestCancel();
        else if (!m_cancelled)
            UiServices().Show(TMessageKind::mkError, Translate("Закрыть нельзя. Процесс не завершен."));
        return;
    }
    event->accept();
}

std::unique_ptr<IProcessLog> TfmListBox::Open(const QString& caption, QWidget* parent)
{
    auto* window = new TfmListBox(parent);
    window->setWindowTitle(caption);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QCoreApplication::processEvents();
    return std::make_unique<TListBoxLog>(window);
}
