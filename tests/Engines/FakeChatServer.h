// An OpenAI-compatible endpoint on 127.0.0.1 for the cloud engine's tests. It
// runs on a thread of its own, so a test may wait for an answer on its main
// thread. Answers are scripted in order; it keeps every request it was sent.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <deque>
#include <functional>

class FakeChatServer {
public:
    struct Answer {
        Answer(int status = 200, QByteArray body = {})
            : status(status)
            , body(std::move(body))
        {
        }
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Written in pieces with a flush between; joined when empty.
        QList<QByteArray> parts;
        // Keeps the connection open after the last part (a stream that stalls).
        bool hold = false;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    static Answer json(const QJsonObject& o, int status = 200)
    {
        return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
    }
    static Answer events(QList<QByteArray> lines)
    {
        Answer a;
        a.contentType = "text/event-stream";
        for (QByteArray& line : lines)
            a.parts << line + "\n";
        return a;
    }
    // A chat completion whose first choice's message is `message`.
    static Answer reply(const QJsonObject& message)
    {
        return json(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}});
    }

    FakeChatServer()
    {
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_home,
            [this] {
                m_server = new QTcpServer(&m_home);
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, &m_home, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeChatServer()
    {
        QMetaObject::invokeMethod(&m_home, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port); }

    void push(Answer a)
    {
        QMutexLocker l(&m_lock);
        m_answers.push_back(std::move(a));
    }
    QList<Request> requests() const
    {
        QMutexLocker l(&m_lock);
        return m_requests;
    }
    int count() const { return requests().size(); }

private:
    struct Home : QObject {
    };

    void accept()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                // A client may reuse a connection it has not yet seen closing;
                // that request is not answered here and goes out again.
                if (s->property("answered").toBool())
                    return (void)s->readAll();
                *buffer += s->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                Request r;
                qsizetype length = 0;
                const QList<QByteArray> head = buffer->left(end).split('\n');
                const QList<QByteArray> first = head.value(0).trimmed().split(' ');
                r.method = first.value(0);
                r.path = first.value(1);
                for (const QByteArray& line : head) {
                    const qsizetype colon = line.indexOf(':');
                    const QByteArray name = line.left(colon).trimmed().toLower();
                    const QByteArray value = line.mid(colon + 1).trimmed();
                    if (name == "content-length")
                        length = value.toLongLong();
                    else if (name == "authorization")
                        r.authorization = value;
                    else if (name == "content-type")
                        r.contentType = value;
                }
                if (buffer->size() < end + 4 + length)
                    return;
                r.body = buffer->mid(end + 4, length);
                buffer->clear();
                s->setProperty("answered", true);
                Answer a{500, R"({"error":{"message":"no scripted answer"}})"};
                {
                    QMutexLocker l(&m_lock);
                    m_requests << r;
                    if (!m_answers.empty()) {
                        a = m_answers.front();
                        m_answers.pop_front();
                    }
                }
                // A whole answer says its length; a stream ends with the connection.
                const bool whole = a.parts.isEmpty();
                if (whole)
                    a.parts << a.body;
                s->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType
                         + (whole ? "\r\nContent-Length: " + QByteArray::number(a.body.size()) : QByteArray())
                         + "\r\nConnection: close\r\n\r\n");
                for (const QByteArray& part : a.parts) {
                    s->write(part);
                    s->flush();
                }
                if (!a.hold)
                    s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                delete buffer;
                s->deleteLater();
            });
        }
    }

    mutable QMutex m_lock;
    std::deque<Answer> m_answers;
    QList<Request> m_requests;
    QThread m_thread;
    Home m_home;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    // m_home must live on the server thread.
    bool m_moved = [this] {
        m_home.moveToThread(&m_thread);
        return true;
    }();
};
