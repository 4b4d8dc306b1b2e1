// The layout governor over a scripted auditor and the scripted on-device
// engine: the graze allowance, the fix request and what becomes of its
// answer, the second audit's report, engine errors and an auditor that never
// answers.
#include "Model/Studio/LayoutGovernorTexts.h"
#include "Model/Studio/StudioPrompts.h"
#include "tests/Studio/StudioStagesFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Both documents have the same body and differ only in the head: this one carries the style
// element with the id korvane-base, the other an ordinary style. When the same finding leads to
// different outcomes for the two, the head is what decides.
const QString scaffolded = QStringLiteral(
    "<!DOCTYPE html><html><head><style id=\"korvane-base\">/*base*/</style></head><body>"
    "<div class=\"page\"><p>Quarterly totals</p></div></body></html>");
const QString plain = QStringLiteral(
    "<!DOCTYPE html><html><head><style>.page{}</style></head><body>"
    "<div class=\"page\"><p>Quarterly totals</p></div></body></html>");

// Findings in the wording the auditor hands back. page2 alone is tolerated in the scaffolded
// document but not in the plain one, and page2 with page3 leads to a fix request in either.
const QString page2 = QStringLiteral("Page 2: \"Quarterly totals\" extends 54px into the bottom margin/footer zone");
const QString page3 = QStringLiteral(
    "Page 3: \"IMG\" extends 76px into the bottom margin/footer zone (and 12px past the page edge)");

} // namespace

// The audits are a queue: the hook set in SetUp takes one entry per audit, so a test lists the
// first audit's findings and then those of the audit after the fix. A test calls start() to create
// the turn's version and note, fills audits and the model's reply, then calls govern() and reads
// the final state.
class LayoutGovernor : public StudioStagesTest {
protected:
    // The findings of each audit in turn (clean once they run out), and the
    // documents audited.
    QList<QStringList> audits;
    // Filled before the hook decides whether to answer, so an audit that is never answered is
    // still counted.
    QStringList audited;
    // When false, the hook returns without calling done, and only auditTimeout can end the audit.
    bool auditorAnswers = true;
    QStringList progressSeen;

    void SetUp() override
    {
        // The hooks are handed over before the base set-up runs, and st is used only after it.
        // They capture the fixture and not its values, so a test can change audits or
        // auditorAnswers later and the next audit sees the change.
        extra = [this](StudioState::Services& s) {
            s.audit = [this](const QString& html, std::function<void(QStringList)> done) {
                audited << html;
                if (!auditorAnswers)
                    return;
                // takeFirst needs a non-empty list, hence the check. With {{page2, page3}, {}} the
                // first audit reports two findings and the second none.
                done(audits.isEmpty() ? QStringList() : audits.takeFirst());
            };
            // Short enough that the test with a silent auditor ends quickly, and far below the 60
            // seconds that govern() waits.
            s.auditTimeout = std::chrono::milliseconds(200);
            // The marker shows whether a document went through this hook: audited documents must
            // end with it, stored versions must not have it.
            s.inlineAssets = [](const QString& html, const QStringList&) { return html + "<!-- inlined -->"; };
        };
        StudioStagesTest::SetUp();
        st->setEngine(ChatEngine::onDevice);
        // The progress text is empty again once a run is over, so the texts shown on the way can
        // only be checked from this record.
        QObject::connect(st.get(), &StudioState::progressChanged, [this] { progressSeen << st->progress(); });
    }

    // Leaves the state as after a finished build: one version, one message, and the turn still
    // marked as thinking. Version counts in the tests therefore start at 1, and the governor's own
    // version is v2.
    void start(const QString& html)
    {
        st->pushVersion(html, "Built the document — it's in the preview. Tell me what to change.");
        st->setThinking(true);
    }
    // Returns once the governor has called its completion callback, so the checks after it see the
    // settled versions, messages and progress.
    void govern()
    {
        bool finished = false;
        st->runLayoutGovernor(ChatEngine::onDevice, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
    }
    QStringList assistantTexts() const
    {
        // Collects the text of every message and drops the first, which start() added. An empty
        // result means that the governor said nothing.
        QStringList out;
        for (const ChatMsg& m : st->messageList())
            out << m.text;
        return out.mid(1); // after the turn's own note
    }
};

TEST_F(LayoutGovernor, CleanOrEmptyDocumentsChangeNothing)
{
    // Only the thinking flag is set here, since start() would push a version and the governor
    // would then have a document to audit.
    st->setThinking(true);
    govern(); // no document: no audit
    EXPECT_TRUE(audited.isEmpty());

    start(scaffolded);
    govern();
    // Exactly one audit after two runs: the run without a document added none. The audits queue is
    // empty, so this audit is answered with no findings.
    ASSERT_EQ(audited.size(), 1);
    EXPECT_EQ(audited.first(), scaffolded + "<!-- inlined -->"); // the assets are resolved first
    EXPECT_EQ(progressSeen.first(), "Layout check: verifying margins…");
    EXPECT_EQ(st->progress(), "");
    EXPECT_TRUE(assistantTexts().isEmpty());
    EXPECT_EQ(st->versions().size(), 1);
}

TEST_F(LayoutGovernor, OneGrazeInAScaffoldedDocumentIsOnlyReported)
{
    start(scaffolded);
    audits = {{page2}};
    govern();
    EXPECT_EQ(assistantTexts(), QStringList{"Layout check: 1 minor margin graze — left as is (say \"fix the margin "
                                            "overflow\" if it matters)."});
    // No request means that the engine was not asked at all. The same finding in the plain
    // document does lead to a request, as the next test shows.
    EXPECT_TRUE(model->requests.isEmpty());
    EXPECT_EQ(st->versions().size(), 1);
    EXPECT_EQ(st->progress(), "");
}

TEST_F(LayoutGovernor, FixRequestNamesTheViolationsAndCountsThem)
{
    struct Case {
        QString html;
        QStringList violations;
        QString message;
        QString progress;
    };
    // The two cases cover both ways past the graze allowance, one finding in a plain document and
    // two in a scaffolded one, and with them the singular and plural wording of both texts.
    const QList<Case> cases = {
        {plain, {page2}, "Layout check: 1 block overflow into the margin/footer zone — moving to the next page…",
         "Fixing 1 margin overflow…"},
        {scaffolded, {page2, page3},
         "Layout check: 2 blocks overflow into the margin/footer zone — moving to the next page…",
         "Fixing 2 margin overflows…"},
    };
    for (const Case& c : cases) {
        // Each case needs fresh versions and messages. The progress connection and the engine
        // choice from SetUp were made on the earlier state, so both are made again.
        remake();
        QObject::connect(st.get(), &StudioState::progressChanged, [this] { progressSeen << st->progress(); });
        st->setEngine(ChatEngine::onDevice);
        // The scripted model lives on between cases, so its records are cleared. Otherwise the
        // second case would count two requests and look at the first case's prompt.
        model->requests.clear();
        model->sessions.clear();
        model->otherwise = ScriptedReply::ok("Looks fine to me.");
        progressSeen.clear();
        start(c.html);
        // The scripted reply is prose and changes nothing, so the second audit is given the same
        // findings again.
        audits = {c.violations, c.violations};
        govern();
        ASSERT_GE(assistantTexts().size(), 1);
        EXPECT_EQ(assistantTexts().first(), c.message);
        EXPECT_TRUE(progressSeen.contains(c.progress)) << progressSeen.join(" | ").toStdString();
        ASSERT_EQ(model->requests.size(), 1);
        EXPECT_TRUE(model->requests.first().prompt.contains(LayoutGovernorTexts::fixPrompt(c.html, c.violations)));
        // The violations heading must follow the document directly, so the engine is sent the
        // stored document and not the copy with the inlined marker.
        EXPECT_TRUE(model->requests.first().prompt.contains("CURRENT DOCUMENT:\n" + c.html + "\n\nLAYOUT VIOLATIONS"));
        StudioPrompts::SystemInput revision;
        // False for both cases: even a scaffolded document is fixed under the system prompt
        // without the scaffold.
        revision.scaffold = false;
        revision.brand = st->brand();
        EXPECT_EQ(model->sessions.first().instructions, StudioPrompts::systemPrompt(revision));
    }
}

TEST_F(LayoutGovernor, EditBlocksThatFixEverythingMakeOneVersion)
{
    start(plain);
    audits = {{page2, page3}, {}};
    // The searched paragraph occurs once in the plain document. Its replacement closes the page
    // and opens a new one in front of the paragraph, which is how content moves to the next page.
    model->otherwise = ScriptedReply::ok("<<<<<<< SEARCH\n<p>Quarterly totals</p>\n=======\n</div><div class=\"page\">"
                                         "<p>Quarterly totals</p>\n>>>>>>> REPLACE");
    govern();
    ASSERT_EQ(st->versions().size(), 2);
    EXPECT_TRUE(st->versions().last().contains("</div><div class=\"page\"><p>Quarterly totals</p>"));
    // The elapsed seconds vary from run to run, so the note is matched by pattern. The anchors
    // make sure that nothing else is in it.
    EXPECT_TRUE(QRegularExpression(R"(^Layout governor: moved overflowing content off the margins \(v2 · \d+s\)\.$)")
                    .match(st->versionNotes().last())
                    .hasMatch())
        << st->versionNotes().last().toStdString();
    EXPECT_TRUE(st->messageList().last().activity.isEmpty());
    // The overflow message and the version's note; no closing message.
    EXPECT_EQ(assistantTexts().size(), 2);
    EXPECT_EQ(audited.size(), 2);
    // The second audit must look at the new version, with its assets resolved again, and not at
    // the document from before the fix.
    EXPECT_EQ(audited.last(), st->versions().last() + "<!-- inlined -->");
    EXPECT_EQ(st->liveHTML(), "");
    EXPECT_EQ(st->progress(), "");
}

TEST_F(LayoutGovernor, WhatTheAnswerBecomes)
{
    // The 120 letters bring the document over the 100 characters an answer needs to be taken as a
    // whole document.
    const QString longDoc = "<!DOCTYPE HTML><html><body><div class=\"page\">" + QString(120, 'x') + "</div></body></html>";
    struct Case {
        const char* what;
        QString reply;
        QStringList secondAudit;
        int versions;
        QString note;       // of the new version, without its numbers
        QString lastMessage;
    };
    // Only the first reply yields a document, and the prose before its doctype is cut off. The
    // short document has 18 characters, so it is treated like prose. The closing message counts
    // the second audit's findings: one gives "issue remains" and "fix it", two give "issues
    // remain" and "fix them".
    const QList<Case> cases = {
        {"a whole document, upper-case doctype", "Here you go:\n" + longDoc, {page3}, 2,
         "Layout governor: repaginated so content stays inside the content area",
         "Layout check: 1 overflow issue remains — tell me to fix it if it matters."},
        {"prose only", "I could not find the overflow.", {page2, page3}, 1, {},
         "Layout check: 2 overflow issues remain — tell me to fix them if it matters."},
        {"edit blocks that match nothing", "<<<<<<< SEARCH\n<p>absent</p>\n=======\n<p>x</p>\n>>>>>>> REPLACE",
         {page2}, 1, {}, "Layout check: 1 overflow issue remains — tell me to fix it if it matters."},
        {"a document of 100 characters or fewer", "<html>short</html>", {page2}, 1, {},
         "Layout check: 1 overflow issue remains — tell me to fix it if it matters."},
    };
    for (const Case& c : cases) {
        remake();
        st->setEngine(ChatEngine::onDevice);
        audited.clear();
        start(plain);
        audits = {{page2, page3}, c.secondAudit};
        model->otherwise = ScriptedReply::ok(c.reply);
        govern();
        EXPECT_EQ(st->versions().size(), c.versions) << c.what;
        if (c.versions == 2) {
            EXPECT_EQ(st->versions().last(), longDoc) << c.what;
            EXPECT_TRUE(st->versionNotes().last().startsWith(c.note + " (v2 · ")) << c.what;
        }
        EXPECT_EQ(assistantTexts().last(), c.lastMessage) << c.what;
        // The second audit also runs when the answer changed nothing, and the closing message
        // rests on it.
        EXPECT_EQ(audited.size(), 2) << c.what;
        EXPECT_EQ(st->progress(), "") << c.what;
    }
}

TEST_F(LayoutGovernor, EngineErrorLeavesTheTurnsVersion)
{
    start(plain);
    audits = {{page2, page3}};
    model->otherwise = ScriptedReply::failed("the model stopped");
    govern();
    EXPECT_EQ(st->versions().size(), 1);
    // The overflow message goes out before the engine is asked, so it stays after the error. No
    // closing message follows, because there is no second audit.
    EXPECT_EQ(assistantTexts(),
              QStringList{"Layout check: 2 blocks overflow into the margin/footer zone — moving to the next page…"});
    EXPECT_EQ(audited.size(), 1);
    EXPECT_EQ(st->progress(), "");
    EXPECT_EQ(st->liveHTML(), "");
}

TEST_F(LayoutGovernor, AnAuditorThatNeverAnswersCountsAsClean)
{
    start(plain);
    auditorAnswers = false;
    govern(); // ends after the audit's time-out
    EXPECT_EQ(audited.size(), 1);
    EXPECT_EQ(st->progress(), "");
    // A time-out is handled like an empty list of findings: no message and no fix request,
    // although the plain document has no graze allowance.
    EXPECT_TRUE(assistantTexts().isEmpty());
    EXPECT_TRUE(model->requests.isEmpty());
}
