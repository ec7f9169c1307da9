#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Acts once on the first modal window of type T for which ready holds, while the caller's modal loop runs: the
// way a test answers a dialog that a command opens and waits for. A window that never gets ready is closed after
// a minute, so that the test fails (Done stays false) instead of waiting for ever.
template <typename T> class TOnModal : public QObject
{
public:
    TOnModal(std::function<bool(T*)> ready, std::function<void(T*)> act)
        : m_ready(std::move(ready)), m_act(std::move(act))
    {
        m_timer.setInterval(20);
        m_deadline.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (window && !m_ready(window) && m_deadline.hasExpired(60000)) {
                m_timer.stop();
                window->close();
                return;
            }
            if (!window || !m_ready(window))
                return;
            m_timer.stop();
            Done = true;
            m_act(window);
        });
        m_timer.start();
    }
    bool Done = false;

private:
    QTimer m_timer;
    QElapsedTimer m_deadline;
    std::function<bool(T*)> m_ready;
    std::function<void(T*)> m_act;
};
