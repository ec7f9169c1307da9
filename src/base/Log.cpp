/*
 * Appends diagnostic entries to a log file named after the program and kept beside it. Each entry
 * is stamped with the time and its prefix, then encoded for the platform. Writing is serialised by
 * a mutex shared across threads, and LogIfEnabled writes only while the global switch is on.
 * StreamToString and BytesToLogText turn received bytes into text that an entry can hold.
 */
#include "base/Log.h"

#include "base/Exception.h"
#include "base/Helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <mutex>

// Off at start, so LogIfEnabled writes nothing until something sets it.
bool LoggingEnabled = false;

QString LogFileName()
{
    const QFileInfo program(ProgramFilePath());
    // completeBaseName drops only the last suffix: a program "app.exe" logs to "app.log" in the
    // same folder.
    return program.dir().filePath(program.completeBaseName() + QStringLiteral(".log"));
}

namespace {
QByteArray ToLogEncoding(const QString& text)
{
#ifdef Q_OS_WIN
    // Windows takes the local 8-bit code page; other platforms take UTF-8.
    return text.toLocal8Bit();
#else
    return text.toUtf8();
#endif
}
} // namespace

void WriteLog(const QString& prefix, const QString& text)
{
    // Each entry ends in "\r\n" on every platform; a text holding line breaks spans several lines
    // of the file.
    const QString entry = QStringLiteral("<<<msg>>> ") +
                          QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                          QStringLiteral(" (") + prefix + QStringLiteral(") = \"") + text + QStringLiteral("\"\r\n");
    // Entries of work on other threads (the package check) must not interleave.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The file is declared after the lock, so it is closed before the lock is released, even when
    // a throw leaves the function.
    QFile file(LogFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    const QByteArray bytes = ToLogEncoding(entry);
    if (file.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

void LogIfEnabled(const QString& prefix, const QString& text)
{
    if (LoggingEnabled)
        WriteLog(prefix, text);
}

QString StreamToString(QIODevice* stream)
{
    if (!stream)
        return QString();
    // The position is restored after reading, so a caller still reading the stream continues where
    // it was.
    const qint64 pos = stream->pos();
    stream->seek(0);
    const QByteArray bytes = stream->readAll();
    stream->seek(pos);
    return BytesToLogText(bytes);
}

QString BytesToLogText(const QByteArray& bytes)
{
    // Received data is mostly UTF-8 or windows-1251 XML; keep every byte visible either way.
    QString text = QString::fromUtf8(bytes);
    // Latin-1 maps each byte to one character, so a windows-1251 document shows wrong letters but
    // loses no byte.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    return text;
}
