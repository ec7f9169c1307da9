/*
 * Shows the progress of one server exchange in a borderless window and lets the user stop it. The
 * exchange drives the window through the IServerProgress calls. Each line is added, scrolled into
 * view and painted at once, and StartWaiting sets the bar moving. The run ends in Succeeded, which
 * closes the window, or in Failed, which turns the button into a close button and waits in a local
 * event loop until the user closes. Until then the button, Esc and closing all go to the
 * exchange's cancel callback, at most once. TProgressHandle holds the window through a QPointer,
 * so its calls do nothing once an owner has destroyed the window.
 */
#include "net/ui/FmUrlConnect.h"

#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int WindowWidth = 510;
constexpr int WindowHeight = 222;

// A function-local static: the constructor sets it, and the destructor clears it only while it
// still names that window, so an older window's destruction never forgets a newer one.
TfmUrlConnect*& CurrentWindow()
{
    static TfmUrlConnect* window = nullptr;
    return window;
}

// The window the user works in: a modal dialog blocks every other window, so the progress belongs to it.
QWidget* DefaultOwner()
{
    // An active modal widget comes first, then the first visible main window; with neither, the
    // window has no owner.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}
} // namespace

// Qt::Dialog makes the frame a window of its own while it stays a child of its owner, and the
// owner deletes it along with itself.
TfmUrlConnect::TfmUrlConnect(QWidget* owner)
    : QFrame(owner ? owner : DefaultOwner(), Qt::Dialog | Qt::FramelessWindowHint), lReason(new QLabel),
      mLog(new QPlainTextEdit), ProgressBar(new QProgressBar), btnClose(new QPushButton(SourceText("Прервать"))),
      tProgress(new QTimer(this))
{
    setObjectName(QStringLiteral("fmUrlConnect"));
    SetHelpPage(this, QStringLiteral("urlconnect.html"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(WindowWidth, WindowHeight);
    // Closing only hides the window; the object stays, with Lines and Reason, until its creator
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    lReason->setObjectName(QStringLiteral("lReason"));
    lReason->setWordWrap(true);
    lReason->setTextFormat(Qt::RichText);
    lReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lReason->hide();
    // The reason comes in the user's language already, partly in the server's own words.
    ExcludeFromTranslation(lReason);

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
    QFont barFont = ProgressBar->font();
    barFont.setBold(true);
    ProgressBar->setFont(barFont);

    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { ButtonPressed(); });

    tProgress->setObjectName(QStringLiteral("tProgress"));
    // Each 200 ms tick adds 10, and at 100 the bar restarts: 10, 20 … 100, then 10 again, one
    // sweep every two seconds.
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
    layout->addWidget(lReason);
    layout->addWidget(mLog, 1);
    layout->addLayout(strip);
    TranslateWindow(this);

    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // The window is centred on the owner's window, or on the primary screen's free area when there
    // is no owner.
    QRect area = over ? over->frameGeometry() : QRect();
    if (!area.isValid())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    move(area.center() - rect().center());
    CurrentWindow() = this;
    show();
    raise();
    activateWindow();
    btnClose->setFocus();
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
    // The text joins the last block instead of starting a new one: AddLine("Connecting") followed
    // by AppendToLastLine(" done") shows the single line "Connecting done".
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
    // The bar stops full and greyed, the cancel callback is dropped, and from now on the button
    // closes the window.
    tProgress->stop();
    ProgressBar->setValue(100);
    ProgressBar->setEnabled(false);
    m_closable = true;
    m_cancel = nullptr;
    btnClose->setText(Translate("Закрыть"));
    btnClose->setEnabled(true);
    btnClose->setFocus();
    Raise();
    // Failed returns only after the user has closed the window, or after the window is destroyed.
    WaitUntilClosed();
}

void TfmUrlConnect::Succeeded()
{
    tProgress->stop();
    m_closable = true;
    m_cancel = nullptr;
    close();
}

void TfmUrlConnect::SetCancel(std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
}

void TfmUrlConnect::ShowReason(const QString& reason)
{
    m_reason = reason;
    // The sentence stands out; the server's own words below it do not.
    const qsizetype end = reason.indexOf(QLatin1Char('\n'));
    QString text = QStringLiteral("<b>") + reason.left(end).toHtmlEscaped() + QStringLiteral("</b>");
    if (end >= 0)
        text += QStringLiteral("<br>") + reason.mid(end + 1).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    lReason->setText(text);
    lReason->setVisible(!reason.isEmpty());
    FitHeight();
    Repaint();
}

void TfmUrlConnect::Raise()
{
    show();
    raise();
    activateWindow();
}

QStringList TfmUrlConnect::Lines() const
{
    QStringList lines;
    for (QTextBlock block = mLog->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

QString TfmUrlConnect::Reason() const
{
    return m_reason;
}

void TfmUrlConnect::ButtonPressed()
{
    // One button with two roles: it closes the window once the exchange is over and cancels the
    // exchange while it runs.
    if (m_closable)
        close();
    else
        CancelExchange();
}

void TfmUrlConnect::CancelExchange()
{
    // A repeated request, or one with no callback set, does nothing; m_cancelRequested is never
    // reset, so the window asks the exchange to stop at most once.
    if (m_cancelRequested || !m_cancel)
        return;
    m_cancelRequested = true;
    btnClose->setEnabled(false); // until the exchange has stopped and says so
    m_cancel();
}

void TfmUrlConnect::closeEvent(QCloseEvent* event)
{
    // While the exchange runs, closing the window means stopping the exchange first.
    if (!m_closable) {
        // Ignoring the event keeps the window open; it closes later, through Failed and the user,
        // or through Succeeded.
        event->ignore();
        CancelExchange();
        return;
    }
    QFrame::closeEvent(event);
    emit Closed();
}

void TfmUrlConnect::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ButtonPressed();
        return;
    }
    // Return and Enter close the window only after the exchange is over; while it runs they get
    // the frame's default handling.
    if (m_closable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TfmUrlConnect::WaitUntilClosed()
{
    // A hidden window would never emit Closed, so there is nothing to wait for.
    if (!isVisible())
        return;
    QEventLoop loop;
    connect(this, &TfmUrlConnect::Closed, &loop, &QEventLoop::quit);
    // Destruction also ends the loop, in case the window is deleted while it waits.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfmUrlConnect::FitHeight()
{
    // The log keeps its room; the reason adds what it needs, within the screen.
    int height = WindowHeight;
    if (lReason->isVisibleTo(this)) {
        // This is the width the label gets inside the margins and the frame; with a 2-pixel frame,
        // for example, it is 510 - 2 × (4 + 2) = 498.
        const int inner = WindowWidth - 2 * (layout()->contentsMargins().left() + frameWidth());
        height += lReason->heightForWidth(inner) + layout()->spacing();
    }
    if (const QScreen* screen = this->screen())
        height = std::min(height, screen->availableGeometry().height() * 3 / 4);
    const QPoint centre = frameGeometry().center();
    setFixedSize(WindowWidth, height);
    move(centre - rect().center());
}

void TfmUrlConnect::Repaint()
{
    mLog->verticalScrollBar()->setValue(mLog->verticalScrollBar()->maximum());
    // The window is shown without waiting: let it paint the line before the request blocks on its answer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {
// Forwards to the window while it exists: an owner destroyed first (the program quitting during an exchange)
// takes the window with it.
class TProgressHandle : public IServerProgress
{
public:
    // The window is created without an owner, so it attaches to the active modal dialog or to the
    // main window.
    TProgressHandle() : m_window(new TfmUrlConnect) {}
    // Deletes the window if it still exists; if its owner already took it, data() gives nullptr,
    // which delete ignores.
    ~TProgressHandle() override { delete m_window.data(); }
    void AddLine(const QString& line) override
    {
        if (m_window)
            m_window->AddLine(line);
    }
    void AppendToLastLine(const QString& text) override
    {
        if (m_window)
            m_window->AppendToLastLine(text);
    }
    void StartWaiting() override
    {
        if (m_window)
            m_window->StartWaiting();
    }
    void Failed() override
    {
        if (m_window)
            m_window->Failed();
    }
    void Succeeded() override
    {
        if (m_window)
            m_window->Succeeded();
    }
    void SetCancel(std::function<void()> cancel) override
    {
        if (m_window)
            m_window->SetCancel(std::move(cancel));
    }
    void ShowReason(const QString& reason) override
    {
        if (m_window)
            m_window->ShowReason(reason);
    }
    void Raise() override
    {
        if (m_window)
            m_window->Raise();
    }

private:
    // Becomes null when the window is destroyed, and every forwarding method checks it before
    // calling.
    QPointer<TfmUrlConnect> m_window;
};
} // namespace

std::unique_ptr<IServerProgress> OpenServerProgress()
{
    return std::make_unique<TProgressHandle>();
}
