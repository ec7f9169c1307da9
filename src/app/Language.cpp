/*
 * Returns every text unchanged; the char* form first reads its text as UTF-8.
 */
#include "app/Language.h"

QString Translate(const QString& text)
{
    return text;
}

QString Translate(const char* text)
{
    return Translate(QString::fromUtf8(text));
}

QString TranslateToolkit(const QString& text)
{
    return text;
}
