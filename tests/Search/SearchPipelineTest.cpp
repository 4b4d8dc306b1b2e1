// Query terms, extension queries, offline sources and the name-search choice.
#include "Model/Search/SearchPipeline.h"

#include "Model/Store/SQLiteStore.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

// Checks how query text becomes terms, phrases or an extension filter, and how results are
// ordered, filtered and found. The text-only cases are tables run through SearchPipeline's static
// functions. Where the index matters, a test first writes rows to a SQLiteStore between beginScan
// and finishScan, in a temporary home. The last test then adds document text to the indexed files
// and requires runSearch and combinedSearch to give the same names in the same order.
TEST(SearchPipeline, QueryTerms)
{
    struct Case {
        QString text;
        QStringList terms;
    };
    // Commas and spaces separate terms, and punctuation around a term is stripped, so "..." leaves
    // nothing. A tab does not separate: "one\ttwo" stays one term. Repeats are kept.
    const std::vector<Case> cases = {
        {"report, (final) Q3!", {"report", "final", "Q3"}},
        {"alpha   ,  beta", {"alpha", "beta"}},
        {"...", {}},
        {"one\ttwo", {"one\ttwo"}},
        {"plan plan", {"plan", "plan"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPipeline::queryTerms(c.text), c.terms) << c.text.toStdString();
}

TEST(SearchPipeline, ExtensionQueryAndOfflineSources)
{
    // Declared before the store, so the temporary home exists when the store is built and outlives
    // it.
    TempHome home;
    SQLiteStore store;
    store.beginScan({}, 1);
    // Three files are enough for the bare word "raw" to count as an extension. The single heic
    // file below is not, so "heic" works only with its dot.
    for (int i = 0; i < 3; ++i) {
        ScannedFile f;
        f.path = QStringLiteral("/p/%1.RAW").arg(i);
        f.name = QStringLiteral("%1.RAW").arg(i);
        f.ext = QStringLiteral("RAW");
        store.write(f);
    }
    ScannedFile two;
    two.path = QStringLiteral("/p/x.heic");
    two.name = QStringLiteral("x.heic");
    two.ext = QStringLiteral("heic");
    store.write(two);
    store.finishScan(false);

    struct Case {
        QString text;
        std::optional<QString> ext;
    };
    // A leading dot needs no matching file: " .PDF " is trimmed and lower-cased to "pdf" although
    // the index holds none. A second dot or an overlong ending rules the text out.
    const std::vector<Case> cases = {
        {".heic", "heic"},  {" .PDF ", "pdf"},    {".tar.gz", std::nullopt}, {".verylong", std::nullopt},
        {"raw", "raw"},     {"heic", std::nullopt}, {"invoice", std::nullopt}, {"two words", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPipeline::extensionQuery(store, c.text), c.ext) << c.text.toStdString();

    QList<ScannedFile> files;
    // "/media/Photo2" begins with the same characters as the offline "/media/Photo" but is another
    // folder, so a plain prefix comparison would wrongly drop it. The last entry is the offline
    // root itself, which must go as well.
    for (const char* p : {"/media/Photo/a.jpg", "/media/Photo2/b.jpg", "/home/c.jpg", "/media/Photo"}) {
        ScannedFile f;
        f.path = QString::fromUtf8(p);
        files << f;
    }
    const QSet<QString> offline{QStringLiteral("/media/Photo")};
    auto paths = [](const QList<ScannedFile>& l) {
        QStringList out;
        for (const ScannedFile& f : l)
            out << f.path;
        return out;
    };
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, std::nullopt, offline)),
              (QStringList{"/media/Photo2/b.jpg", "/home/c.jpg"}));
    // A scope inside the offline source switches the filter off. The function does not apply the
    // scope itself: files outside it stay in the list.
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, QStringLiteral("/media/Photo/sub"), offline)), paths(files));
    // A scope outside the offline source leaves the filter on, and /home/c.jpg again shows that
    // the scope does not narrow the list.
    EXPECT_EQ(paths(SearchPipeline::dropOfflineResults(files, QStringLiteral("/media/Photo2"), offline)),
              (QStringList{"/media/Photo2/b.jpg", "/home/c.jpg"}));
}

TEST(SearchPipeline, OrderClause)
{
    EXPECT_EQ(SearchPipeline::orderSQL(SortField::modified, false), "file.modified DESC, file.rowid DESC");
    ScannedFile a, b;
    a.id = 2;
    b.id = 1;
    a.modified = b.modified = 5;
    EXPECT_TRUE(SearchPipeline::ordered(b, a, SortField::modified, false)); // equal dates: smaller id first
    // The date decides before the id: a, dated 5, now precedes b, dated 4, despite its larger id.
    b.modified = 4;
    EXPECT_TRUE(SearchPipeline::ordered(a, b, SortField::modified, false));
}

TEST(SearchPipeline, ContentQueryTakesQuotedPartsAsPhrases)
{
    struct Case {
        QString text;
        QStringList words;
        QStringList phrases;
    };
    // Inside quotes, commas and repeated spaces collapse to one space. Empty quotes add nothing,
    // and an unclosed quote runs to the end of the text, so a phrase works while it is still being
    // typed.
    const std::vector<Case> cases = {
        {"landlord", {"landlord"}, {}},
        {"monthly rent", {"monthly", "rent"}, {}},
        {"\"monthly rent\" lease", {"lease"}, {"monthly rent"}},
        {"due \"the  first, day\" \"\" x", {"due", "x"}, {"the first day"}},
        {"\"still typing", {}, {"still typing"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const SearchPipeline::ContentQuery q = SearchPipeline::contentQuery(c.text);
        EXPECT_EQ(q.words, c.words) << c.text.toStdString();
        EXPECT_EQ(q.phrases, c.phrases) << c.text.toStdString();
    }
}

// A document whose name and analysis say nothing of its text is found by the
// words inside it, every word needed, by both searches of Find.
TEST(SearchPipeline, FindsADocumentByTheWordsOfItsText)
{
    TempHome home;
    SQLiteStore store;
    store.beginScan({}, 1);
    for (const char* path : {"/h/docs/scan-0042.pdf", "/h/docs/notes.txt", "/h/other/scan-0043.pdf"}) {
        ScannedFile f;
        f.path = QString::fromLatin1(path);
        // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole string; here
        // "/h/docs/notes.txt" gives "notes.txt", then "txt".
        f.name = f.path.mid(f.path.lastIndexOf('/') + 1);
        f.ext = f.name.mid(f.name.lastIndexOf('.') + 1);
        store.write(f);
    }
    store.finishScan(false);
    // ASSERT_TRUE returns only from this lambda, so a failed save fails the test but the searches
    // below still run.
    auto enrich = [&](const QString& path, const QString& text) {
        SQLiteStore::EnrichmentRows rows;
        rows.method = QStringLiteral("text");
        rows.chunks = std::vector<SQLiteStore::Chunk>{{0, 0, text, {1}}};
        ASSERT_TRUE(store.saveEnrichment(path, rows));
    };
    enrich("/h/docs/scan-0042.pdf", "The landlord lets the flat. The monthly rent is 900 euros.");
    enrich("/h/docs/notes.txt", "rent for the month, paid monthly");
    enrich("/h/other/scan-0043.pdf", "a second landlord");

    auto find = [&](const QString& text, const SearchPipeline::OptText& scope = std::nullopt) {
        SearchPipeline::Query q;
        q.text = text;
        q.scope = scope;
        q.ftsReady = true;
        QStringList names;
        for (const ScannedFile& f : SearchPipeline::runSearch(store, q))
            names << f.name;
        SearchPipeline::Combined c;
        c.terms = SearchPipeline::queryTerms(text);
        c.text = text;
        c.scope = scope;
        c.order = SearchPipeline::orderSQL(SortField::modified, false);
        c.ftsReady = true;
        QStringList combined;
        for (const ScannedFile& f : SearchPipeline::combinedSearch(store, c, {}).rows)
            combined << f.name;
        // Compared before sorting, so both searches must agree on order too. The sort afterwards
        // only frees the expectations below from ranking.
        EXPECT_EQ(combined, names) << text.toStdString();
        names.sort();
        return names;
    };
    EXPECT_EQ(find("landlord"), (QStringList{"scan-0042.pdf", "scan-0043.pdf"}));
    EXPECT_EQ(find("landlord", QStringLiteral("/h/docs")), QStringList{"scan-0042.pdf"});
    // Separate words may stand anywhere: notes.txt has "rent" first and "monthly" last. In quotes
    // they must be adjacent, which leaves only scan-0042.pdf.
    EXPECT_EQ(find("monthly rent"), (QStringList{"notes.txt", "scan-0042.pdf"}));
    EXPECT_EQ(find("\"monthly rent\""), QStringList{"scan-0042.pdf"});
    EXPECT_EQ(find("mortgage"), QStringList{});
    EXPECT_EQ(find("landlord mortgage"), QStringList{});
}
