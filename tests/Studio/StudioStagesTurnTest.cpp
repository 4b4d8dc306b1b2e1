// The stages inside a whole turn on the scripted on-device model: the tool
// loop's findings reach the writer's prompt, and the real layout auditor
// finds the one graze of the scaffolded document the writer returns.
#include "Model/Studio/StudioAnalysis.h"
#include "tests/Studio/StudioStagesFixture.h"

namespace {

// A first-build answer: the scaffold's marker, one page whose last paragraph
// runs 54 px into the bottom band.
const QString kGrazingDocument = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Visitors</title>"
    "<style id=\"korvane-base\">/*KORVANE-BASE*/</style></head><body>\n"
    "<div class=\"page\">\n"
    "<div class=\"page-header\"><span>Visitors</span></div>\n"
    "<div class=\"page-footer\"><span>Page 1</span></div>\n"
    "<div style=\"height:936px\"></div>\n"
    "<p style=\"margin:0;height:113px;overflow:hidden\">Closing remarks</p>\n"
    "</div>\n</body></html>");

} // namespace

using StudioStagesTurn = StudioStagesTest;

TEST_F(StudioStagesTurn, FindingsReachTheWriterAndTheGrazeIsReported)
{
    st->setEngine(ChatEngine::onDevice);
    QString writerPrompt;
    model->answer = [&](const QString& instructions, const QString& prompt) {
        if (instructions == StudioAnalysis::systemInstruction())
            return ScriptedReply::ok("FINDINGS: 42 visitors in March.");
        writerPrompt = prompt;
        return ScriptedReply::ok(kGrazingDocument);
    };

    st->send("make a chart of our visitors");
    ASSERT_TRUE(waitUntil([&] { return !st->thinking(); }, 60000));

    EXPECT_TRUE(writerPrompt.contains("ANALYSIS RESULTS")) << writerPrompt.left(400).toStdString();
    EXPECT_TRUE(writerPrompt.contains("FINDINGS: 42 visitors in March."));
    ASSERT_EQ(st->versions().size(), 1);
    QStringList texts;
    for (const ChatMsg& m : st->messageList())
        texts << m.text;
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.at(2), "Layout check: 1 minor margin graze — left as is (say \"fix the margin overflow\" if it "
                           "matters).");
    EXPECT_EQ(st->progress(), "");
}
