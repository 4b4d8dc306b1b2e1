// The MCP server of korvane-mcp: handles one JSON-RPC message at a time
// (initialize, ping, tools/list, tools/call), runs the tools over the index
// (MCPStore) and the file extractor (MCPContent), and writes at most one reply
// line per message, only for messages that carry an "id".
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

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class SentenceEmbedding;

class McpServer {
public:
    static constexpr const char* PROTOCOL_VERSION = "2024-11-05";

    // Receives each reply line, compact JSON without its line feed.
    using LineWriter = std::function<void(const QByteArray& json)>;

    // `store` is empty when no index was found at start; `sentence` is null when
    // the system has no sentence-embedding model.
    McpServer(std::unique_ptr<MCPStore> store, const SentenceEmbedding* sentence, LineWriter writer);
    // Stops and waits for the read begun after initialize.
    ~McpServer();
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // One input line without its line ending: blank, malformed, non-object and
    // invalid UTF-8 lines are dropped without output.
    void handleLine(const QByteArray& line);
    // A line over the size cap, seen only by the scan of its id: a request gets
    // the error "Request too large" (id null when its id could not be read).
    void handleOversizeLine(const RequestIdScan& scan);

    // Runs one tool; every outcome is a tool result (refusals included).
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
    void handle(const QJsonObject& message, const RequestId& id);
    void reply(const RequestId& id, const QJsonObject& result);
    void replyError(const RequestId& id, int code, const QString& message);
    void writeEnvelope(const RequestId& id, QJsonObject envelope);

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
    std::thread m_preparing;
};
