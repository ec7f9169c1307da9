#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One HTTP/1.1 request as the demo server received it.
struct THttpRequest
{
    QByteArray Method;
    QByteArray Target; // path and query as sent
    QByteArray Version;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Head; // the request line and headers as received, for the record
    QByteArray Body;

    // The first header of this name (case ignored); "" when missing.
    QByteArray Header(const QByteArray& name) const
    {
        for (const auto& [key, value] : Headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return QByteArray();
    }
    QByteArray Path() const { return Target.left(Target.indexOf('?') < 0 ? Target.size() : Target.indexOf('?')); }
    QByteArray Query() const { return Target.indexOf('?') < 0 ? QByteArray() : Target.mid(Target.indexOf('?') + 1); }
};

// The demo server's answer.
struct THttpResponse
{
    enum class TFault
    {
        None,
        Hang,     // never answer
        DropBody, // send the head and half the body, then close the connection
        Drip,     // send the head, then one byte of the body now and then
        Stream,   // send StreamLength bytes of a repeated pattern as the body, as fast as the client takes them
    };

    int Status = 200;
    QByteArray Reason = "OK";
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    TFault Fault = TFault::None;
    qint64 StreamLength = 0; // Drip and Stream: the declared length of the body

    static THttpResponse Text(int status, const QByteArray& reason, const QString& text)
    {
        THttpResponse r;
        r.Status = status;
        r.Reason = reason;
        r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
        r.Body = text.toUtf8();
        return r;
    }
};
