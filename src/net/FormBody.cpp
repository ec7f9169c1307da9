/*
 * Builds the form-encoded bodies for signing in and for committing an upload. Each value is
 * converted with AnsiBytes and percent-encoded, while field names stay literal.
 */
#include "net/FormBody.h"

#include "base/Security.h"

QByteArray FormValue(const QString& value)
{
    // Qt percent-encoding leaves only letters, digits and "-._~" as they are, so a space is sent
    // as "%20".
    return AnsiBytes(value).toPercentEncoding();
}

QByteArray SignInBody(const QString& user, const QString& password)
{
    return QByteArrayLiteral("username=") + FormValue(user) + QByteArrayLiteral("&password=") + FormValue(password) +
           QByteArrayLiteral("&submit=submit") + QByteArrayLiteral("&woredir=1");
}

QByteArray CommitBody(const QString& fileName, const QString& validReports)
{
    return QByteArrayLiteral("step=2&filename=") + FormValue(fileName) + QByteArrayLiteral("&validreports=") +
           FormValue(validReports);
}
