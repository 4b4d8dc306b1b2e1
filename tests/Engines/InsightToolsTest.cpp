// The assistant's reading tools on a real index and real files in a
// temporary home: the dispatcher, each tool's texts, the limits, and that a
// tool reads only indexed files in a chosen source.
#include "Model/Engines/FileLine.h"
#include "Model/Engines/InsightTools.h"
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Enrichment/Content.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

// Dash used in the expected texts below; fromUtf8 turns its UTF-8 bytes into a single QChar, so it
// can be joined to plain literals with +.
const QString kDash = QString::fromUtf8("\u2014");

// Gives each test its own temporary home, index and tools, since GoogleTest builds a new fixture
// object per test. A test fills the index through put, may choose a scope with tools->setScope,
// then calls run and compares both halves of the answer: the result and the short activity line.
// Members are destroyed in reverse order, so tools goes before the store and roots it refers to,
// and home goes last.
class InsightToolsTest : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    // Folders the tools may read from. The roots service captures this and returns the current
    // list at the time of the call, not a copy made in SetUp.
    QStringList roots;
    std::unique_ptr<InsightTools> tools;

    void SetUp() override
    {
        // Documents is the one chosen source. Tests put files under Other or .ssh in the same home
        // to have indexed files that lie outside it.
        roots = {docs()};
        InsightTools::Services s;
        s.roots = [this] { return roots; };
        // Stands in for an embedding model with a fixed two-number vector, the second being the
        // text length modulo 7: "zebra" gives {1, 5} and "lighthouse" gives {1, 3}. It needs no
        // model and is repeatable, but says nothing about meaning, so expected passages must not
        // rest on semantic closeness. Empty text has no vector.
        s.embed = [](const QString& t) -> std::optional<Retrieval::Vector> {
            if (t.isEmpty())
                return std::nullopt;
            return Retrieval::Vector{1.0f, float(t.size() % 7)};
        };
        // Uses the real extraction and keeps just its text; a file without extractable text stays
        // nullopt, which the blob.bin cases rely on.
        s.extractText = [](const QString& path, const QString& ext) -> std::optional<QString> {
            const auto x = Content::extractText(path, ext);
            return x ? std::optional<QString>(x->text) : std::nullopt;
        };
        tools = std::make_unique<InsightTools>(store, std::move(s));
    }

    QString docs() const { return home.home() + "/Documents"; }

    // Writes (when `bytes` is given) and indexes a file; its index row.
    ScannedFile put(const QString& path, const std::optional<QByteArray>& bytes, std::optional<QString> group = {},
                    double modified = 1'700'000'000)
    {
        // With nullopt nothing is written, so the row may describe a file that is absent from disk
        // or a link made beforehand. An empty QByteArray still writes a file.
        if (bytes)
            EXPECT_TRUE(writeFile(path, *bytes));
        ScannedFile f;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        // Size and modification time come from the arguments, not from the disk, so sorting and
        // filtering tests control them exactly. A row put without bytes has size 0 whatever lies
        // at the path.
        f.size = bytes ? bytes->size() : 0;
        f.group = std::move(group);
        f.modified = modified;
        store.indexSingle(f);
        // Hands back the row as the store holds it, so scopes and expected lines are built from
        // what a tool would find in the index.
        const std::optional<ScannedFile> row = store.fileRow(path);
        EXPECT_TRUE(row.has_value()) << path.toStdString();
        // A missing row has already failed the expectation above; falling back to f lets the test
        // run on instead of throwing on an empty optional.
        return row.value_or(f);
    }

    ToolAnswer run(const QString& name, const QJsonObject& args = {}) { return tools->run(name, args); }
};

// The file names of a listing result, line by line after its header.
QStringList listedNames(const QString& result)
{
    QStringList out;
    const QStringList lines = result.split('\n');
    // Starts at 1 to skip the header, then takes what stands before the first middle dot
    // separator. A one-line answer such as "No files match" gives an empty list, while a closing
    // hint line would be counted as a name.
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << lines[i].section(QString::fromUtf8(" \u00B7 "), 0, 0);
    return out;
}

// Tool names must match exactly: other case, a space on either side and an empty name are all
// unknown. The result quotes the name, while the activity line carries it bare, so an empty name
// leaves a trailing space there.
TEST_F(InsightToolsTest, UnknownNamesAreAnsweredWithTheNameAsPassed)
{
    for (const QString& name : QStringList{"LIST_SCOPE", "list_scope ", " read_chunk", "", "delete_file"}) {
        EXPECT_EQ(run(name), (ToolAnswer{"Unknown tool '" + name + "'.", "Unknown tool " + name}))
            << name.toStdString();
    }
    // The folder tools and sql_query are dispatched, never unknown.
    for (const QString& name : QStringList{"folder_inventory", "list_folder_children", "folder_breakdown", "scoped_files",
                                "type_breakdown", "analyze_folder", "sql_query"})
        EXPECT_FALSE(run(name, {{"path", docs()}}).result.startsWith("Unknown tool")) << name.toStdString();
}

TEST_F(InsightToolsTest, ListScopeShowsAtMostAHundredFiles)
{
    EXPECT_EQ(run("list_scope"),
              (ToolAnswer{"The scope is empty " + kDash + " no files are selected or shared.", "Listed scope (empty)"}));

    const ScannedFile one = put(docs() + "/a.txt", QByteArray("alpha"));
    tools->setScope({one});
    EXPECT_EQ(run("list_scope"), (ToolAnswer{"IN-SCOPE FILES (1 total):\n" + FileLine::of(one), "Listed the 1 in-scope files"}));

    // Tests both sides of the limit. 100 files give a header and 100 lines, 101 in total; 101
    // files give a header, 100 lines and a closing hint, 102 in total.
    for (int n : {100, 101}) {
        std::vector<ScannedFile> files;
        for (int i = 0; i < n; ++i) {
            // Copies of one indexed row under invented names. They have no rows of their own, so
            // this also shows that the listing is made from the scope as set and not looked up in
            // the index.
            ScannedFile f = one;
            f.name = QStringLiteral("f%1.txt").arg(i);
            files.push_back(f);
        }
        tools->setScope(files);
        const ToolAnswer a = run("list_scope");
        const QStringList lines = a.result.split('\n');
        EXPECT_EQ(a.activity, QStringLiteral("Listed the %1 in-scope files").arg(n));
        if (n == 100) {
            EXPECT_EQ(lines.first(), "IN-SCOPE FILES (100 total):");
            EXPECT_EQ(lines.size(), 101);
            EXPECT_TRUE(lines.last().startsWith("f99.txt"));
        } else {
            EXPECT_EQ(lines.first(), "IN-SCOPE FILES (101 total, first 100 shown):");
            EXPECT_EQ(lines.size(), 102);
            EXPECT_TRUE(lines[100].startsWith("f99.txt"));
            EXPECT_EQ(lines.last(), QString::fromUtf8("\u2026 use search_index to narrow further."));
        }
    }
}

TEST_F(InsightToolsTest, SearchIndexParsesTheRequestAndClampsItsLimit)
{
    EXPECT_EQ(run("search_index", {{"query", "  \n "}}), (ToolAnswer{"search_index needs a query.", "Empty index search"}));
    // 120 matches exceed the upper limit of 100, so the cap shows. Each file is one second newer
    // than the one before, which fixes the newest-first order. None is written to disk, as the
    // search needs just the index.
    for (int i = 0; i < 120; ++i)
        put(docs() + QStringLiteral("/report-%1.txt").arg(i), std::nullopt, QStringLiteral("Documents"), 1'700'000'000 + i);

    // Pairs a requested limit with the hits expected. Whole numbers are clamped to 1 through 100,
    // so -4 becomes 1 and 500 becomes 100. A string or a fraction counts as no limit and gives the
    // default of 20.
    const struct {
        QJsonValue limit;
        int hits;
    } limits[] = {{QJsonValue(), 20}, {0, 1}, {-4, 1}, {7, 7}, {500, 100}, {"50", 20}, {2.5, 20}};
    for (const auto& c : limits) {
        // The spaces around the word check that the query is trimmed before it is searched and
        // quoted in the answer.
        QJsonObject args{{"query", " report "}};
        // The null entry means the argument is left out altogether, not passed as a JSON null.
        if (!c.limit.isNull())
            args["limit"] = c.limit;
        const ToolAnswer a = run("search_index", args);
        EXPECT_TRUE(a.result.startsWith(QStringLiteral("FILES MATCHING \"report\" (%1):\n").arg(c.hits))) << a.result.toStdString();
        EXPECT_EQ(listedNames(a.result).size(), c.hits);
        EXPECT_EQ(a.activity, QString::fromUtf8("Searched index for \u201Creport\u201D \u2014 %1 hit%2")
                                  .arg(c.hits)
                                  .arg(c.hits == 1 ? "" : "s"));
    }
    // Newest first, as the parsed request sorts by default.
    EXPECT_EQ(listedNames(run("search_index", {{"query", "report"}, {"limit", 2}}).result),
              (QStringList{"report-119.txt", "report-118.txt"}));
    // A sort word of the request orders the hits (and, as every word the
    // parser keeps, must also occur).
    put(docs() + QStringLiteral("/oldest report b.txt"), std::nullopt, QStringLiteral("Documents"), 1'600'000'100);
    // File a is 100 seconds older than file b, so with a limit of 1 the answer shows that "oldest"
    // reversed the order; newest first would give b.
    put(docs() + QStringLiteral("/oldest report a.txt"), std::nullopt, QStringLiteral("Documents"), 1'600'000'000);
    EXPECT_EQ(listedNames(run("search_index", {{"query", "oldest report"}, {"limit", 1}}).result),
              (QStringList{"oldest report a.txt"}));
    // The two older files also contain "report", but without a sort word the newest hit leads
    // again.
    EXPECT_EQ(listedNames(run("search_index", {{"query", "report"}, {"limit", 1}}).result),
              (QStringList{"report-119.txt"}));

    EXPECT_EQ(run("search_index", {{"query", "zzqx"}}),
              (ToolAnswer{"No files in the index match \"zzqx\".",
                          QString::fromUtf8("Searched index for \u201Czzqx\u201D \u2014 no hits")}));
}

TEST_F(InsightToolsTest, SearchIndexForPhotosOfAKnownPlaceSearchesThatPlace)
{
    // Neither image has a place in its file name, so a hit for Oslo can come only from the stored
    // image metadata. The notes file has the word in its name but is no picture, and so must be
    // absent from the photo search.
    put(docs() + "/IMG_0001.jpg", std::nullopt, QStringLiteral("Images"));
    put(docs() + "/IMG_0002.jpg", std::nullopt, QStringLiteral("Images"));
    put(docs() + "/oslo-notes.txt", std::nullopt, QStringLiteral("Documents"));
    ImageMeta oslo;
    oslo.place = QStringLiteral("Oslo");
    store.saveImageMeta(docs() + "/IMG_0001.jpg", oslo);
    ImageMeta bergen;
    bergen.place = QStringLiteral("Bergen");
    store.saveImageMeta(docs() + "/IMG_0002.jpg", bergen);

    EXPECT_EQ(listedNames(run("search_index", {{"query", "photos from Oslo"}}).result), QStringList{"IMG_0001.jpg"});
    // Without a word for pictures the place is a plain keyword.
    EXPECT_EQ(listedNames(run("search_index", {{"query", "Oslo"}}).result), QStringList{"oslo-notes.txt"});
}

TEST_F(InsightToolsTest, SearchFilesBuildsItsFiltersFieldByField)
{
    // Noon in UTC keeps the three dates independent of the time zone of the machine running the
    // test.
    const double jan = QDateTime(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const double jun = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    const double sep = QDateTime(QDate(2024, 9, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    // Sizes and dates are chosen to give different orders: newest first is c, b, a, while largest
    // first is b, c, a. A sort that is ignored therefore shows up in the names.
    put(docs() + "/a.pdf", QByteArray(1000, 'a'), QStringLiteral("PDF"), jan);
    put(docs() + "/b.txt", QByteArray(5000, 'b'), QStringLiteral("Documents"), jun);
    put(docs() + "/c.txt", QByteArray(3000, 'c'), QStringLiteral("Documents"), sep);

    // Each case pairs arguments with the names expected in order. An argument of the wrong type or
    // form is dropped on its own and the others still count: "biggest", "Largest", a size given as
    // a string, a date without a time, a limit of "2" and a "yes" for a boolean change nothing. A
    // type group is trimmed, and a blank one is no filter. The bound 2024-03-01T00:00:00+02:00 is
    // 22:00 UTC the day before, and with the July bound leaves just the file from June. A limit of
    // 0 is raised to 1.
    const struct {
        QJsonObject args;
        QStringList names;
    } cases[] = {
        {{}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"sort", "largest"}}, {"b.txt", "c.txt", "a.pdf"}},
        {{{"sort", "biggest"}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"sort", "Largest"}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"min_bytes", 2000}}, {"c.txt", "b.txt"}},
        {{{"min_bytes", 2999.9}, {"max_bytes", 4000}}, {"c.txt"}},
        {{{"min_bytes", "2000"}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"type_group", "   "}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"type_group", " PDF\n"}}, {"a.pdf"}},
        {{{"modified_after", "2024-03-01"}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"modified_after", "2024-03-01T00:00:00Z"}}, {"c.txt", "b.txt"}},
        {{{"modified_after", "2024-03-01T00:00:00+02:00"}, {"modified_before", "2024-07-01T00:00:00Z"}}, {"b.txt"}},
        {{{"source", home.home() + "/Other"}}, {}},
        {{{"limit", 0}}, {"c.txt"}},
        {{{"limit", "2"}}, {"c.txt", "b.txt", "a.pdf"}},
        {{{"keywords", "b"}, {"probable_duplicates_only", "yes"}}, {"b.txt"}},
        // Wildcards and quotes are plain characters.
        {{{"keywords", "%"}}, {}},
        {{{"keywords", "b_txt"}}, {}},
        {{{"keywords", "\"b"}}, {}},
    };
    for (const auto& c : cases) {
        const ToolAnswer a = run("search_files", c.args);
        // The arguments as compact JSON label a failure, since the cases have no names.
        const QString args = QString::fromUtf8(QJsonDocument(c.args).toJson(QJsonDocument::Compact));
        // An empty result has its own sentence and no header, so it is compared whole.
        if (c.names.isEmpty()) {
            EXPECT_EQ(a, (ToolAnswer{"No files match the structured filters.", "Structured search " + kDash + " no hits"}))
                << args.toStdString();
            continue;
        }
        EXPECT_TRUE(a.result.startsWith(QStringLiteral("STRUCTURED FILE RESULTS (%1):\n").arg(c.names.size())))
            << args.toStdString();
        EXPECT_EQ(listedNames(a.result), c.names) << args.toStdString();
        // Always "hits", also for one.
        EXPECT_EQ(a.activity, QStringLiteral("Structured search ") + kDash + QStringLiteral(" %1 hits").arg(c.names.size()));
    }
}

// Needs no fixture, as the parser is called directly without a store or files. search_files drops
// a date bound that is not a full moment, as its date-only case shows.
TEST(InsightTextTest, OnlyFullInternetDateTimesAreMoments)
{
    const QDateTime ten = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    // Accepted are date, T, time with seconds, and Z or an offset. 12:00 at +02:00 and 05:30 at
    // -04:30 are both 10:00 UTC, and QDateTime compares moments, so they equal ten. Refused are a
    // missing zone, a space for the T, missing seconds, fractions of a second, a day or hour that
    // does not exist and a leading space.
    const struct {
        const char* text;
        std::optional<QDateTime> moment;
    } cases[] = {
        {"2024-03-01T10:00:00Z", ten},
        {"2024-03-01T12:00:00+02:00", ten},
        {"2024-03-01T05:30:00-04:30", ten},
        {"2024-03-01", std::nullopt},
        {"2024-03-01T10:00:00", std::nullopt},
        {"2024-03-01 10:00:00Z", std::nullopt},
        {"2024-03-01T10:00Z", std::nullopt},
        {"2024-03-01T10:00:00.250Z", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-03-01T24:00:00Z", std::nullopt},
        {" 2024-03-01T10:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsightText::internetDateTime(QString::fromUtf8(c.text)), c.moment) << c.text;
}

TEST_F(InsightToolsTest, ReadChunkPagesThroughTextByCharacters)
{
    const QByteArray fifty = QByteArray("0123456789").repeated(5);
    const QString a = docs() + "/a.txt";
    put(a, fifty);
    // Without offset and length the reading starts at 0 and stops at the end of the text. The end
    // is exclusive: 0..<50 covers characters 0 to 49.
    EXPECT_EQ(run("read_chunk", {{"path", a}}),
              (ToolAnswer{"TEXT of a.txt [chars 0..<50 of 50]:\n" + QString::fromLatin1(fifty),
                          QString::fromUtf8("Read a.txt (chars 0\u201350 of 50)")}));

    const QString big = docs() + "/big.txt";
    put(big, QByteArray(13000, 'x'));
    // Expected ranges after clamping. An offset of 60 in 50 characters becomes 50 and gives an
    // empty page, and a negative one becomes 0. A length below 1 becomes 1, and one of 50000 is
    // cut to 12000. Without a length 4000 characters are read, or fewer at the end: 12500 to
    // 13000. Strings, booleans and the fraction 10.5 count as not given.
    const struct {
        QString path;
        QJsonObject args;
        int start, end, total;
    } cases[] = {
        {a, {{"offset", 10}, {"length", 5}}, 10, 15, 50},
        {a, {{"offset", 60}}, 50, 50, 50},
        {a, {{"offset", -5}, {"length", 3}}, 0, 3, 50},
        {a, {{"length", 0}}, 0, 1, 50},
        {a, {{"offset", 49}, {"length", -3}}, 49, 50, 50},
        {a, {{"offset", "10"}, {"length", true}}, 0, 50, 50},
        {a, {{"offset", 10.5}, {"length", 1e300}}, 0, 50, 50},
        {big, {{"length", 50000}}, 0, 12000, 13000},
        {big, {{"offset", 12500}}, 12500, 13000, 13000},
        {big, {}, 0, 4000, 13000},
    };
    for (const auto& c : cases) {
        QJsonObject args = c.args;
        args["path"] = c.path;
        const ToolAnswer r = run("read_chunk", args);
        const QString name = QFileInfo(c.path).fileName();
        EXPECT_TRUE(r.result.startsWith(
            QStringLiteral("TEXT of %1 [chars %2..<%3 of %4]:\n").arg(name).arg(c.start).arg(c.end).arg(c.total)))
            << r.result.left(60).toStdString();
        // Counts what follows the header's line feed, so the header's range must agree with the
        // text really returned. The files are ASCII, so QString size equals the number of
        // characters.
        EXPECT_EQ(r.result.size() - r.result.indexOf('\n') - 1, c.end - c.start);
    }

    // A thumbs-up with a skin tone is one position.
    const QString emoji = docs() + "/e.txt";
    // The thumb and its skin tone are two code points and four UTF-16 units, yet the total is 3:
    // a, the emoji, b. Paging by QString index would cut the emoji apart.
    put(emoji, QString::fromUtf8("a\U0001F44D\U0001F3FDb").toUtf8());
    EXPECT_EQ(run("read_chunk", {{"path", emoji}, {"offset", 1}, {"length", 1}}).result,
              QString::fromUtf8("TEXT of e.txt [chars 1..<2 of 3]:\n\U0001F44D\U0001F3FD"));

    // The length is passed explicitly because these are raw bytes, not text. No text comes out of
    // them, and the answer names both possible reasons without telling them apart.
    put(docs() + "/blob.bin", QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(run("read_chunk", {{"path", docs() + "/blob.bin"}}),
              (ToolAnswer{"Couldn't extract text from blob.bin (unsupported type or empty).", "No text in blob.bin"}));
}

// Refusals of every tool that opens a file given by path.
TEST_F(InsightToolsTest, FilesTheAccessRuleRefusesAreNeverRead)
{
    // The key is indexed like an ordinary file, so its refusal cannot come from a missing row.
    const QString secret = home.home() + "/.ssh/id_ed25519";
    put(secret, QByteArray("PRIVATE KEY"));
    // Nothing has been written to Documents yet, and the symbolic link needs its folder to exist.
    ASSERT_TRUE(QDir().mkpath(docs()));
    ASSERT_TRUE(QFile::link(secret, docs() + "/key.txt"));
    // Indexes the link under its own path in the source. Index and folder both speak for it, so a
    // refusal has to come from where the link leads.
    put(docs() + "/key.txt", std::nullopt);
    const QString outside = home.home() + "/Other/notes.txt";
    put(outside, QByteArray("outside the sources"));
    // With a summary stored for the outside file, get_summary has something to give away; it must
    // check access before it answers from the store.
    store.saveAnalysis(outside, "a summary of outside", {"Tag"}, "text");
    const QString gone = docs() + "/gone.txt";
    // The file is indexed while it exists and deleted afterwards, which leaves a row with nothing
    // on disk behind it.
    put(gone, QByteArray("was here"));
    QFile::remove(gone);
    put(docs() + "/unindexed.txt", std::nullopt);
    writeFile(docs() + "/loose.txt", "not in the index");

    // Covers the key itself, a symbolic link to it, a file outside the sources, a deleted file, a
    // file that was never indexed, a relative path and an empty one. Both tools must give the same
    // refusal, so the answer does not tell which reason applied.
    for (const QString& path : {secret, docs() + "/key.txt", outside, gone, docs() + "/loose.txt", QString("Documents/x.txt"),
                                QString()}) {
        for (const char* tool : {"read_chunk", "get_summary"}) {
            EXPECT_EQ(run(tool, {{"path", path}}), (ToolAnswer{ToolAccess::refusal(path), "Not accessible"}))
                << tool << " " << path.toStdString();
        }
        // The paths left out here have no index row. retrieve_passages ignores such paths instead
        // of refusing them, as the retrieval test shows with /nowhere/x.txt.
        if (!path.isEmpty() && path != "Documents/x.txt" && path != docs() + "/loose.txt")
            EXPECT_EQ(run("retrieve_passages", {{"question", "private key"}, {"paths", QJsonArray{path}}}),
                      (ToolAnswer{ToolAccess::refusal(path), "Not accessible"}))
                << path.toStdString();
    }
}

// A second name (a hard link) in a source is never read: one of the private
// key is refused as the key is, one of any other file with its own reason.
TEST_F(InsightToolsTest, HardLinksInASourceAreNeverRead)
{
    const QString secret = home.home() + "/.ssh/id_ed25519";
    put(secret, QByteArray("PRIVATE KEY"));
    const QString outside = home.home() + "/Other/notes.txt";
    put(outside, QByteArray("outside the sources"));
    // Comes before the links because writing plain.txt also brings the Documents folder into
    // being, which ::link needs. It is the one file in the scope that may be read.
    std::vector<ScannedFile> scope = {put(docs() + "/plain.txt", QByteArray("plain words"))};
    for (const auto& [target, link] : {std::pair{secret, docs() + "/key.txt"}, std::pair{outside, docs() + "/notes.txt"}}) {
        // Both names must be on the same file system for a hard link, which holds as both are
        // inside the temporary home. A result of 0 means success.
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        scope.push_back(put(link, std::nullopt));
        // Stored under the link's own path, so get_summary would find an analysis if it did not
        // refuse first.
        store.saveAnalysis(link, "a summary of the linked file", {"Tag"}, "text");
    }
    tools->setScope(scope);

    // The link to the key gets the general refusal, while the link to ordinary notes gets one that
    // explains the hard links.
    const struct {
        QString path;
        QString refusal;
    } cases[] = {
        {docs() + "/key.txt", ToolAccess::refusal(docs() + "/key.txt")},
        {docs() + "/notes.txt",
         docs() + "/notes.txt is not accessible: the file has other names (hard links), so it is not read from a "
                  "shared folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const char* tool : {"read_chunk", "get_summary"})
            EXPECT_EQ(run(tool, {{"path", c.path}}), (ToolAnswer{c.refusal, "Not accessible"})) << tool;
        EXPECT_EQ(run("retrieve_passages", {{"question", "private key"}, {"paths", QJsonArray{c.path}}}),
                  (ToolAnswer{c.refusal, "Not accessible"}));
    }
    // Over the whole scope they are passed over.
    const ToolAnswer all = run("retrieve_passages", {{"question", "words key outside"}});
    // The question has a word from each of the three files, so the linked texts are missing
    // because they were passed over, not because they failed to match.
    EXPECT_TRUE(all.result.contains("plain words")) << all.result.toStdString();
    EXPECT_FALSE(all.result.contains("PRIVATE KEY")) << all.result.toStdString();
    EXPECT_FALSE(all.result.contains("outside the sources")) << all.result.toStdString();
}

TEST_F(InsightToolsTest, GetSummaryReadsTheStoredAnalysis)
{
    const QString a = docs() + "/a.txt";
    const QString b = docs() + "/b.txt";
    const QString c = docs() + "/c.txt";
    put(a, QByteArray("alpha"));
    put(b, QByteArray("beta"));
    put(c, QByteArray("gamma"));
    store.saveAnalysis(a, "Quarterly numbers of Acme.", {"Acme", "Oslo"}, "text");
    // Without tags the TAGS line is left out entirely, along with its line feed.
    store.saveAnalysis(b, "Just beta.", {}, "text");
    EXPECT_EQ(run("get_summary", {{"path", a}}),
              (ToolAnswer{"SUMMARY of a.txt: Quarterly numbers of Acme.\nTAGS: Acme, Oslo", "Read cached summary of a.txt"}));
    EXPECT_EQ(run("get_summary", {{"path", b}}), (ToolAnswer{"SUMMARY of b.txt: Just beta.", "Read cached summary of b.txt"}));
    // The file may be read but has no stored analysis, so the answer is a hint to use other tools
    // and not a refusal.
    EXPECT_EQ(run("get_summary", {{"path", c}}),
              (ToolAnswer{"No cached summary for c.txt " + kDash
                              + " it hasn't been enriched. Use read_chunk or retrieve_passages instead.",
                          "No cached summary for c.txt"}));
}

TEST_F(InsightToolsTest, RetrievePassagesReadsTheScopeOrTheGivenIndexedFiles)
{
    const ScannedFile a = put(docs() + "/a.txt", QByteArray("The zebra budget for next year."));
    const ScannedFile b = put(docs() + "/b.txt", QByteArray("Notes about the lighthouse."));
    const ScannedFile blob = put(docs() + "/blob.bin", QByteArray("\x01\x02", 2));
    // Matches "zebra" as well but lies outside the source, so it would show up as a second passage
    // if the access rule were skipped.
    const ScannedFile outside = put(home.home() + "/Other/zebra.txt", QByteArray("zebra secrets"));

    EXPECT_EQ(run("retrieve_passages", {{"question", " \n"}}),
              (ToolAnswer{"retrieve_passages needs a question.", "Empty retrieval"}));
    // Expected both for an empty scope and for a paths list in which no path is indexed.
    const ToolAnswer none{"No files available to retrieve from.", "Retrieval over empty scope"};
    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra"}}), none);

    tools->setScope({a, outside});
    // A scope file the rule refuses is passed over.
    EXPECT_EQ(run("retrieve_passages", {{"question", " zebra "}}),
              (ToolAnswer{"[a.txt] (" + a.path + ")\nThe zebra budget for next year.",
                          QString::fromUtf8("Retrieved 1 passages for \u201Czebra\u201D")}));
    // An empty paths list means the same as none: the scope is searched.
    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra"}, {"paths", QJsonArray{}}}).result,
              run("retrieve_passages", {{"question", "zebra"}}).result);
    // Indexed files outside the scope, by path, in the order given after the scope's own.
    const ToolAnswer byPath =
        run("retrieve_passages", {{"question", "lighthouse"}, {"paths", QJsonArray{b.path, "/nowhere/x.txt", a.path}}});
    // The unindexed path is dropped, and a.txt yields one passage although it is both in the scope
    // and in the list. It is returned without containing the word, but after b.txt, which does.
    EXPECT_EQ(byPath.activity, QString::fromUtf8("Retrieved 2 passages for \u201Clighthouse\u201D"));
    EXPECT_TRUE(byPath.result.startsWith("[b.txt] (" + b.path + ")\nNotes about the lighthouse.")) << byPath.result.toStdString();
    EXPECT_TRUE(byPath.result.contains("\n\n---\n\n[a.txt] ("));
    // The scope still holds a matching a.txt, yet a list of unindexed paths does not fall back to
    // it.
    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra"}, {"paths", QJsonArray{"/nowhere/x.txt"}}}), none);
    // A paths list with anything but texts counts as absent.
    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra"}, {"paths", QJsonArray{b.path, 3}}}).result,
              run("retrieve_passages", {{"question", "zebra"}}).result);

    // A readable file without text still counts as available, so the answer is that nothing
    // relevant was found in 1 file, not that there were no files.
    tools->setScope({blob});
    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra"}}),
              (ToolAnswer{"No relevant passages found for \"zebra\" in 1 files.",
                          "Retrieved passages " + kDash + " none relevant"}));
}

// One thread swaps the scope between one and three files while the test thread lists it. An answer
// must come from a single state of the scope, so its activity and its lines have to agree.
TEST_F(InsightToolsTest, ScopeReplacementsAreSeenWhole)
{
    const ScannedFile a = put(docs() + "/a.txt", QByteArray("alpha"));
    const std::vector<ScannedFile> one{a}, three{a, a, a};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            tools->setScope(i % 2 ? one : three);
        // Set after the last replacement, so the reading loop runs for as long as the scope is
        // changing.
        stop = true;
    });
    while (!stop) {
        const ToolAnswer r = run("list_scope");
        // The header and n file lines are joined by n line feeds, so one file gives 1 and three
        // give 3. An activity naming 3 files with 1 line feed would mean a mixed state. The empty
        // scope is allowed because a listing may come before the first replacement.
        const qsizetype lines = r.result.count('\n');
        EXPECT_TRUE((r.activity == "Listed the 1 in-scope files" && lines == 1)
                    || (r.activity == "Listed the 3 in-scope files" && lines == 3)
                    || r.activity == "Listed scope (empty)")
            << r.activity.toStdString();
    }
    // The thread uses locals by reference and must end before they do; destroying a std::thread
    // that is still joinable would terminate the program.
    writer.join();
}

TEST(InsightToolsSpecsTest, DescriptionsInDispatchOrderInBothForms)
{
    // The order matters beyond this comparison, as the checks at the end pick tools by position: 2
    // is search_files, 6 is scoped_files and 8 is retrieve_passages.
    QStringList expected{"list_scope",     "search_index",     "search_files",      "folder_inventory",
                         "list_folder_children", "folder_breakdown", "scoped_files", "type_breakdown",
                         "retrieve_passages", "get_summary",     "read_chunk",        "analyze_folder"};
    // sql_query is offered only where locate finds what it needs. Being last, it does not shift
    // the positions of the others.
    if (SqlQueryTool::locate())
        expected << "sql_query";
    const std::vector<InsightTools::Spec> specs = InsightTools::specs();
    QStringList names;
    for (const auto& s : specs)
        names << s.name;
    EXPECT_EQ(names, expected);

    const QJsonArray open = InsightTools::openAISpecs();
    // An assertion rather than an expectation, because the loop and the fixed positions below
    // index by this size.
    ASSERT_EQ(open.size(), qsizetype(specs.size()));
    for (qsizetype i = 0; i < open.size(); ++i) {
        const QJsonObject o = open[i].toObject();
        // QJsonObject returns its keys sorted, so the expected lists are alphabetical. Comparing
        // them whole also rules out extra keys.
        EXPECT_EQ(o.keys(), (QStringList{"function", "type"}));
        EXPECT_EQ(o["type"], "function");
        const QJsonObject fn = o["function"].toObject();
        EXPECT_EQ(fn.keys(), (QStringList{"description", "name", "parameters"}));
        EXPECT_EQ(fn["name"], expected[i]);
        const QJsonObject params = fn["parameters"].toObject();
        EXPECT_EQ(params["type"], "object");
        EXPECT_TRUE(params["properties"].isObject());
        EXPECT_TRUE(params["required"].isArray());
        // Every argument is typed and explained or enumerated.
        for (const QJsonValue& arg : params["properties"].toObject()) {
            const QJsonObject schema = arg.toObject();
            EXPECT_TRUE(schema.contains("type"));
            EXPECT_TRUE(schema.contains("description") || schema.contains("enum"));
        }
    }
    const QJsonObject files = open[2].toObject()["function"].toObject()["parameters"].toObject();
    EXPECT_EQ(files["properties"].toObject()["sort"].toObject()["enum"],
              QJsonArray({"newest", "oldest", "largest", "smallest", "name", "leastUsed"}));
    // No argument of search_files is required, which fits the filter test where empty arguments
    // list everything.
    EXPECT_EQ(files["required"], QJsonArray());
    const QJsonObject passages = open[8].toObject()["function"].toObject()["parameters"].toObject();
    EXPECT_EQ(passages["properties"].toObject()["paths"].toObject()["items"], QJsonObject({{"type", "string"}}));
    EXPECT_EQ(passages["required"], QJsonArray({"question"}));
    EXPECT_EQ(open[6].toObject()["function"].toObject()["parameters"].toObject()["required"],
              QJsonArray({"path", "mode"}));
}

} // namespace
