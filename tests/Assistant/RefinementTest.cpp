// Follow-up requests on the working set ("only pdfs", "exclude images", "sort
// by size") over a small index, and resolving a named source to its folder; at
// 15 March 2025 10:00 in UTC, with English (United States) counts.
#include "Model/Assistant/Refinement.h"
#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Store/SQLiteStore.h"

#include "tests/Assistant/FileNames.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kNow = 1742032800; // 2025-03-15 10:00 UTC
constexpr qint64 kDay = 86400;

// Gives each test its own index, world and chat. Requests go through refine, which changes the
// chat in place and hands the visible files to the tools through a callback; the fixture keeps the
// last such list and the number of calls, so tests can check both.
class RefinementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.store = &store;
        world.now = QDateTime::fromSecsSinceEpoch(kNow);
        // The callback holds a pointer to the fixture, which is sound because world is a member
        // and does not outlive it.
        world.setToolScope = [this](const QList<ScannedFile>& files) {
            toolScope = files;
            ++scopeWrites;
        };
    }

    // Indexes the rows and makes them the working set as a new result does:
    // newest first, every file selected.
    void makeSet(const std::vector<IndexRows::Row>& rows)
    {
        ASSERT_TRUE(IndexRows::add(store, rows));
        AssistantResultSet set;
        set.query = QStringLiteral("files");
        // Reads the files back through the search so that they carry the ids the index holds,
        // which selection and exclusion work with. The limit of 5000 is far above the 301 rows of
        // the largest set here.
        for (const ScannedFile& f : store.assistantSearch(AssistantSearchFilters{}, 5000)) {
            set.files << f;
            set.selectedIDs.insert(f.id);
        }
        set.totalMatches = int(set.files.size());
        set.createdAt = world.now;
        chat.resultSet = set;
    }

    // The ten files most cases use.
    void makeTenFiles()
    {
        // Several values sit on edges the cases rely on: invoice.pdf and scan.png tie at 300,000
        // bytes, beach.jpg has exactly 2,000,000, and main.cpp is one hour younger than seven
        // days.
        makeSet({
            {.path = "/h/report.pdf", .size = 5'000'000, .modified = kNow - 2 * kDay, .group = "PDF"},
            {.path = "/h/invoice.pdf", .size = 300'000, .modified = kNow - 20 * kDay, .group = "PDF"},
            {.path = "/h/manual.PDF", .size = 9'000'000, .modified = kNow - 100 * kDay, .group = "PDF"},
            {.path = "/h/beach.jpg", .size = 2'000'000, .modified = kNow - 1 * kDay, .group = "Images"},
            {.path = "/h/sunset.jpg", .size = 3'000'000, .modified = kNow - 10 * kDay, .group = "Images"},
            {.path = "/h/scan.png", .size = 300'000, .modified = kNow - 40 * kDay, .group = "Images"},
            {.path = "/h/notes.txt", .size = 1'000, .modified = kNow - 3 * kDay, .group = "Documents"},
            {.path = "/h/Budget.xlsx", .size = 50'000, .modified = kNow - 60 * kDay, .group = "Spreadsheets"},
            {.path = "/h/letter.docx", .size = 20'000, .modified = kNow - 400 * kDay, .group = "Documents"},
            {.path = "/h/main.cpp", .size = 7'000, .modified = kNow - 7 * kDay + 3600, .group = "Code"},
        });
    }

    // A function that returns a value cannot use a fatal assertion, so a missing name is recorded
    // as a failure and -1 returned. The result set must exist.
    qint64 idOf(const QString& name) const
    {
        for (const ScannedFile& f : chat.resultSet->files)
            if (f.name == name)
                return f.id;
        ADD_FAILURE() << "no file " << name.toStdString();
        return -1;
    }

    QSet<qint64> idsOf(const QStringList& names) const
    {
        QSet<qint64> ids;
        for (const QString& n : names)
            ids.insert(idOf(n));
        return ids;
    }

    bool refine(const char* request) { return refineAssistantResults(chat, world, QString::fromUtf8(request)); }

    QStringList visible() const { return fileNames(chat.resultSet->visibleFiles()); }

    // The reply's text, and that the visible files went with it, to the
    // result files and to the reading tools.
    QString lastReply() const
    {
        // Call this after a refinement that succeeded, since it reads the set and the last
        // message. The message, the chat's result files and the tool scope must all hold the same
        // list, or the tools would read other files than the user sees.
        const QList<ScannedFile> shown = chat.resultSet->visibleFiles();
        EXPECT_EQ(chat.messages.last().role, ChatMsg::Role::assistant);
        EXPECT_EQ(chat.messages.last().files, shown);
        EXPECT_TRUE(chat.messages.last().activity.isEmpty());
        EXPECT_EQ(chat.resultFiles, shown);
        EXPECT_EQ(toolScope, shown);
        return chat.messages.last().text;
    }

    // Members are built in this order and destroyed in reverse, so the pinned locale and zone and
    // the temporary home are in place before the store is created and stay until it is gone.
    PinnedLocale locale;
    PinnedTimeZone zone{"UTC"};
    TempHome home;
    SQLiteStore store;
    AssistantWorld world;
    AssistantChat chat;
    QList<ScannedFile> toolScope;
    int scopeWrites = 0;
};

// Follows from the modification times: 1, 2, 3, just under 7, 10, 20, 40, 60, 100 and 400 days
// ago.
const QStringList newestFirst = {"beach.jpg",   "report.pdf", "notes.txt",   "main.cpp",   "sunset.jpg",
                                 "invoice.pdf", "scan.png",   "Budget.xlsx", "manual.PDF", "letter.docx"};
const QStringList largestFirst = {"manual.PDF", "report.pdf", "sunset.jpg",  "beach.jpg", "invoice.pdf",
                                  "scan.png",   "Budget.xlsx", "letter.docx", "main.cpp",  "notes.txt"};

// Exclude words also count inside a sentence, as in "pdfs without last week", while keep words
// must open it.
TEST(RefinementKindTest, TheFirstMatchingRuleDecides)
{
    const struct {
        const char* request;
        RefinementKind kind;
    } cases[] = {
        {"sort by size", RefinementKind::sort},
        {"Largest first", RefinementKind::sort},
        {"keep only the largest first", RefinementKind::sort}, // " first" before the keep words
        {"exclude images", RefinementKind::exclude},
        {"Remove pdfs", RefinementKind::exclude},
        {"pdfs without last week", RefinementKind::exclude},
        {"only pdfs", RefinementKind::keep},
        {"keep only spreadsheets", RefinementKind::keep},
        {"just the photos", RefinementKind::keep},
        {"show me pdfs", RefinementKind::none},
        {"sorted", RefinementKind::none},
        {"firstly", RefinementKind::none},     // " first" needs its leading space
        {"the only pdfs", RefinementKind::none}, // keep words only at the start
        {"", RefinementKind::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refinementKind(QString::fromUtf8(c.request)), c.kind) << c.request;
}

// A keep filters the full list, hidden files included, and replaces it with the matches, so it can
// clear the exclusions and select all that is left.
TEST_F(RefinementTest, OnlyPdfsKeepsAndSelectsTheThreePdfs)
{
    makeTenFiles();
    ASSERT_EQ(visible(), newestFirst);
    chat.resultSet->exclude(idOf("report.pdf")); // an excluded pdf comes back

    ASSERT_TRUE(refine("only pdfs"));
    const AssistantResultSet& set = *chat.resultSet;
    EXPECT_EQ(fileNames(set.files), (QStringList{"report.pdf", "invoice.pdf", "manual.PDF"}));
    EXPECT_EQ(set.selectedIDs, idsOf({"report.pdf", "invoice.pdf", "manual.PDF"}));
    EXPECT_TRUE(set.excludedIDs.isEmpty());
    EXPECT_EQ(set.totalMatches, 3);
    // The limit is one page of 120 files or the number visible, whichever is smaller.
    EXPECT_EQ(set.displayLimit, 3);
    EXPECT_EQ(lastReply(), QString::fromUtf8("Updated the working set — 3 files remain selected."));
    EXPECT_EQ(chat.messages.size(), 1);
    EXPECT_EQ(scopeWrites, 1);
}

// An exclude only marks files as hidden. They stay in the list, so the total remains 10 while the
// visible files drop by three images to 7, and selectedFiles no longer returns them.
TEST_F(RefinementTest, ExcludeImagesHidesThemButKeepsTheSet)
{
    makeTenFiles();
    ASSERT_TRUE(refine("exclude images"));
    const AssistantResultSet& set = *chat.resultSet;
    EXPECT_EQ(set.files.size(), 10);
    EXPECT_EQ(set.totalMatches, 10);
    EXPECT_EQ(set.excludedIDs, idsOf({"beach.jpg", "sunset.jpg", "scan.png"}));
    const QStringList rest = {"report.pdf", "notes.txt",   "main.cpp",   "invoice.pdf",
                              "Budget.xlsx", "manual.PDF", "letter.docx"};
    EXPECT_EQ(visible(), rest);
    EXPECT_EQ(fileNames(set.selectedFiles()), rest);
    EXPECT_EQ(set.displayLimit, 7);
    EXPECT_EQ(lastReply(), QString::fromUtf8("Updated the working set — 7 files remain selected."));
}

TEST_F(RefinementTest, FiltersAndWordsOfExcludeAndKeep)
{
    makeTenFiles();
    // Sizes are decimal: 2 mb is 2,000,000 bytes, so beach.jpg passes with exactly that, and 0.3
    // mb is 300,000, which hides invoice.pdf and scan.png as well. Last month reaches back 28 days
    // here, keeping invoice.pdf at 20 days and dropping scan.png at 40.
    const struct {
        const char* request;
        QStringList visible;
    } cases[] = {
        // Modified in the last seven days (the bound itself included).
        {"without last week", {"sunset.jpg", "invoice.pdf", "scan.png", "Budget.xlsx", "manual.PDF", "letter.docx"}},
        // Since 15 February 10:00.
        {"only last month", {"beach.jpg", "report.pdf", "notes.txt", "main.cpp", "sunset.jpg", "invoice.pdf"}},
        {"only files over 2 mb", {"beach.jpg", "report.pdf", "sunset.jpg", "manual.PDF"}},
        {"remove files under 0.3 mb", {"beach.jpg", "report.pdf", "sunset.jpg", "manual.PDF"}}, // bounds inclusive
        // Other words must occur in the name, extension or group, ignoring case.
        {"just budget", {"Budget.xlsx"}},
        {"only xlsx", {"Budget.xlsx"}},
        {"only code", {"main.cpp"}},
        {"only zebra", {}},
        // No filter and no word: a keep keeps every file, an exclude hides every one.
        {"keep only", newestFirst},
        {"exclude these", {}},
    };
    // Each case starts from this copy. A keep drops files from the list, so without it later cases
    // would search only what earlier ones had left.
    const AssistantResultSet original = *chat.resultSet;
    for (const auto& c : cases) {
        chat.resultSet = original;
        ASSERT_TRUE(refine(c.request)) << c.request;
        EXPECT_EQ(visible(), c.visible) << c.request;
        const int n = int(c.visible.size());
        EXPECT_EQ(chat.resultSet->displayLimit, n) << c.request;
        EXPECT_EQ(lastReply(), QStringLiteral("Updated the working set \u2014 %1 file%2 remain selected.")
                                   .arg(n)
                                   .arg(n == 1 ? "" : "s"))
            << c.request;
    }

    // A keep with nothing to filter clears the exclusions and selects every file.
    chat.resultSet = original;
    chat.resultSet->exclude(idOf("scan.png"));
    chat.resultSet->clearSelection();
    ASSERT_TRUE(refine("keep only"));
    EXPECT_EQ(chat.resultSet->selectedIDs.size(), 10);
    EXPECT_TRUE(chat.resultSet->excludedIDs.isEmpty());
    EXPECT_EQ(chat.resultSet->totalMatches, 10);
}

// The requests run on one set without a reset, so each starts from the order the last one left,
// and the sequence of the cases matters.
TEST_F(RefinementTest, SortsAreStableAndKnowNoAscendingSize)
{
    makeTenFiles();
    const QStringList oldestFirst = {"letter.docx", "manual.PDF", "Budget.xlsx", "scan.png",   "invoice.pdf",
                                     "sunset.jpg",  "main.cpp",   "notes.txt",   "report.pdf", "beach.jpg"};
    const QStringList byName = {"beach.jpg", "Budget.xlsx", "invoice.pdf", "letter.docx", "main.cpp",
                                "manual.PDF", "notes.txt",  "report.pdf",  "scan.png",    "sunset.jpg"};
    // After the oldest-first sort scan.png, 40 days old, stands before invoice.pdf, 20 days old,
    // and a stable sort by size leaves the tied pair that way.
    QStringList largestAfterOldest = largestFirst;
    largestAfterOldest.swapItemsAt(4, 5); // invoice and scan tie at 300,000 bytes
    // A sort with no known order falls back to newest first, as smallest and whatever show. Names
    // compare without regard to case, or Budget.xlsx would come before beach.jpg.
    const struct {
        const char* request;
        QStringList order;
    } cases[] = {
        {"sort by size", largestFirst},
        {"sort oldest", oldestFirst},
        {"largest first", largestAfterOldest}, // ties keep the order they had
        {"sort alphabetically", byName},
        {"sort smallest first", newestFirst},
        {"sort by name", byName},
        {"keep only the largest first", largestFirst}, // a sort, not a keep
        {"sort whatever", newestFirst},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(refine(c.request)) << c.request;
        EXPECT_EQ(fileNames(chat.resultSet->files), c.order) << c.request;
        EXPECT_EQ(chat.resultSet->totalMatches, 10);
        EXPECT_EQ(lastReply(), QString::fromUtf8("Updated the working set — 10 files remain selected."));
    }
    EXPECT_EQ(chat.messages.size(), int(std::size(cases)));
}

TEST_F(RefinementTest, NoRefinementOrNoSetChangesNothing)
{
    makeTenFiles();
    // The copy shows whether the chat changed; the counter covers the callback, which the chat
    // does not record.
    const AssistantChat before = chat;
    EXPECT_FALSE(refine("show me pdfs"));
    EXPECT_EQ(chat, before);
    EXPECT_EQ(scopeWrites, 0);

    // Now the wording is a refinement, but there is no set to work on.
    chat.resultSet.reset();
    const AssistantChat empty = chat;
    EXPECT_FALSE(refine("only pdfs"));
    EXPECT_EQ(chat, empty);
    EXPECT_EQ(scopeWrites, 0);
}

TEST_F(RefinementTest, AnyRefinementShowsTheFirstPageAgainAndKeepsTheSelection)
{
    std::vector<IndexRows::Row> rows;
    // Times fall and sizes grow with i, so f000 is the newest and smallest text file and f299 the
    // oldest and largest.
    for (int i = 0; i < 300; ++i)
        rows.push_back({.path = QStringLiteral("/h/f%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                        .size = 100 + i,
                        .modified = kNow - 1000 - i,
                        .group = "Documents"});
    rows.push_back({.path = "/h/big.pdf", .size = 1, .modified = kNow - 5000, .group = "PDF"});
    makeSet(rows);
    chat.resultSet->exclude(idOf("big.pdf"));
    // Each call adds 120, capped at the 301 files in the list: 120 becomes 240, then 360 is cut to
    // 301, where it stays.
    for (int expected : {240, 301, 301}) { // the excluded file still shows in the list
        chat.resultSet->loadMore();
        EXPECT_EQ(chat.resultSet->displayLimit, expected);
    }
    chat.resultSet->clearSelection();
    for (const char* name : {"f000.txt", "f001.txt", "f299.txt"})
        chat.resultSet->toggleSelection(idOf(name));

    ASSERT_TRUE(refine("sort by size"));
    EXPECT_EQ(chat.resultSet->displayLimit, 120);
    // Sorting moves the files but leaves the selected ids alone, so they come back by size: 399,
    // 101 and 100 bytes.
    EXPECT_EQ(fileNames(chat.resultSet->selectedFiles()), (QStringList{"f299.txt", "f001.txt", "f000.txt"}));

    // Raises the limit again, so that the 120 below is the work of the next request and not left
    // over from the sort.
    chat.resultSet->loadMore();
    ASSERT_TRUE(refine("without f299"));
    EXPECT_EQ(chat.resultSet->displayLimit, 120);
    EXPECT_EQ(fileNames(chat.resultSet->selectedFiles()), (QStringList{"f001.txt", "f000.txt"}));
    // The count is of files not excluded, whatever is selected: 301 less big.pdf from before and
    // f299.txt from now. Exclusions add up.
    EXPECT_EQ(lastReply(), QString::fromUtf8("Updated the working set — 299 files remain selected."));
}

TEST_F(RefinementTest, CaptureBoundsAndPlacesNeedPhotoMetadata)
{
    const qint64 old = kNow - 900 * kDay; // modification times play no part for photo words
    std::vector<IndexRows::Row> rows;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        rows.push_back({.path = QStringLiteral("/p/%1.jpg").arg(name), .modified = old - int(rows.size()),
                        .group = "Images"});
    makeSet(rows);
    auto meta = [](std::optional<double> takenAt, const QString& place) {
        ImageMeta m;
        m.make = QStringLiteral("Canon");
        m.takenAt = takenAt;
        m.place = place;
        return m;
    };
    // Builds local time, which the fixture pins to UTC, so these times line up with the bounds
    // read from the requests.
    auto at = [](int y, int m, int d, int h = 0) {
        return double(QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch());
    };
    store.saveImageMeta("/p/a.jpg", meta(at(2023, 12, 10, 12), "Sydney, Australia"));
    store.saveImageMeta("/p/b.jpg", meta(at(2024, 1, 1), "Paris, France"));
    store.saveImageMeta("/p/c.jpg", meta(std::nullopt, "Sydney")); // no capture time
    // d.jpg has no photo metadata at all.
    store.saveImageMeta("/p/e.jpg", meta(at(2025, 3, 14, 14), QString()));
    store.saveImageMeta("/p/f.jpg", meta(at(2025, 3, 15, 9), "Berlin"));
    const AssistantResultSet original = *chat.resultSet;

    // A photo without a capture time fails any bound on it. So c and d are missing from the dated
    // keeps, yet survive the exclude, which hides only what matches.
    const struct {
        const char* request;
        QStringList visible;
    } cases[] = {
        {"only photos from yesterday", {"e.jpg"}},           // f is taken at or after the upper bound
        {"only photos from last week", {"e.jpg", "f.jpg"}},  // a lower bound alone
        {"exclude photos from last week", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
        {"only photos", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}}, // no bound: no metadata needed
    };
    for (const auto& c : cases) {
        chat.resultSet = original;
        ASSERT_TRUE(refine(c.request)) << c.request;
        EXPECT_EQ(visible(), c.visible) << c.request;
    }

    // An upper bound alone, and places, straight on the matcher (the request
    // reader never fills places).
    RefinementFilter before2024;
    // The upper bound is exclusive: b was taken at exactly this moment and stays out, as do c and
    // d, which have no time.
    before2024.filters.photoTakenBefore = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    EXPECT_EQ(fileNames(refinementMatches(original.files, before2024, &store)), QStringList{"a.jpg"});
    RefinementFilter sydney;
    // One matching place is enough, so nowhere rules nothing out. Case is ignored and a part
    // suffices, which finds both "Sydney, Australia" and "Sydney".
    sydney.filters.places = {"SYDNEY", "nowhere"};
    EXPECT_EQ(fileNames(refinementMatches(original.files, sydney, &store)), (QStringList{"a.jpg", "c.jpg"}));
    RefinementFilter anyPlace;
    // Empty text is part of every place, so even e, saved without one, matches; d drops out
    // because it has no metadata.
    anyPlace.filters.places = {""}; // a missing place name reads as empty text
    EXPECT_EQ(fileNames(refinementMatches(original.files, anyPlace, &store)),
              (QStringList{"a.jpg", "b.jpg", "c.jpg", "e.jpg", "f.jpg"}));
    // Without a store no photo shows metadata.
    EXPECT_TRUE(refinementMatches(original.files, sydney, nullptr).isEmpty());
}

TEST_F(RefinementTest, TermsDropRefinementAndFilterWords)
{
    // Photos turns into the group, while the refinement, filler and date words are dropped. What
    // is left is lowercased and stripped of accents, so Café gives cafe.
    const RefinementFilter f =
        refinementFilter(QString::fromUtf8("Keep only the Café invoices without photos from last summer"), world.now);
    EXPECT_EQ(f.terms, (QStringList{"cafe", "invoices"}));
    EXPECT_EQ(f.filters.group, "Images");
}

TEST_F(RefinementTest, ResolvingANamedSource)
{
    auto root = [](const char* name, const char* path, bool selected) {
        SuggestedRoot r;
        r.name = QString::fromUtf8(name);
        r.path = QString::fromUtf8(path);
        r.selected = selected;
        return r;
    };
    // Each selected root is tried by name, path and last path component before the next one. So
    // pictures finds the Photos root through the end of its path before reaching the root named
    // Pictures.
    world.roots = {root("Work", "/Volumes/Work", true), root("Old", "/mnt/old", false),
                   root("Photos", "/home/ann/Pictures", true), root("Pictures", "/srv/pictures", true)};
    // The folder depends on the home in use, so it is asked for here. Without the assertions, a
    // missing folder would equal a missing answer and the downloads cases would prove nothing.
    const std::optional<QString> downloads = AssistantQueryParser::systemHomeFolders().downloads;
    ASSERT_TRUE(downloads.has_value());
    ASSERT_FALSE(downloads->isEmpty());
    // A name that fits a selected root wins over the request: photos is taken although the request
    // says downloads.
    const struct {
        std::optional<QString> name;
        const char* request;
        std::optional<QString> folder;
    } cases[] = {
        {"work", "", "/Volumes/Work"},                  // by name
        {"/VOLUMES/WORK", "", "/Volumes/Work"},         // by path
        {"pictures", "", "/home/ann/Pictures"},         // last component, in the sources' order
        {"photos", "largest in downloads", "/home/ann/Pictures"},
        {"old", "old stuff", std::nullopt},             // not selected: falls through to the request
        {"old", "largest files in downloads", downloads},
        {"/mnt/old", "", "/mnt/old"},                   // unmatched absolute names come back as given
        {"/Volumes/Archive", "", "/Volumes/Archive"},
        {"Archive", "", std::nullopt},
        {std::nullopt, "largest files in downloads", downloads},
        {std::nullopt, "largest files", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveAssistantSource(c.name, QString::fromUtf8(c.request), world), c.folder)
            << c.name.value_or("<none>").toStdString() << " / " << c.request;
}

} // namespace
