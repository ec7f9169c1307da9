/*
 * Acts as a local HTTP proxy for tests. It accepts only CONNECT to localhost with the expected
 * Basic credentials, then pipes bytes both ways between client and target. Each socket buffers its
 * request head up to the blank line. Other methods or hosts get 403, and wrong credentials get 407
 * and count in Refused. Otherwise a tunnel opens and is recorded in Tunnels once upstream
 * connects.
 */
#include "ConnectProxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

// Built in advance so the header value can be compared as bytes; user a and password b give 'Basic
// YTpi'.
TConnectProxy::TConnectProxy(const QString& user, const QString& password)
    : m_expected("Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64())
{
    connect(&m_server, &QTcpServer::newConnection, this, &TConnectProxy::Accept);
    // Port 0 lets the system choose a free port on the loopback address.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("the test proxy cannot listen: %s", qPrintable(m_server.errorString()));
}

void TConnectProxy::Accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, head] {
            // Once tunnelling starts this handler must leave the data alone; bytes that arrive
            // before upstream connects stay buffered in the socket.
            if (client->property("tunnel").toBool())
                return; // the tunnel pipes it
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = head->left(end).split('\n');
            const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
            QByteArray authorization;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("proxy-authorization:"))
                    authorization = line.mid(20).trimmed();
            const QByteArray target = request.value(1);
            const qsizetype colon = target.lastIndexOf(':');
            const QByteArray host = target.left(colon);
            if (request.value(0) != "CONNECT" || colon < 0 || (host != "127.0.0.1" && host != "localhost")) {
                client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            if (authorization != m_expected) {
                ++Refused;
                client->write(
                    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                    "Content-Length: 0\r\nProxy-Connection: close\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            client->setProperty("tunnel", true);
            // Parented to the client so it is deleted along with it.
            auto* upstream = new QTcpSocket(client);
            // Bytes the client sent after the header are kept, to be forwarded once upstream
            // connects.
            const QByteArray rest = head->mid(end + 4);
            connect(upstream, &QTcpSocket::connected, client, [this, client, upstream, target, rest] {
                Tunnels << QString::fromLatin1(target);
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!rest.isEmpty())
                    upstream->write(rest);
                connect(client, &QTcpSocket::readyRead, upstream,
                        [client, upstream] { upstream->write(client->readAll()); });
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                // Flushes what arrived between the header and the connection, which no handler has
                // read.
                if (client->bytesAvailable())
                    upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
            upstream->connectToHost(QString::fromLatin1(host), quint16(target.mid(colon + 1).toUInt()));
        });
    }
}
