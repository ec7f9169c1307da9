#pragma once

#include "base/UiServices.h"

#include <QFrame>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of one server exchange: a borderless frame in the middle of the screen with one line
// per step, a moving bar while a request runs and "Закрыть", which is enabled only after a failure. It is
// not modal: while it waits, the rest of the program stays usable. The exchange owns it and destroys it
// when it returns.
class TfmUrlConnect : public QFrame, public IServerProgress
{
    Q_OBJECT

public:
    TfmUrlConnect();
    ~TfmUrlConnect() override;

    // The window that exists, nullptr when none does.
    static TfmUrlConnect* Instance();

    void AddLine(const QString& line) override;
    void AppendToLastLine(const QString& text) override;
    void StartWaiting() override;
    void Failed() override;
    void Succeeded() override;

    QStringList Lines() const;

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
    void WaitUntilClosed();
    void Repaint();

    bool m_closable = false;
};
