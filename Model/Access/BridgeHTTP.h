// The HTTP side of the loopback bridge (MCPHTTPServer), without sockets: how
// a request is read from the bytes received, what each request is answered
// or hands to korvane-mcp, and how a response is written. The rules are
// those of MCP's Streamable HTTP transport (2025-03-26 to 2025-11-25, and
// 2026-07-28): POST only, with plain JSON responses and no event stream, so
// GET and DELETE are 405; an Origin other than a loopback one is 403, against
// DNS rebinding; a 401 says "WWW-Authenticate: Bearer"; MCP-Protocol-Version
// names the revision of a request after the handshake (2025-03-26 without
// one). One request per connection, no keep-alive; a body comes with a
// Content-Length or in chunks.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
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
    bodyTooLarge, // Content-Length, or the chunks so far, over maxBodyBytes
    malformed,    // chunks that cannot be read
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
    QList<std::pair<QByteArray, QByteArray>> headers; // beyond the five every response has
};

// A JSON-RPC message for korvane-mcp: one line, and whether a reply line is
// awaited (a request that is no notification) and with which id.
struct Forward {
    QByteArray line;
    bool expectsReply = false;
    QJsonValue id;
    // A JSON-RPC batch (2025-03-26): its reply is the line that is an array.
    bool batch = false;
    // The tool a tools/call runs; empty for other messages.
    QString tool;
    // For notifications/cancelled: the id of the request it cancels.
    QJsonValue cancels;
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

// A request refused for its size, or for chunks that cannot be read.
Reply tooLarge(ParseState state);

// Whether `origin` (an Origin header's value) is a page of this computer:
// http or https on 127.0.0.1, [::1] or localhost, any port.
bool isLoopbackOrigin(const QString& origin);

// The whole response: status line, the five headers and the reply's own,
// blank line, body.
QByteArray responseBytes(const Reply& reply);

// Equal bytes, compared in time that depends only on the length.
bool sameSecret(QByteArrayView a, QByteArrayView b);

// 32 lower-case hexadecimal characters from the system's random source.
QString newToken();
// Whether `text` has that form.
bool isToken(const QString& text);

} // namespace BridgeHTTP
