#pragma once

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include <utility>

// What the access layer shares about the Firebird client library: the master interface, status handling and
// the connection's character set. Only files of this folder include it.
namespace FbClient {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Dispatcher();

// The connection character set: every text crosses the library as windows-1251 bytes.
inline constexpr const char* CharsetName = "WIN1251";
inline constexpr unsigned CharsetId = 52;
inline constexpr unsigned Dialect = 3;
// Raises TDatabaseError for characters the code page lacks.
QByteArray ToConnection(const QString& text);
QString FromConnection(const QByteArray& bytes);

// Raises TDatabaseError with the status vector's first code and its formatted text.
[[noreturn]] void Raise(const Firebird::IStatus* status);

// A status the calls raise FbException through; Call turns that into TDatabaseError.
class TStatus
{
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

template <typename F> auto Call(F&& operation)
{
    try {
        return operation();
    } catch (const Firebird::FbException& e) {
        Raise(e.getStatus());
    }
}

} // namespace FbClient
