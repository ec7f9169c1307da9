#pragma once

#include "base/UiServices.h"

#include <QFrame>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of one server exchange: a borderless frame centred over its owner (the dialog the user
// works in, else the main window), above it and active, with one line per step and a moving bar while a
// request runs. While the exchange runs the button reads "Прервать" and ends it (Esc too); after a failure
// one sentence above the lines says why and the button reads "Закрыть". It is not modal: while it waits, the
// rest of the program stays usable. The exchange owns it and destroys it when it returns.
class TfmUrlConnect : public QFrame, public IServerProgress
{
    Q_OBJECT

public:
    // owner: nullptr for the active modal dialog, else the main window.
    explicit TfmUrlConnect(QWidget* owner = nullptr);
    ~TfmUrlConnect() override;

    // The window that exists, nullptr when none does.
    static TfmUrlConnect* Instance();

    void AddLine(const QString& line) override;
    void AppendToLastLine(const QString& text) override;
    void StartWaiting() override;
    void Failed() override;
    void Succeeded() override;
    void SetCancel(std::function<void()> cancel) override;
    void ShowReason(const QString& reason) override;
    void Raise() override;

    QStringList Lines() const;
    QString Reason() const;
    // The exchange is over: the button closes the window.
    bool Closable() const { return m_closable; }

    QLabel* lReason;
    QPlainTextEdit* mLog;
    QProgressBar* ProgressBar;
    QPushButton* btnClose;
    QTimer* tProgress;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ButtonPressed();
    void CancelExchange();
    void WaitUntilClosed();
    void Repaint();
    void FitHeight();

    bool m_closable = false;
    bool m_cancelRequested = false;
    QString m_reason;
    std::function<void()> m_cancel;
};

// The progress window for the UI services: safe when its owner goes away first.
std::unique_ptr<IServerProgress> OpenServerProgress();
