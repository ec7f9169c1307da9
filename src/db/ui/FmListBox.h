#pragma once

#include "base/UiServices.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QListView;
class QPushButton;
class TLogLineModel;
class QTimer;

// The process log window of long database work: every line shows, but the list repaints at most about every
// 50 ms, so that a log of a hundred thousand rows costs no minutes of painting; the lines live in a plain line
// model, not in a text document. The list follows the end unless the user scrolled away; its lines can be
// selected and copied. While busy it cannot be closed; once finished, closing destroys it. Work that can be
// stopped gives it a cancel: then "Закрыть" reads "Прервать" while busy, and it, Esc and the window's close
// button stop the work; the window closes itself once the work has ended.
class TfmListBox : public QWidget
{
    Q_OBJECT

public:
    explicit TfmListBox(QWidget* parent = nullptr);

    QListView* lbList;
    QPushButton* btnClose;

    void AddLine(const QString& line);
    void Finish();
    // The work is over and the window has nothing more to show: it goes.
    void CloseFinished();
    bool Busy() const { return m_busy; }
    void SetCancel(std::function<void()> cancel);
    // Asks the work to stop, once; nothing when it cannot be stopped or is over.
    void RequestCancel();
    bool CancelRequested() const { return m_cancelled; }
    // Every line, shown or waiting for the next repaint.
    QStringList Lines() const;

    // A shown, busy window with the caption, behind the process log interface; the window outlives it. While
    // busy it keeps the other windows from input, so that nothing the work uses is closed under it.
    static std::unique_ptr<IProcessLog> Open(const QString& caption, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Flush();

    QElapsedTimer m_sincePaint;
    TLogLineModel* m_model;
    QTimer* m_flushTimer;
    bool m_busy = true;
    std::function<void()> m_cancel;
    bool m_cancelled = false;
};
