// tools/list: the nine base tools, the two whole-library tools while their
// marker exists, exactly as assistants read them; both markers take effect in a
// running korvane-mcp without a restart.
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
    // The wire form of every definition, as compact JSON with sorted keys.
    const QStringList expected = {
        R"J({"description":"List the nominated files this server can see, paginated. Use offset to page through the full set.","inputSchema":{"properties":{"limit":{"description":"page size (default 200, max 1000)","type":"integer"},"offset":{"description":"start index (default 0)","type":"integer"}},"type":"object"},"name":"list_files"})J",
        R"J({"description":"Search nominated files by name substring. Returns metadata only.","inputSchema":{"properties":{"limit":{"description":"max results (default 50, max 500)","type":"integer"},"query":{"description":"substring to match in file names","type":"string"}},"required":["query"],"type":"object"},"name":"search_files"})J",
        R"J({"description":"Find nominated files by meaning using on-device sentence embeddings.","inputSchema":{"properties":{"limit":{"type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"semantic_search"})J",
        R"J({"description":"Get metadata (and summary if analysed) for one nominated file by path.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"get_metadata"})J",
        R"J({"description":"Get the on-device AI summary for one nominated file by path.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"get_summary"})J",
        R"J({"description":"List entity tags across nominated files.","inputSchema":{"properties":{},"type":"object"},"name":"list_tags"})J",
        R"J({"description":"List nominated files under a folder or package path.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"traverse_package"})J",
        R"J({"description":"Read the text of a nominated file (on-device extraction: Poppler for PDFs, Tesseract OCR for images, UTF-8 for text). GATED to nominated files; sensitive paths always denied.","inputSchema":{"properties":{"path":{"type":"string"}},"required":["path"],"type":"object"},"name":"read_file_content"})J",
        R"J({"description":"RAG retrieval: return the most relevant PASSAGES (not whole files) for a query, using on-device passage embeddings. Each hit is {path, ord, text, similarity} — a short excerpt with a citation (path + passage index). Far cheaper than reading whole files and gives precise, quotable context. Scoped to nominated files whose content you're allowed to read.","inputSchema":{"properties":{"limit":{"description":"passages to return (default 8, max 50)","type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"retrieve_passages"})J",
        R"J({"description":"Search the user's ENTIRE indexed library (not just nominated files) by name, tag, or on-device summary. Returns metadata + summaries only — NOT file content. Each result includes `nominated`: if false, ask the user to nominate it before reading its content.","inputSchema":{"properties":{"limit":{"description":"max results (default 30, max 200)","type":"integer"},"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"search_library"})J",
        R"J({"description":"Retrieve the most relevant on-device summaries from across the user's WHOLE library to answer a natural-language question. Returns ranked {path, summary, similarity, nominated} for you to synthesize an answer with citations. Grounding is summaries/metadata only — to quote file content, ask the user to nominate the cited files, then use read_file_content.","inputSchema":{"properties":{"limit":{"description":"passages to retrieve (default 8, max 30)","type":"integer"},"question":{"type":"string"}},"required":["question"],"type":"object"},"name":"ask_korvane"})J",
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
