// Keywords for the AI search mode: what the model's answer becomes, and the
// words of the request itself when there is no model or nothing usable.
#include "Model/Engines/KeywordExtraction.h"
#include "tests/Engines/ScriptedLocalModel.h"

#include <gtest/gtest.h>

// The fallback lowercases the request, splits it at characters that are neither letters nor
// digits, and drops single characters and certain filler words. It keeps order and repeats, and
// stops at six words. keywords must give the same list without a model and with one that is not
// available.
TEST(KeywordExtractionTest, WithoutAModelTheRequestsOwnWordsServe)
{
    // In the first case "find", "my" and "reports" are dropped but "from" stays. "q3" and "it"
    // show that two characters are enough, and nothing usable gives an empty list.
    const QList<QPair<QString, QStringList>> cases{
        {"Find my tax reports from 2023 pdf", {"tax", "from", "2023", "pdf"}},
        {"q3-budget_final.xlsx", {"q3", "budget", "final", "xlsx"}},
        {"show me all of it", {"it"}},
        {"a to my", {}},
        {"", {}},
        {"?!  ..", {}},
        {"Alpha beta gamma delta epsilon zeta eta theta", {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}},
        {"invoice INVOICE invoice", {"invoice", "invoice", "invoice"}},
        {"Über Straße 12 — café", {"über", "straße", "12", "café"}},
        {"I'm looking for reports", {}}, // the apostrophe separates: "i" and "m" are too short
    };
    for (const auto& [request, expected] : cases) {
        SCOPED_TRACE(request.toStdString());
        EXPECT_EQ(KeywordExtraction::fallback(request), expected);
        EXPECT_EQ(KeywordExtraction::keywords(nullptr, request), expected);
        ScriptedLocalModel unavailable;
        unavailable.state = LocalModel::Availability::noModel;
        EXPECT_EQ(KeywordExtraction::keywords(&unavailable, request), expected);
        // Availability is checked first, so no request reaches a model that cannot answer.
        EXPECT_TRUE(unavailable.requests.isEmpty());
    }
}

TEST(KeywordExtractionTest, TheModelsAnswerIsSplitOnSpacesAndLineFeedsOnly)
{
    const QString request = QStringLiteral("Find my tax reports from 2023 pdf");
    const QStringList fallback{"tax", "from", "2023", "pdf"};
    // Outer commas are stripped and single characters dropped; the tab stays inside its word
    // because it does not separate. Unlike in the fallback, filler such as "the" is kept. If
    // nothing is left, or the reply fails or overflows, the request's own words are used.
    const QList<QPair<ScriptedReply, QStringList>> cases{
        {ScriptedReply::ok("PDF, Invoices, 2024"), {"pdf", "invoices", "2024"}},
        {ScriptedReply::ok("one two three four five six seven eight"), {"one", "two", "three", "four", "five", "six"}},
        {ScriptedReply::ok("a b c"), fallback},
        {ScriptedReply::ok("   \n "), fallback},
        {ScriptedReply::ok("tax\nq3-report.pdf\tdraft  x"), {"tax", "q3-report.pdf\tdraft"}},
        {ScriptedReply::ok("the the tax"), {"the", "the", "tax"}},
        {ScriptedReply::failed("busy"), fallback},
        {ScriptedReply::overflow(), fallback},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script.reply.text.toStdString());
        ScriptedLocalModel model;
        model.otherwise = script;
        EXPECT_EQ(KeywordExtraction::keywords(&model, request), expected);
        // One request even after a failure, so there is no second try; the assertion also guards
        // the indexing below.
        ASSERT_EQ(model.requests.size(), 1);
        EXPECT_EQ(model.requests[0].prompt, request);
        EXPECT_TRUE(model.requests[0].instructions.startsWith(
            "You convert a file-search request into search keywords. Reply with ONLY 2-6 short lowercase keywords "
            "separated by spaces — include any file type (pdf, csv, zip, docx)"));
        EXPECT_TRUE(model.sessions[0].tools.isEmpty());
    }
}
