/*
 * Serves one TLS client over HTTP/1.1: bytes read from the socket pile up in a buffer, ParseHead
 * splits off a head, and once the Content-Length body is complete ReadMore hands the request to
 * the handler and writes its answer, looping so several pipelined requests in one buffer are each
 * served. The answer's fault decides how it is written: Hang writes nothing, DropBody cuts the
 * body in half and disconnects, Stream refills the socket from Pump whenever encrypted bytes
 * drain, and Drip sends one byte per timer tick. After any of these, or a refusal, m_stalled stops
 * all further reading.
 */
#include "DemoConnection.h"

#include <QSslSocket>

#include <algorithm>

namespace {
// A head still missing its blank line after 64 KiB is refused with 431; a Content-Length above 1
// GiB is refused with 413.
constexpr qsizetype MaxHead = 64 * 1024;
constexpr qint64 MaxBody = qint64(1) << 30;
// A streamed body keeps this much queued for the client at most: the server's memory stays small.
constexpr qint64 StreamQueue = 4 * 1024 * 1024;
// Pump adds whole chunks while the queue is under StreamQueue, so it may overshoot: with 3.5 MiB
// queued, one more 1 MiB chunk brings it to 4.5 MiB and the loop stops.
constexpr qint64 StreamChunk = 1024 * 1024;
// A dripping body sends one byte this often: well inside any time-out that waits for the next byte.
constexpr int DripInterval = 250;
} // namespace

TDemoConnection::TDemoConnection(QSslSocket* socket, THandler handler, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler))
{
    // The socket dies with the connection, and the connection deletes itself once the socket
    // disconnects.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &TDemoConnection::ReadMore);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, this, [this] { m_socket->abort(); });
    // Each drained batch of encrypted bytes calls Pump again, which keeps a streamed body flowing
    // without holding it all in memory.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &TDemoConnection::Pump);
    m_drip.setInterval(DripInterval);
    connect(&m_drip, &QTimer::timeout, this, &TDemoConnection::Drip);
    // Bytes already buffered before these connections were made raise no readyRead, so they are
    // read here.
    ReadMore();
}

void TDemoConnection::ReadMore()
{
    // Whatever the client sends afterwards stays unread in the socket.
    if (m_stalled)
        return;
    m_buffer += m_socket->readAll();
    for (;;) {
        if (m_bodyLength < 0 && !ParseHead())
            return;
        // The head is parsed, but the body is still incomplete: wait for the next readyRead.
        if (m_buffer.size() < m_bodyLength)
            return;
        // On an exact fit the buffer is moved without a copy; otherwise the surplus starts the
        // next request, e.g. 150 bytes buffered with a 100-byte body leave 50.
        if (m_buffer.size() == m_bodyLength) {
            m_request.Body = std::move(m_buffer);
            m_buffer = QByteArray();
        } else {
            m_request.Body = m_buffer.left(m_bodyLength);
            m_buffer.remove(0, m_bodyLength);
        }
        // Reset before the handler runs, so the next pass of the loop parses a new head.
        m_bodyLength = -1;
        const THttpResponse response = m_handler(m_request);
        m_request = THttpRequest();
        Answer(response);
        if (m_stalled || m_closeAfter)
            return;
    }
}

bool TDemoConnection::ParseHead()
{
    // The head runs through the first blank line, so it covers end + 4 bytes.
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > MaxHead)
            Refuse(431, "Request Header Fields Too Large");
        return false;
    }
    m_request = THttpRequest();
    m_request.Head = m_buffer.left(end + 4);
    // Splitting on '\n' leaves each '\r' in place; the trimmed() calls below drop it.
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
        Refuse(400, "Bad Request");
        return false;
    }
    m_request.Method = requestLine[0];
    m_request.Target = requestLine[1];
    m_request.Version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or that start with one, are skipped.
        if (colon > 0)
            m_request.Headers.append(qMakePair(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()));
    }
    // Chunked bodies cannot be read, so any Transfer-Encoding is refused.
    if (!m_request.Header("Transfer-Encoding").isEmpty()) {
        Refuse(411, "Length Required");
        return false;
    }
    bool ok = true;
    const QByteArray length = m_request.Header("Content-Length");
    // A missing Content-Length means an empty body. Resetting to -1 before refusing keeps the
    // head-incomplete state.
    m_bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || m_bodyLength < 0 || m_bodyLength > MaxBody) {
        m_bodyLength = -1;
        Refuse(413, "Content Too Large");
        return false;
    }
    m_closeAfter =
        m_request.Header("Connection").compare("close", Qt::CaseInsensitive) == 0 || m_request.Version == "HTTP/1.0";
    // Reserved up front, so a body of up to 1 GiB is appended without repeated regrowth.
    m_buffer.reserve(m_bodyLength);
    return true;
}

void TDemoConnection::Answer(const THttpResponse& response)
{
    if (response.Fault == THttpResponse::TFault::Hang) {
        m_stalled = true;
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + response.Reason + "\r\n";
    for (const auto& [name, value] : response.Headers)
        head += name + ": " + value + "\r\n";
    const bool streamed =
        response.Fault == THttpResponse::TFault::Drip || response.Fault == THttpResponse::TFault::Stream;
    // Streamed answers announce StreamLength, and the client then waits for that many bytes.
    head += "Content-Length: " + QByteArray::number(streamed ? response.StreamLength : response.Body.size()) + "\r\n";
    if (m_closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    if (streamed) {
        m_socket->write(head);
        m_streamLeft = response.StreamLength;
        m_stalled = true; // nothing more is read on this connection
        if (response.Fault == THttpResponse::TFault::Drip)
            m_drip.start();
        else
            Pump();
        return;
    }
    m_socket->write(head);
    if (response.Fault == THttpResponse::TFault::DropBody) {
        // The head announces the full length but only half arrives, e.g. 500 of 1000 bytes, and
        // then the socket closes.
        m_socket->write(response.Body.left(response.Body.size() / 2));
        m_stalled = true;
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->write(response.Body);
    if (m_closeAfter)
        m_socket->disconnectFromHost();
}

void TDemoConnection::Refuse(int status, const QByteArray& reason)
{
    // After a refusal the buffer position cannot be trusted, so reading stops and the socket
    // closes.
    m_closeAfter = true;
    m_stalled = true;
    Answer(THttpResponse::Text(status, reason, QString::fromLatin1(reason)));
}

void TDemoConnection::Pump()
{
    // While the drip timer runs, the encryptedBytesWritten that follows each dripped byte must not
    // send the rest in bulk.
    if (m_streamLeft <= 0 || m_drip.isActive())
        return;
    static const QByteArray pattern = [] {
        QByteArray bytes(StreamChunk, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char('A' + i % 26);
        return bytes;
    }();
    // Both plain bytes waiting for encryption and encrypted bytes still unsent count toward the
    // limit.
    while (m_streamLeft > 0 && m_socket->encryptedBytesToWrite() + m_socket->bytesToWrite() < StreamQueue) {
        const qint64 n = std::min(m_streamLeft, StreamChunk);
        m_socket->write(pattern.constData(), n);
        m_streamLeft -= n;
    }
}

void TDemoConnection::Drip()
{
    // Stops once every byte is sent or the client has gone.
    if (m_streamLeft <= 0 || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_drip.stop();
        return;
    }
    m_socket->write("A", 1);
    --m_streamLeft;
}
