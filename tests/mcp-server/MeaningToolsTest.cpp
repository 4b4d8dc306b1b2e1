// Meaning search, passages and the whole-library tools of korvane-mcp, with
// real sentence embeddings stored in a fixture index.
#include "tests/mcp-server/ServerHarness.h"

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

TEST(McpRanking, CosineAndContentTerms)
{
    const std::vector<float> v = {0.3f, -1.2f, 4.0f};
    EXPECT_NEAR(McpServer::cosine(v, v), 1.0f, 1e-6);
    EXPECT_EQ(McpServer::cosine(v, {1.0f, 2.0f}), 0.0f);
    EXPECT_EQ(McpServer::cosine(v, {0, 0, 0}), 0.0f);
    EXPECT_EQ(McpServer::cosine({}, {}), 0.0f);
    EXPECT_NEAR(McpServer::cosine({1, 0}, {0, 1}), 0.0f, 1e-7);

    struct Case {
        QString question;
        QStringList terms;
    };
    const std::vector<Case> cases = {
        {"Show me the Café invoices from 2023", {"cafe", "invoices", "2023"}},
        {"What is this about?", {}},
        {"tax, TAX & ta", {"tax", "tax"}},
        {"Ölpreis-Analyse für München", {"olpreis", "analyse", "fur", "munchen"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McpServer::contentTerms(c.question), c.terms) << c.question.toStdString();
}

class MeaningTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        const struct {
            const char* path;
            const char* text;
            bool nominated;
        } files[] = {
            {"/m/invoice.txt", "Invoice for consulting services, payment due within thirty days", true},
            {"/m/holiday.txt", "Photos from our summer holiday at the beach", true},
            {"/m/car.txt", "Car repair at the garage, new brakes and tyres", true},
            {"/m/.ssh/bill.txt", "Invoice bill payment due for consulting", true},
            {"/m/other-invoice.txt", "An unpaid bill for consulting services", false},
        };
        for (const auto& f : files) {
            h.index.file(f.path);
            h.index.embed(f.path, f.text);
            h.index.analysis(f.path, f.text);
            if (f.nominated)
                h.index.nominate(f.path);
        }
        h.index.chunk("/m/invoice.txt", 0, "Invoice number 17 for consulting services");
        h.index.chunk("/m/invoice.txt", 1, "Payment is due within thirty days");
        h.index.chunk("/m/holiday.txt", 0, "We swam in the sea every morning");
        h.index.chunk("/m/.ssh/bill.txt", 0, "Payment is due within thirty days");
        h.index.chunk("/m/other-invoice.txt", 0, "Payment is due within thirty days");
    }
    ServerHarness h;
};

TEST_F(MeaningTools, SemanticSearchRanksNominatedFilesByMeaning)
{
    const QJsonObject answer = h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", 1000}}).toObject();
    const QJsonArray results = answer.value("results").toArray();
    EXPECT_EQ(answer.value("count").toInteger(), 3); // nominated, not sensitive
    EXPECT_EQ(fieldOf(results, "path").first(), "/m/invoice.txt");
    EXPECT_EQ(results.at(0).toObject().value("summary").toString(),
              "Invoice for consulting services, payment due within thirty days");
    const double top = results.at(0).toObject().value("similarity").toDouble();
    EXPECT_GT(top, results.at(1).toObject().value("similarity").toDouble());
    EXPECT_LE(top, 1.0 + 1e-6);

    const QJsonObject none = h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", 0}}).toObject();
    EXPECT_EQ(none.value("count").toInteger(), 0);
    EXPECT_TRUE(none.value("results").toArray().isEmpty());
    EXPECT_EQ(h.json("semantic_search", {{"query", "unpaid bill"}, {"limit", -4}}).toObject().value("count"), 0);
    EXPECT_EQ(h.index.auditRows().mid(0, 2),
              (QStringList{"semantic|\"unpaid bill\" · 3 hits|ok|ok", "semantic|\"unpaid bill\" · 0 hits|ok|ok"}));
}

TEST_F(MeaningTools, RetrievePassagesOfReadableNominatedFiles)
{
    const QJsonObject answer = h.json("retrieve_passages", {{"query", "when is the payment due"}}).toObject();
    const QJsonArray passages = answer.value("passages").toArray();
    EXPECT_EQ(answer.value("count").toInteger(), 3);
    EXPECT_EQ(passages.at(0).toObject().value("path").toString(), "/m/invoice.txt");
    EXPECT_EQ(passages.at(0).toObject().value("passage").toInteger(), 1);
    EXPECT_EQ(passages.at(0).toObject().value("text").toString(), "Payment is due within thirty days");
    EXPECT_FALSE(fieldOf(passages, "path").contains("/m/.ssh/bill.txt"));
    EXPECT_TRUE(answer.value("note").toString().startsWith("Cite each passage by its path."));

    for (const QJsonValue& limit : {QJsonValue(0), QJsonValue(-5)})
        EXPECT_EQ(h.json("retrieve_passages", {{"query", "payment"}, {"limit", limit}}).toObject().value("count"), 1);
    for (int i = 0; i < 60; ++i)
        h.index.chunk("/m/holiday.txt", 10 + i, QStringLiteral("Day %1 at the beach").arg(i));
    EXPECT_EQ(h.json("retrieve_passages", {{"query", "beach"}, {"limit", 80}}).toObject().value("count"), 50);

    h.index.run("UPDATE mcp_exposure SET allow_content = 0");
    const QJsonObject empty = h.json("retrieve_passages", {{"query", "payment"}}).toObject();
    EXPECT_EQ(empty.value("count").toInteger(), 0);
    EXPECT_EQ(empty.value("note").toString(),
              "No passages — nominate documents (with content access) so they get chunked for retrieval.");
    EXPECT_EQ(h.index.auditRows().last(), "retrieve|\"payment\" · 0 passages|ok|ok");
}

TEST_F(MeaningTools, WithoutAModelTheMeaningToolsRefuseAndAskFallsBackToKeywords)
{
    h.start(false);
    const ToolText s = h.call("semantic_search", {{"query", "bill"}});
    EXPECT_TRUE(s.isError);
    EXPECT_EQ(s.text, "Semantic search unavailable (no embeddings).");
    const ToolText r = h.call("retrieve_passages", {{"query", "bill"}});
    EXPECT_EQ(r.text, "Passage retrieval unavailable (no embeddings).");
    EXPECT_EQ(h.index.auditRows(), (QStringList{"semantic|\"bill\"|embeddings unavailable|warn",
                                                "retrieve|\"bill\"|embeddings unavailable|warn"}));

    h.marker("mcp.librarymeta", true);
    const QJsonObject ask = h.json("ask_korvane", {{"question", "Where are the holiday photos?"}}).toObject();
    EXPECT_EQ(fieldOf(ask.value("passages").toArray(), "path"), QStringList{"/m/holiday.txt"});
    EXPECT_EQ(fieldOf(ask.value("passages").toArray(), "match"), QStringList{"name/tags"});
    const ToolText nothing = h.call("ask_korvane", {{"question", "what is it"}});
    EXPECT_TRUE(nothing.isError);
    EXPECT_EQ(nothing.text, "No matches — semantic retrieval is unavailable and nothing matched the question's keywords.");
    EXPECT_EQ(h.index.auditRows().size(), 3);

    // An empty query gives no vector, even with the model.
    h.start(true);
    EXPECT_EQ(h.call("semantic_search").text, "Semantic search unavailable (no embeddings).");
}

TEST_F(MeaningTools, LibraryToolsNeedTheirMarkerAndSearchTheWholeLibrary)
{
    const ToolText off1 = h.call("search_library", {{"query", "invoice"}});
    const ToolText off2 = h.call("ask_korvane", {{"question", "invoice"}});
    // They name the switch where it is.
    EXPECT_EQ(off1.text, "Whole-library access is off. Turn on “Discover across your whole library” in Korvane under "
                         "AI access → Permissions to discover across all files.");
    EXPECT_EQ(off2.text, "Whole-library access is off. Turn on “Discover across your whole library” in Korvane under "
                         "AI access → Permissions.");
    EXPECT_TRUE(off1.isError && off2.isError);
    EXPECT_TRUE(h.index.auditRows().isEmpty());

    h.marker("mcp.librarymeta", true);
    h.index.file("/z/consulting-notes.txt", QString(), 1, 1);
    const QJsonObject found = h.json("search_library", {{"query", "consulting"}}).toObject();
    EXPECT_EQ(found.value("scope").toString(), "whole library (metadata only)");
    // The name match first, then the summary matches; no sensitive path.
    const QStringList paths = fieldOf(found.value("results").toArray(), "path");
    EXPECT_EQ(paths.value(0), "/z/consulting-notes.txt");
    EXPECT_FALSE(paths.contains("/m/.ssh/bill.txt"));
    EXPECT_EQ(paths.size(), 3);
    EXPECT_EQ(h.index.auditRows().last(), "library-search|\"consulting\" · 3 hits|ok · metadata only|ok");

    h.index.run("BEGIN");
    for (int i = 0; i < 510; ++i)
        h.index.file(QStringLiteral("/many/match-%1").arg(i));
    h.index.run("COMMIT");
    EXPECT_EQ(h.json("search_library", {{"query", "match-"}, {"limit", 1000}}).toObject().value("count"), 500);
}

TEST_F(MeaningTools, AskKorvaneRanksKeywordHitsThenMeaningHits)
{
    h.marker("mcp.librarymeta", true);
    h.index.analysis("/m/car.txt", "Garage invoice for brakes", "Garage\nInvoice");
    // invoice.txt and other-invoice.txt match "invoice" and "consulting", car.txt only "invoice".
    const QJsonObject answer =
        h.json("ask_korvane", {{"question", "Which invoice mentions consulting?"}, {"limit", 100}}).toObject();
    const QJsonArray passages = answer.value("passages").toArray();
    const QStringList paths = fieldOf(passages, "path");
    ASSERT_GE(paths.size(), 4);
    EXPECT_EQ(paths.mid(0, 3), (QStringList{"/m/invoice.txt", "/m/other-invoice.txt", "/m/car.txt"}));
    EXPECT_EQ(fieldOf(passages, "match").mid(0, 4), (QStringList{"name/tags", "name/tags", "name/tags", "semantic"}));
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    EXPECT_FALSE(paths.contains("/m/.ssh/bill.txt"));
    EXPECT_FALSE(passages.at(0).toObject().contains("similarity"));
    EXPECT_TRUE(passages.at(3).toObject().contains("similarity"));
    EXPECT_EQ(fieldOf(passages, "nominated").mid(0, 2), (QStringList{"true", "false"}));
    EXPECT_EQ(answer.value("question").toString(), "Which invoice mentions consulting?");
    EXPECT_EQ(h.index.auditRows().last(),
              QStringLiteral("ask-korvane|\"Which invoice mentions consulting?\" · %1 passages|ok · summaries only|ok")
                  .arg(paths.size()));

    EXPECT_EQ(h.json("ask_korvane", {{"question", "invoice"}, {"limit", 0}}).toObject().value("passages").toArray().size(),
              1);
    EXPECT_LE(h.json("ask_korvane", {{"question", "invoice"}, {"limit", 100}}).toObject().value("passages").toArray().size(),
              30);
    // Only stop words and short words: every hit comes from meaning.
    const QJsonObject meaning = h.json("ask_korvane", {{"question", "what is it about?"}}).toObject();
    const QStringList matches = fieldOf(meaning.value("passages").toArray(), "match");
    EXPECT_FALSE(matches.isEmpty());
    EXPECT_EQ(matches.count("semantic"), matches.size());
}
