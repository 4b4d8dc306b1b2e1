// korvane-mcp: the Model Context Protocol server that outside assistants start.
// JSON-RPC 2.0 over standard input and output, one message per line; answers
// from the index database that Korvane writes, within the user's allow-list.
// Reads no arguments or configuration and writes nothing to standard error.
#include "Platform/Log.h"
#include "Platform/SentenceEmbedding.h"
#include "mcp-server/LineReader.h"
#include "mcp-server/MCPStore.h"
#include "mcp-server/McpServer.h"

#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard error belongs to the parent (the HTTP bridge inherits it); libraries
// that print warnings there must not reach it.
void silenceStandardError()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Log::setSink([](const QString&) {});
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDERR_FILENO);
        ::close(devNull);
    }
}

} // namespace

int main()
{
    silenceStandardError();

    // The index is opened once; a database created later is seen only by a new
    // process. The embedding model reads its data at the first meaning query, so
    // start-up stays quick.
    std::unique_ptr<MCPStore> store = MCPStore::init();
    SentenceEmbedding& embedding = SentenceEmbedding::shared();
    const SentenceEmbedding* sentence = embedding.isInstalled() ? &embedding : nullptr;

    McpServer server(std::move(store), sentence,
                     [](const QByteArray& json) { writeReplyLine(STDOUT_FILENO, json); });
    LineReader(STDIN_FILENO)
        .run([&](const QByteArray& line) { server.handleLine(line); },
             [&](const RequestIdScan& scan) { server.handleOversizeLine(scan); });
    return 0;
}
