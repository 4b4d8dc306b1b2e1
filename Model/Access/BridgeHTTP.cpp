#include "Model/Access/BridgeHTTP.h"

#include "Platform/MCPRevisions.h"
#include "Platform/PlainText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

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
    return {status, QByteArray("{\"error\":\"") + message + "\"}", {}};
}

// A JSON-RPC error of the bridge's own, for a message that never reaches
// korvane-mcp.
Reply rpcError(const char* status, const QJsonValue& id, int code, const QString& message,
               const QJsonValue& data = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isUndefined())
        error.insert(QStringLiteral("data"), data);
    const QJsonObject body{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), id.isUndefined() ? QJsonValue() : id},
                           {QStringLiteral("error"), error}};
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

struct Dechunked {
    ParseState state = ParseState::incomplete;
    QByteArray body;
};

// The body of chunks in `bytes`: hexadecimal sizes (extensions after ";"
// ignored), each chunk and its CRLF, a last chunk of size 0 and the trailer
// section up to its blank line.
Dechunked dechunk(const QByteArray& bytes, qsizetype maxBodyBytes)
{
    Dechunked out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype eol = bytes.indexOf("\r\n", at);
        if (eol < 0) {
            if (bytes.size() - at > 1024)
                out.state = ParseState::malformed;
            return out;
        }
        QByteArray sizeText = bytes.mid(at, eol - at);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        sizeText = sizeText.trimmed();
        bool ok = false;
        const qlonglong size = sizeText.toLongLong(&ok, 16);
        if (!ok || size < 0 || sizeText.startsWith('+') || sizeText.startsWith('-') || sizeText.size() > 15) {
            out.state = ParseState::malformed;
            return out;
        }
        at = eol + 2;
        if (size == 0) {
            // Trailer fields, if any, end with a blank line.
            if (bytes.mid(at).startsWith("\r\n") || bytes.indexOf("\r\n\r\n", at) >= 0)
                out.state = ParseState::complete;
            return out;
        }
        if (out.body.size() + size > maxBodyBytes) {
            out.state = ParseState::bodyTooLarge;
            return out;
        }
        if (bytes.size() < at + size + 2)
            return out;
        if (bytes.mid(at + size, 2) != "\r\n") {
            out.state = ParseState::malformed;
            return out;
        }
        out.body += bytes.mid(at, size);
        at += size + 2;
    }
}

// The credentials of an Authorization header of the Bearer scheme, whose
// name is case-insensitive (RFC 9110, 11.1); nothing for another scheme.
std::optional<QByteArray> bearerCredentials(const QString& header)
{
    const QString value = trimSpacesAndTabs(header);
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    if (space < 0 || value.left(space).compare(QLatin1String("bearer"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return trimSpacesAndTabs(value.mid(space + 1)).toUtf8();
}

bool isValidId(const QJsonValue& id) { return id.isString() || id.isDouble(); }

const QList<std::pair<QByteArray, QByteArray>> kAllowPost = {{"Allow", "POST, OPTIONS"}};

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
    QByteArray body = buffer.mid(blank + 4);
    const QString coding = r.headers.value(QStringLiteral("transfer-encoding")).toLower();
    if (coding.split(QLatin1Char(',')).last().trimmed() == QLatin1String("chunked")) {
        // Chunked wins over any Content-Length (RFC 9112, 6.3).
        const Dechunked d = dechunk(body, limits.maxBodyBytes);
        if (d.state != ParseState::complete) {
            out.state = d.state;
            return out;
        }
        body = d.body;
    } else if (const QString length = r.headers.value(QStringLiteral("content-length")); !length.isEmpty()) {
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
    // A page elsewhere that a browser was made to send here (DNS rebinding,
    // a cross-site form) names its own origin; a client that is no browser
    // sends none.
    const QString origin = request.headers.value(QStringLiteral("origin"));
    if (request.headers.contains(QStringLiteral("origin")) && !isLoopbackOrigin(origin))
        return errorReply("403 Forbidden", "origin not allowed");
    if (request.method == QLatin1String("OPTIONS"))
        return Reply{"204 No Content",
                     {},
                     {{"Access-Control-Allow-Methods", "POST, OPTIONS"},
                      {"Access-Control-Allow-Headers",
                       "Authorization, Content-Type, Accept, MCP-Protocol-Version, Mcp-Method, Mcp-Name"},
                      {"Access-Control-Max-Age", "600"}}};
    if (!request.path.startsWith(QLatin1String("/mcp")))
        return errorReply("404 Not Found", "not found");
    // No event stream is offered and no session kept: GET and DELETE have
    // nothing to give.
    if (request.method != QLatin1String("POST")) {
        Reply r = errorReply("405 Method Not Allowed", "method not allowed");
        r.headers = kAllowPost;
        return r;
    }

    const std::optional<QByteArray> given = bearerCredentials(request.headers.value(QStringLiteral("authorization")));
    if (token.isEmpty() || !given || !sameSecret(*given, token.toUtf8())) {
        Reply r = errorReply("401 Unauthorized", "unauthorized");
        r.headers = {{"WWW-Authenticate", "Bearer realm=\"korvane\""}};
        return r;
    }

    // The revision after the handshake; a request without the header is of
    // 2025-03-26, the revision before it.
    const QString header = request.headers.value(QStringLiteral("mcp-protocol-version"));
    if (request.headers.contains(QStringLiteral("mcp-protocol-version")) && !MCPRevisions::isKnown(header))
        return rpcError("400 Bad Request", QJsonValue(), MCPRevisions::kUnsupportedVersion,
                        QStringLiteral("Unsupported protocol version"),
                        QJsonObject{{QStringLiteral("supported"), QJsonArray::fromStringList(MCPRevisions::all())},
                                    {QStringLiteral("requested"), header}});
    const QString revision = header.isEmpty() ? MCPRevisions::assumed() : header;

    QString text = request.body;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (text.isEmpty() || error.error != QJsonParseError::NoError) {
        // Qt reads only objects and arrays; a bare value is JSON all the
        // same, and no request.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toUtf8() + "]");
        if (!text.isEmpty() && wrapped.isArray() && wrapped.array().size() == 1)
            return rpcError("400 Bad Request", QJsonValue(), -32600, QStringLiteral("Invalid Request"));
        return rpcError("400 Bad Request", QJsonValue(), -32700, QStringLiteral("Parse error"));
    }

    // One message as korvane-mcp gets it: a legacy request carries the
    // revision the header named, as the children are shared by every client.
    struct Message {
        std::optional<Reply> refused;
        QJsonObject object;
        bool request = false;
    };
    const auto prepare = [&](const QJsonValue& value) -> Message {
        if (!value.isObject())
            return {rpcError("400 Bad Request", QJsonValue(), -32600, QStringLiteral("Invalid Request")), {}, false};
        QJsonObject message = value.toObject();
        const QJsonValue id = message.value(QStringLiteral("id"));
        const bool hasId = message.contains(QStringLiteral("id"));
        const QJsonValue method = message.value(QStringLiteral("method"));
        // A response (to a request korvane-mcp never makes) is taken and dropped.
        if (!message.contains(QStringLiteral("method"))
            && (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error"))))
            return {Reply{"202 Accepted", {}, {}}, {}, false};
        if (!method.isString() || (hasId && !isValidId(id)))
            return {rpcError("400 Bad Request", hasId && isValidId(id) ? id : QJsonValue(), -32600,
                             QStringLiteral("Invalid Request")),
                    {},
                    false};
        const QString methodName = method.toString();
        const QString named = request.headers.value(QStringLiteral("mcp-method"));
        QJsonObject params = message.value(QStringLiteral("params")).toObject();
        QJsonObject meta = params.value(QStringLiteral("_meta")).toObject();
        const QJsonValue asked = meta.value(MCPRevisions::kVersionKey);
        if ((!named.isEmpty() && named != methodName)
            || (asked.isString() && !header.isEmpty() && asked.toString() != header))
            return {rpcError("400 Bad Request", hasId ? id : QJsonValue(), MCPRevisions::kHeaderMismatch,
                             QStringLiteral("Header mismatch: the headers and the body name different ")
                                 + (named.isEmpty() || named == methodName ? QStringLiteral("revisions")
                                                                          : QStringLiteral("methods"))),
                    {},
                    false};
        if (!asked.isString() && methodName != QLatin1String("initialize")
            && (!message.contains(QStringLiteral("params")) || message.value(QStringLiteral("params")).isObject())) {
            meta.insert(MCPRevisions::kBridgeRevisionKey, revision);
            params.insert(QStringLiteral("_meta"), meta);
            message.insert(QStringLiteral("params"), params);
        }
        if (isNotification(message)) {
            // korvane-mcp answers no notification, but would answer one it
            // does not know if it carried an id ("Method not found"): that
            // line would wait in its output for a later request of the same
            // id. It goes without the id.
            message.remove(QStringLiteral("id"));
            return {std::nullopt, message, false};
        }
        return {std::nullopt, message, true};
    };

    if (doc.isArray()) {
        const QJsonArray batch = doc.array();
        if (batch.isEmpty() || !MCPRevisions::allowsBatches(revision))
            return rpcError("400 Bad Request", QJsonValue(), -32600,
                            batch.isEmpty() ? QStringLiteral("Invalid Request: empty batch")
                                            : QStringLiteral("Invalid Request: batches are not part of MCP ") + revision);
        QJsonArray members;
        bool expectsReply = false;
        for (const QJsonValue& value : batch) {
            Message m = prepare(value);
            if (m.refused)
                return *m.refused;
            expectsReply = expectsReply || m.request;
            members.append(m.object);
        }
        Forward f{QJsonDocument(members).toJson(QJsonDocument::Compact), expectsReply, QJsonValue(), true, {}, {}};
        return f;
    }
    Message m = prepare(doc.object());
    if (m.refused)
        return *m.refused;
    Forward f{QJsonDocument(m.object).toJson(QJsonDocument::Compact), m.request,
              m.request ? m.object.value(QStringLiteral("id")) : QJsonValue(), false, {}, {}};
    const QString method = m.object.value(QStringLiteral("method")).toString();
    const QJsonObject params = m.object.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("tools/call"))
        f.tool = params.value(QStringLiteral("name")).toString();
    if (method == QLatin1String("notifications/cancelled"))
        f.cancels = params.value(QStringLiteral("requestId"));
    // A message korvane-mcp reads as it came stays byte for byte as it came
    // (ids such as 1.50 or 12345678901234567890 keep their text).
    if (m.object == doc.object())
        f.line = text.toUtf8();
    return f;
}

bool isLoopbackOrigin(const QString& origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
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
        return {"202 Accepted", {}, {}};
    if (answer)
        return {"200 OK", *answer, {}};
    return rpcError("200 OK", message.id, -32603, QStringLiteral("no response"));
}

Reply tooLarge(ParseState state)
{
    if (state == ParseState::headTooLarge)
        return errorReply("431 Request Header Fields Too Large", "request too large");
    if (state == ParseState::malformed)
        return errorReply("400 Bad Request", "malformed chunked body");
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
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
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
