#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns what a server sent as a body into text a clerk can read.

// The body as text: in the charset its content type or XML declaration names, else UTF-8 when it is valid
// UTF-8, else windows-1251 (what the server writes). An HTML page loses its tags, scripts and styles. Binary
// data (a NUL byte) gives "".
QString ServerBodyText(const QByteArray& body, const QString& contentType = QString());

// The first non-blank lines of that text, at most maxLines, each trimmed and cut to 200 characters.
QStringList ServerReasonLines(const QByteArray& body, const QString& contentType = QString(), int maxLines = 20);

// The first line of an answer as received, for a message that quotes it (cut to 200 characters).
QString FirstLineOf(const QByteArray& body);
