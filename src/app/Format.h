#pragma once

#include <QString>
#include <QStringList>

// Fills the %s and %d placeholders of a (translated) message in order; "%%" is a percent sign.
// Placeholders without an argument stay as they are.
QString Fmt(const QString& format, const QStringList& args);

template <typename... Args> QString Fmt(const QString& format, const Args&... args)
{
    return Fmt(format, QStringList{QString(args)...});
}
