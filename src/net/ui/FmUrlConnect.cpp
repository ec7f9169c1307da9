#include "net/ui/FmUrlConnect.h"
#include "base/ui/FmHelp.h"

#include "base/Language.h"
#include "base/ui/TranslateWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {
TfmUrlConnect*& CurrentWindow()
{
    static TfmUrlConnect* window = nullptr;
    return window;
}
} // namespace

TfmUrlConnect::TfmUrlConnect()
    : QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint), mLog(new QPlainTextEdit), ProgressBar(new QProgressBar),
      btnClose(new QPushButton(SourceText("Закрыть"))), tProgress(new QTimer(this))
{
    setObjectName(QStringLiteral("fmUrlConnect"));
    SetHelpPage(this, QStringLiteral("urlconnect.html"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(510, 222);
    setAttribute(Qt::WA_DeleteOnClose, false);

    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = mLog->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    mLog->setPalette(palette);

    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    QFont bold = ProgressBar->font();
    bold.setBold(true);
    ProgressBar->setFont(bold);

    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setEnabled(false);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    tProgress->setObjectName(QStringLiteral("tProgress"));
    tProgress->setInterval(200);
    connect(tProgress, &QTimer::timeout, this, [this] {
        if (ProgressBar->value() >= 100)
            ProgressBar->setValue(0);
        ProgressBar->setValue(ProgressBar->value() + 10);
    });

    auto* strip = new QHBoxLayout;
    strip->addWidget(ProgressBar, 1);
    strip->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mLog, 1);
    layout->addLayout(strip);
    TranslateWindow(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CurrentWindow() = this;
    show();
    raise();
    Repaint();
}

TfmUrlConnect::~TfmUrlConnect()
{
    if (CurrentWindow() == this)
        CurrentWindow() = nullptr;
}

TfmUrlConnect* TfmUrlConnect::Instance()
{
    return CurrentWindow();
}

void TfmUrlConnect::AddLine(const QString& line)
{
    mLog->appendPlainText(line);
    Repaint();
}

void TfmUrlConnect::AppendToLastLine(const QString& text)
{
    QTextCursor cursor(mLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    Repaint();
}

void TfmUrlConnect::StartWaiting()
{
    tProgress->start();
}

void TfmUrlConnect::Failed()
{
    tProgress->stop();
    ProgressBar->setValue(100);
    ProgressBar->setEnabled(false);
    m_closable = true;
    btnClose->setEnabled(true);
    btnClose->setFocus();
    activateWindow();
    WaitUntilClosed();
}

void TfmUrlConnect::Succeeded()
{
    tProgress->stop();
    m_closable = true;
    close();
}

QStringList TfmUrlConnect::Lines() const
{
    QStringList lines;
    for (QTextBlock block = mLog->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void TfmUrlConnect::closeEvent(QCloseEvent* event)
{
    // Nothing closes the window while its request runs.
    if (!m_closable) {
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
    emit Closed();
}

void TfmUrlConnect::keyPressEvent(QKeyEvent* event)
{
    if (m_closable &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TfmUrlConnect::WaitUntilClosed()
{
    if (!isVisible())
        return;
    QEventLoop loop;
    connect(this, &TfmUrlConnect::Closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfmUrlConnect::Repaint()
{
    mLog->verticalScrollBar()->setValue(mLog->verticalScrollBar()->maximum());
    // The window is shown without waiting: let it paint the line before the request blocks on its answer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
