#pragma once

#include "base/Exception.h"

// An error of the student-records database: its text and the Firebird status code that tells the causes
// apart (335544472 login rejected, 335544721 network failure). Code 0 for errors of the access layer itself.
class TDatabaseError : public Exception
{
public:
    TDatabaseError(QString message, long status) : Exception(std::move(message)), m_status(status) {}
    long Status() const { return m_status; }

private:
    long m_status;
};

// Status codes the program tells apart.
inline constexpr long fbLoginRejected = 335544472L;
inline constexpr long fbNetworkError = 335544721L;
