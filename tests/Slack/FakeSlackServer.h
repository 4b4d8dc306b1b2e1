// A Slack on 127.0.0.1 for the Web API client: answers are scripted per path
// (in order; a path with no answer left gets 404) and every request is kept
// with its query items in the order sent and its Authorization header. It
// runs on the test's thread; the client's own event loop serves it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <memory>

class FakeSlackServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 claimedLength = -1; // a Content-Length beyond the body: the answer is cut short
    };
    struct Request {
        QString path;
        QList<QPair<QString, QString>> query; // decoded, in order
        QByteArray authorization;             // empty when not sent
        QStringList queryNames() const
        {
            QStringList names;
            for (const auto& [name, value] : query)
                names << name;
            return names;
        }
        QString item(const QString& name) const
        {
            for (const auto& [n, value] : query)
                if (n == name)
                    return value;
            return {};
        }
    };

    static Answer json(const QJsonObject& o, int status = 200)
    {
        return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), {}};
    }
    static Answer rateLimited(const QByteArray& retryAfter = {})
    {
        Answer a{429, "{}", {}};
        if (!retryAfter.isNull())
            a.headers << qMakePair(QByteArray("Retry-After"), retryAfter);
        return a;
    }
    static Answer redirect(const QUrl& to)
    {
        return {302, {}, {qMakePair(QByteArray("Location"), to.toEncoded())}};
    }

    FakeSlackServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QUrl apiBase() const { return origin().resolved(QUrl(QStringLiteral("/api/"))); }
    QUrl url(const QString& path) const { return origin().resolved(QUrl(path)); }

    // Answers for `path` ("/api/files.list", "/files/a.pdf"), in order.
    void script(const QString& path, QList<Answer> answers)
    {
        for (Answer& a : answers)
            m_answers[path].push_back(std::move(a));
    }

    QList<Request> requests;
    QList<Request> requestsTo(const QString& path) const
    {
        QList<Request> out;
        for (const Request& r : requests)
            if (r.path == path)
                out << r;
        return out;
    }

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
            Request r;
            const QUrl target(QString::fromLatin1(lines.value(0).split(' ').value(1)));
            r.path = target.path();
            for (const auto& [name, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
                r.query << qMakePair(name, value);
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("authorization:"))
                    r.authorization = l.mid(14).trimmed();
            requests << r;
            answer(s, r.path);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    void answer(QTcpSocket* s, const QString& path)
    {
        Answer a{404, "missing", {}};
        auto it = m_answers.find(path);
        if (it != m_answers.end() && !it->empty()) {
            a = it->front();
            it->pop_front();
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Answer\r\n";
        for (const auto& [name, value] : a.headers)
            head += name + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(a.claimedLength >= 0 ? a.claimedLength : a.body.size())
            + "\r\nConnection: close\r\n\r\n";
        s->write(head + a.body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, std::deque<Answer>> m_answers;
};
