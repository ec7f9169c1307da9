#pragma once

#include <QString>
#include <QStringList>

// One engine for every text with placeholders. The grammar is "%" [index ":"] ["-"] [width] ["." precision] type
// with the types "s" and "d" (arguments are always texts); "%%" is a percent sign.
// Index, width and precision are at most MaxFormatWidth: a format that comes with a package must not be able to
// pad every title to megabytes.

constexpr int MaxFormatWidth = 1000;

// Fills a (translated) message. A placeholder that does not parse or has no argument left stays as written, so a
// message with a stray percent sign still shows.
QString Fmt(const QString& format, const QStringList& args);
template <typename... Args> QString Fmt(const QString& format, const Args&... args)
{
    return Fmt(format, QStringList{QString(args)...});
}

// Fills a format that comes with a package (field names and titles): only "s" fits, and a placeholder that does
// not parse or has no argument raises "Format '%s' invalid or incompatible with argument".
QString FormatStrings(const QString& format, const QStringList& values);
