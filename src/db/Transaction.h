#pragma once

class TDatabase;

namespace Firebird {
class ITransaction;
}

// A transaction on a TDatabase with the parameters read_committed, rec_version, nowait and either write or
// read. It is started explicitly (or by a statement that needs it) and ended by Commit or Rollback.
class TTransaction
{
public:
    enum TMode
    {
        tmWrite,
        tmReadOnly, // the engine refuses every change: for SQL that comes from outside
    };

    TTransaction(TDatabase& database, TMode mode);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    TDatabase& Database() const { return m_database; }
    TMode Mode() const { return m_mode; }
    bool Active() const { return m_handle != nullptr; }
    // Raises TDatabaseError, also when the database is not connected or the transaction is active.
    void StartTransaction();
    // Open results on the transaction are closed first. Both do nothing when the transaction is not active.
    void Commit();
    void Rollback();

    Firebird::ITransaction* Handle() const { return m_handle; }

private:
    friend class TDatabase;
    void End(bool commit);
    // The connection is going away: give up the handle without raising.
    void Abandon();

    TDatabase& m_database;
    TMode m_mode;
    Firebird::ITransaction* m_handle = nullptr;
};
