#include "mcp-server/McpServer.h"

#include "Platform/CallCancel.h"
#include "Platform/PlainText.h"
#include "Platform/SentenceEmbedding.h"
#include "mcp-server/ArgumentCheck.h"
#include "mcp-server/CallLanes.h"
#include "Platform/MCPRevisions.h"
#include "Platform/MCPToolLanes.h"
#include "mcp-server/ToolCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString kServerName = QStringLiteral("korvane");
const QString kServerVersion = QStringLiteral("0.7.2");
const QString kInstructions =
    QStringLiteral("Read-only access to a user-nominated subset of local files. Only nominated files are reachable; "
                   "sensitive paths are always denied; raw content is gated.");

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

QJsonObject serverInfo(const QString& revision)
{
    QJsonObject info{{QStringLiteral("name"), kServerName}, {QStringLiteral("version"), kServerVersion}};
    if (MCPRevisions::hasTitles(revision))
        info.insert(QStringLiteral("title"), QStringLiteral("Korvane"));
    return info;
}

// JSON-RPC ids are strings or numbers; MCP adds that null is none.
bool isValidId(const QJsonValue& id) { return id.isString() || id.isDouble(); }

} // namespace

McpServer::McpServer(std::unique_ptr<MCPStore> store, const SentenceEmbedding* sentence, LineWriter writer)
    : m_store(std::move(store))
    , m_sentence(sentence)
    , m_writer(std::move(writer))
    , m_lanes(std::make_unique<CallLanes>(2, 3))
{
    // The catalogue is fixed for the life of the process; build it now.
    ToolCatalogue::baseTools();
    ToolCatalogue::libraryTools();
}

McpServer::~McpServer()
{
    m_lanes.reset(); // the calls in flight end and answer first
    if (m_preparing.joinable()) {
        m_store->stopReads();
        m_preparing.join();
    }
}

void McpServer::finish() { m_lanes->drain(); }

void McpServer::prepareMeaningSearch()
{
    if (!m_store || !m_sentence || m_preparing.joinable())
        return;
    // The word data and the vectors side by side: the first search needs both.
    m_preparing = std::thread([store = m_store.get(), sentence = m_sentence] {
        std::thread words([sentence] { sentence->vector(QStringLiteral("index")); });
        store->allowlistedVectors();
        words.join();
    });
}

QJsonObject McpServer::textResult(const QString& text, bool isError)
{
    return QJsonObject{
        {QStringLiteral("content"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}}},
        {QStringLiteral("isError"), isError},
    };
}

void McpServer::handleLine(const QByteArray& line)
{
    if (line.trimmed().isEmpty())
        return;
    const RequestId none{true, QByteArrayLiteral("null")};
    // Qt's parser would quietly replace broken UTF-8; such a line is no JSON.
    QJsonParseError error{};
    const QJsonDocument doc =
        PlainText::decodeUtf8(line) ? QJsonDocument::fromJson(line, &error) : QJsonDocument();
    if (doc.isNull()) {
        // QJsonDocument reads only objects and arrays; a bare value is valid
        // JSON all the same, and no request.
        const QJsonDocument wrapped = PlainText::decodeUtf8(line)
            ? QJsonDocument::fromJson(QByteArray("[") + line + QByteArray("]"), &error)
            : QJsonDocument();
        if (wrapped.isArray() && wrapped.array().size() == 1)
            write(errorEnvelope(none, kInvalidRequest, QStringLiteral("Invalid Request")));
        else
            write(errorEnvelope(none, kParseError, QStringLiteral("Parse error")));
        return;
    }
    if (doc.isArray()) {
        const QJsonArray batch = doc.array();
        // The bridge names the revision its client speaks in every member.
        const QJsonValue noted = batch.first()
                                     .toObject()
                                     .value(QStringLiteral("params"))
                                     .toObject()
                                     .value(QStringLiteral("_meta"))
                                     .toObject()
                                     .value(MCPRevisions::kBridgeRevisionKey);
        const QString revision = noted.isString() ? noted.toString()
            : m_handshake.isEmpty()              ? MCPRevisions::assumed()
                                                 : m_handshake;
        if (batch.isEmpty() || !MCPRevisions::allowsBatches(revision)) {
            write(errorEnvelope(none, kInvalidRequest,
                                batch.isEmpty() ? QStringLiteral("Invalid Request: empty batch")
                                                : QStringLiteral("Invalid Request: batches are not part of MCP ")
                                        + revision));
            return;
        }
        // Each member is answered in the batch's one reply, in order; a batch
        // of notifications gets no reply at all.
        QByteArray replies;
        for (const QJsonValue& member : batch) {
            const RequestId memberId = member.toObject().contains(QStringLiteral("id"))
                ? RequestId{true, RequestIdScan::textOf(member.toObject().value(QStringLiteral("id")))}
                : RequestId{};
            if (const Reply r = handle(member, memberId, true)) {
                replies.append(replies.isEmpty() ? '[' : ',');
                replies.append(*r);
            }
        }
        if (!replies.isEmpty())
            write(replies + ']');
        return;
    }
    const QJsonObject message = doc.object();
    RequestId id;
    if (message.contains(QStringLiteral("id"))) {
        // Qt keeps numbers as doubles; the reply repeats the id as written.
        RequestIdScan scan;
        scan.feed(line);
        id = {true, scan.idText().value_or(RequestIdScan::textOf(message.value(QStringLiteral("id"))))};
    }
    if (const Reply r = handle(message, id, false))
        write(*r);
}

void McpServer::handleOversizeLine(const RequestIdScan& scan)
{
    // Without an id member the line was a notification, or not a message at all.
    if (!scan.hasId())
        return;
    write(errorEnvelope({true, scan.idText().value_or(QByteArrayLiteral("null"))}, kInvalidRequest,
                        QStringLiteral("Request too large")));
}

McpServer::Reply McpServer::handle(const QJsonValue& value, const RequestId& lineId, bool inBatch)
{
    const RequestId none{true, QByteArrayLiteral("null")};
    if (!value.isObject())
        return errorEnvelope(none, kInvalidRequest, QStringLiteral("Invalid Request"));
    const QJsonObject message = value.toObject();
    const bool hasId = message.contains(QStringLiteral("id"));
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    const RequestId id = hasId && isValidId(idValue) ? lineId : none;
    const QJsonValue methodValue = message.value(QStringLiteral("method"));

    // A response (to a request this server never sends) is no request: it
    // gets no reply.
    if (!message.contains(QStringLiteral("method"))
        && (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error"))))
        return std::nullopt;
    if (!methodValue.isString())
        return errorEnvelope(id, kInvalidRequest, QStringLiteral("Invalid Request: method must be a string"));
    if (message.contains(QStringLiteral("jsonrpc")) && message.value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return errorEnvelope(id, kInvalidRequest, QStringLiteral("Invalid Request: jsonrpc must be \"2.0\""));
    if (hasId && !isValidId(idValue))
        return errorEnvelope(none, kInvalidRequest, QStringLiteral("Invalid Request: id must be a string or a number"));
    const QJsonValue paramsValue = message.value(QStringLiteral("params"));
    if (message.contains(QStringLiteral("params")) && !paramsValue.isObject() && !paramsValue.isArray())
        return hasId ? Reply(errorEnvelope(id, kInvalidRequest, QStringLiteral("Invalid Request: params must be an object")))
                     : std::nullopt;
    const QString method = methodValue.toString();
    const QJsonObject params = paramsValue.toObject();

    if (!hasId) {
        // Notifications are never answered, whatever they carry; a tool
        // called without an id still runs (and leaves its audit row).
        if (method == QLatin1String("notifications/cancelled"))
            cancel(params);
        else if (method == QLatin1String("tools/call") && std::holds_alternative<Context>(contextOf(params)))
            toolsCall(RequestId{}, params, std::get<Context>(contextOf(params)), inBatch);
        return std::nullopt;
    }
    if (paramsValue.isArray())
        return errorEnvelope(id, kInvalidParams, QStringLiteral("Invalid params: params must be an object"));
    if (method == QLatin1String("initialize"))
        return initialize(id, params);

    const auto context = contextOf(params);
    if (const Refusal* refusal = std::get_if<Refusal>(&context))
        return errorEnvelope(id, refusal->code, refusal->message, refusal->data);
    const Context& c = std::get<Context>(context);
    if (method == QLatin1String("server/discover"))
        return discover(id, c);
    if (method == QLatin1String("ping"))
        return resultEnvelope(id, QJsonObject{}, c);
    if (method == QLatin1String("tools/list"))
        return listTools(id, params, c);
    if (method == QLatin1String("tools/call"))
        return toolsCall(id, params, c, inBatch);
    return errorEnvelope(id, kMethodNotFound, QStringLiteral("Method not found: ") + method);
}

std::variant<McpServer::Context, McpServer::Refusal> McpServer::contextOf(const QJsonObject& params) const
{
    const QJsonObject meta = params.value(QStringLiteral("_meta")).toObject();
    if (meta.contains(MCPRevisions::kVersionKey)) {
        const QJsonValue asked = meta.value(MCPRevisions::kVersionKey);
        if (!asked.isString() || !MCPRevisions::isKnown(asked.toString()))
            return Refusal{MCPRevisions::kUnsupportedVersion, QStringLiteral("Unsupported protocol version"),
                           QJsonObject{{QStringLiteral("supported"), QJsonArray::fromStringList(MCPRevisions::all())},
                                       {QStringLiteral("requested"), asked}}};
        const QString revision = asked.toString();
        if (MCPRevisions::isModern(revision) && !meta.value(MCPRevisions::kCapabilitiesKey).isObject())
            return Refusal{kInvalidParams,
                           QStringLiteral("Invalid params: _meta must hold ") + MCPRevisions::kCapabilitiesKey, {}};
        return Context{revision, MCPRevisions::isModern(revision)};
    }
    const QJsonValue noted = meta.value(MCPRevisions::kBridgeRevisionKey);
    if (noted.isString() && MCPRevisions::handshake().contains(noted.toString()))
        return Context{noted.toString(), false};
    // A 2026-07-28 request (by its MCP-Protocol-Version header) names its
    // revision in its own _meta.
    if (noted.isString() && MCPRevisions::isModern(noted.toString()))
        return Refusal{kInvalidParams, QStringLiteral("Invalid params: _meta must hold ") + MCPRevisions::kVersionKey, {}};
    return Context{m_handshake.isEmpty() ? MCPRevisions::assumed() : m_handshake, false};
}

McpServer::Reply McpServer::initialize(const RequestId& id, const QJsonObject& params)
{
    const QString revision = MCPRevisions::negotiate(params.value(QStringLiteral("protocolVersion")).toString());
    m_handshake = revision;
    const Reply r = resultEnvelope(id,
                                   QJsonObject{
                                       {QStringLiteral("protocolVersion"), revision},
                                       {QStringLiteral("capabilities"),
                                        QJsonObject{{QStringLiteral("tools"),
                                                     QJsonObject{{QStringLiteral("listChanged"), false}}}}},
                                       {QStringLiteral("serverInfo"), serverInfo(revision)},
                                       {QStringLiteral("instructions"), kInstructions},
                                   },
                                   Context{revision, false});
    prepareMeaningSearch();
    return r;
}

McpServer::Reply McpServer::discover(const RequestId& id, const Context& context)
{
    prepareMeaningSearch();
    return resultEnvelope(id,
                          QJsonObject{
                              {QStringLiteral("supportedVersions"), QJsonArray::fromStringList(MCPRevisions::all())},
                              {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject{}}}},
                              {QStringLiteral("serverInfo"), serverInfo(MCPRevisions::k20260728)},
                              {QStringLiteral("instructions"), kInstructions},
                              // The answer changes only with a new program: a
                              // client may keep it for a day.
                              {QStringLiteral("ttlMs"), 24 * 3600 * 1000},
                              {QStringLiteral("cacheScope"), QStringLiteral("private")},
                          },
                          Context{context.revision, true});
}

McpServer::Reply McpServer::listTools(const RequestId& id, const QJsonObject& params, const Context& context)
{
    // The list comes in one page, so no cursor names a page of it.
    if (params.contains(QStringLiteral("cursor")) && !params.value(QStringLiteral("cursor")).isNull())
        return errorEnvelope(id, kInvalidParams, QStringLiteral("Invalid params: unknown cursor"));
    QJsonObject result{{QStringLiteral("tools"), ToolCatalogue::forRevision(ToolCatalogue::currentTools(),
                                                                             context.revision)}};
    if (context.modern) {
        // The whole-library tools come and go with a switch in the app.
        result.insert(QStringLiteral("ttlMs"), 0);
        result.insert(QStringLiteral("cacheScope"), QStringLiteral("private"));
    }
    return resultEnvelope(id, result, context);
}

McpServer::Reply McpServer::toolsCall(const RequestId& id, const QJsonObject& params, const Context& context,
                                      bool inBatch)
{
    const QJsonValue nameValue = params.value(QStringLiteral("name"));
    if (!nameValue.isString())
        return errorEnvelope(id, kInvalidParams, QStringLiteral("Invalid params: name must be a string"));
    const QString name = nameValue.toString();
    const std::optional<QJsonObject> tool = ToolCatalogue::find(name);
    if (!tool)
        return errorEnvelope(id, kInvalidParams, QStringLiteral("Unknown tool: ") + name);
    const QJsonValue argsValue = params.value(QStringLiteral("arguments"));
    if (!argsValue.isUndefined() && !argsValue.isNull() && !argsValue.isObject())
        return errorEnvelope(id, kInvalidParams, QStringLiteral("Invalid params: arguments must be an object"));
    const QJsonObject args = argsValue.toObject();
    if (const auto problem = ArgumentCheck::check(tool->value(QStringLiteral("inputSchema")).toObject(), args)) {
        if (MCPRevisions::inputErrorsAreToolErrors(context.revision))
            return resultEnvelope(id, textResult(*problem, true), context);
        return errorEnvelope(id, kInvalidParams, *problem);
    }
    if (inBatch) {
        const QJsonObject result = callTool(name, args);
        return id.present ? Reply(resultEnvelope(id, shapedResult(name, result, context), context)) : std::nullopt;
    }

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    if (!id.present) {
        // Called as a notification: it runs and leaves its audit row, and
        // nothing is written for it.
        m_lanes->run(MCPToolLanes::isSlow(name), [this, name, args] { callTool(name, args); });
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_flightLock);
        m_inFlight.emplace(id.text, cancelled);
    }
    m_lanes->run(MCPToolLanes::isSlow(name), [this, id, name, args, context, cancelled] {
        QJsonObject result;
        {
            const CallCancel::Scope scope(cancelled.get());
            result = callTool(name, args);
        }
        const QByteArray reply = resultEnvelope(id, shapedResult(name, result, context), context);
        // A cancelled call sends nothing: its client has stopped waiting. The
        // reply leaves under the lock a cancel takes, so once a cancel is
        // handled, any later reply line (to a ping, say) comes after every
        // line of the call it cancelled.
        std::lock_guard lock(m_flightLock);
        for (auto it = m_inFlight.lower_bound(id.text); it != m_inFlight.end() && it->first == id.text; ++it) {
            if (it->second == cancelled) {
                m_inFlight.erase(it);
                break;
            }
        }
        if (!cancelled->load())
            write(reply);
    });
    return std::nullopt;
}

void McpServer::cancel(const QJsonObject& params)
{
    const QJsonValue requestId = params.value(QStringLiteral("requestId"));
    if (!isValidId(requestId))
        return;
    const QByteArray key = RequestIdScan::textOf(requestId);
    std::lock_guard lock(m_flightLock);
    for (auto it = m_inFlight.lower_bound(key); it != m_inFlight.end() && it->first == key; ++it)
        it->second->store(true);
}

QJsonObject McpServer::shapedResult(const QString& tool, QJsonObject result, const Context& context) const
{
    // A tool that answers with a JSON object gives it as structuredContent
    // too, from 2025-06-18 on; the text stays for every client.
    if (!MCPRevisions::hasStructuredResults(context.revision) || result.value(QStringLiteral("isError")).toBool())
        return result;
    const std::optional<QJsonObject> definition = ToolCatalogue::find(tool);
    if (!definition || !definition->contains(QStringLiteral("outputSchema")))
        return result;
    const QString text =
        result.value(QStringLiteral("content")).toArray().first().toObject().value(QStringLiteral("text")).toString();
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8());
    if (answer.isObject())
        result.insert(QStringLiteral("structuredContent"), answer.object());
    return result;
}

QByteArray McpServer::envelope(const RequestId& id, QJsonObject body)
{
    body.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    // The id goes in as text, after the rest: a compact object ends with its brace.
    QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    json.chop(1);
    json.append(",\"id\":").append(id.present ? id.text : QByteArrayLiteral("null")).append('}');
    return json;
}

QByteArray McpServer::resultEnvelope(const RequestId& id, QJsonObject result, const Context& context)
{
    if (context.modern) {
        result.insert(QStringLiteral("resultType"), QStringLiteral("complete"));
        QJsonObject meta = result.value(QStringLiteral("_meta")).toObject();
        meta.insert(MCPRevisions::kServerInfoKey, serverInfo(context.revision));
        result.insert(QStringLiteral("_meta"), meta);
    }
    return envelope(id, QJsonObject{{QStringLiteral("result"), result}});
}

QByteArray McpServer::errorEnvelope(const RequestId& id, int code, const QString& message, const QJsonValue& data)
{
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isUndefined() && !data.isNull())
        error.insert(QStringLiteral("data"), data);
    return envelope(id, QJsonObject{{QStringLiteral("error"), error}});
}

void McpServer::write(const QByteArray& line)
{
    std::lock_guard lock(m_writing);
    m_writer(line);
}
