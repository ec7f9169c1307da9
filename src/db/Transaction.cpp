/*
 * Starts and ends one Firebird transaction for a TDatabase. Each transaction registers itself with
 * the database while it lives. End first releases the open results of the statements bound to it,
 * then commits or rolls back. Abandon gives up the handle without raising, for the destructor and
 * for a connection that is going away.
 */
#include "db/Transaction.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/FbClient.h"
#include "db/Statement.h"

#include <algorithm>

#include <ibase.h>

using namespace Firebird;
using namespace FbClient;

TTransaction::TTransaction(TDatabase& database, TMode mode) : m_database(database), m_mode(mode)
{
    m_database.m_transactions.push_back(this);
}

TTransaction::~TTransaction()
{
    if (Active()) {
        try {
            // A destructor must not throw, so a failed rollback falls back to Abandon.
            Rollback();
        } catch (const std::exception&) {
            Abandon();
        }
    }
    auto& list = m_database.m_transactions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TTransaction::StartTransaction()
{
    if (!m_database.Connected())
        throw TDatabaseError(QStringLiteral("[TTransaction.StartTransaction] The database is not connected."), 0);
    if (Active())
        throw TDatabaseError(QStringLiteral("[TTransaction.StartTransaction] The transaction is already active."), 0);
    m_database.CheckNotBusy();
    const unsigned char tpb[] = {isc_tpb_version3,
                                 (unsigned char)(m_mode == tmWrite ? isc_tpb_write : isc_tpb_read),
                                 isc_tpb_nowait,
                                 isc_tpb_read_committed,
                                 isc_tpb_rec_version};
    TStatus status;
    m_handle = Call([&] { return m_database.Attachment()->startTransaction(&status, sizeof tpb, tpb); });
}

void TTransaction::Commit()
{
    End(true);
}

void TTransaction::Rollback()
{
    End(false);
}

void TTransaction::End(bool commit)
{
    if (!m_handle)
        return;
    m_database.CheckNotBusy();
    // A statement without its own transaction runs in the database's default one, so it counts as
    // bound to this transaction when that default is this one.
    for (TStatement* statement : m_database.m_statements)
        if ((statement->m_transaction ? statement->m_transaction : m_database.DefaultTransaction) == this)
            statement->ReleaseResult();
    TStatus status;
    Call([&] {
        if (commit)
            m_handle->commit(&status);
        else
            m_handle->rollback(&status);
    });
    // Cleared only after the call returns: when commit or rollback raises, the transaction stays
    // active.
    m_handle = nullptr;
}

void TTransaction::Abandon()
{
    if (!m_handle)
        return;
    ITransaction* handle = m_handle;
    // Cleared before the rollback, so the transaction reads as inactive even when the rollback
    // fails.
    m_handle = nullptr;
    try {
        TStatus status;
        handle->rollback(&status);
    } catch (const FbException&) {
        handle->release();
    }
}
