#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// The process-wide hub for change notifications between objects that do not know each other. Packages opened
// on other threads (the package check) register and unregister their entries too: the list is guarded, and a
// handler runs on the thread that sends.
class TMessager
{
public:
    using THandler = std::function<void(const QString& message)>;

    // Replaces the message and handler of an entry with this name (case ignored), keeping its place;
    // otherwise appends a new entry.
    void Register(const QString& name, const QString& message, THandler handler);
    void Unregister(const QString& name);
    // Calls every handler whose message matches (Latin letters A-Z case-insensitive); true when one ran.
    bool Send(const QString& message);
    int Count() const;
    // Drops every entry (a fresh start between test cases).
    void Clear();

private:
    struct TEntry
    {
        QString Name;
        QString Message;
        THandler Handler;
    };
    std::vector<TEntry> m_entries;
    bool m_sending = false;
    // Recursive: a handler may look at the hub while it is sending.
    mutable std::recursive_mutex m_mutex;
};

TMessager& Messager();
