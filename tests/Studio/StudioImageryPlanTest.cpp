// The imagery plan's prompt, the user text it reads and the reply's picks.
#include "Model/Studio/StudioImageryPlan.h"

#include <gtest/gtest.h>

using StudioImageryPlan::Pick;

TEST(StudioImageryPlan, SystemPromptIsTheFixedText)
{
    const QString prompt = StudioImageryPlan::systemPrompt();
    // The exact length catches an edit anywhere in the prompt, even outside the fragments matched
    // below, so a change of wording has to update this number too.
    EXPECT_EQ(prompt.size(), 722);
    EXPECT_TRUE(prompt.startsWith("You plan image extraction from source PDFs for a document-building tool."));
    EXPECT_TRUE(prompt.contains("pages flagged \"no extractable text\" are often visual;"));
    EXPECT_TRUE(prompt.contains(":\n[{\"file\":\"name.pdf\",\"render_pages\":[1,3],\"figures\":true}]\nInclude"));
    EXPECT_TRUE(prompt.endsWith("Be selective: rendering pages is expensive."));
}

TEST(StudioImageryPlan, UserTextHasOneBlockPerDocument)
{
    // With no documents there is no text at all rather than a bare heading, so a caller can tell
    // that there is nothing to plan.
    EXPECT_FALSE(StudioImageryPlan::userText("a brochure", {}).has_value());
    const std::optional<QString> text = StudioImageryPlan::userText(
        "a brochure", {{"report.pdf", "[[PAGE 1]] Intro", 12}, {"deck.pdf", "[[PAGE 1]] x", 3}, {"bad.pdf", "(unreadable)", 0}});
    // A blank line separates the blocks and none follows the last. An unreadable file still gets
    // its block, with 0 pages. A missing text becomes an empty string here, so it fails the
    // comparison instead of throwing.
    EXPECT_EQ(text.value_or(""), "REQUEST: a brochure\n\nSOURCE DOCUMENTS:\n"
                                 "=== report.pdf (12 pages) ===\n[[PAGE 1]] Intro\n\n"
                                 "=== deck.pdf (3 pages) ===\n[[PAGE 1]] x\n\n"
                                 "=== bad.pdf (0 pages) ===\n(unreadable)");
}

TEST(StudioImageryPlan, ReadsTheOutermostArrayOfTheReply)
{
    struct Case {
        const char* reply;
        std::optional<QList<Pick>> picks;
    };
    // Prose and code fences around the array are ignored. Inside it, an object without a file is
    // skipped while the others stay, and wrongly typed values fall back to no pages and no
    // figures. Page lists keep whole numbers only: [2,"3",4.5,-1] gives {2,-1}, so parsing does
    // not check the range. An element that is not an object rejects the whole reply.
    const Case cases[] = {
        {"Here you go:\n```json\n[{\"file\":\"a.pdf\",\"render_pages\":[1,3],\"figures\":true}]\n```\nDone.",
         QList<Pick>{{"a.pdf", {1, 3}, true}}},
        {"[{\"render_pages\":[1]},{\"file\":\"b.pdf\",\"figures\":false}]", QList<Pick>{{"b.pdf", {}, false}}},
        {"[{\"file\":\"c.pdf\",\"render_pages\":[2,\"3\",4.5,-1]}]", QList<Pick>{{"c.pdf", {2, -1}, false}}},
        {"[{\"file\":\"d.pdf\",\"render_pages\":\"1-3\",\"figures\":\"yes\"}]", QList<Pick>{{"d.pdf", {}, false}}},
        {"{\"file\":\"a.pdf\",\"figures\":true}", std::nullopt},          // an object, not an array
        {"[1, 2, 3]", std::nullopt},                                      // not objects
        {"[{\"file\":\"a.pdf\"}, 7]", std::nullopt},                      // one element not an object
        {"[{\"file\":\"a.pdf\"}] and [{\"file\":\"b.pdf\"}]", std::nullopt}, // two arrays: not JSON
        {"[{\"figures\":true}]", std::nullopt},                           // no usable pick
        {"] backwards [", std::nullopt},
        {"no plan at all", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudioImageryPlan::parseReply(c.reply), c.picks) << c.reply;
}

TEST(StudioImageryPlan, PickForAFileByNameThenByContainment)
{
    const QList<Pick> picks = {{"Annual report", {1}, true}, {"DECK.PDF", {2}, false}, {"deck.pdf", {3}, true}};
    // Addresses are compared because the result points into the list passed in, which must outlive
    // it. Both the second and third picks match when case is ignored, and the earlier one wins
    // even though the later has the same case.
    EXPECT_EQ(StudioImageryPlan::pickFor(picks, "deck.pdf"), &picks[1]); // exact, any case, first
    EXPECT_EQ(StudioImageryPlan::pickFor(picks, "Annual report 2024.pdf"), &picks[0]);
    EXPECT_EQ(StudioImageryPlan::pickFor(picks, "other.pdf"), nullptr);
}
