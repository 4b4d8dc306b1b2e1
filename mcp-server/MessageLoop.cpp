#include "mcp-server/McpServer.h"

#include "Platform/PlainText.h"
#include "Platform/SentenceEmbedding.h"
#include "mcp-server/ToolCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

McpServer::McpServer(std::unique_ptr<MCPStore> store, const SentenceEmbedding* sentence, LineWriter writer)
    : m_store(std::move(store))
    , m_sentence(sentence)
    , m_writer(std::move(writer))
{
    // The catalogue is fixed for the life of the process; build it now.
    ToolCatalogue::baseTools();
    ToolCatalogue::libraryTools();
}

McpServer::~McpServer()
{
    if (m_preparing.joinable()) {
        m_store->stopReads();
        m_preparing.join();
    }
}

void McpServer::prepareMeaningSearch()
{
    if (!m_store || !m_sentence || m_preparing.joinable())
        return;
    m_preparing = std::thread([store = m_store.get(), sentence = m_sentence] {
        sentence->vector(QStringLiteral("index"));
        store->allowlistedVectors();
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
    if (line.isEmpty())
        return;
    // Qt's parser would quietly replace broken UTF-8; such a line is malformed.
    if (!PlainText::decodeUtf8(line))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject message = doc.object();
    RequestId id;
    if (message.contains(QStringLiteral("id"))) {
        // Qt keeps numbers as doubles; the reply repeats the id as written.
        RequestIdScan scan;
        scan.feed(line);
        id = {true, scan.idText().value_or(RequestIdScan::textOf(message.value(QStringLiteral("id"))))};
    }
    handle(message, id);
}

void McpServer::handleOversizeLine(const RequestIdScan& scan)
{
    // Without an id member the line was a notification, or not a message at all.
    if (!scan.hasId())
        return;
    replyError({true, scan.idText().value_or(QByteArrayLiteral("null"))}, -32600,
               QStringLiteral("Request too large"));
}

void McpServer::handle(const QJsonObject& message, const RequestId& id)
{
    if (message.isEmpty())
        return;
    const QJsonValue methodValue = message.value(QStringLiteral("method"));
    if (!methodValue.isString())
        return;
    const QString method = methodValue.toString();

    if (method == QLatin1String("initialize")) {
        reply(id, QJsonObject{
                      {QStringLiteral("protocolVersion"), QLatin1String(PROTOCOL_VERSION)},
                      {QStringLiteral("capabilities"),
                       QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
                      {QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("korvane")},
                                                                 {QStringLiteral("version"), QStringLiteral("0.7.2")}}},
                      {QStringLiteral("instructions"),
                       QStringLiteral("Read-only access to a user-nominated subset of local files. Only nominated "
                                      "files are reachable; sensitive paths are always denied; raw content is "
                                      "gated.")},
                  });
        prepareMeaningSearch();
    } else if (method == QLatin1String("notifications/initialized") || method == QLatin1String("initialized")) {
        // nothing to do
    } else if (method == QLatin1String("ping")) {
        reply(id, QJsonObject{});
    } else if (method == QLatin1String("tools/list")) {
        reply(id, QJsonObject{{QStringLiteral("tools"), ToolCatalogue::currentTools()}});
    } else if (method == QLatin1String("tools/call")) {
        const QJsonValue paramsValue = message.value(QStringLiteral("params"));
        const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();
        const QJsonValue name = params.value(QStringLiteral("name"));
        const QJsonValue args = params.value(QStringLiteral("arguments"));
        const QJsonObject result =
            callTool(name.isString() ? name.toString() : QString(), args.isObject() ? args.toObject() : QJsonObject());
        reply(id, result);
    } else if (id.present) {
        replyError(id, -32601, QStringLiteral("Method not found: ") + method);
    }
}

void McpServer::reply(const RequestId& id, const QJsonObject& result)
{
    writeEnvelope(id, QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("result"), result}});
}

void McpServer::replyError(const RequestId& id, int code, const QString& message)
{
    writeEnvelope(id, QJsonObject{
                          {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                          {QStringLiteral("error"),
                           QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}},
                      });
}

void McpServer::writeEnvelope(const RequestId& id, QJsonObject envelope)
{
    // Only requests that carry an "id" get a line: the HTTP bridge reads exactly
    // one line back per such request.
    if (!id.present)
        return;
    // The id goes in as text, after the rest: a compact object ends with its brace.
    QByteArray json = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    json.chop(1);
    if (!envelope.isEmpty())
        json.append(',');
    json.append("\"id\":").append(id.text).append('}');
    m_writer(json);
}
