// Tool calls of korvane-mcp: the program-wide checks, argument reading, the
// listing and reading tools, their answers and their audit rows.
#include "tests/mcp-server/ServerHarness.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const char* kAccessOff =
    "Korvane AI access is turned off. Turn it back on in the Korvane app (AI access tab) to read your files.";
const char* kNoIndex = "No Korvane index found. Open the Korvane app and index a folder first.";
} // namespace

TEST(McpToolCalls, AccessMarkerAndMissingIndexAnswerEveryNameWithoutAudit)
{
    ServerHarness h;
    h.index.file("/d/a.txt");
    h.index.nominate("/d/a.txt");
    h.start();
    h.marker("mcp.disabled", true);
    for (const char* name : {"list_files", "read_file_content", "ask_korvane", "no_such_tool", ""}) {
        const ToolText t = h.call(name);
        EXPECT_TRUE(t.isError);
        EXPECT_EQ(t.text, kAccessOff) << name;
    }
    EXPECT_TRUE(h.index.auditRows().isEmpty());
    h.marker("mcp.disabled", false); // switched back on: no restart needed
    EXPECT_FALSE(h.call("list_files").isError);
    EXPECT_EQ(h.call("no_such_tool").text, "Unknown tool: no_such_tool");
    EXPECT_EQ(h.index.auditRows().size(), 1);

    TempHome empty; // no index at start
    McpServer bare(MCPStore::init(), nullptr, [](const QByteArray&) {});
    for (const char* name : {"list_files", "lits_files"}) {
        const ToolText t = toolText(bare.callTool(name, {}));
        EXPECT_TRUE(t.isError);
        EXPECT_EQ(t.text, kNoIndex);
    }
}

TEST(McpToolCalls, IntegerArgumentsAcceptWholeNumbersAndDecimalTexts)
{
    ServerHarness h;
    for (int i = 0; i < 12; ++i) {
        const QString p = QStringLiteral("/d/f%1").arg(i, 2, 10, QLatin1Char('0'));
        h.index.file(p);
        h.index.nominate(p);
    }
    struct Case {
        QJsonObject args;
        qint64 offset;
        qint64 count;
    };
    const std::vector<Case> cases = {
        {{}, 0, 12},
        {{{"offset", "5"}, {"limit", "10"}}, 5, 7},
        {{{"offset", 2.0}, {"limit", 3}}, 2, 3},
        {{{"limit", 2.5}}, 0, 12},            // not whole: the default 200
        {{{"offset", -3}, {"limit", 1}}, -3, 1},
        {{{"offset", "+4"}, {"limit", " 2"}}, 4, 8},
        {{{"offset", true}, {"limit", QJsonValue::Null}}, 0, 12},
        {{{"offset", "99999999999999999999"}, {"limit", 1e20}}, 0, 12},
        {{{"offset", QJsonArray{1}}, {"limit", "0x5"}}, 0, 12},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = h.json("list_files", c.args).toObject();
        EXPECT_EQ(answer.value("offset").toInteger(), c.offset) << QJsonDocument(c.args).toJson().toStdString();
        EXPECT_EQ(answer.value("count").toInteger(), c.count) << QJsonDocument(c.args).toJson().toStdString();
        EXPECT_EQ(answer.value("total").toInteger(), 12);
    }
    EXPECT_EQ(h.index.auditRows().at(4), "list|offset -3 · 1 of 12|ok|ok");
}

TEST(McpToolCalls, AnswersArePrettySortedJsonWithEscapedSlashes)
{
    ServerHarness h;
    h.index.file("/docs/a.txt", "documents", 5, 0);
    h.index.nominate("/docs/a.txt");
    h.index.nominate("/docs/folder-only"); // nominated, not a file row: never listed, so not counted
    EXPECT_EQ(h.call("list_files").text, "{\n"
                                         "  \"count\" : 1,\n"
                                         "  \"offset\" : 0,\n"
                                         "  \"results\" : [\n"
                                         "    {\n"
                                         "      \"ext\" : \"txt\",\n"
                                         "      \"modified\" : \"1970-01-01T00:00:00Z\",\n"
                                         "      \"name\" : \"a.txt\",\n"
                                         "      \"path\" : \"\\/docs\\/a.txt\",\n"
                                         "      \"size_bytes\" : 5,\n"
                                         "      \"type_group\" : \"documents\"\n"
                                         "    }\n"
                                         "  ],\n"
                                         "  \"total\" : 1\n"
                                         "}");
    EXPECT_EQ(h.call("list_tags").text, "[\n\n]");
    EXPECT_EQ(h.index.auditRows(), (QStringList{"list|offset 0 · 1 of 1|ok|ok", "tags|0 tags|ok|ok"}));
}

TEST(McpToolCalls, SearchAndTraverseListNominatedFiles)
{
    ServerHarness h;
    h.index.file("/p/old.txt", QString(), 1, 100);
    h.index.file("/p/new.txt", QString(), 1, 200);
    h.index.file("/p/sub/deep.txt", QString(), 1, 150);
    for (const char* p : {"/p/old.txt", "/p/new.txt", "/p/sub/deep.txt"})
        h.index.nominate(p);
    h.index.file("/p/.env/secrets.txt", QString(), 1, 300);
    h.index.nominate("/p/.env/secrets.txt");

    QJsonArray results = h.json("search_files").toObject().value("results").toArray();
    ASSERT_EQ(results.size(), 3); // the sensitive file is left out
    EXPECT_EQ(results.at(0).toObject().value("path").toString(), "/p/new.txt");
    EXPECT_EQ(results.at(2).toObject().value("path").toString(), "/p/old.txt");

    QJsonObject members = h.json("traverse_package", {{"path", "/p"}, {"limit", 1}}).toObject();
    EXPECT_EQ(members.value("count").toInteger(), 3);
    EXPECT_EQ(members.value("members").toArray().at(2).toObject().value("path").toString(), "/p/sub/deep.txt");
    EXPECT_EQ(h.index.auditRows(), (QStringList{"search|name~\"\" · 3 hits|ok|ok", "traverse|/p · 3|ok|ok"}));
}

TEST(McpToolCalls, MetadataSummaryAndReadRefuseSensitivePathsFirst)
{
    ServerHarness h;
    const QString secret = "/home/u/.gnupg/notes.txt";
    h.index.file(secret);
    h.index.nominate(secret);
    h.index.analysis(secret, "Key backup notes");
    h.index.file("/n/report.txt", "documents", 7, 60);
    h.index.nominate("/n/report.txt");
    h.index.analysis("/n/report.txt", "Quarterly report.", "", "text");
    h.index.file("/n/plan.txt", "documents", 9, 60);
    h.index.nominate("/n/plan.txt", false);
    h.index.analysis("/n/plan.txt", "The secret plan.", "", "text");

    for (const char* tool : {"get_metadata", "get_summary", "read_file_content"}) {
        const ToolText t = h.call(tool, {{"path", secret}});
        EXPECT_TRUE(t.isError);
        EXPECT_EQ(t.text, "Denied: sensitive path.") << tool;
    }
    // Sensitive and not nominated: the sensitive refusal comes first.
    EXPECT_EQ(h.call("read_file_content", {{"path", "/x/.aws/credentials"}}).text, "Denied: sensitive path.");

    const QJsonObject meta = h.json("get_metadata", {{"path", "/n/report.txt"}}).toObject();
    EXPECT_EQ(meta.value("summary").toString(), "Quarterly report.");
    EXPECT_EQ(meta.value("extraction_method").toString(), "text");
    EXPECT_EQ(meta.value("modified").toString(), "1970-01-01T00:01:00Z");
    const ToolText summary = h.call("get_summary", {{"path", "/n/report.txt"}});
    EXPECT_FALSE(summary.isError);
    EXPECT_EQ(summary.text, "Quarterly report."); // the text itself, not JSON
    EXPECT_EQ(h.call("get_metadata", {{"path", "/n/missing.txt"}}).text, "Not found or not nominated.");
    EXPECT_EQ(h.call("get_summary", {{"path", "/n/missing.txt"}}).text, "No summary, or not nominated.");

    EXPECT_EQ(h.index.auditRows(),
              (QStringList{"metadata|" + secret + "|denied · sensitive path|deny",
                           "summary|" + secret + "|denied · sensitive path|deny",
                           "read|" + secret + "|denied · sensitive path|deny",
                           "read|/x/.aws/credentials|denied · sensitive path|deny", "metadata|/n/report.txt|ok|ok",
                           "summary|/n/report.txt|ok|ok", "metadata|/n/missing.txt|denied · not allowlisted|warn",
                           "summary|/n/missing.txt|denied · not allowlisted|warn"}));

    // A names-only share gives its name, size and dates, and nothing made
    // from its content.
    const QJsonObject plan = h.json("get_metadata", {{"path", "/n/plan.txt"}}).toObject();
    EXPECT_EQ(plan.value("size_bytes").toInteger(), 9);
    EXPECT_FALSE(plan.contains("summary"));
    EXPECT_FALSE(plan.contains("extraction_method"));
    EXPECT_EQ(h.call("get_summary", {{"path", "/n/plan.txt"}}).text,
              "Denied: content reads are off for this file (metadata only).");
    EXPECT_EQ(h.index.auditRows().mid(8), (QStringList{"metadata|/n/plan.txt|ok|ok",
                                                       "summary|/n/plan.txt|denied · content reads off|warn"}));
}

TEST(McpToolCalls, ReadFileContentChecksNominationContentAndFileKind)
{
    ServerHarness h;
    const QString dir = h.home.home() + "/shared";
    writeFile(dir + "/notes.md", "Caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x91\x8d\n");
    writeFile(dir + "/metadata-only.txt", "hidden");
    writeFile(dir + "/archive.zip", QByteArray("PK\x03\x04\xff\xfe\x00\x01", 8));
    ::mkfifo(QFile::encodeName(dir + "/pipe.txt").constData(), 0600);
    QDir().mkpath(dir + "/folder.txt");
    writeFile(h.home.home() + "/.ssh/id_rsa", "PRIVATE KEY");
    QFile::link(h.home.home() + "/.ssh/id_rsa", dir + "/innocent.txt");
    for (const char* f : {"/notes.md", "/archive.zip", "/pipe.txt", "/folder.txt", "/innocent.txt"})
        h.index.nominate(dir + f);
    h.index.nominate(dir + "/metadata-only.txt", false);

    struct Case {
        QString file;
        QString text;
        bool isError;
        QString audit;
    };
    const std::vector<Case> cases = {
        {"/notes.md", "Café résumé 👍\n", false, "ok · text · 14 chars|ok"},
        {"/unshared.txt", "Denied: not nominated.", true, "denied · not allowlisted|warn"},
        {"/metadata-only.txt", "Denied: content reads are off for this file (metadata only).", true,
         "denied · content reads off|warn"},
        {"/archive.zip", "No on-device text could be extracted from this file type.", true, "no extractor|warn"},
        {"/pipe.txt", "No on-device text could be extracted from this file type.", true, "no extractor|warn"},
        {"/folder.txt", "No on-device text could be extracted from this file type.", true, "no extractor|warn"},
        {"/innocent.txt", "Denied: sensitive path.", true, "denied · sensitive path|deny"},
    };
    for (const Case& c : cases) {
        const ToolText t = h.call("read_file_content", {{"path", dir + c.file}});
        EXPECT_EQ(t.text, c.text) << c.file.toStdString();
        EXPECT_EQ(t.isError, c.isError) << c.file.toStdString();
        EXPECT_EQ(h.index.auditRows().last(), "read|" + dir + c.file + "|" + c.audit);
    }
    EXPECT_EQ(h.index.auditRows().size(), qsizetype(cases.size()));
}

TEST(McpToolCalls, ACallWithoutAnIdRunsAndIsAuditedButGetsNoLine)
{
    ServerHarness h;
    h.index.file("/d/a.txt");
    h.index.nominate("/d/a.txt");
    h.start();
    h.server->handleLine(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_files"}})");
    h.server->finish();
    EXPECT_TRUE(h.lines.empty());
    EXPECT_EQ(h.index.auditRows(), QStringList{"list|offset 0 · 1 of 1|ok|ok"});
    h.server->handleLine(R"({"jsonrpc":"2.0","id":"x","method":"tools/call","params":{"name":"list_tags"}})");
    h.server->finish();
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(h.lines[0]).object().value("id"), QJsonValue("x"));
    EXPECT_EQ(h.index.auditRows().size(), 2);
}
