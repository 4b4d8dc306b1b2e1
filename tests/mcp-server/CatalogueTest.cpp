// tools/list: the nine base tools, the two whole-library tools while their
// marker exists, exactly as assistants read them, in the form of each MCP
// revision; both markers take effect in a running korvane-mcp without a
// restart.
#include "mcp-server/ToolCatalogue.h"
#include "tests/mcp-server/McpFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QStringList names(const QJsonArray& tools) { return fieldOf(tools, "name"); }

const QStringList kBase = {"list_files",   "search_files",     "semantic_search",   "get_metadata", "get_summary",
                           "list_tags",    "traverse_package", "read_file_content", "retrieve_passages"};

} // namespace

TEST(McpCatalogue, DefinitionsAreExactlyWhatAssistantsRead)
{
    // The wire form of every definition, as compact JSON with sorted keys:
    // every tool reads only, takes no argument its schema does not name and
    // no empty path; those that answer with an object say so.
    const QStringList expected = {
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"List shared files"},"description":"List the nominated files this server can see, paginated. Use offset to page through the full set.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"description":"page size (default 200, max 1000)","type":"integer"},"offset":{"description":"start index (default 0)","type":"integer"}},"type":"object"},"name":"list_files","outputSchema":{"type":"object"},"title":"List shared files"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Search shared files by name"},"description":"Search nominated files by name substring. Returns metadata only.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"description":"max results (default 50, max 500)","type":"integer"},"query":{"description":"substring to match in file names","type":"string"}},"required":["query"],"type":"object"},"name":"search_files","outputSchema":{"type":"object"},"title":"Search shared files by name"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Search shared files by meaning"},"description":"Find nominated files by meaning using on-device sentence embeddings.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"semantic_search","outputSchema":{"type":"object"},"title":"Search shared files by meaning"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"File details"},"description":"Get metadata (and summary if analysed) for one nominated file by path.","inputSchema":{"additionalProperties":false,"properties":{"path":{"minLength":1,"type":"string"}},"required":["path"],"type":"object"},"name":"get_metadata","outputSchema":{"type":"object"},"title":"File details"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"File summary"},"description":"Get the on-device AI summary for one nominated file by path.","inputSchema":{"additionalProperties":false,"properties":{"path":{"minLength":1,"type":"string"}},"required":["path"],"type":"object"},"name":"get_summary","title":"File summary"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"List tags"},"description":"List entity tags across nominated files.","inputSchema":{"additionalProperties":false,"properties":{},"type":"object"},"name":"list_tags","title":"List tags"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"List a folder's shared files"},"description":"List nominated files under a folder or package path.","inputSchema":{"additionalProperties":false,"properties":{"path":{"minLength":1,"type":"string"}},"required":["path"],"type":"object"},"name":"traverse_package","outputSchema":{"type":"object"},"title":"List a folder's shared files"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Read a shared file"},"description":"Read the text of a nominated file (on-device extraction: Poppler for PDFs, Tesseract OCR for images, UTF-8 for text). GATED to nominated files; sensitive paths always denied.","inputSchema":{"additionalProperties":false,"properties":{"path":{"minLength":1,"type":"string"}},"required":["path"],"type":"object"},"name":"read_file_content","title":"Read a shared file"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Find passages"},"description":"RAG retrieval: return the most relevant PASSAGES (not whole files) for a query, using on-device passage embeddings. Each hit is {path, ord, text, similarity} — a short excerpt with a citation (path + passage index). Far cheaper than reading whole files and gives precise, quotable context. Scoped to nominated files whose content you're allowed to read.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"description":"passages to return (default 8, max 50)","type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"retrieve_passages","outputSchema":{"type":"object"},"title":"Find passages"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Search the whole library"},"description":"Search the user's ENTIRE indexed library (not just nominated files) by name, tag, or on-device summary. Returns metadata + summaries only — NOT file content. Each result includes `nominated`: if false, ask the user to nominate it before reading its content.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"description":"max results (default 30, max 200)","type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"search_library","outputSchema":{"type":"object"},"title":"Search the whole library"})J",
        R"J({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true,"title":"Ask Korvane"},"description":"Retrieve the most relevant on-device summaries from across the user's WHOLE library to answer a natural-language question. Returns ranked {path, summary, similarity, nominated} for you to synthesize an answer with citations. Grounding is summaries/metadata only — to quote file content, ask the user to nominate the cited files, then use read_file_content.","inputSchema":{"additionalProperties":false,"properties":{"limit":{"description":"passages to retrieve (default 8, max 30)","type":"integer"},"question":{"type":"string"}},"required":["question"],"type":"object"},"name":"ask_korvane","outputSchema":{"type":"object"},"title":"Ask Korvane"})J",
    };
    QJsonArray all = ToolCatalogue::baseTools();
    for (const auto& t : ToolCatalogue::libraryTools())
        all.append(t);
    ASSERT_EQ(all.size(), expected.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(all[i].toObject()).toJson(QJsonDocument::Compact)), expected[i]);
}

TEST(McpCatalogue, MarkersSwitchTheLibraryToolsAndTheKillSwitchWithoutARestart)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/d/a.txt");
    index.nominate("/d/a.txt");
    const QString library = home.korvaneData() + "/mcp.librarymeta";
    const QString disabled = home.korvaneData() + "/mcp.disabled";
    LiveMcp mcp;
    const QJsonObject list{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}};

    EXPECT_EQ(names(mcp.request(list).value("result").toObject().value("tools").toArray()), kBase);
    EXPECT_TRUE(toolText(mcp.callTool("search_library", {{"query", "a"}})).isError);

    writeFile(library, {});
    EXPECT_EQ(names(mcp.request(list).value("result").toObject().value("tools").toArray()),
              (kBase + QStringList{"search_library", "ask_korvane"}));
    EXPECT_FALSE(toolText(mcp.callTool("search_library", {{"query", "a"}})).isError);

    writeFile(disabled, {});
    const ToolText off = toolText(mcp.callTool("list_files"));
    EXPECT_TRUE(off.isError);
    EXPECT_TRUE(off.text.startsWith("Korvane AI access is turned off."));
    EXPECT_EQ(mcp.request(list).value("result").toObject().value("tools").toArray().size(), 11);

    QFile::remove(disabled);
    QFile::remove(library);
    EXPECT_FALSE(toolText(mcp.callTool("list_files")).isError);
    EXPECT_EQ(names(mcp.request(list).value("result").toObject().value("tools").toArray()), kBase);
    EXPECT_EQ(index.auditRows(), (QStringList{"library-search|\"a\" · 1 hits|ok · metadata only|ok",
                                              "list|offset 0 · 1 of 1|ok|ok"}));
}

TEST(McpCatalogue, EachRevisionGetsTheToolFieldsItDefines)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/d/a.txt");
    index.nominate("/d/a.txt");
    struct Case {
        const char* revision;
        bool title, annotations, outputSchema;
    };
    const Case cases[] = {
        {"2024-11-05", false, false, false},
        {"2025-03-26", false, true, false},
        {"2025-06-18", true, true, true},
        {"2025-11-25", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        const QByteArray init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")"
            + QByteArray(c.revision) + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
        const McpRun run = runMcp(init + "\n" + R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" + "\n"
                                  + R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_files"}})" + "\n");
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
        // The answer as structured content too where the revision has it;
        // the text stays for every client.
        const QJsonObject called = QJsonDocument::fromJson(lines[2]).object().value("result").toObject();
        EXPECT_EQ(called.contains("structuredContent"), c.outputSchema);
        EXPECT_FALSE(toolText(called).text.isEmpty());
        if (c.outputSchema)
            EXPECT_EQ(called.value("structuredContent").toObject(), QJsonDocument::fromJson(toolText(called).text.toUtf8()).object());
        const QJsonObject listFiles =
            QJsonDocument::fromJson(lines[1]).object().value("result").toObject().value("tools").toArray().first().toObject();
        EXPECT_EQ(listFiles.contains("title"), c.title);
        EXPECT_EQ(listFiles.contains("annotations"), c.annotations);
        EXPECT_EQ(listFiles.contains("outputSchema"), c.outputSchema);
        if (c.annotations)
            EXPECT_EQ(listFiles.value("annotations").toObject().value("readOnlyHint"), QJsonValue(true));
    }
    // 2026-07-28: the revision and capabilities in the request's own _meta,
    // and the result says how long it may be kept.
    const McpRun modern = runMcp(
        R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})"
        "\n");
    const QJsonObject result = QJsonDocument::fromJson(modern.out).object().value("result").toObject();
    EXPECT_EQ(result.value("resultType"), QJsonValue("complete"));
    EXPECT_EQ(result.value("ttlMs"), QJsonValue(0));
    EXPECT_EQ(result.value("cacheScope"), QJsonValue("private"));
    EXPECT_TRUE(result.value("tools").toArray().first().toObject().contains("outputSchema"));
}
