// A Slack on 127.0.0.1 for the Web API client and the sign-in: answers are
// scripted per path (in order), or made by a responder for the path once the
// script is used up (neither: 404). Every request is kept with its method,
// its query items and form fields in the order sent, and its Authorization
// and Content-Type headers. It runs on the test's thread; the client's own
// event loop serves it, or the test's when the client runs on another thread.
// While `holding`, requests are recorded but answered only on release().
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <functional>
#include <utility>
#include <vector>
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
        QByteArray method;
        QByteArray contentType;               // empty when not sent
        QByteArray body;
        QList<QPair<QString, QString>> form;  // the body's form fields, decoded, in order
        QStringList formNames() const
        {
            QStringList names;
            for (const auto& [name, value] : form)
                names << name;
            return names;
        }
        QString field(const QString& name) const
        {
            for (const auto& [n, value] : form)
                if (n == name)
                    return value;
            return {};
        }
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

    using Responder = std::function<Answer(const Request&)>;
    // Answers every request to `path` that the script has no answer for.
    void respond(const QString& path, Responder responder) { m_responders[path] = std::move(responder); }

    bool holding = false;
    // Answers the requests held so far, in the order they came.
    void release()
    {
        holding = false;
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, request] : held)
            if (socket)
                answer(socket, request);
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
            qsizetype length = 0;
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return; // the body is still coming
            Request r;
            r.body = buffer->mid(end + 4, length);
            buffer->clear();
            r.method = lines.value(0).split(' ').value(0);
            const QUrl target(QString::fromLatin1(lines.value(0).split(' ').value(1)));
            r.path = target.path();
            for (const auto& [name, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
                r.query << qMakePair(name, value);
            for (const QByteArray& l : lines) {
                if (l.toLower().startsWith("authorization:"))
                    r.authorization = l.mid(14).trimmed();
                if (l.toLower().startsWith("content-type:"))
                    r.contentType = l.mid(13).trimmed();
            }
            if (r.contentType == "application/x-www-form-urlencoded") {
                // "+" stands for a space in a form; everything else is %-encoded.
                QByteArray body = r.body;
                body.replace('+', ' ');
                for (const auto& [name, value] : QUrlQuery(QString::fromLatin1(body)).queryItems(QUrl::FullyDecoded))
                    r.form << qMakePair(name, value);
            }
            requests << r;
            if (holding)
                m_held.push_back({QPointer<QTcpSocket>(s), r});
            else
                answer(s, r);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    void answer(QTcpSocket* s, const Request& r)
    {
        Answer a{404, "missing", {}};
        auto it = m_answers.find(r.path);
        if (it != m_answers.end() && !it->empty()) {
            a = it->front();
            it->pop_front();
        } else if (m_responders.contains(r.path)) {
            a = m_responders[r.path](r);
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
    QMap<QString, Responder> m_responders;
    std::vector<std::pair<QPointer<QTcpSocket>, Request>> m_held;
};
