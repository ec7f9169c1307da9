#pragma once

#include <QString>

class QIODevice;

// The diagnostic log: one file beside the program, switched on from the main window's menu.
extern bool LoggingEnabled;

QString LogFileName();
// Appends one entry; the file is opened and closed for every entry. Raises Exception when it cannot write.
void WriteLog(const QString& prefix, const QString& text);
void LogIfEnabled(const QString& prefix, const QString& text);
// The whole content of a stream read from its start, as text; a missing stream gives "".
QString StreamToString(QIODevice* stream);
QString BytesToLogText(const QByteArray& bytes);
