#pragma once

#include <QString>

#include <vector>

namespace Firebird {
class IAttachment;
}

class TStatement;
class TTransaction;

// One connection to a Firebird database: the database string ("path" or "server:path", "server/port:path"),
// user and password; character set WIN1251, SQL dialect 3, no role. Transactions and statements made on it
// register themselves, so that closing the connection ends them first.
class TDatabase
{
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    QString DBName;
    QString UserName;
    QString Password;
    // Statements without a transaction of their own use this one.
    TTransaction* DefaultTransaction = nullptr;

    // Raises TDatabaseError with the status code of the client library.
    void Open();
    // Closes open results and rolls back active transactions first; never raises.
    void Close();
    bool Connected() const { return m_attachment != nullptr; }
    // A call of an untrusted statement is running on a worker thread: until it ends, the connection takes no
    // other statement, transaction or disconnect (an event handler that runs meanwhile gets an error).
    bool Busy() const { return m_busy > 0; }
    // Raises TDatabaseError saying the connection is busy, when it is.
    void CheckNotBusy() const;

    Firebird::IAttachment* Attachment() const { return m_attachment; }

private:
    friend class TTransaction;
    friend class TStatement;
    Firebird::IAttachment* m_attachment = nullptr;
    int m_busy = 0;
    std::vector<TTransaction*> m_transactions;
    std::vector<TStatement*> m_statements;
};
