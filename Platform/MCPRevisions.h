// The MCP revisions korvane-mcp and the loopback bridge speak, and what each
// of them changes on the wire. The four dated revisions up to 2025-11-25 open with the initialize
// handshake; 2026-07-28 has none: every request names its revision and the
// client's capabilities in params._meta, and server/discover tells what the
// server speaks.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace MCPRevisions {

inline const QString k20241105 = QStringLiteral("2024-11-05");
inline const QString k20250326 = QStringLiteral("2025-03-26");
inline const QString k20250618 = QStringLiteral("2025-06-18");
inline const QString k20251125 = QStringLiteral("2025-11-25");
inline const QString k20260728 = QStringLiteral("2026-07-28");

// The _meta keys of a 2026-07-28 request.
inline const QString kVersionKey = QStringLiteral("io.modelcontextprotocol/protocolVersion");
inline const QString kCapabilitiesKey = QStringLiteral("io.modelcontextprotocol/clientCapabilities");
inline const QString kClientInfoKey = QStringLiteral("io.modelcontextprotocol/clientInfo");
inline const QString kServerInfoKey = QStringLiteral("io.modelcontextprotocol/serverInfo");
// The revision the loopback bridge read from a request's MCP-Protocol-Version
// header (or assumed without one), for a legacy request it hands on: the
// children are shared, so no handshake of theirs says which revision a
// client speaks.
inline const QString kBridgeRevisionKey = QStringLiteral("app.vesperinkorvane.korvane/revision");

// Error codes of 2026-07-28 beyond JSON-RPC's own.
constexpr int kHeaderMismatch = -32020;
constexpr int kMissingCapability = -32021;
constexpr int kUnsupportedVersion = -32022;

// Every revision served, newest first.
const QStringList& all();
// Those that open with initialize, newest first.
const QStringList& handshake();
bool isKnown(const QString& revision);
// What initialize answers to a client asking for `requested`: that revision
// when it has a handshake, else the newest that has.
QString negotiate(const QString& requested);

// The revision assumed for a legacy request that names none (no handshake
// seen): the one before revisions sent their number with every HTTP request.
inline const QString& assumed() { return k20250326; }

bool isModern(const QString& revision);          // no handshake, per-request _meta, resultType
bool allowsBatches(const QString& revision);     // JSON-RPC batches: 2025-03-26 alone
bool hasToolAnnotations(const QString& revision); // annotations.readOnlyHint ...
bool hasTitles(const QString& revision);         // title on tools and serverInfo
bool hasStructuredResults(const QString& revision); // outputSchema, structuredContent
// Whether arguments that fail a tool's schema come back as a tool result
// with isError (the model can read it and correct itself) rather than as
// JSON-RPC error -32602.
bool inputErrorsAreToolErrors(const QString& revision);

} // namespace MCPRevisions
