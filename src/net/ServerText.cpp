/*
 * Turns a raw server body into readable text. CharsetOf picks the charset, and Decode falls back
 * from it to strict UTF-8, then windows-1251, then Latin-1. HTML pages are stripped down to text.
 * ServerReasonLines and FirstLineOf build on this to give short lines to quote in messages.
 */
#include "net/ServerText.h"

#include "base/Exception.h"
#include "base/TextEncoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
constexpr int MaxLineLength = 200;

QString CharsetOf(const QByteArray& body, const QString& contentType)
{
    // The content type's charset parameter wins over the XML declaration: "text/xml;
    // charset=\"koi8-r\"" gives "koi8-r".
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    if (match.hasMatch())
        return match.captured(1);
    return DeclaredXmlEncoding(body);
}

QString Decode(const QByteArray& body, const QString& charset)
{
    if (!charset.isEmpty()) {
        try {
            return TTextEncoding(charset).Decode(body);
        } catch (const Exception&) {
            // an unknown charset: guessed below like an unnamed one
        }
    }
    // Strict stateless UTF-8 comes first. Any invalid sequence sets the error, so windows-1251
    // text fails here and is decoded below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    try {
        return TTextEncoding(QStringLiteral("windows-1251")).Decode(body);
    } catch (const Exception&) {
        // Latin-1 maps every byte, so this last fallback always gives text.
        return QString::fromLatin1(body);
    }
}

bool LooksLikeHtml(const QString& text, const QString& contentType)
{
    if (contentType.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return true;
    // Only the start of the text is tested, after any whitespace.
    static const QRegularExpression start(QStringLiteral("^\\s*<(!doctype\\s+html|html)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(text).hasMatch();
}

QString StripHtml(QString text)
{
    static const QRegularExpression hidden(QStringLiteral("<(script|style|head)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/h[1-6]|/li|/tr|/title)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Script, style and head blocks are removed with their content first; plain tag removal would
    // leave their text behind.
    text.remove(hidden);
    text.remove(comment);
    // Line-ending tags become newlines so ServerReasonLines can split a page into lines.
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString Cut(const QString& line)
{
    // A line of 201 characters becomes its first 200 plus an ellipsis.
    return line.size() > MaxLineLength ? line.left(MaxLineLength) + QStringLiteral("…") : line;
}
} // namespace

QString ServerBodyText(const QByteArray& body, const QString& contentType)
{
    // A NUL byte marks binary data, which gives no text.
    if (body.contains('\0'))
        return QString();
    QString text = Decode(body, CharsetOf(body, contentType));
    if (LooksLikeHtml(text, contentType))
        text = StripHtml(text);
    return text;
}

QStringList ServerReasonLines(const QByteArray& body, const QString& contentType, int maxLines)
{
    QStringList lines;
    const QString text = ServerBodyText(body, contentType);
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        lines << Cut(line);
        // A maxLines of zero or less never equals the count after an append, so every line is
        // kept.
        if (lines.size() == maxLines)
            break;
    }
    return lines;
}

QString FirstLineOf(const QByteArray& body)
{
    // Only the first 64 KiB are looked at, and the charset comes from that part's XML declaration
    // alone. Each line is decoded on its own, and the CR left by "\r\n" is trimmed away.
    const QByteArray head = body.left(64 * 1024);
    const QString charset = CharsetOf(head, QString());
    for (const QByteArray& raw : head.split('\n')) {
        const QString line = Decode(raw, charset).trimmed();
        if (!line.isEmpty())
            return Cut(line);
    }
    return QString();
}
