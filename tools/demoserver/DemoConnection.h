#pragma once

#include "HttpMessage.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSslSocket;

// One client connection of the demo server: reads HTTP/1.1 requests (Content-Length bodies, keep-alive) and
// writes the answers its handler gives.
class TDemoConnection : public QObject
{
    Q_OBJECT

public:
    using THandler = std::function<THttpResponse(const THttpRequest&)>;

    TDemoConnection(QSslSocket* socket, THandler handler, QObject* parent = nullptr);

private:
    void ReadMore();
    bool ParseHead();
    void Answer(const THttpResponse& response);
    void Refuse(int status, const QByteArray& reason);
    void Pump();
    void Drip();

    QSslSocket* m_socket;
    THandler m_handler;
    QByteArray m_buffer;
    THttpRequest m_request;
    qint64 m_bodyLength = -1; // -1 while the head is incomplete
    bool m_closeAfter = false;
    bool m_stalled = false; // a hanging answer: read nothing more
    qint64 m_streamLeft = 0;
    QTimer m_drip; // bytes of a streamed or dripping body still to send
};
