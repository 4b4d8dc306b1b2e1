// The plan dispatcher: what every dispatch records, the questions it asks
// instead of guessing, file searches with the plan's overlays and photo
// places, the hand-offs to refinement, summaries, comparisons and actions,
// and publishing a working set.
#include "tests/Assistant/DispatchFixture.h"

using Intent = AssistantIntent;

namespace {

class PlanDispatcherTest : public DispatchFixture {
protected:
    // Makes a working set of the named files, as a search that found them would.
    const AssistantResultSet& workingSet(const QStringList& names)
    {
        setAssistantResults(chat, world, QStringLiteral("earlier"), filesNamed(names), {});
        return *chat.resultSet;
    }
};

} // namespace

TEST_F(PlanDispatcherTest, EveryDispatchRecordsTheRequestTheIntentAndTwoInterpretationLines)
{
    workingSet({"report.pdf"});
    AssistantTurnPlan p = plan(Intent::searchFiles);
    p.rationale = QStringLiteral("You asked for zebra files.");

    EXPECT_TRUE(dispatch(p, QStringLiteral("find zebra")));
    EXPECT_EQ(chat.session.phase, AssistantPhase::planning);
    EXPECT_EQ(chat.session.lastGoal, QStringLiteral("find zebra"));
    EXPECT_EQ(chat.session.lastIntent, Intent::searchFiles);
    ASSERT_EQ(chat.messages.size(), 1);
    EXPECT_EQ(chat.messages.last().role, ChatMsg::Role::assistant);
    EXPECT_EQ(chat.messages.last().activity,
              (QStringList{"Interpreted as: You asked for zebra files.",
                           "Planned tool: Search the deterministic file index"}));
    EXPECT_FALSE(chat.thinking);
    // A file search records no trace.
    EXPECT_TRUE(chat.session.traces.isEmpty());
}

TEST_F(PlanDispatcherTest, AsksInsteadOfGuessingWhatAnIntentLacks)
{
    const QStringList folders = {"Docs", "Photos", "Work", "Other"}; // the first four selected sources
    const QStringList search = {"Search for files"};
    const struct {
        Intent intent;
        bool withWorkingSet; // of one selected file
        const char* question;
        const char* field;
        QStringList choices;
        bool carriesWorkingSet;
        bool recordedInSession;
    } cases[] = {
        {Intent::folderInventory, true, "Which indexed folder should I explore?", "folder", folders, true, false},
        {Intent::folderInventory, false, "Which indexed folder should I explore?", "folder", folders, false, false},
        {Intent::folderListing, true, "Which folder should I list?", "folder", folders, false, true},
        {Intent::folderBreakdown, true, "Which folder should I break down by size and file count?", "folder", folders,
         false, false},
        {Intent::typeBreakdown, true, "Which indexed folder should I group by type?", "folder", folders, false, true},
        {Intent::scopedLargest, true, "Which indexed folder should I use?", "folder", folders, false, true},
        {Intent::scopedStale, false, "Which indexed folder should I use?", "folder", folders, false, true},
        {Intent::scopedDuplicates, true, "Which indexed folder should I use?", "folder", folders, false, true},
        {Intent::summarizeFiles, false, "Which files should I summarize?", "target files", search, false, false},
        {Intent::compareFiles, true, "Which two or more files should I compare?", "target files", search, true,
         false},
        {Intent::compareFiles, false, "Which two or more files should I compare?", "target files", search, false,
         false},
        {Intent::clarify, true, "What should I focus on?", "request details", {}, true, true},
        {Intent::clarify, false, "What should I focus on?", "request details", {}, false, true},
    };
    for (const auto& c : cases) {
        chat = AssistantChat{};
        std::optional<QUuid> setID;
        if (c.withWorkingSet)
            setID = workingSet({"report.pdf"}).id;
        const auto followUps = folderAssistantSuggestions(QStringLiteral("/h/docs"));
        chat.session.suggestions = followUps;
        const AssistantTurnPlan p = plan(c.intent);
        const QString request = QStringLiteral("please ") + rawValue(c.intent);
        SCOPED_TRACE(request.toStdString());

        EXPECT_TRUE(dispatch(p, request));
        ASSERT_TRUE(chat.pendingClarification);
        const AssistantPendingClarification& asked = *chat.pendingClarification;
        EXPECT_EQ(asked.originalRequest, request);
        EXPECT_EQ(asked.question, QString::fromUtf8(c.question));
        EXPECT_EQ(asked.missingField, QString::fromUtf8(c.field));
        EXPECT_EQ(asked.choices, c.choices);
        EXPECT_EQ(asked.resultSetID, c.carriesWorkingSet ? setID : std::nullopt);
        EXPECT_EQ(chat.session.phase,
                  c.recordedInSession ? AssistantPhase::awaitingClarification : AssistantPhase::planning);
        EXPECT_EQ(chat.session.clarification,
                  c.recordedInSession ? chat.pendingClarification : std::nullopt);
        // Only a clarify question empties the follow-ups.
        EXPECT_EQ(chat.session.suggestions.size(), c.intent == Intent::clarify ? 0 : 5);

        ASSERT_EQ(chat.messages.size(), 1);
        EXPECT_EQ(chat.messages.last().text, QString::fromUtf8(c.question));
        EXPECT_TRUE(chat.messages.last().files.isEmpty());
        EXPECT_EQ(chat.messages.last().activity, interpretationOf(p));
        EXPECT_FALSE(chat.thinking);
        EXPECT_TRUE(calls.isEmpty());
    }
}

TEST_F(PlanDispatcherTest, ClarifyAsksThePlansOwnQuestion)
{
    AssistantTurnPlan p = plan(Intent::clarify);
    p.clarificationQuestion = QStringLiteral("Which year do you mean?");
    p.missingField = QStringLiteral("year");
    p.choices = {"2023", "2024"};
    EXPECT_TRUE(dispatch(p, QStringLiteral("photos from that trip")));
    ASSERT_TRUE(chat.pendingClarification);
    EXPECT_EQ(chat.pendingClarification->question, QStringLiteral("Which year do you mean?"));
    EXPECT_EQ(chat.pendingClarification->missingField, QStringLiteral("year"));
    EXPECT_EQ(chat.pendingClarification->choices, (QStringList{"2023", "2024"}));
    EXPECT_EQ(lastReply(), QStringLiteral("Which year do you mean?"));

    // Fewer selected sources than four: as many choices as there are.
    chat = AssistantChat{};
    for (SuggestedRoot& r : world.roots)
        r.selected = r.name == QStringLiteral("Work");
    EXPECT_TRUE(dispatch(plan(Intent::scopedLargest), QStringLiteral("largest files")));
    EXPECT_EQ(chat.pendingClarification->choices, QStringList{"Work"});
}

TEST_F(PlanDispatcherTest, SearchMakesAWorkingSetOfWhatItFound)
{
    EXPECT_TRUE(dispatch(plan(Intent::searchFiles), QStringLiteral("pdfs")));
    const QStringList pdfs = {"report.pdf", "tax.pdf", "TAX.pdf"}; // newest first
    EXPECT_EQ(lastReply(), QStringLiteral("I found 3 matching files. You can refine or act on this working set."));
    EXPECT_EQ(fileNames(chat.messages.last().files), pdfs);
    ASSERT_TRUE(chat.resultSet);
    EXPECT_EQ(chat.resultSet->query, QStringLiteral("pdfs"));
    EXPECT_EQ(fileNames(chat.resultSet->files), pdfs);
    EXPECT_EQ(chat.resultSet->filters.group, QStringLiteral("PDF"));
    EXPECT_EQ(fileNames(toolScope), pdfs);
    EXPECT_EQ(chat.session.phase, AssistantPhase::workingSetReady);
    EXPECT_FALSE(chat.thinking);

    // One file: no plural, in the reply and on the card.
    EXPECT_TRUE(dispatch(plan(Intent::searchFiles), QStringLiteral("find report")));
    EXPECT_EQ(lastReply(), QStringLiteral("I found 1 matching file. You can refine or act on this working set."));
    EXPECT_EQ(fileNames(chat.resultFiles), QStringList{"report.pdf"});
    EXPECT_EQ(chat.session.artifact->summary, QStringLiteral("1 file"));
}

TEST_F(PlanDispatcherTest, SearchThatFindsNothingKeepsTheWorkingSetAndSaysSo)
{
    const AssistantResultSet before = workingSet({"report.pdf", "notes.md"});
    chat.session.suggestions = folderAssistantSuggestions(QStringLiteral("/h/docs"));
    const AssistantSession session = chat.session;

    EXPECT_TRUE(dispatch(plan(Intent::searchFiles), QStringLiteral("find zebra")));
    EXPECT_EQ(lastReply(), QStringLiteral("I found no indexed files matching that interpretation. "
                                          "I did not substitute unrelated results."));
    EXPECT_TRUE(chat.messages.last().files.isEmpty());
    EXPECT_EQ(chat.resultSet, before);
    EXPECT_EQ(chat.session.artifact, session.artifact);
    EXPECT_EQ(chat.session.suggestions, session.suggestions);
    EXPECT_EQ(chat.session.resultSetID, before.id);
    EXPECT_EQ(chat.session.phase, AssistantPhase::planning);
    EXPECT_EQ(fileNames(chat.resultFiles), (QStringList{"report.pdf", "notes.md"}));
}

TEST_F(PlanDispatcherTest, ThePlansKeywordsTypeGroupAndFolderOverlayTheParsedRequest)
{
    AssistantTurnPlan p = plan(Intent::searchFiles, QStringLiteral("Docs"));
    p.keywords = QStringLiteral("tax");
    p.typeGroup = QStringLiteral("PDF");
    EXPECT_TRUE(dispatch(p, QStringLiteral("show me something")));
    EXPECT_EQ(resolveCalls, QStringList{"Docs|show me something"});
    ASSERT_TRUE(chat.resultSet);
    // /h/other/TAX.pdf lies outside the plan's folder.
    EXPECT_EQ(fileNames(chat.resultSet->files), QStringList{"tax.pdf"});
    EXPECT_EQ(chat.resultSet->filters.keywords, QStringLiteral("tax"));
    EXPECT_EQ(chat.resultSet->filters.group, QStringLiteral("PDF"));
    EXPECT_EQ(chat.resultSet->filters.sourcePrefix, QStringLiteral("/h/docs"));
    EXPECT_EQ(chat.session.artifact->scope, QStringLiteral("/h/docs"));

    // Without a plan folder the resolver still reads the request.
    resolveCalls.clear();
    EXPECT_TRUE(dispatch(plan(Intent::searchFiles), QStringLiteral("pdfs")));
    EXPECT_EQ(resolveCalls, QStringList{"<none>|pdfs"});
    EXPECT_FALSE(chat.resultSet->filters.sourcePrefix);
}

TEST_F(PlanDispatcherTest, APhotoPlaceNamedInTheRequestIsSearchedAsAPlace)
{
    // "paris" is a known place: it leaves the keywords and becomes a place.
    EXPECT_TRUE(dispatch(plan(Intent::searchFiles), QStringLiteral("photos from paris")));
    ASSERT_TRUE(chat.resultSet);
    EXPECT_EQ(fileNames(chat.resultSet->files), QStringList{"paris1.jpg"});
    EXPECT_EQ(chat.resultSet->filters.places, QStringList{"paris"});
    EXPECT_EQ(chat.resultSet->filters.keywords, QString());

    // A group spelled "images" without photo words looks up no place.
    ASSERT_TRUE(IndexRows::add(store, {{.path = "/h/misc/paris beach.jpg", .size = 10, .group = "images"}}));
    AssistantTurnPlan p = plan(Intent::searchFiles);
    p.typeGroup = QStringLiteral("images");
    EXPECT_TRUE(dispatch(p, QStringLiteral("paris beach")));
    EXPECT_EQ(fileNames(chat.resultSet->files), QStringList{"paris beach.jpg"});
    EXPECT_TRUE(chat.resultSet->filters.places.isEmpty());
    EXPECT_EQ(chat.resultSet->filters.keywords, QStringLiteral("paris beach"));
}

TEST_F(PlanDispatcherTest, OnlyWordsEqualToAPlaceLeaveTheKeywords)
{
    const struct {
        const char* keywords;
        QStringList places;
        const char* kept;
    } cases[] = {
        {"Paris sunset", {"paris"}, "sunset"},
        {"PARIS  paris\tLyon", {"paris", "lyon"}, ""},
        {"parisian cafe", {"paris"}, "parisian cafe"},
        // A place of two words equals no single word.
        {"new york trip", {"new york"}, "new york trip"},
        {"", {"paris"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keywordsWithoutPlaces(QString::fromUtf8(c.keywords), c.places), QString::fromUtf8(c.kept))
            << c.keywords;
}

TEST_F(PlanDispatcherTest, AGroundedQuestionIsLeftToTheEngine)
{
    chat.activity = {"earlier line"};
    const AssistantTurnPlan p = plan(Intent::groundedQuestion);
    EXPECT_FALSE(dispatch(p, QStringLiteral("what does my tax letter say")));
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_TRUE(chat.thinking);
    EXPECT_EQ(chat.activity, QStringList{"earlier line"} + interpretationOf(p));
    EXPECT_EQ(chat.session.lastIntent, Intent::groundedQuestion);
    EXPECT_FALSE(chat.pendingClarification);
}

TEST_F(PlanDispatcherTest, AnActionPlanHandsItsKindOnAndOneWithoutAKindEndsSilently)
{
    EXPECT_TRUE(dispatch(plan(Intent::planAction), QStringLiteral("do something with these")));
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_FALSE(chat.thinking);
    EXPECT_TRUE(calls.isEmpty());

    AssistantTurnPlan p = plan(Intent::planAction);
    p.action = AssistantActionKind::zip;
    EXPECT_TRUE(dispatch(p, QStringLiteral("zip these")));
    EXPECT_EQ(lastReply(), QStringLiteral("I'll prepare a make zip package preview. Nothing changes until you confirm it."));
    EXPECT_EQ(chat.messages.last().activity, interpretationOf(p));
    EXPECT_EQ(calls, QStringList{"prepare|zip|thinking=0"});
}

TEST_F(PlanDispatcherTest, RefinementRepliesCarryTheInterpretation)
{
    workingSet({"report.pdf", "notes.md"});
    const AssistantTurnPlan p = plan(Intent::refineResults);
    EXPECT_TRUE(dispatch(p, QStringLiteral("only pdfs")));
    EXPECT_EQ(calls, QStringList{"refine|only pdfs"});
    ASSERT_EQ(chat.messages.size(), 1);
    EXPECT_EQ(lastReply(), QStringLiteral("Refined."));
    EXPECT_EQ(chat.messages.last().activity, interpretationOf(p));
    EXPECT_FALSE(chat.thinking); // the turn ends with the refinement

    refines = false;
    EXPECT_TRUE(dispatch(p, QStringLiteral("hmm")));
    EXPECT_EQ(lastReply(), QStringLiteral("What refinement should I apply to the current results?"));
    EXPECT_EQ(chat.messages.last().activity, interpretationOf(p));
    EXPECT_FALSE(chat.pendingClarification);
    EXPECT_FALSE(chat.thinking);
}

TEST_F(PlanDispatcherTest, SummariesAndComparisonsOfTheWorkingSetAreHandedOver)
{
    workingSet({"report.pdf", "notes.md"});
    const AssistantTurnPlan summary = plan(Intent::summarizeFiles);
    EXPECT_TRUE(dispatch(summary, QStringLiteral("summarize these")));
    EXPECT_EQ(calls, QStringList{"summarize|thinking=0"});
    EXPECT_EQ(chat.activity, interpretationOf(summary));
    EXPECT_TRUE(chat.messages.isEmpty());

    // Nothing picked reads as the whole set: two files to compare.
    chat.resultSet->selectedIDs.clear();
    calls.clear();
    EXPECT_TRUE(dispatch(plan(Intent::compareFiles), QStringLiteral("compare them")));
    EXPECT_EQ(calls, QStringList{"compare|thinking=0"});
    EXPECT_FALSE(chat.pendingClarification);
    EXPECT_TRUE(chat.messages.isEmpty());
}

TEST_F(PlanDispatcherTest, PublishingAWorkingSetSelectsEverythingAndShowsItsCard)
{
    const QList<ScannedFile> files = filesNamed({"report.pdf", "notes.md"});
    chat.session.suggestions = folderAssistantSuggestions(QStringLiteral("/h/docs"));
    AssistantSearchFilters filters;
    filters.sourcePrefix = QStringLiteral("/h/docs");
    setAssistantResults(chat, world, QStringLiteral("docs please"), files, filters);

    EXPECT_EQ(chat.resultFiles, files);
    ASSERT_TRUE(chat.resultSet);
    const AssistantResultSet& set = *chat.resultSet;
    EXPECT_EQ(set.query, QStringLiteral("docs please"));
    EXPECT_EQ(set.files, files);
    EXPECT_EQ(set.selectedIDs, (QSet<qint64>{files[0].id, files[1].id}));
    EXPECT_TRUE(set.excludedIDs.isEmpty());
    EXPECT_EQ(set.filters, filters);
    EXPECT_EQ(set.totalMatches, 2);
    EXPECT_EQ(set.displayLimit, 120);
    EXPECT_EQ(set.createdAt, world.now);
    EXPECT_EQ(toolScope, files);
    EXPECT_EQ(chat.session.phase, AssistantPhase::workingSetReady);
    EXPECT_EQ(chat.session.resultSetID, set.id);
    EXPECT_TRUE(chat.session.suggestions.isEmpty());
    ASSERT_TRUE(chat.session.artifact);
    const AssistantArtifact& card = *chat.session.artifact;
    EXPECT_EQ(card.kind, AssistantArtifactKind::fileWorkingSet);
    EXPECT_EQ(card.title, QStringLiteral("File working set"));
    EXPECT_EQ(card.scope, QStringLiteral("/h/docs"));
    EXPECT_EQ(card.summary, QStringLiteral("2 files"));
    EXPECT_TRUE(card.rows.isEmpty());
    EXPECT_EQ(card.totalRows, 2);
    EXPECT_FALSE(card.truncated);
    EXPECT_TRUE(chat.messages.isEmpty());

    // A duplicates set replaces it, with its own card.
    const QUuid first = set.id;
    AssistantSearchFilters duplicates;
    duplicates.probableDuplicatesOnly = true;
    setAssistantResults(chat, world, QStringLiteral("dups"), filesNamed({"tax.pdf"}), duplicates);
    EXPECT_NE(chat.resultSet->id, first);
    EXPECT_EQ(chat.session.resultSetID, chat.resultSet->id);
    EXPECT_EQ(chat.session.artifact->kind, AssistantArtifactKind::duplicateSet);
    EXPECT_EQ(chat.session.artifact->title, QStringLiteral("Probable duplicates"));
    EXPECT_EQ(chat.session.artifact->summary, QStringLiteral("1 file"));
    EXPECT_FALSE(chat.session.artifact->scope);
}
