#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A small HTTP proxy on loopback that only tunnels (CONNECT) and asks for Basic credentials, for the proxy
// tests. It tunnels to loopback addresses only.
class TConnectProxy : public QObject
{
    Q_OBJECT

public:
    TConnectProxy(const QString& user, const QString& password);
    quint16 Port() const { return m_server.serverPort(); }

    // "host:port" of every tunnel opened with the right credentials, in order.
    QStringList Tunnels;
    // CONNECT requests refused for missing or wrong credentials.
    int Refused = 0;

private:
    void Accept();

    QTcpServer m_server;
    QByteArray m_expected; // the Proxy-Authorization value that opens a tunnel
};
