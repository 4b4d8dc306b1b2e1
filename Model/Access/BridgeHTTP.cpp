#include "Model/Access/BridgeHTTP.h"

#include "Platform/PlainText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QStringList>

namespace BridgeHTTP {
namespace {

QString trimSpacesAndTabs(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(s.at(from)))
        ++from;
    while (to > from && blank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

Reply errorReply(const char* status, const char* message)
{
    return {status, QByteArray("{\"error\":\"") + message + "\"}"};
}

} // namespace

Parsed parse(const QByteArray& buffer, const Limits& limits)
{
    Parsed out;
    const qsizetype blank = buffer.indexOf("\r\n\r\n");
    if (blank < 0) {
        if (buffer.size() > limits.maxHeadBytes)
            out.state = ParseState::headTooLarge;
        return out;
    }
    if (blank > limits.maxHeadBytes) {
        out.state = ParseState::headTooLarge;
        return out;
    }
    const std::optional<QString> head = PlainText::decodeUtf8(buffer.left(blank));
    if (!head)
        return out;
    const QStringList lines = head->split(QStringLiteral("\r\n"));
    const QStringList first = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (first.size() < 2)
        return out;
    Request& r = out.request;
    r.method = first[0];
    r.path = first[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        r.headers.insert(trimSpacesAndTabs(lines[i].left(colon)).toLower(), trimSpacesAndTabs(lines[i].mid(colon + 1)));
    }
    const QByteArray body = buffer.mid(blank + 4);
    const QString length = r.headers.value(QStringLiteral("content-length"));
    if (!length.isEmpty()) {
        bool ok = false;
        const qlonglong announced = length.toLongLong(&ok);
        if (ok && announced > limits.maxBodyBytes) {
            out.state = ParseState::bodyTooLarge;
            return out;
        }
        if (ok && body.size() < announced)
            return out;
    }
    r.body = PlainText::decodeUtf8(body).value_or(QString());
    out.state = ParseState::complete;
    return out;
}

std::variant<Reply, Forward> handle(const Request& request, const QString& token)
{
    if (request.method == QLatin1String("OPTIONS"))
        return Reply{"204 No Content", {}};
    if (request.method != QLatin1String("POST") || !request.path.startsWith(QLatin1String("/mcp")))
        return errorReply("404 Not Found", "not found");

    const QByteArray expected = QByteArrayLiteral("Bearer ") + token.toUtf8();
    const QByteArray given = request.headers.value(QStringLiteral("authorization")).toUtf8();
    if (token.isEmpty() || !sameSecret(given, expected))
        return errorReply("401 Unauthorized", "unauthorized");

    QString text = request.body;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (text.isEmpty() || error.error != QJsonParseError::NoError || !doc.isObject())
        return errorReply("400 Bad Request", "invalid json-rpc");
    // Only requests and notifications go on: korvane-mcp drops anything
    // without a method (a response object, say) without a word, and a reply
    // awaited for it would never come.
    const QJsonObject message = doc.object();
    if (!message.value(QStringLiteral("method")).isString())
        return errorReply("400 Bad Request", "invalid json-rpc");
    const bool hasId = message.contains(QStringLiteral("id"));
    if (!isNotification(message))
        return Forward{text.toUtf8(), true, message.value(QStringLiteral("id"))};
    // korvane-mcp answers no notification, but would answer one it does not
    // know if it carried an id ("Method not found"): that line would wait in
    // its output for a later request of the same id. It goes without the id.
    if (!hasId)
        return Forward{text.toUtf8(), false, QJsonValue()};
    QJsonObject withoutId = message;
    withoutId.remove(QStringLiteral("id"));
    return Forward{QJsonDocument(withoutId).toJson(QJsonDocument::Compact), false, QJsonValue()};
}

bool isNotification(const QJsonObject& message)
{
    if (!message.contains(QStringLiteral("id")))
        return true;
    const QString method = message.value(QStringLiteral("method")).toString();
    return method.startsWith(QLatin1String("notifications/")) || method == QLatin1String("initialized");
}

Reply replyTo(const Forward& message, const std::optional<QByteArray>& answer)
{
    if (!message.expectsReply)
        return {"202 Accepted", {}};
    if (answer)
        return {"200 OK", *answer};
    return {"200 OK", "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32603,\"message\":\"no response\"}}"};
}

Reply tooLarge(ParseState state)
{
    if (state == ParseState::headTooLarge)
        return errorReply("431 Request Header Fields Too Large", "request too large");
    return errorReply("413 Payload Too Large", "request too large");
}

QByteArray responseBytes(const Reply& reply)
{
    QByteArray out;
    out.reserve(160 + reply.body.size());
    out += "HTTP/1.1 " + reply.status + "\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Access-Control-Allow-Origin: *\r\n";
    out += "Connection: close\r\n";
    out += "\r\n";
    out += reply.body;
    return out;
}

bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    // The length is no secret: every token has 32 characters.
    if (a.size() != b.size())
        return false;
    volatile unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff = diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

bool isToken(const QString& text)
{
    if (text.size() != 32)
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

} // namespace BridgeHTTP
