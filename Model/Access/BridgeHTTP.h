// The HTTP side of the loopback bridge (MCPHTTPServer), without sockets: how
// a request is read from the bytes received, what each request is answered
// or hands to korvane-mcp, and how a response is written. One request per
// connection, no keep-alive, no chunked bodies.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace BridgeHTTP {

struct Request {
    QString method;
    QString path;
    QHash<QString, QString> headers; // lower-case name -> value
    QString body;
};

// What one connection may send before it is refused: the head up to its
// blank line, and the body its Content-Length announces.
struct Limits {
    qsizetype maxHeadBytes = 64 * 1024;
    qsizetype maxBodyBytes = 8 * 1024 * 1024;
};

enum class ParseState {
    incomplete,   // wait for more bytes
    complete,     // `request` holds the request
    headTooLarge, // no blank line within maxHeadBytes
    bodyTooLarge, // Content-Length over maxBodyBytes
};

struct Parsed {
    ParseState state = ParseState::incomplete;
    Request request;
};

// Reads the request at the start of `buffer` (all bytes received so far).
Parsed parse(const QByteArray& buffer, const Limits& limits = {});

// An answer of the bridge's own: the status line's text ("204 No Content")
// and the body.
struct Reply {
    QByteArray status;
    QByteArray body;
};

// A JSON-RPC message for korvane-mcp: one line, and whether a reply line is
// awaited (a request that is no notification) and with which id.
struct Forward {
    QByteArray line;
    bool expectsReply = false;
    QJsonValue id;
};

// What `request` gets: a reply now, or a message for korvane-mcp. `token` is
// the bearer token of the running bridge (never empty while it runs).
std::variant<Reply, Forward> handle(const Request& request, const QString& token);

// Whether no reply will come for `message`: it has no "id", or its method is
// a notification's ("notifications/..." or the older "initialized"), whatever
// else it carries.
bool isNotification(const QJsonObject& message);

// The reply to a forwarded message, given korvane-mcp's answer line (nothing
// when it gave none).
Reply replyTo(const Forward& message, const std::optional<QByteArray>& answer);

// A request refused for its size.
Reply tooLarge(ParseState state);

// The whole response: status line, the five headers, blank line, body.
QByteArray responseBytes(const Reply& reply);

// Equal bytes, compared in time that depends only on the length.
bool sameSecret(QByteArrayView a, QByteArrayView b);

// 32 lower-case hexadecimal characters from the system's random source.
QString newToken();
// Whether `text` has that form.
bool isToken(const QString& text);

} // namespace BridgeHTTP
