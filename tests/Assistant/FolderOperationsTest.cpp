// The dispatcher's folder answers: which folder each intent uses and
// remembers, the store reads behind them, and their replies, cards, traces
// and follow-ups.
#include "Model/Assistant/FolderOperations.h"
#include "tests/Assistant/DispatchFixture.h"

using Intent = AssistantIntent;

namespace {

// The fixture's main folder as a full path. Tests name it either this way or as the bare "Docs",
// and replies, cards and traces are expected to carry this full form.
const QString docs = QStringLiteral("/h/docs");

// Keeps just the ids, in order, so a test can check which follow-ups are offered without pinning
// their wording. The result is compared as a list, so a changed order fails too.
QStringList suggestionIDs(const QList<AssistantSuggestedAction>& suggestions)
{
    QStringList out;
    for (const AssistantSuggestedAction& s : suggestions)
        out << s.id;
    return out;
}

// The ids a folder listing offers, in display order. The ranking and the type breakdown expect
// this list without the entry they have just answered.
const QStringList allFive = {"largest-folders", "largest-files", "duplicates", "stale", "types"};

// Flattens each row to id|title|detail|path|count|bytes, so a failed comparison prints readable
// text. An unset path, count or byte total becomes "-", which keeps it apart from a real zero: the
// storage row of an empty folder reads "bytes|Storage|0 bytes|-|-|0", with no count but with 0
// bytes.
QStringList rowLines(const AssistantArtifact& card)
{
    QStringList out;
    for (const AssistantArtifactRow& r : card.rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r.id, r.title, r.detail, r.path.value_or(QStringLiteral("-")),
                        r.count ? QString::number(*r.count) : QStringLiteral("-"),
                        r.bytes ? QString::number(*r.bytes) : QStringLiteral("-"));
    return out;
}

// Each test sends one or more plans through run() and then inspects the chat they leave behind.
// The chat carries over from one run() to the next, so a test that needs a clean or earlier state
// has to assign `chat` itself.
class FolderOperationsTest : public DispatchFixture {
protected:
    // The reply of one folder plan on `folder` (none: the plan names no folder).
    QString run(Intent intent, std::optional<QString> folder, const QString& request = QStringLiteral("go"))
    {
        // The dispatcher must report these intents as handled. The busy flag checked next shows
        // that the turn is over, so the last reply belongs to this plan and not to an earlier one.
        EXPECT_TRUE(dispatch(plan(intent, std::move(folder)), request));
        EXPECT_FALSE(chat.thinking);
        return lastReply();
    }

    // Returns a reference into the chat, so don't hold it across another run() or an assignment to
    // `chat`. There must be at least one trace, as last() has no answer for an empty list.
    const AssistantToolTrace& lastTrace() const { return chat.session.traces.last(); }

    // The session's card, every field but its id.
    void expectCard(AssistantArtifactKind kind, const QString& title, const QString& scope, const QString& summary,
                    const QStringList& rows, int totalRows, bool truncated)
    {
        // A failed ASSERT leaves this helper but not the calling test. It is here to keep the
        // dereference below from reading a missing card.
        ASSERT_TRUE(chat.session.artifact);
        const AssistantArtifact& card = *chat.session.artifact;
        EXPECT_EQ(card.kind, kind);
        EXPECT_EQ(card.title, title);
        EXPECT_EQ(card.scope, scope);
        EXPECT_EQ(card.summary, summary);
        EXPECT_EQ(rowLines(card), rows);
        // The total is checked apart from the rows because a long list is cut: 150 folders can
        // give a card of 100 rows with a total of 150 and the truncated mark set.
        EXPECT_EQ(card.totalRows, totalRows);
        EXPECT_EQ(card.truncated, truncated);
    }

    // Sub-folders of /h/rank with 1 file of 300 bytes, 3 of 100 and 3 of 200,
    // and a loose file that is no folder.
    void addRankedFolders()
    {
        // The sizes add up to 300 for a, 30 + 30 + 40 = 100 for b and 60 + 70 + 70 = 200 for c.
        // Size order is thus a, c, b, while b and c tie on three files. The loose file has 1000
        // bytes, so it would lead a ranking by size if files were wrongly taken for folders.
        ASSERT_TRUE(IndexRows::add(store, {
                                              {.path = "/h/rank/a/x.bin", .size = 300},
                                              {.path = "/h/rank/b/1.bin", .size = 30},
                                              {.path = "/h/rank/b/2.bin", .size = 30},
                                              {.path = "/h/rank/b/3.bin", .size = 40},
                                              {.path = "/h/rank/c/1.bin", .size = 60},
                                              {.path = "/h/rank/c/2.bin", .size = 70},
                                              {.path = "/h/rank/c/3.bin", .size = 70},
                                              {.path = "/h/rank/loose.txt", .size = 1000},
                                          }));
    }

    // 150 sub-folders m000 ... m149 of /h/many, each with one file of i + 1 bytes.
    void addManyFolders()
    {
        // Joins the 300 inserts into one script and one transaction, so they are committed
        // together instead of one by one.
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 0; i < 150; ++i) {
            // Pads the number to three digits, as in m007, so that order by name equals order by
            // number. Unpadded, m10 would sort before m2 and the expected cut after m099 would no
            // longer hold.
            const QString folder = QStringLiteral("/h/many/m%1").arg(i, 3, 10, QLatin1Char('0'));
            sql += IndexRows::insertSql({.path = folder, .size = 0, .isDir = true}) + ';';
            // Sizes run from 1 byte in m000 to 150 bytes in m149. No two are equal, so the order
            // by size is exact and is the reverse of the order by name.
            sql += IndexRows::insertSql({.path = folder + "/f.txt", .size = i + 1}) + ';';
        }
        ASSERT_TRUE(IndexRows::exec(store, sql + QStringLiteral("COMMIT;")));
    }
};

} // namespace

TEST_F(FolderOperationsTest, InventoryCountsTheFolderAndEndsTheWorkingSet)
{
    // Gives the chat a working set first. Without it, the checks below that the result set and its
    // files are gone would pass even if the inventory cleared nothing.
    setAssistantResults(chat, world, QStringLiteral("earlier"), filesNamed({"report.pdf"}), {});
    // The plan carries a bare, capitalised name, and the expected scope is /h/docs, so this also
    // covers finding the folder from its name.
    const QString reply = run(Intent::folderInventory, QStringLiteral("Docs"));

    EXPECT_EQ(reply, QStringLiteral("Your docs contains 2 indexed folders and 6 files, using 1.8 MB across all indexed "
                                    "subfolders.\n\nWhat would you like to do next? I can show the largest files, "
                                    "identify duplicates and stale items, group files by type, or prepare a safe "
                                    "organization plan."));
    EXPECT_TRUE(chat.messages.last().files.isEmpty());
    // An inventory moves both remembered folders, the chat's current one and the session's active
    // one. Later turns without a folder depend on this, since some intents go by the first and
    // some by the second.
    EXPECT_EQ(chat.currentFolderPath, docs);
    EXPECT_EQ(chat.session.activeFolder, docs);
    EXPECT_FALSE(chat.resultSet);
    EXPECT_TRUE(chat.resultFiles.isEmpty());
    EXPECT_EQ(chat.session.phase, AssistantPhase::awaitingChoice);
    EXPECT_EQ(chat.session.suggestions, folderAssistantSuggestions(docs));

    // The card's summary is the whole reply text, question included. The storage row has bytes but
    // no count, the other two have a count but no bytes, and none of the three has a path to open.
    expectCard(AssistantArtifactKind::folderSummary, QStringLiteral("docs overview"), docs, reply,
               {"folders|Folders|2|-|2|-", "files|Files|6|-|6|-", "bytes|Storage|1.8 MB|-|-|1800000"}, 3, false);

    ASSERT_EQ(chat.session.traces.size(), 1);
    EXPECT_EQ(lastTrace().tool, QStringLiteral("folderInventory"));
    EXPECT_EQ(lastTrace().scope, docs);
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("6 files, 2 folders"));
    // The elapsed time differs between runs, and a quick read can round to 0 ms, so just a
    // negative value is ruled out.
    EXPECT_GE(lastTrace().elapsedMilliseconds, 0);
}

TEST_F(FolderOperationsTest, InventoryOfOneOrNoFiles)
{
    // Two folder rows are stored, /h/one and its sub-folder, yet the reply counts one: the folder
    // asked about is not part of its own count. One file and one sub-folder also bring out the
    // singular words.
    ASSERT_TRUE(IndexRows::add(store, {{.path = "/h/one", .size = 0, .isDir = true},
                                       {.path = "/h/one/sub", .size = 0, .isDir = true},
                                       {.path = "/h/one/sub/a.txt", .size = 5}}));
    EXPECT_EQ(run(Intent::folderInventory, QStringLiteral("/h/one")),
              QStringLiteral("Your one contains 1 indexed folder and 1 file, using 5 bytes across all indexed "
                             "subfolders.\n\nWhat would you like to do next? I can show the largest files, identify "
                             "duplicates and stale items, group files by type, or prepare a safe organization plan."));

    // A folder with no indexed files gets advice in place of figures and offers no follow-ups. It
    // still becomes the active folder, waits for a choice and gets a card with zeros, so the turn
    // is not treated as a failure.
    EXPECT_EQ(run(Intent::folderInventory, QStringLiteral("Empty")),
              QStringLiteral("I don't have indexed files under empty. Add or refresh that source, then I can explore "
                             "it accurately."));
    EXPECT_TRUE(chat.session.suggestions.isEmpty());
    EXPECT_EQ(chat.session.phase, AssistantPhase::awaitingChoice);
    EXPECT_EQ(chat.session.activeFolder, QStringLiteral("/h/empty"));
    EXPECT_EQ(rowLines(*chat.session.artifact),
              (QStringList{"folders|Folders|0|-|0|-", "files|Files|0|-|0|-", "bytes|Storage|0 bytes|-|-|0"}));
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("0 files, 0 folders"));
}

TEST_F(FolderOperationsTest, ListingShowsTheChildFoldersByName)
{
    const QString reply = run(Intent::folderListing, docs);
    // Sizes are in decimal units: the 97380 bytes of work are shown as 97.4 kB, and the card row
    // checked below keeps the exact number.
    EXPECT_EQ(reply, QStringLiteral("Folders directly under docs:\n\nold — 120 bytes · 1 file\n"
                                    "work — 97.4 kB · 2 files"));
    EXPECT_EQ(chat.session.phase, AssistantPhase::awaitingChoice);
    EXPECT_EQ(suggestionIDs(chat.session.suggestions), allFive);
    EXPECT_EQ(chat.currentFolderPath, docs);
    EXPECT_EQ(chat.session.activeFolder, docs);
    // Rows of a folder card use the full path as both id and path, unlike the inventory's fixed
    // ids, so two folders of the same name in different places stay distinct.
    expectCard(AssistantArtifactKind::folderRanking, QStringLiteral("Folders in docs"), docs, reply,
               {"/h/docs/old|old|120 bytes · 1 file|/h/docs/old|1|120",
                "/h/docs/work|work|97.4 kB · 2 files|/h/docs/work|2|97380"},
               2, false);
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("2 immediate child folders"));

    EXPECT_EQ(run(Intent::folderListing, QStringLiteral("/h/empty")),
              QStringLiteral("I found no indexed folders directly under empty."));
    // An empty listing replaces the previous card with one that has no rows. The scoped searches
    // differ here: when they find nothing, they leave the card as it was.
    EXPECT_TRUE(chat.session.artifact->rows.isEmpty());
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("0 immediate child folders"));
}

TEST_F(FolderOperationsTest, ListingAndRankingShowTheFirstOnesOfMany)
{
    addManyFolders();
    const QString listing = run(Intent::folderListing, QStringLiteral("/h/many"));
    const QStringList lines = listing.split('\n');
    EXPECT_EQ(lines.first(), QStringLiteral("Folders directly under many:"));
    EXPECT_EQ(lines[2], QStringLiteral("m000 — 1 byte · 1 file"));
    EXPECT_EQ(lines[101], QStringLiteral("m099 — 100 bytes · 1 file"));
    EXPECT_TRUE(listing.endsWith(QStringLiteral("m099 — 100 bytes · 1 file\n\nShowing the first 100 of 150 folders.")));
    EXPECT_EQ(chat.session.artifact->rows.size(), 100);
    EXPECT_EQ(chat.session.artifact->totalRows, 150);
    EXPECT_TRUE(chat.session.artifact->truncated);
    // The trace reports all 150 folders found, not the 100 shown.
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("150 immediate child folders"));

    const QString ranking = run(Intent::folderBreakdown, QStringLiteral("/h/many"));
    EXPECT_TRUE(ranking.startsWith(QStringLiteral("Folders in many, ranked by size:\n\n1. m149 — 150 bytes · 1 file\n")));
    // The ranking stops at 40 rows where the listing stops at 100. First is m149 with 150 bytes,
    // so the fortieth is 39 places lower: m110 with 111 bytes.
    EXPECT_TRUE(ranking.endsWith(QStringLiteral("\n40. m110 — 111 bytes · 1 file\n\nShowing the first 40 of 150 folders.")));
    EXPECT_EQ(chat.session.artifact->rows.size(), 40);
    EXPECT_EQ(chat.session.artifact->totalRows, 150);
    EXPECT_TRUE(chat.session.artifact->truncated);
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("150 child folders ranked"));
}

TEST_F(FolderOperationsTest, BreakdownRanksChildFoldersBySizeOrFileCount)
{
    addRankedFolders();
    // The wording of the request picks the order. "File Count" matches in any case of letters, but
    // a request that also mentions size, as the third one does, is ranked by size.
    const struct {
        const char* request;
        const char* reply;
    } cases[] = {
        {"largest folders",
         "Folders in rank, ranked by size:\n\n1. a — 300 bytes · 1 file\n2. c — 200 bytes · 3 files\n"
         "3. b — 100 bytes · 3 files"},
        // Equal file counts keep their order by size.
        {"rank them by File Count",
         "Folders in rank, ranked by file count:\n\n1. c — 200 bytes · 3 files\n2. b — 100 bytes · 3 files\n"
         "3. a — 300 bytes · 1 file"},
        {"by file count and size",
         "Folders in rank, ranked by size:\n\n1. a — 300 bytes · 1 file\n2. c — 200 bytes · 3 files\n"
         "3. b — 100 bytes · 3 files"},
    };
    for (const auto& c : cases) {
        const QString reply = run(Intent::folderBreakdown, QStringLiteral("/h/rank"), QString::fromUtf8(c.request));
        EXPECT_EQ(reply, QString::fromUtf8(c.reply)) << c.request;
        const AssistantArtifact& card = *chat.session.artifact;
        EXPECT_EQ(card.kind, AssistantArtifactKind::folderRanking);
        // The title stays the same for both orders; which one was used shows in the heading of the
        // reply, and so in the card's summary.
        EXPECT_EQ(card.title, QStringLiteral("Largest folders in rank"));
        EXPECT_EQ(card.summary, reply);
        EXPECT_EQ(card.rows.size(), 3);
        // The card must follow the order of the reply. The text "1. c" occurs just in the ranking
        // by file count, so it tells which folder the first row should hold.
        EXPECT_EQ(card.rows.first().path, reply.contains("1. c") ? "/h/rank/c" : "/h/rank/a");
        EXPECT_EQ(suggestionIDs(chat.session.suggestions),
                  (QStringList{"largest-files", "duplicates", "stale", "types"}));
        EXPECT_EQ(chat.session.phase, AssistantPhase::awaitingChoice);
        EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("3 child folders ranked"));
        EXPECT_EQ(chat.currentFolderPath, QStringLiteral("/h/rank"));
    }

    // This folder holds a file but no sub-folder. Loose files don't count, so it gets the text for
    // no child folders.
    EXPECT_EQ(run(Intent::folderBreakdown, QStringLiteral("/h/docs/old")),
              QStringLiteral("I found no indexed child folders directly under old."));
}

TEST_F(FolderOperationsTest, TypeBreakdownListsEveryGroup)
{
    // Starts with a current folder other than the one asked about, so the check at the end can
    // tell "left alone" from "set to docs".
    chat.currentFolderPath = QStringLiteral("/h/photos");
    const QString reply = run(Intent::typeBreakdown, docs);
    // PDF leads with 1.7 MB although it has fewer files and comes later in the alphabet, so
    // neither file count nor name gives this order.
    EXPECT_EQ(reply, QStringLiteral("Files in docs, grouped by type:\n\nPDF — 2 files · 1.7 MB\n"
                                    "Documents — 4 files · 100.0 kB"));
    expectCard(AssistantArtifactKind::typeBreakdown, QStringLiteral("Types in docs"), docs, reply,
               {"PDF|PDF|2 files · 1.7 MB|-|2|1700000", "Documents|Documents|4 files · 100.0 kB|-|4|100000"}, 2,
               false);
    EXPECT_EQ(suggestionIDs(chat.session.suggestions),
              (QStringList{"largest-folders", "largest-files", "duplicates", "stale"}));
    EXPECT_EQ(lastTrace().resultSummary, QStringLiteral("2 file type groups"));
    // Only the session's folder moves.
    EXPECT_EQ(chat.session.activeFolder, docs);
    EXPECT_EQ(chat.currentFolderPath, QStringLiteral("/h/photos"));

    EXPECT_EQ(run(Intent::typeBreakdown, QStringLiteral("/h/empty")), QStringLiteral("I found no typed files under empty."));
}

TEST_F(FolderOperationsTest, LaterTurnsGoOnFromTheRememberedFolder)
{
    // After an inventory of docs and a type breakdown of photos: a breakdown
    // stays with docs, a listing goes on with photos.
    run(Intent::folderInventory, docs);
    // From here the two remembered folders differ: the current folder is still docs from the
    // inventory, while the session's active folder is now photos. Each case below shows which of
    // the two its intent reads.
    run(Intent::typeBreakdown, QStringLiteral("/h/photos"));
    // A full copy of the chat. The listing below moves the current folder, so each later case
    // starts again from this copy and not from what the case before it left.
    const AssistantChat afterTypes = chat;
    run(Intent::folderBreakdown, std::nullopt);
    EXPECT_EQ(chat.session.artifact->scope, docs);
    EXPECT_EQ(lastTrace().scope, docs);

    chat = afterTypes;
    // The listing takes the session's folder, photos, and then makes it the current folder as
    // well.
    run(Intent::folderListing, std::nullopt);
    EXPECT_EQ(chat.session.artifact->scope, QStringLiteral("/h/photos"));
    EXPECT_EQ(chat.currentFolderPath, QStringLiteral("/h/photos"));

    chat = afterTypes;
    // The scoped search also reads the session's folder, but it leaves the current folder at docs.
    // This is what sets it apart from the listing above.
    run(Intent::scopedLargest, std::nullopt);
    EXPECT_EQ(chat.session.artifact->scope, QStringLiteral("/h/photos"));
    EXPECT_EQ(chat.currentFolderPath, docs);

    // A folder the plan names wins over the remembered one.
    chat = afterTypes;
    run(Intent::folderListing, QStringLiteral("Work"));
    EXPECT_EQ(chat.session.artifact->scope, QStringLiteral("/h/docs/work"));
}

TEST_F(FolderOperationsTest, ScopedSearchesMakeAWorkingSetOfTheFolder)
{
    // The dates lie around a fixed "now" of 15 March 2025. The last opening decides where there is
    // one, and the modification date stands in for a file without it. The limit of one calendar
    // year is inclusive: edge.txt, opened on 15 March 2024, is stale, while after.txt, opened one
    // second later, is not.
    ASSERT_TRUE(IndexRows::add(store, {
        {.path = "/h/stale/never.txt", .size = 10, .modified = at(2023, 6, 1)},
        // Opened 13 months ago and not since.
        {.path = "/h/stale/opened13.txt", .size = 10, .modified = at(2022, 1, 1), .accessed = at(2024, 2, 15)},
        // Modified 13 months ago but opened last week.
        {.path = "/h/stale/used.txt", .size = 10, .modified = at(2024, 2, 15), .accessed = at(2025, 3, 8)},
        // Last opened exactly one calendar year ago, and a second later.
        {.path = "/h/stale/edge.txt", .size = 10, .modified = at(2020, 1, 1), .accessed = at(2024, 3, 15)},
        {.path = "/h/stale/after.txt", .size = 10, .modified = at(2020, 1, 1), .accessed = at(2024, 3, 15) + 1},
    }));
    // The stale files are expected with the longest unused first: June 2023, then 15 February and
    // 15 March 2024. The old modification dates of opened13.txt and edge.txt play no part.
    const struct {
        Intent intent;
        const char* folder;
        const char* reply;
        QStringList files;
        const char* trace;
        bool duplicates;
    } cases[] = {
        {Intent::scopedLargest, "/h/docs", "I found 6 largest files in docs. This is now your working set.",
         {"report.pdf", "tax.pdf", "plan.docx", "plan2.docx", "notes.md", "letter.txt"}, "6 largest files", false},
        {Intent::scopedStale, "/h/stale",
         "I found 3 stale or least recently used files in stale. This is now your working set.",
         {"never.txt", "opened13.txt", "edge.txt"}, "3 stale or least recently used files", false},
        {Intent::scopedDuplicates, "/h/docs", "I found 1 probable duplicate file in docs. This is now your working set.",
         {"tax.pdf"}, "1 probable duplicate files", true},
    };
    for (const auto& c : cases) {
        // A new chat for each case, so the absent current folder checked below is down to this
        // search and not to an earlier one.
        chat = AssistantChat{};
        // Plants follow-ups for another folder. A search that finds files must clear them, and an
        // empty list at the start would prove nothing.
        chat.session.suggestions = folderAssistantSuggestions(QStringLiteral("/elsewhere"));
        const QString folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(run(c.intent, folder, QStringLiteral("scoped please")), QString::fromUtf8(c.reply));
        EXPECT_EQ(fileNames(chat.messages.last().files), c.files) << c.reply;
        ASSERT_TRUE(chat.resultSet);
        EXPECT_EQ(fileNames(chat.resultSet->files), c.files);
        // The set keeps the user's own words as its query, not a text made from the intent.
        EXPECT_EQ(chat.resultSet->query, QStringLiteral("scoped please"));
        // Builds the filters the set should carry: the folder as prefix and, for duplicates, the
        // duplicates mark. The comparison covers the whole struct, so another filter set by
        // mistake fails as well.
        AssistantSearchFilters filters;
        filters.sourcePrefix = folder;
        filters.probableDuplicatesOnly = c.duplicates;
        EXPECT_EQ(chat.resultSet->filters, filters);
        EXPECT_EQ(chat.session.phase, AssistantPhase::workingSetReady);
        EXPECT_TRUE(chat.session.suggestions.isEmpty());
        EXPECT_EQ(chat.session.artifact->title,
                  c.duplicates ? QStringLiteral("Probable duplicates") : QStringLiteral("File working set"));
        EXPECT_EQ(chat.session.artifact->scope, folder);
        EXPECT_EQ(chat.session.activeFolder, folder);
        EXPECT_FALSE(chat.currentFolderPath);
        EXPECT_EQ(lastTrace().tool, rawValue(c.intent));
        EXPECT_EQ(lastTrace().resultSummary, QString::fromUtf8(c.trace));
        EXPECT_EQ(lastTrace().scope, folder);
    }
}

TEST_F(FolderOperationsTest, AScopedSearchThatFindsNothingKeepsTheWorkingSetAndOffersTheFollowUps)
{
    setAssistantResults(chat, world, QStringLiteral("earlier"), filesNamed({"report.pdf"}), {});
    // Copies taken before the runs, as the chat's own set and card are what the searches might
    // change.
    const AssistantResultSet before = *chat.resultSet;
    const AssistantArtifact card = *chat.session.artifact;
    const struct {
        Intent intent;
        const char* reply;
        const char* trace;
    } cases[] = {
        {Intent::scopedDuplicates, "I found no probable duplicate files in empty.", "0 probable duplicate files"},
        {Intent::scopedLargest, "I found no largest files in empty.", "0 largest files"},
        {Intent::scopedStale, "I found no stale or least recently used files in empty.",
         "0 stale or least recently used files"},
    };
    // The chat is not reset between the cases, so all three searches in a row must leave the same
    // earlier set in place.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.intent, QStringLiteral("/h/empty")), QString::fromUtf8(c.reply));
        EXPECT_TRUE(chat.messages.last().files.isEmpty());
        // The chat's set is compared with a plain value, so this fails both when the set was
        // altered and when it was dropped.
        EXPECT_EQ(chat.resultSet, before);
        EXPECT_EQ(chat.session.artifact, card);
        EXPECT_EQ(chat.session.phase, AssistantPhase::awaitingChoice);
        // Follow-ups are offered even though the folder is empty, whereas an inventory of the same
        // folder offers none.
        EXPECT_EQ(chat.session.suggestions, folderAssistantSuggestions(QStringLiteral("/h/empty")));
        EXPECT_EQ(lastTrace().resultSummary, QString::fromUtf8(c.trace));
        // The trace names the folder that was searched, although the card still belongs to the
        // earlier results.
        EXPECT_EQ(lastTrace().scope, QStringLiteral("/h/empty"));
    }
}

TEST_F(FolderOperationsTest, FolderNamesAreTheLastPathComponent)
{
    EXPECT_EQ(FolderOperations::folderName(QStringLiteral("/h/docs")), QStringLiteral("docs"));
    // A trailing slash must not give an empty name. The root has no last component at all, so its
    // path serves as its name.
    EXPECT_EQ(FolderOperations::folderName(QStringLiteral("/h/docs/")), QStringLiteral("docs"));
    EXPECT_EQ(FolderOperations::folderName(QStringLiteral("/")), QStringLiteral("/"));
}
