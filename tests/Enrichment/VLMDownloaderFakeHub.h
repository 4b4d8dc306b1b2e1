// A model hub on 127.0.0.1 for the caption model's downloader: serves a
// repository listing and file bytes (with byte ranges), records every request,
// and can answer slowly, in chunks, so a test can pause mid-file.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class FakeModelHub : public QObject {
public:
    explicit FakeModelHub(QString repo) : m_repo(std::move(repo))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // A file of the repository; its listing entry carries its size and,
    // unless `withSha` is false, its SHA-256 in the large-file record.
    void addFile(const QString& path, const QByteArray& bytes, bool withSha = true)
    {
        m_files[path] = bytes;
        QJsonObject o{{"type", "file"}, {"path", path}, {"size", double(bytes.size())}};
        if (withSha)
            o.insert("lfs", QJsonObject{{"oid", QString::fromLatin1(
                                                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
                                        {"size", double(bytes.size())}});
        m_listing.append(o);
    }
    // A raw listing entry (a folder, a bad path, a wrong hash...).
    void addListingEntry(const QJsonObject& o) { m_listing.append(o); }
    void setListingBody(const QByteArray& body) { m_listingBody = body; }
    void setListingStatus(int status) { m_listingStatus = status; }
    // Serves a file with other bytes than the listing describes.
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
    // Holds the listing's answer back until released.
    void holdListing(bool hold)
    {
        m_holdListing = hold;
        if (!hold)
            for (QPointer<QTcpSocket> s : std::exchange(m_heldListings, {}))
                if (s)
                    answerListing(s);
    }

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
        const QString listingPath = QStringLiteral("/api/models/") + m_repo + QStringLiteral("/tree/main");
        const QString filePrefix = QLatin1Char('/') + m_repo + QStringLiteral("/resolve/main/");
        if (path == listingPath) {
            if (m_holdListing)
                m_heldListings << QPointer<QTcpSocket>(s);
            else
                answerListing(s);
            return;
        }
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

    void answerListing(QTcpSocket* s)
    {
        const QByteArray body =
            m_listingBody.isNull() ? QJsonDocument(m_listing).toJson(QJsonDocument::Compact) : m_listingBody;
        const QByteArray head = m_listingStatus == 200
            ? QByteArray("HTTP/1.1 200 OK\r\n")
            : "HTTP/1.1 " + QByteArray::number(m_listingStatus) + " Error\r\n";
        sendBody(s, head, body);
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
    QMap<QString, QByteArray> m_files;
    QJsonArray m_listing;
    QByteArray m_listingBody;
    int m_listingStatus = 200;
    int m_chunk = 0;
    int m_chunkMs = 0;
    qint64 m_stopAt = -1;
    bool m_holdListing = false;
    QList<QPointer<QTcpSocket>> m_heldListings;
};
