#include "db/Database.h"

#include "db/DatabaseError.h"
#include "db/FbClient.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "base/Language.h"

#include <ibase.h>

using namespace Firebird;
using namespace FbClient;

TDatabase::TDatabase() = default;

TDatabase::~TDatabase()
{
    Close();
}

void TDatabase::Open()
{
    if (m_attachment)
        throw TDatabaseError(QStringLiteral("[TDatabase.Open] The database is already connected."), 0);
    // Every text of the parameter block goes as UTF-8, marked so: the library would otherwise read it in the
    // system's code page, and a Cyrillic user name in windows-1251 bytes fails its conversion.
    const QByteArray path = DBName.toUtf8();
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    TStatus status;
    m_attachment = Call([&] {
        IXpbBuilder* dpb = Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        try {
            if (!user.isEmpty())
                dpb->insertString(&status, isc_dpb_user_name, user.constData());
            if (!password.isEmpty())
                dpb->insertString(&status, isc_dpb_password, password.constData());
            dpb->insertTag(&status, isc_dpb_utf8_filename);
            dpb->insertString(&status, isc_dpb_lc_ctype, CharsetName);
            dpb->insertInt(&status, isc_dpb_sql_dialect, int(Dialect));
            IAttachment* attachment = Dispatcher()->attachDatabase(&status, path.constData(),
                                                                   dpb->getBufferLength(&status),
                                                                   dpb->getBuffer(&status));
            dpb->dispose();
            return attachment;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
}

void TDatabase::CheckNotBusy() const
{
    if (Busy())
        throw TDatabaseError(
            Translate("База данных занята запросом, который еще выполняется. Дождитесь его окончания или прервите его."),
            0);
}

void TDatabase::Close()
{
    // Closing under a running call would pull the connection from under it; the callers ask Busy first.
    if (Busy())
        return;
    for (TStatement* statement : m_statements)
        statement->ReleaseAll();
    for (TTransaction* transaction : m_transactions)
        transaction->Abandon();
    if (!m_attachment)
        return;
    IAttachment* attachment = m_attachment;
    m_attachment = nullptr;
    try {
        TStatus status;
        attachment->detach(&status);
    } catch (const FbException&) {
        // A connection that broke cannot be detached cleanly; its handle is given up all the same.
        attachment->release();
    }
}
