#pragma once

#include "base/UiServices.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTimer;

// The process log window of long database work: every line shows, but the list repaints at most about every
// 50 ms, so that a log of a hundred thousand rows costs no minutes of painting. While busy it cannot be
// closed; once finished, closing destroys it.
class TfmListBox : public QWidget
{
    Q_OBJECT

public:
    explicit TfmListBox(QWidget* parent = nullptr);

    QPlainTextEdit* lbList;
    QPushButton* btnClose;

    void AddLine(const QString& line);
    void Finish();
    bool Busy() const { return m_busy; }
    // Every line, shown or waiting for the next repaint.
    QStringList Lines() const;

    // A shown, busy window with the caption, behind the process log interface; the window outlives it.
    static std::unique_ptr<IProcessLog> Open(const QString& caption, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Flush();

    QStringList m_pending;
    QElapsedTimer m_sincePaint;
    QTimer* m_flushTimer;
    int m_shown = 0;
    bool m_busy = true;
};
