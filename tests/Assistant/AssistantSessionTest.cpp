// The assistant session: a fresh session, the replies that mean "go on", the
// follow-ups the session plans by itself and the text of a resumed request.
#include "Model/Assistant/AssistantSession.h"

#include <gtest/gtest.h>

namespace {

// Used both as the session's active folder and as the planner's current folder, so expected plans
// can name one source.
const QString projectsFolder = QStringLiteral("/home/ann/Projects");

// The state after an answer about a folder, when the user may pick a follow-up. The suggestions
// come from the real function, so the cases below check against the plans users are offered.
AssistantSession afterFolderAnswer()
{
    AssistantSession session;
    session.phase = AssistantPhase::awaitingChoice;
    session.activeFolder = projectsFolder;
    session.suggestions = folderAssistantSuggestions(projectsFolder);
    return session;
}

// The label doubles as the plan's rationale, so two follow-ups differ in their plans and a wrong
// pick can't compare equal.
AssistantSuggestedAction followUp(const char* id, const char* label, AssistantIntent intent, bool isDefault)
{
    AssistantTurnPlan plan;
    plan.intent = intent;
    plan.rationale = QString::fromUtf8(label);
    return {QString::fromUtf8(id), QString::fromUtf8(label), plan, isDefault};
}

// The plan expected for a size request the session reads by itself. Plans are compared whole, so
// the confidence of 1.0 and the exact rationale count too. Without a source the plan names no
// folder.
AssistantTurnPlan sizePlan(AssistantIntent intent, const char* rationale, std::optional<QString> source)
{
    AssistantTurnPlan plan;
    plan.intent = intent;
    plan.confidence = 1.0;
    plan.rationale = QString::fromUtf8(rationale);
    plan.source = std::move(source);
    return plan;
}

} // namespace

TEST(AssistantSession, FreshSessionAndPhaseNames)
{
    const AssistantSession fresh;
    EXPECT_EQ(fresh.phase, AssistantPhase::idle);
    // One check for all the optionals: it fails if any is set, without telling which.
    EXPECT_FALSE(fresh.activeFolder || fresh.lastGoal || fresh.lastIntent || fresh.artifact
                 || fresh.resultSetID || fresh.clarification);
    EXPECT_TRUE(fresh.suggestions.isEmpty());
    EXPECT_TRUE(fresh.traces.isEmpty());

    QStringList raws;
    for (AssistantPhase phase : allAssistantPhases) {
        raws << rawValue(phase);
        // Every phase must come back from its own name, so a phase added to only one direction is
        // caught.
        EXPECT_EQ(assistantPhase(rawValue(phase)), phase);
    }
    // Spells the names out, since the round trip above would also pass if a name changed in both
    // directions.
    EXPECT_EQ(raws, (QStringList{"idle", "planning", "awaitingClarification", "awaitingChoice",
                                 "workingSetReady", "actionPreview", "executing", "completed"}));
    EXPECT_FALSE(assistantPhase(QStringLiteral("Idle")));

    const AssistantPendingClarification a, b;
    // Each default-made clarification gets its own id, so two pending questions can be told apart.
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.resultSetID);
}

TEST(AssistantSession, AffirmationsAreTenExactReplies)
{
    // Case and surrounding white space, line breaks included, don't matter; the last three entries
    // are such variants of the ten.
    for (const char* yes : {"continue", "yes", "yes please", "next", "go on", "go ahead", "sure", "ok",
                            "okay", "do it", "  OK ", "\n Yes Please\t\n", "Do It"})
        EXPECT_TRUE(AssistantTurnPlanner::isAffirmation(QString::fromUtf8(yes))) << yes;
    // The whole message has to match: added punctuation, a doubled inner space or a further word
    // makes it an ordinary request.
    for (const char* no : {"ok.", "yes, please", "yes  please", "okey", "sure thing", "go", "", "y"})
        EXPECT_FALSE(AssistantTurnPlanner::isAffirmation(QString::fromUtf8(no))) << no;
}

TEST(AssistantSession, SessionPlanPicksFollowUpsAndSizeRequests)
{
    const AssistantSession folder = afterFolderAnswer();
    // The rows below refer to these by position: 0 is largest files, 2 duplicates, 3 old or unused
    // files, 4 grouping by type. Reordering the suggestions breaks them.
    const QList<AssistantSuggestedAction>& five = folder.suggestions;

    AssistantSession noDefault;
    noDefault.suggestions = {followUp("a", "Summarize them", AssistantIntent::summarizeFiles, false),
                             followUp("b", "Compare them", AssistantIntent::compareFiles, false)};
    // The same two follow-ups with the second marked as default, to show that the mark beats the
    // order.
    AssistantSession secondDefault = noDefault;
    secondDefault.suggestions[1].isDefault = true;

    const AssistantSession empty;
    AssistantPlannerContext inFolder;
    inFolder.currentFolder = projectsFolder;
    const AssistantPlannerContext nowhere;

    const AssistantTurnPlan breakdownHere =
        sizePlan(AssistantIntent::folderBreakdown, "You asked for folders ranked by size.", projectsFolder);
    // A folder breakdown is planned even when no folder is open; only its source stays empty.
    // Largest files, in contrast, gives no plan without a current folder.
    const AssistantTurnPlan breakdownNowhere =
        sizePlan(AssistantIntent::folderBreakdown, "You asked for folders ranked by size.", std::nullopt);
    const AssistantTurnPlan largestHere = sizePlan(
        AssistantIntent::scopedLargest, "You asked for the largest files in the current folder.", projectsFolder);

    // Sessions and contexts are held by reference, so they must be locals that outlive the table;
    // a temporary in a row would dangle.
    struct Case {
        const char* query;
        const AssistantSession& session;
        const AssistantPlannerContext& context;
        std::optional<AssistantTurnPlan> expected;
    };
    // Follow-ups are tried before size requests: "largest files" takes the folder session's first
    // suggestion, so the size rows use sessions whose follow-ups don't match. With nothing
    // suggested, "ok" has nothing to agree to and gives no plan, even inside a folder. "biggest"
    // alone means files; a word for folders turns it into a breakdown.
    const Case cases[] = {
        // An affirmation takes the default follow-up, else the first.
        {"  OK \n", folder, nowhere, five[0].plan},
        {"ok", noDefault, nowhere, noDefault.suggestions[0].plan},
        {"do it", secondDefault, nowhere, secondDefault.suggestions[1].plan},
        {"ok", empty, nowhere, std::nullopt},
        {"ok", empty, inFolder, std::nullopt},
        // A message that names a follow-up; the first match wins.
        {"show the largest files", folder, nowhere, five[0].plan},
        {"Largest Files", folder, nowhere, five[0].plan},
        {"duplicates", folder, nowhere, five[2].plan},
        {"find duplicates", folder, nowhere, five[2].plan},
        {"any duplicated photos?", folder, nowhere, five[2].plan},
        {"what is old here", folder, nowhere, five[3].plan},
        {"show the folder sizes", folder, nowhere, five[3].plan}, // "folder" holds "old"
        {"anything unused", folder, nowhere, five[3].plan},
        {"sort by type", folder, nowhere, five[4].plan},
        {"group by type please", folder, nowhere, five[4].plan},
        {"compare them", noDefault, nowhere, noDefault.suggestions[1].plan},
        {"summarize them now", noDefault, nowhere, noDefault.suggestions[0].plan},
        {"zip these", folder, nowhere, std::nullopt},
        // Size requests without a matching follow-up.
        {"biggest folders", empty, nowhere, breakdownNowhere},
        {"largest directories", empty, inFolder, breakdownHere},
        {"the biggest subfolders", noDefault, inFolder, breakdownHere},
        {"largest files", empty, inFolder, largestHere},
        {"biggest", noDefault, inFolder, largestHere},
        {"largest files", empty, nowhere, std::nullopt},
        {"show my files", empty, inFolder, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssistantTurnPlanner::sessionPlan(QString::fromUtf8(c.query), c.session, c.context),
                  c.expected)
            << c.query;
}

TEST(AssistantSession, ResumedRequestCarriesTheAnswerOnItsOwnLine)
{
    // The original request stays first and unchanged, followed by the name of the missing detail
    // and the user's answer.
    EXPECT_EQ(AssistantTurnPlanner::resumedRequest(QStringLiteral("explore a folder"), QStringLiteral("folder"),
                                                   QStringLiteral("Documents")),
              QStringLiteral("ORIGINAL REQUEST: explore a folder\nCLARIFICATION \u2014 folder: Documents"));
    // An empty answer still yields the second line, with the space after its colon, so the text
    // always has the same two-line shape.
    const QString emptyAnswer = AssistantTurnPlanner::resumedRequest(
        QStringLiteral("zip the PDFs"), QStringLiteral("target files"), QString());
    EXPECT_EQ(emptyAnswer.split(QLatin1Char('\n')),
              (QStringList{"ORIGINAL REQUEST: zip the PDFs", QStringLiteral("CLARIFICATION \u2014 target files: ")}));
}
