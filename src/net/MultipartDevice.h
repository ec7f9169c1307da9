#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The multipart body of a package upload, read straight from the package file: the part head, the file's
// bytes and the closing boundary, without a copy of the file in memory. Random access, so that the network
// layer can rewind it when it has to send the body again.
class TMultipartDevice : public QIODevice
{
    Q_OBJECT

public:
    // file is read from its start; it must stay open and unchanged while this device is read.
    TMultipartDevice(const QString& boundary, QIODevice& file, QObject* parent = nullptr);

    // A new boundary: a pseudo-random number from 0 to 2147483646 as 8 upper-case hexadecimal digits, then
    // "_Synapse_boundary". The generator is seeded from the clock once per run.
    static QString NewBoundary();
    static QByteArray Head(const QString& boundary);
    static QByteArray Tail(const QString& boundary);

    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_head;
    QByteArray m_tail;
    QIODevice& m_file;
    qint64 m_fileSize;
    qint64 m_pos = 0;
};
