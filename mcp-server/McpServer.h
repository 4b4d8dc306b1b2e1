// The MCP server of korvane-mcp: reads JSON-RPC 2.0 messages (initialize,
// server/discover, ping, tools/list, tools/call, notifications/cancelled),
// runs the tools over the index (MCPStore) and the file extractor
// (MCPContent), and writes one reply line for every request: a result, or a
// JSON-RPC error for a line that is not JSON (-32700), a message that is no
// valid request (-32600), an unknown method (-32601) or unusable params
// (-32602). Notifications and responses get no line. Speaks the revisions of
// MCPRevisions: the handshake revisions with their initialize, 2026-07-28 per
// request. Tool calls run on CallLanes, so replies may leave in another
// order than their requests came; a call cancelled by its client sends none.
//
// Implemented in three files: MessageLoop.cpp (messages, replies, results),
// ToolCalls.cpp (checks, dispatch, listing and reading tools) and
// MeaningTools.cpp (meaning search, passages, whole-library tools).
#pragma once

#include "Platform/ReadGate.h"
#include "Platform/ServedFile.h"
#include "mcp-server/MCPStore.h"
#include "mcp-server/RequestIdScan.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

class CallLanes;
class SentenceEmbedding;

class McpServer {
public:

    // Receives each reply line, compact JSON without its line feed.
    using LineWriter = std::function<void(const QByteArray& json)>;

    // `store` is empty when no index was found at start; `sentence` is null when
    // the system has no sentence-embedding model.
    McpServer(std::unique_ptr<MCPStore> store, const SentenceEmbedding* sentence, LineWriter writer);
    // Waits for the calls in flight (their replies are still written), then
    // stops and waits for the read begun after initialize.
    ~McpServer();
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // One input line without its line ending. A blank line is skipped; one
    // that is not JSON (invalid UTF-8 included) gets -32700 with id null.
    void handleLine(const QByteArray& line);
    // Waits until every tool call in flight has answered.
    void finish();
    // A line over the size cap, seen only by the scan of its id: a request gets
    // the error "Request too large" (id null when its id could not be read).
    void handleOversizeLine(const RequestIdScan& scan);

    // Runs one tool; every outcome is a tool result (refusals included). The
    // message loop checks the name and arguments first.
    QJsonObject callTool(const QString& name, const QJsonObject& args);

    // {"content": [{"type": "text", "text": text}], "isError": isError}
    static QJsonObject textResult(const QString& text, bool isError);

    // Ranking helpers shared by the meaning tools.
    static float cosine(const std::vector<float>& a, const std::vector<float>& b);
    static QStringList contentTerms(const QString& question);

private:
    struct RequestId {
        bool present = false;
        QByteArray text; // the id's JSON text, sent back as it came
    };
    // A reply envelope, or nothing (a notification, a response, a cancelled call).
    using Reply = std::optional<QByteArray>;
    // What a request is answered under: its revision, from its _meta
    // (2026-07-28), else from the bridge's note, else the handshake's.
    struct Context {
        QString revision;
        bool modern = false;
    };
    struct Refusal {
        int code;
        QString message;
        QJsonValue data;
    };
    // One message of a line (or of a batch). `deferred` set: a tool call that
    // runs on a lane writes its reply itself when it ends.
    Reply handle(const QJsonValue& message, const RequestId& lineId, bool inBatch);
    std::variant<Context, Refusal> contextOf(const QJsonObject& params) const;
    Reply initialize(const RequestId& id, const QJsonObject& params);
    Reply discover(const RequestId& id, const Context& context);
    Reply listTools(const RequestId& id, const QJsonObject& params, const Context& context);
    Reply toolsCall(const RequestId& id, const QJsonObject& params, const Context& context, bool inBatch);
    void cancel(const QJsonObject& params);
    // The tool's result as `context`'s revision writes it.
    QJsonObject shapedResult(const QString& tool, QJsonObject result, const Context& context) const;
    static QByteArray envelope(const RequestId& id, QJsonObject body);
    static QByteArray resultEnvelope(const RequestId& id, QJsonObject result, const Context& context);
    static QByteArray errorEnvelope(const RequestId& id, int code, const QString& message,
                                    const QJsonValue& data = QJsonValue(QJsonValue::Undefined));
    void write(const QByteArray& line);

    // ---- Tool calls (ToolCalls.cpp) ----
    // Argument readers of callTool.
    struct Args {
        const QJsonObject& object;
        QString str(const QString& key) const;
        qint64 intArg(const QString& key, qint64 fallback) const;
    };
    QJsonObject listFiles(const Args& a);
    QJsonObject searchFiles(const Args& a);
    QJsonObject getMetadata(const Args& a);
    QJsonObject getSummary(const Args& a);
    QJsonObject listTags(const Args& a);
    QJsonObject traversePackage(const Args& a);
    QJsonObject readFileContent(const Args& a);
    // Writes the audit row, then renders `answer` as the tool's text; nothing
    // is served when the row cannot be written ("Korvane is busy, try again").
    QJsonObject served(const QJsonValue& answer, const QString& verb, const QString& object,
                       const QString& result = QStringLiteral("ok"));
    // The same for an answer that is the text itself.
    QJsonObject servedText(const QString& text, const QString& verb, const QString& object, const QString& result);
    QJsonObject refused(const QString& text, const QString& verb, const QString& object, const QString& result,
                        const QString& severity);
    QJsonObject refusedSensitive(const QString& verb, const QString& path);
    // What the file at `path` is judged as on disk (ServedFile: a second name
    // of a file in a sensitive place, or a hard link in a shared folder),
    // for the tools that serve what the index keeps of a file's content.
    ServedFile::Verdict judgedOnDisk(const QString& path) const;
    // The answer to a file judged not to be served.
    QJsonObject refusedFile(ServedFile::Verdict verdict, const QString& verb, const QString& path);
    // The read gate (ReadGate) over `path` with what the allow-list says of it.
    ReadGate::Opened gated(const QString& path, ReadGate::Want want) const;
    // Whether what the index made of the file's content (summary, entities,
    // passages, its vector) may be served: the gate lets its content through,
    // or the file is gone and its own row still allows content.
    bool derivedServable(const QString& path) const;
    // The answer to a path the gate refused; `notShared` is the tool's own
    // answer for a path that is not shared.
    QJsonObject refusedGate(ReadGate::Outcome outcome, const QString& verb, const QString& path,
                            const QString& notShared);

    // ---- Meaning search and passages (MeaningTools.cpp) ----
    QJsonObject semanticSearch(const Args& a);
    QJsonObject retrievePassages(const Args& a);
    QJsonObject searchLibrary(const Args& a);
    QJsonObject askKorvane(const Args& a);
    // The query vector, or empty when there is no model or no vector for the text.
    std::vector<float> queryVector(const QString& text) const;

    // Once initialize is answered, the meaning search's data is read on a
    // thread of its own (the word data mapped, the nominated files' vectors
    // read), so that the first semantic_search finds it ready or under way
    // instead of beginning it.
    void prepareMeaningSearch();

    std::unique_ptr<MCPStore> m_store;
    const SentenceEmbedding* m_sentence;
    LineWriter m_writer;
    std::mutex m_writing;
    // The revision of the last initialize; read and written by the reading thread only.
    QString m_handshake;
    // The tool calls in flight, by the JSON text of their id, each with its
    // cancel flag (several calls may share an id).
    std::mutex m_flightLock;
    std::multimap<QByteArray, std::shared_ptr<std::atomic<bool>>> m_inFlight;
    std::thread m_preparing;
    std::unique_ptr<CallLanes> m_lanes; // last: its threads end first
};
