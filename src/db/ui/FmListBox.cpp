#include "db/ui/FmListBox.h"

#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int RepaintInterval = 50; // ms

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

private:
    QPointer<TfmListBox> m_window;
};
} // namespace

TfmListBox::TfmListBox(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmListBox"));
    lbList = new QPlainTextEdit(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    lbList->setReadOnly(true);
    lbList->setLineWrapMode(QPlainTextEdit::NoWrap);
    lbList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbList->setUndoRedoEnabled(false);
    btnClose = new QPushButton(SourceText("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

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
    QStringList lines;
    if (m_shown > 0)
        lines = lbList->toPlainText().split(QLatin1Char('\n'));
    return lines + m_pending;
}

void TfmListBox::AddLine(const QString& line)
{
    m_pending << line;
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
    if (m_pending.isEmpty())
        return;
    QScrollBar* bar = lbList->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    lbList->appendPlainText(m_pending.join(QLatin1Char('\n')));
    m_shown += int(m_pending.size());
    m_pending.clear();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TfmListBox::Finish()
{
    Flush();
    m_busy = false;
    activateWindow();
    raise();
    btnClose->setFocus();
}

void TfmListBox::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        UiServices().Show(TMessageKind::mkError, Translate("Закрыть нельзя. Процесс не завершен."));
        return;
    }
    event->accept();
}

std::unique_ptr<IProcessLog> TfmListBox::Open(const QString& caption, QWidget* parent)
{
    auto* window = new TfmListBox(parent);
    window->setWindowTitle(caption);
    window->show();
    QCoreApplication::processEvents();
    return std::make_unique<TListBoxLog>(window);
}
