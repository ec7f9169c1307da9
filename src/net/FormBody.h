#pragma once

#include <QByteArray>
#include <QString>

// Bodies of the form requests. Values are sent as windows-1251 bytes (what the server has always received)
// and percent-encoded, so that a password holding "&", "=", "+" or "%" reaches the server as typed; the
// field names and separators stay as they are.

QByteArray FormValue(const QString& value);
// "username=...&password=...&submit=submit&woredir=1"
QByteArray SignInBody(const QString& user, const QString& password);
// "step=2&filename=...&validreports=..."; the values as the upload answer gave them.
QByteArray CommitBody(const QString& fileName, const QString& validReports);
