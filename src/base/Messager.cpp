/*
 * Keeps the process-wide list of named entries, each pairing a message with a handler, and calls
 * the handlers that match a sent message. Every member locks one recursive mutex. While Send walks
 * the list, the sending flag makes Register and Unregister throw, so the vector is not resized
 * during the loop.
 */
#include "base/Messager.h"

#include "base/Exception.h"
#include "base/Helpers.h"

namespace {
// Names and messages are cut to this many characters before storing or comparing, so two names
// differing only past that length are one entry.
constexpr int MaxLength = 255;

} // namespace

void TMessager::Register(const QString& name, const QString& message, THandler handler)
{
    std::lock_guard lock(m_mutex);
    // Because the mutex is recursive, a handler on the sending thread reaches this check instead
    // of deadlocking; other threads wait at the lock until Send ends.
    if (m_sending)
        throw Exception(QStringLiteral("[TMessager.Register] The list cannot change while a message is sent."));
    const QString cutName = name.left(MaxLength);
    const QString cutMessage = message.left(MaxLength);
    for (TEntry& entry : m_entries) {
        // Names are unique regardless of case, Cyrillic included.
        if (entry.Name.compare(cutName, Qt::CaseInsensitive) == 0) {
            entry.Message = cutMessage;
            entry.Handler = std::move(handler);
            return;
        }
    }
    m_entries.push_back(TEntry{cutName, cutMessage, std::move(handler)});
}

void TMessager::Unregister(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (m_sending)
        throw Exception(QStringLiteral("[TMessager.Unregister] The list cannot change while a message is sent."));
    const QString cutName = name.left(MaxLength);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->Name.compare(cutName, Qt::CaseInsensitive) == 0) {
            m_entries.erase(it);
            return;
        }
    }
}

bool TMessager::Send(const QString& message)
{
    std::lock_guard lock(m_mutex);
    bool handled = false;
    m_sending = true;
    try {
        for (const TEntry& entry : m_entries) {
            // Every matching entry runs, not only the first; an entry without a handler is skipped
            // and does not count as handled.
            if (entry.Handler && SameTextAscii(entry.Message, message)) {
                entry.Handler(message);
                handled = true;
            }
        }
    } catch (...) {
        // The flag is reset before rethrowing, else the list would refuse changes for the rest of
        // the run.
        m_sending = false;
        throw;
    }
    m_sending = false;
    return handled;
}

int TMessager::Count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

void TMessager::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

TMessager& Messager()
{
    static TMessager messager;
    return messager;
}
