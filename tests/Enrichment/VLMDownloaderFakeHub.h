// A model hub on 127.0.0.1 for the caption model's downloader: serves file
// bytes (with byte ranges) at one revision of one repository, records every
// request, and can answer slowly, in chunks, so a test can pause mid-file.
// pins() gives the downloader the files added, with their true sizes and
// SHA-256 sums, as the pinned table does for the real model.
#pragma once

#include "Model/Enrichment/VLMDownloader.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class FakeModelHub : public QObject {
public:
    explicit FakeModelHub(QString repo, QString revision = CaptionModelFiles::revision)
        : m_repo(std::move(repo))
        , m_revision(std::move(revision))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // A file of the repository, pinned with its size and SHA-256.
    void addFile(const QString& path, const QByteArray& bytes)
    {
        m_files[path] = bytes;
        m_pins << VLMDownloader::RemoteFile{
            path, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
    }
    QList<VLMDownloader::RemoteFile> pins() const { return m_pins; }
    // Serves a file with other bytes than its pin describes.
    void setServedBytes(const QString& path, const QByteArray& bytes) { m_files[path] = bytes; }
    // Bytes per chunk and the pause between chunks; 0 sends at once.
    void setChunking(int bytes, int ms)
    {
        m_chunk = bytes;
        m_chunkMs = ms;
    }
    // File answers send the bytes up to offset `offset` of the file and then
    // hold the connection open, sending nothing more; -1 sends everything.
    void stopAt(qint64 offset) { m_stopAt = offset; }

    QStringList requests;     // request paths, in order
    QStringList rangeHeaders; // the Range header of each file request ("" without)

private:
    void serve(QTcpSocket* s)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            const QString target = QString::fromLatin1(lines.value(0).split(' ').value(1));
            QByteArray range;
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("range:"))
                    range = l.mid(6).trimmed();
            handle(s, target, range);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    void handle(QTcpSocket* s, const QString& target, const QByteArray& range)
    {
        const QUrl url(target);
        const QString path = url.path(QUrl::FullyDecoded);
        requests << path;
        const QString filePrefix = QLatin1Char('/') + m_repo + QStringLiteral("/resolve/") + m_revision + QLatin1Char('/');
        if (path.startsWith(filePrefix) && m_files.contains(path.mid(filePrefix.size()))) {
            rangeHeaders << QString::fromLatin1(range);
            const QByteArray bytes = m_files.value(path.mid(filePrefix.size()));
            qint64 from = 0;
            if (range.startsWith("bytes=") && range.endsWith('-'))
                from = range.mid(6).chopped(1).toLongLong();
            if (from > 0 && from < bytes.size()) {
                const QByteArray head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                    + QByteArray::number(from) + '-' + QByteArray::number(bytes.size() - 1) + '/'
                    + QByteArray::number(bytes.size()) + "\r\n";
                sendBody(s, head, bytes.mid(from), m_stopAt < 0 ? -1 : qMax<qint64>(0, m_stopAt - from));
            } else {
                sendBody(s, "HTTP/1.1 200 OK\r\n", bytes, m_stopAt);
            }
            return;
        }
        sendBody(s, "HTTP/1.1 404 Not Found\r\n", "missing");
    }

    // `stop`: the body's bytes to send before holding (-1: all of them).
    void sendBody(QTcpSocket* s, const QByteArray& statusAndHeaders, const QByteArray& body, qint64 stop = -1)
    {
        s->write(statusAndHeaders + "Content-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n");
        if (stop >= 0 && stop < body.size()) {
            s->write(body.left(stop)); // then nothing more: the transfer stalls
            return;
        }
        sendChunks(QPointer<QTcpSocket>(s), body, 0);
    }

    void sendChunks(QPointer<QTcpSocket> s, QByteArray body, qsizetype at)
    {
        if (!s)
            return;
        if (m_chunk <= 0 || at + m_chunk >= body.size()) {
            s->write(body.mid(at));
            s->disconnectFromHost();
            return;
        }
        s->write(body.mid(at, m_chunk));
        QTimer::singleShot(m_chunkMs, this, [this, s, body, at] { sendChunks(s, body, at + m_chunk); });
    }

    QTcpServer m_server;
    QString m_repo;
    QString m_revision;
    QMap<QString, QByteArray> m_files;
    QList<VLMDownloader::RemoteFile> m_pins;
    int m_chunk = 0;
    int m_chunkMs = 0;
    qint64 m_stopAt = -1;
};
