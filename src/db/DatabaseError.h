#pragma once

#include "base/Exception.h"

// An error of the student-records database: its text and the Firebird status code that tells the causes
// apart (335544472 login rejected, 335544721 network failure). Code 0 for errors of the access layer itself.
// The message is the database's text on one line, for the user; Details keeps it as the library formats it,
// with the SQLSTATE, for the log.
class TDatabaseError : public Exception
{
public:
    TDatabaseError(QString message, long status, QString sqlState = QString(), QString details = QString())
        : Exception(std::move(message)), m_status(status), m_sqlState(std::move(sqlState)), m_details(std::move(details))
    {
    }
    long Status() const { return m_status; }
    const QString& SqlState() const { return m_sqlState; }
    // "ISC <code>, SQLSTATE <state>: <text as the library gives it>"; the message when there is nothing more.
    QString Details() const;

private:
    long m_status;
    QString m_sqlState;
    QString m_details;
};

// SQL from outside that the program does not let reach the database; the message says what it would have done.
class TSqlRefused : public TDatabaseError
{
public:
    explicit TSqlRefused(QString what) : TDatabaseError(std::move(what), 0) {}
};

// Status codes the program tells apart.
inline constexpr long fbLoginRejected = 335544472L;
inline constexpr long fbNetworkError = 335544721L;
// The running call was stopped (a cancel from the user).
inline constexpr long fbCancelled = 335544794L;

inline QString TDatabaseError::Details() const
{
    if (m_status == 0 && m_details.isEmpty())
        return Message();
    QString text = QStringLiteral("ISC ") + QString::number(m_status);
    if (!m_sqlState.isEmpty())
        text += QStringLiteral(", SQLSTATE ") + m_sqlState;
    return text + QStringLiteral(": ") + (m_details.isEmpty() ? Message() : m_details);
}
