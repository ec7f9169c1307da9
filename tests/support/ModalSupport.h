#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>

// Acts once on the first modal window of type T for which ready holds, while the caller's modal loop runs: the
// way a test answers a dialog that a command opens and waits for.
template <typename T> class TOnModal : public QObject
{
public:
    TOnModal(std::function<bool(T*)> ready, std::function<void(T*)> act)
        : m_ready(std::move(ready)), m_act(std::move(act))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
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
    std::function<bool(T*)> m_ready;
    std::function<void(T*)> m_act;
};
