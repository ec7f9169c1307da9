/*
 * Presents the part head, the file's bytes and the tail as one seekable, read-only QIODevice. Its
 * size is the sum of the three parts, and readData maps the position onto the part it falls in,
 * seeking the file when needed. open resets the position and refuses write modes and sequential or
 * unreadable files.
 */
#include "net/MultipartDevice.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

TMultipartDevice::TMultipartDevice(const QString& boundary, QIODevice& file, QObject* parent)
    : QIODevice(parent), m_head(Head(boundary)), m_tail(Tail(boundary)), m_file(file), m_fileSize(file.size())
{
}

QString TMultipartDevice::NewBoundary()
{
    // Static, so it is seeded from the clock only on the first call in a run.
    static QRandomGenerator generator{quint32(QDateTime::currentMSecsSinceEpoch())};
    const quint32 number = generator.bounded(2147483647u);
    // The number is padded to 8 hexadecimal digits with zeros, for example 255 becomes "000000FF".
    return QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral("_Synapse_boundary");
}

QByteArray TMultipartDevice::Head(const QString& boundary)
{
    return QByteArrayLiteral("--") + boundary.toLatin1() + QByteArrayLiteral("\r\n") +
           QByteArrayLiteral("content-disposition: form-data; name=\"file\"; filename=\"package.pkg\"\r\n") +
           QByteArrayLiteral("Content-Type: Application/octet-string\r\n") + QByteArrayLiteral("\r\n");
}

QByteArray TMultipartDevice::Tail(const QString& boundary)
{
    return QByteArrayLiteral("\r\n--") + boundary.toLatin1() + QByteArrayLiteral("--\r\n");
}

bool TMultipartDevice::open(OpenMode mode)
{
    // A sequential file cannot be sought, and the rewind in readData relies on seeking.
    if ((mode & WriteOnly) || !m_file.isReadable() || m_file.isSequential())
        return false;
    m_pos = 0;
    // Unbuffered: the position of the next readData call is always the device position.
    return QIODevice::open(ReadOnly | Unbuffered);
}

qint64 TMultipartDevice::size() const
{
    return m_head.size() + m_fileSize + m_tail.size();
}

bool TMultipartDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    m_pos = pos;
    return true;
}

qint64 TMultipartDevice::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && m_pos < size()) {
        const qint64 want = maxSize - done;
        qint64 got = 0;
        // For example, with a 100-byte head, m_pos 90 and 50 bytes wanted, 10 head bytes are
        // copied and the next pass reads the file from offset 0.
        if (m_pos < m_head.size()) {
            got = std::min(want, m_head.size() - m_pos);
            std::memcpy(data + done, m_head.constData() + m_pos, size_t(got));
        } else if (m_pos < m_head.size() + m_fileSize) {
            const qint64 inFile = m_pos - m_head.size();
            // Seeks only when the file is not already at the needed offset, such as after a
            // rewind.
            if (m_file.pos() != inFile && !m_file.seek(inFile))
                return done > 0 ? done : -1;
            got = m_file.read(data + done, std::min(want, m_fileSize - inFile));
            if (got <= 0)
                return done > 0 ? done : -1;
        } else {
            const qint64 inTail = m_pos - m_head.size() - m_fileSize;
            got = std::min(want, m_tail.size() - inTail);
            std::memcpy(data + done, m_tail.constData() + inTail, size_t(got));
        }
        done += got;
        m_pos += got;
    }
    return done;
}

qint64 TMultipartDevice::writeData(const char*, qint64)
{
    // The device is read-only, so any write fails.
    return -1;
}
