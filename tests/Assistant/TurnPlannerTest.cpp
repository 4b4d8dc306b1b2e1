// The deterministic turn planner: the snapshot of the state it reads, the
// fixed rules that plan common requests without a model, the checks every
// plan passes before it runs and the plan used when the model gave nothing.
#include "Model/Assistant/PlannerContext.h"
#include "Model/Assistant/TurnPlanner.h"

#include "tests/Assistant/PlannerFixture.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace planner_fixture;
using namespace AssistantTurnPlanner;
using AI = AssistantIntent;

namespace {

// Gives the plan expected when a request acts on the results already shown. The plan comes in by
// value, so the caller's copy is untouched, and its action is always overwritten: leaving the
// argument out clears it, as the summarize and compare rows expect, while the zip row names one.
AssistantTurnPlan withWorkingSet(AssistantTurnPlan p, std::optional<AssistantActionKind> action = std::nullopt)
{
    p.useCurrentResults = true;
    p.action = action;
    return p;
}

// Expected plan for a file search. The search rows share one rationale, so they differ only in
// keywords, type group and source. An empty optional means the planner must not report that part:
// "find duplicates" expects all three empty and still counts as a search.
AssistantTurnPlan searchPlan(std::optional<QString> keywords, std::optional<QString> group,
                         std::optional<QString> source = std::nullopt)
{
    AssistantTurnPlan p = plan(AI::searchFiles, "You asked for a specific set of files.", std::move(source));
    p.keywords = std::move(keywords);
    p.typeGroup = std::move(group);
    return p;
}

// GoogleTest builds a new fixture object for each test, so the locale member is set up before
// every test body and torn down after it, and no test inherits it from another.
struct PlannerTest : ::testing::Test {
    PinnedLocale locale;
};

} // namespace

// Runs fastPlan over a table of requests. A row that expects std::nullopt says that no rule may
// fire, which matters as much as the plans: a rule that grows too eager breaks those rows. Several
// queries appear twice with different contexts, to show that the rule needs a current folder or a
// working set and not just the words.
TEST_F(PlannerTest, FastPlansByTheFirstRuleThatFires)
{
    // Spelled as a typed empty optional so that the searchPlan rows can show at a glance which of
    // keywords and group is absent.
    const auto none = std::optional<QString>();
    const auto noFolder = context();
    const auto inFolder = context(projects);
    // A working set but no current folder, so a plan reached in this context cannot have come from
    // a folder rule.
    const auto withSet = context(std::nullopt, true);
    // byMetadata and bySize both go with folderBreakdown, so the intent alone cannot tell the two
    // rules apart. "List Folders by size" expects the first because it is worded as a listing,
    // "largest folders" the second.
    const char* byMetadata = "You asked for child folders ranked by file metadata.";
    const char* listing = "You asked to list the immediate child folders.";
    const char* bySize = "You asked for folders ranked by size.";
    struct Case {
        const char* query;
        AssistantPlannerContext context;
        // Empty when the fixed rules decline the request and leave it to another planner.
        std::optional<AssistantTurnPlan> expected;
    };
    // Two traces help when changing rows. "find invoice pdfs" splits into the group PDF, taken
    // from "pdfs", and the keyword "invoice" that is left over. "biggest directories on my
    // desktop" gets its source from the named folder, so it plans without a current one, while
    // "largest folders" in the same context has no source and yields nothing. Listings expect a
    // named folder as a path (downloadsPath), but searches expect its name ("Downloads").
    const Case cases[] = {
        // Child folders: named folder first, else the current one.
        {"list folders", inFolder, plan(AI::folderListing, listing, projects)},
        {"  List Folders by size \n", inFolder, plan(AI::folderBreakdown, byMetadata, projects)},
        {"show my recent subfolders", inFolder, plan(AI::folderBreakdown, byMetadata, projects)},
        {"list sub-folders of downloads", inFolder, plan(AI::folderListing, listing, downloadsPath)},
        {"where are the directories", inFolder, plan(AI::folderListing, listing, projects)},
        // Folder words alone, without a search lead, are not a listing.
        {"folders please", inFolder, std::nullopt},
        // Folders by size.
        {"largest folders", inFolder, plan(AI::folderBreakdown, bySize, projects)},
        {"biggest directories on my desktop", noFolder, plan(AI::folderBreakdown, bySize, desktopPath)},
        {"largest folders", noFolder, std::nullopt},
        // Inside the current folder.
        {"largest files", inFolder,
         plan(AI::scopedLargest, "You asked for the largest files in the current folder.", projects)},
        {"largest files", noFolder, std::nullopt},
        {"anything not opened in ages?", inFolder,
         plan(AI::scopedStale, "You asked for stale files in the current folder.", projects)},
        {"least used stuff", inFolder,
         plan(AI::scopedStale, "You asked for stale files in the current folder.", projects)},
        {"any duplicates here", inFolder,
         plan(AI::scopedDuplicates, "You asked for probable duplicates in the current folder.", projects)},
        {"group by type", inFolder,
         plan(AI::typeBreakdown, "You asked for a file type breakdown of the current folder.", projects)},
        {"type breakdown", inFolder,
         plan(AI::typeBreakdown, "You asked for a file type breakdown of the current folder.", projects)},
        {"type of files", inFolder, std::nullopt},
        // Current location by size.
        {"folder sizes here", inFolder,
         plan(AI::folderBreakdown,
              "You asked for the folders in the current location ranked with size and file counts.", projects)},
        {"folder file count", noFolder, std::nullopt},
        // Specific files: a group, extensions, a folder, keywords or duplicates.
        {"find pdfs", noFolder, searchPlan(none, QStringLiteral("PDF"))},
        {"find invoice pdfs", noFolder, searchPlan(QStringLiteral("invoice"), QStringLiteral("PDF"))},
        {"show files in downloads", noFolder, searchPlan(none, none, QStringLiteral("Downloads"))},
        {"find duplicates", noFolder, searchPlan(none, none)},
        {"find files from last week", noFolder, std::nullopt},
        {"pdfs please", noFolder, std::nullopt},
        // The working set.
        {"zip these", withSet,
         withWorkingSet(plan(AI::planAction, "You asked to act on the current working set."),
                        AssistantActionKind::zip)},
        {"summarize these", withSet,
         withWorkingSet(plan(AI::summarizeFiles, "You asked to summarize the selected files."))},
        {"compare these two", withSet,
         withWorkingSet(plan(AI::compareFiles, "You asked to compare the selected files."))},
        {"summarize these", noFolder, std::nullopt},
        {"compare these", noFolder, std::nullopt},
        {"zip these", noFolder, std::nullopt},
        {"summarize", withSet, std::nullopt},
        {"what is in my tax letter", withSet, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the query to any failure message; without it a failure would not say which row it
        // came from, since every row shares the one expectation below.
        SCOPED_TRACE(c.query);
        // Both sides go through text(), so an absent plan and a present one can be compared in the
        // same way. EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch.
        EXPECT_EQ(text(fastPlan(QString::fromUtf8(c.query), c.context, reading())), text(c.expected));
    }
}

// validated() receives a finished plan with the raw request and either returns a plan to run or
// replaces it with a question. Most rows start from the same harmless plan and change one thing,
// so a question in the result can be traced to that one change.
TEST_F(PlannerTest, ValidationAsksInsteadOfGuessing)
{
    const AssistantTurnPlan grounded = plan(AI::groundedQuestion, "Answered from your files.");
    // Copies the grounded plan and changes only its source, so a row that passes must return
    // exactly this plan with its source unaltered.
    auto withSource = [&](const QString& source) {
        AssistantTurnPlan p = grounded;
        p.source = source;
        return p;
    };
    // Serves the two rows on either side of the limit: 0.34 leads to a question, 0.35 is returned
    // unchanged, so the limit itself is accepted.
    auto unsure = [&](double confidence) {
        AssistantTurnPlan p = grounded;
        p.confidence = confidence;
        return p;
    };
    // With a follow-up on offer, "yes" has something to refer to, so the plan must come back as it
    // was. The same "yes" with nothing on offer turns into a question.
    auto offered = [] {
        AssistantPlannerContext c = context();
        c.pendingSuggestions = {QStringLiteral("Largest files")};
        return c;
    };
    // Has a current folder but no indexed sources. That separates two rules: "/srv/shared" is
    // accepted for being the current folder although no source covers it, and "/mnt/other" is
    // still refused, with no names to offer as choices.
    auto noSources = [] {
        AssistantPlannerContext c = context(QStringLiteral("/srv/shared"));
        c.knownSources.clear();
        return c;
    };
    const AssistantTurnPlan nextWithoutSet =
        question("There is no pending action for that continuation.", "What would you like me to do next?",
                 "next action", {"Explore a folder", "Find files", "Answer a question"});
    // Only the choices depend on the working set; the rationale, question and missing field stay
    // the same, hence the copy.
    AssistantTurnPlan nextWithSet = nextWithoutSet;
    nextWithSet.choices = {"Summarize files", "Refine results", "Plan a file action"};
    const AssistantTurnPlan outcome =
        question("The requested operation is not clear enough to choose safely.",
                 "What outcome do you want from your files?", "intended outcome",
                 {"Explore a folder", "Find files", "Answer a question", "Plan a file action"});
    // The choices are the known source names, so whichever one the user picks is a folder that is
    // indexed.
    const AssistantTurnPlan outside = question("The proposed folder is outside the current indexed sources.",
                                               "Which indexed source should I use?", "indexed source", sourceNames);
    AssistantTurnPlan outsideNoSources = outside;
    outsideNoSources.choices.clear();
    // A search plan with no source, used by the last row. Nothing in the earlier checks stops it,
    // then the words "show folders" and the current folder turn it into a listing, just as
    // enforceMaterialClarification does for the same words.
    AssistantTurnPlan searchForFolders = plan(AI::searchFiles, "Searching.");

    struct Case {
        // Label for the trace. The query cannot serve here, because "q" and "yes" occur in several
        // rows.
        const char* what;
        AssistantTurnPlan plan;
        const char* query;
        AssistantPlannerContext context;
        AssistantTurnPlan expected;
    };
    // " OK \n" counts as a bare continuation, so case and outer whitespace are ignored, but "ok."
    // does not, as punctuation is kept. "/home/me/DocumentsOld" starts with the same characters as
    // the source "/home/me/Documents" without lying inside it, so comparing plain string prefixes
    // would wrongly let it through; the match has to end at a folder boundary, as it does for
    // "/home/me/Documents/Taxes".
    const Case cases[] = {
        {"bare continuation", grounded, " OK \n", context(), nextWithoutSet},
        {"bare continuation with a working set", grounded, "yes", context(std::nullopt, true), nextWithSet},
        {"continuation with follow-ups on offer", grounded, "yes", offered(), grounded},
        {"not an affirmation", grounded, "ok.", context(), grounded},
        {"confidence 0.34", unsure(0.34), "what now", context(), outcome},
        {"confidence 0.35 passes", unsure(0.35), "what now", context(), unsure(0.35)},
        {"folder outside the sources", withSource("/mnt/other"), "q", context(), outside},
        {"path sharing only a prefix", withSource("/home/me/DocumentsOld"), "q", context(), outside},
        {"no sources: no choices", withSource("/mnt/other"), "q", noSources(), outsideNoSources},
        {"inside a source", withSource("/home/me/Documents/Taxes"), "q", context(), withSource("/home/me/Documents/Taxes")},
        {"a source itself", withSource(downloadsPath), "q", context(), withSource(downloadsPath)},
        {"the current folder", withSource("/srv/shared"), "q", noSources(), withSource("/srv/shared")},
        {"a folder name is not checked here", withSource("Taxes"), "q", context(), withSource("Taxes")},
        {"then the material rules", searchForFolders, "show folders", context(projects),
         plan(AI::folderListing, "You asked to list immediate child folders.", projects)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(validated(c.plan, QString::fromUtf8(c.query), c.context, reading())), text(c.expected));
    }
}

// Calls enforceMaterialClarification directly, so a failure here points at the wording rules and
// not at the confidence or source checks that validated() adds. The numbers in the table mark the
// rule each group of rows covers.
TEST_F(PlannerTest, MaterialRulesFollowExplicitFolderWording)
{
    // The starting intent matters for rules 4 and 5. "explore the folder" becomes a question for
    // an inventory or a breakdown, but a grounded plan with the same words is left alone.
    const AssistantTurnPlan grounded = plan(AI::groundedQuestion, "Answered from your files.");
    const AssistantTurnPlan inventory = plan(AI::folderInventory, "An overview.");
    const AssistantTurnPlan breakdown = plan(AI::folderBreakdown, "By size.");
    const AssistantTurnPlan listing = plan(AI::folderListing, "Listing.");
    auto noSources = [] {
        AssistantPlannerContext c = context();
        c.knownSources.clear();
        return c;
    };
    const AssistantTurnPlan whichToExplore =
        question("The folder was not named, so choosing one would be a guess.",
                 "Which folder would you like me to explore?", "folder", sourceNames);
    // One question serves both listings and breakdowns without a folder, so its wording mentions
    // size and file count even when the plan was a plain listing.
    const AssistantTurnPlan whichToList = question("A folder breakdown needs a specific folder.",
                                                   "Which folder should I list by size and file count?", "folder",
                                                   sourceNames);
    // Without known sources the question is still asked, just with nothing to pick from.
    AssistantTurnPlan whichToListNoSources = whichToList;
    whichToListNoSources.choices.clear();

    struct Case {
        const char* query;
        AssistantTurnPlan plan;
        AssistantPlannerContext context;
        AssistantTurnPlan expected;
    };
    // An override needs a folder to point at: "list folders" with neither a named nor a current
    // folder keeps the grounded plan. In rule 5 a current folder is enough to avoid the question,
    // yet the listing comes back with its source still empty, so whoever runs the plan cannot
    // count on this step to fill it in. A source already in the plan, "Projects", is also kept as
    // given.
    const Case cases[] = {
        // 1: listing wording overrides the plan.
        {"Show folders", grounded, context(projects),
         plan(AI::folderListing, "You asked to list immediate child folders.", projects)},
        {"display the subfolders by file count", grounded, context(projects),
         plan(AI::folderBreakdown, "You asked for child folders ranked by metadata.", projects)},
        {"which folders are on my desktop", grounded, context(),
         plan(AI::folderListing, "You asked to list immediate child folders.", desktopPath)},
        {"list folders", grounded, context(), grounded},
        // 2: an overview of a named folder, unless worded as a search.
        {"explore my downloads", grounded, context(),
         plan(AI::folderInventory, "You asked for an overview of a named folder.", "Downloads")},
        {"find reviews in downloads", grounded, context(), grounded},
        // 3: folders by size.
        {"which is the largest directory", grounded, context(projects),
         plan(AI::folderBreakdown, "You asked for folders ranked by size.", projects)},
        // 4: a folder operation on a folder nobody named.
        {"explore the folder", inventory, context(), whichToExplore},
        {"  Explore folder ", breakdown, context(), whichToExplore},
        {"explore the folder Documents", inventory, context(), inventory},
        {"explore the folder", grounded, context(), grounded},
        // 5: a listing needs a folder.
        {"what is in there", listing, context(), whichToList},
        {"what is in there", breakdown, noSources(), whichToListNoSources},
        {"what is in there", listing, context(projects), listing},
        {"what is in there", plan(AI::folderListing, "Listing.", "Projects"), context(),
         plan(AI::folderListing, "Listing.", "Projects")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(text(enforceMaterialClarification(c.plan, QString::fromUtf8(c.query), c.context, reading())),
                  text(c.expected));
    }
}

// fallback() gets no plan to work from, only the request, the context and the reading, and every
// row must end in a plan or a question.
TEST_F(PlannerTest, FallbackRules)
{
    struct Case {
        const char* query;
        AssistantPlannerContext context;
        // Not optional, unlike the fast plan's expectation: the fallback is the last resort and
        // has no way to decline.
        AssistantTurnPlan expected;
    };
    // "zip this" shows how context decides: without a working set the target is unclear and a
    // question follows, with one it drops to a grounded question at 0.5. The confidences written
    // out here, 0.9, 0.7 and 0.5, lie above the 0.35 limit tested for validated(), so such a plan
    // is not turned into a question for being unsure. "biggest folders" is planned even without a
    // folder, where the fast rules give up on "largest folders".
    const Case cases[] = {
        {"biggest folders", context(), plan(AI::folderBreakdown, "You asked for folders ranked by size.")},
        {"the largest ones", context(projects),
         plan(AI::scopedLargest, "You asked for the largest files in the current folder.", projects)},
        {"folder size please", context(projects),
         plan(AI::folderBreakdown, "You asked for a breakdown of the current folder.", projects, 0.9)},
        {"Explore a folder", context(),
         question("The folder to explore is not specified.", "Which folder would you like me to explore?", "folder",
                  sourceNames)},
        {"zip this", context(),
         question("The target files are not clear enough to proceed safely.", "Which files or folder should I use?",
                  "target files or folder", {"Desktop", "Downloads", "Search for files"})},
        {"zip this", context(std::nullopt, true),
         plan(AI::groundedQuestion, "I interpreted this as a question about your indexed files.", std::nullopt, 0.5)},
        {"explore a folder on my desktop", context(),
         plan(AI::folderInventory, "I interpreted this as an overview of that folder.", "Desktop", 0.7)},
        {"what's in downloads", context(),
         plan(AI::folderInventory, "I interpreted this as an overview of that folder.", "Downloads", 0.7)},
        {"what did the lawyer say", context(),
         plan(AI::groundedQuestion, "I interpreted this as a question about your indexed files.", std::nullopt, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(text(fallback(QString::fromUtf8(c.query), c.context, reading())), text(c.expected));
    }
}

// Takes the snapshot three times from one chat: empty, filled, and after a file is picked and the
// session gets its own folder. Later steps rely on what earlier ones stored, so their order
// matters.
TEST_F(PlannerTest, ContextIsASnapshotOfTheChat)
{
    AssistantChat chat;
    AssistantWorld world;
    auto root = [](const char* name, const char* path, bool selected) {
        SuggestedRoot r;
        r.name = QString::fromUtf8(name);
        r.path = QString::fromUtf8(path);
        r.selected = selected;
        return r;
    };
    // Music is not selected and must be missing from the known sources, which list the name and
    // then the path of each selected root, in root order.
    world.roots = {root("Work", "/home/me/Work", true), root("Music", "/home/me/Music", false),
                   root("Archive", "/mnt/archive", true)};

    const AssistantPlannerContext empty = assistantPlannerContext(chat, world);
    EXPECT_FALSE(empty.hasResultSet);
    EXPECT_EQ(empty.selectedCount, 0);
    EXPECT_FALSE(empty.resultQuery || empty.currentFolder || empty.lastIntent);
    EXPECT_EQ(empty.knownSources, (QStringList{"Work", "/home/me/Work", "Archive", "/mnt/archive"}));
    EXPECT_TRUE(empty.pendingSuggestions.isEmpty() && empty.recentTurns.isEmpty());

    AssistantResultSet set;
    set.query = QStringLiteral("find invoices");
    for (qint64 id : {1, 2, 3}) {
        ScannedFile f;
        f.id = id;
        set.files << f;
    }
    // Three files less one excluded leaves two visible. Since nothing is picked yet, those two are
    // what selectedCount reports.
    set.excludedIDs = {3};
    chat.resultSet = set;
    // Only used as the current folder while the session has no active folder; the last step sets
    // one and expects it to win.
    chat.currentFolderPath = QStringLiteral("/home/me/Work/Old");
    chat.session.lastIntent = AI::folderListing;
    chat.session.suggestions = folderAssistantSuggestions(QStringLiteral("/home/me/Work"));
    // Makes messages 0 to 7, even ones from the user and odd ones from the assistant. The snapshot
    // keeps the last six, so 0 and 1 drop out, and message 7 has 400 characters to exercise the
    // cut to 300.
    for (int i = 0; i < 8; ++i) {
        ChatMsg m;
        m.role = i % 2 ? ChatMsg::Role::assistant : ChatMsg::Role::user;
        m.text = i == 7 ? QString(400, QLatin1Char('x')) : QStringLiteral("message %1").arg(i);
        chat.messages << m;
    }

    AssistantPlannerContext c = assistantPlannerContext(chat, world);
    EXPECT_TRUE(c.hasResultSet);
    EXPECT_EQ(c.selectedCount, 2) << "nothing picked: every visible file";
    EXPECT_EQ(c.resultQuery, QString("find invoices"));
    EXPECT_EQ(c.currentFolder, QString("/home/me/Work/Old"));
    EXPECT_EQ(c.lastIntent, AI::folderListing);
    // Reads the expected labels from the chat's own suggestions, so rewording a suggestion does
    // not break this test.
    QStringList labels;
    for (const AssistantSuggestedAction& s : chat.session.suggestions)
        labels << s.label;
    EXPECT_EQ(c.pendingSuggestions, labels);
    // The 300 characters are counted on the message text alone; the "Assistant: " prefix comes on
    // top.
    EXPECT_EQ(c.recentTurns, (QStringList{"User: message 2", "Assistant: message 3", "User: message 4",
                                          "Assistant: message 5", "User: message 6",
                                          "Assistant: " + QString(300, QLatin1Char('x'))}));

    // One picked file replaces the count of visible files, so the number falls from 2 to 1.
    chat.resultSet->selectedIDs = {2};
    chat.session.activeFolder = QStringLiteral("/home/me/Work");
    c = assistantPlannerContext(chat, world);
    EXPECT_EQ(c.selectedCount, 1);
    EXPECT_EQ(c.currentFolder, QString("/home/me/Work")) << "the session's folder comes first";
}
