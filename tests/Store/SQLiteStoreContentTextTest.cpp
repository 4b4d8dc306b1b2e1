// The words inside files: the text rows written with the passages, the word
// index the triggers keep in step, the search over it and the fill of a
// database that has passages but no text rows.
#include "tests/Store/StoreFixture.h"

#include <mutex>
#include <thread>

namespace {

using Chunk = SQLiteStore::Chunk;

SQLiteStore::EnrichmentRows withPassages(const QStringList& texts)
{
    SQLiteStore::EnrichmentRows rows;
    rows.method = QStringLiteral("text");
    std::vector<Chunk> chunks;
    for (const QString& t : texts)
        chunks.push_back(Chunk{int(chunks.size()), 0, t, {1, 0}});
    rows.chunks = std::move(chunks);
    return rows;
}

SQLiteStore::EnrichmentRows withText(const QString& text)
{
    SQLiteStore::EnrichmentRows rows;
    rows.method = QStringLiteral("text");
    rows.text = text;
    return rows;
}

class ContentText : public StoreTest {
protected:
    QStringList found(const QStringList& words, const QStringList& phrases = {},
                      const std::optional<QString>& group = std::nullopt,
                      const std::optional<QString>& scope = std::nullopt)
    {
        QStringList paths = pathsOf(store->searchContent(words, phrases, group, scope, 1000, "file.path ASC"));
        paths.sort();
        return paths;
    }
    // FTS5's own check that the word index holds exactly the words of the text rows.
    bool indexInStep()
    {
        return StoreTestPeer::execOnWriteQueue(*store, "INSERT INTO content_fts(content_fts) VALUES('integrity-check')");
    }
};

} // namespace

TEST_F(ContentText, FindsFilesByEveryWordOfTheirText)
{
    add({entry("/docs/lease.pdf", 10, 1000, QStringLiteral("PDF")), entry("/docs/rent.txt", 10, 2000, "Documents"),
         entry("/docsx/lease copy.pdf", 10, 3000, QStringLiteral("PDF")), entry("/docs/café.md"),
         entry("/docs/folder", 0, 1000, std::nullopt, true)});
    ASSERT_TRUE(store->saveEnrichment("/docs/lease.pdf",
                                      withPassages({"The Landlord lets the flat to the tenant.",
                                                    "The monthly rent is due on the first day."})));
    ASSERT_TRUE(store->saveEnrichment("/docs/rent.txt", withText("Rent, paid monthly by transfer")));
    ASSERT_TRUE(store->saveEnrichment("/docsx/lease copy.pdf", withPassages({"landlord and tenant"})));
    ASSERT_TRUE(store->saveEnrichment("/docs/café.md", withText("Notes from the Café Müller")));
    // A text row for a folder row is never a result.
    ASSERT_TRUE(store->saveEnrichment("/docs/folder", withText("landlord")));

    struct Case {
        const char* what;
        QStringList words;
        QStringList phrases;
        std::optional<QString> group;
        std::optional<QString> scope;
        QStringList paths;
    };
    const std::vector<Case> cases = {
        {"one word, any case", {"LANDLORD"}, {}, {}, {}, {"/docs/lease.pdf", "/docsx/lease copy.pdf"}},
        {"every word, anywhere in the text", {"monthly", "rent"}, {}, {}, {}, {"/docs/lease.pdf", "/docs/rent.txt"}},
        {"words from two passages", {"tenant", "due"}, {}, {}, {}, {"/docs/lease.pdf"}},
        {"a quoted phrase in its order", {}, {"monthly rent"}, {}, {}, {"/docs/lease.pdf"}},
        {"a word it lacks", {"mortgage"}, {}, {}, {}, {}},
        {"one word it lacks among others", {"landlord", "mortgage"}, {}, {}, {}, {}},
        {"the start of the last word", {"landl"}, {}, {}, {}, {"/docs/lease.pdf", "/docsx/lease copy.pdf"}},
        {"the start of an earlier word", {"landl", "tenant"}, {}, {}, {}, {}},
        {"two letters are a whole word", {"la"}, {}, {}, {}, {}},
        {"accents ignored", {"cafe", "muller"}, {}, {}, {}, {"/docs/café.md"}},
        {"no letter or digit", {"&", "--"}, {}, {}, {}, {}},
        {"quotes and operators are words", {"\"landlord\" OR"}, {}, {}, {}, {}},
        {"folder scope", {"landlord"}, {}, {}, QStringLiteral("/docs"), {"/docs/lease.pdf"}},
        {"group", {"rent"}, {}, QStringLiteral("Documents"), {}, {"/docs/rent.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.words, c.phrases, c.group, c.scope), c.paths) << c.what;
}

TEST_F(ContentText, TheQueryQuotesEveryWordAndPhrase)
{
    struct Case {
        QStringList words;
        QStringList phrases;
        QString match;
    };
    const std::vector<Case> cases = {
        {{"monthly", "rent"}, {}, R"("monthly" "rent"*)"},
        {{"rent", "to"}, {}, R"("rent" "to")"},
        {{"to"}, {"monthly rent"}, R"("to" "monthly rent")"},
        {{"say\"hi"}, {}, R"("say""hi"*)"},
        {{"NOT", "&"}, {"!!"}, R"("NOT"*)"},
        {{}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLiteStore::contentMatch(c.words, c.phrases), c.match) << c.match.toStdString();
}

TEST_F(ContentText, ReplacedAndRemovedPassagesTakeTheirWordsAlong)
{
    add({entry("/d/a.pdf"), entry("/d/b.txt"), entry("/e/c.pdf")});
    ASSERT_TRUE(store->saveEnrichment("/d/a.pdf", withPassages({"first draft of the contract"})));
    ASSERT_TRUE(store->saveEnrichment("/d/a.pdf", withPassages({"signed agreement"})));
    EXPECT_TRUE(found({"contract"}).isEmpty());
    EXPECT_EQ(found({"agreement"}), QStringList{"/d/a.pdf"});

    // An enrichment without passages or text leaves the words as they were.
    SQLiteStore::EnrichmentRows bare;
    bare.method = QStringLiteral("text");
    ASSERT_TRUE(store->saveEnrichment("/d/a.pdf", bare));
    EXPECT_EQ(found({"agreement"}), QStringList{"/d/a.pdf"});

    // The passage backlog's writer keeps them in step too.
    store->saveChunks("/d/a.pdf", {Chunk{0, 0, "invoice for the garden", {1}}});
    EXPECT_TRUE(found({"agreement"}).isEmpty());
    EXPECT_EQ(found({"garden"}), QStringList{"/d/a.pdf"});
    store->saveChunks("/d/a.pdf", {});
    EXPECT_TRUE(found({"garden"}).isEmpty());

    // A short file's text, then a blank one.
    ASSERT_TRUE(store->saveEnrichment("/d/b.txt", withText("harbour ferry")));
    EXPECT_EQ(found({"ferry"}), QStringList{"/d/b.txt"});
    ASSERT_TRUE(store->saveEnrichment("/d/b.txt", withText("   ")));
    EXPECT_TRUE(found({"ferry"}).isEmpty());

    // Clean-ups by folder and by path.
    ASSERT_TRUE(store->saveEnrichment("/d/b.txt", withText("harbour ferry")));
    ASSERT_TRUE(store->saveEnrichment("/e/c.pdf", withText("harbour crane")));
    store->deleteUnder("/d", {});
    EXPECT_EQ(found({"harbour"}), QStringList{"/e/c.pdf"});
    store->deleteByPaths({"/e/c.pdf"});
    EXPECT_TRUE(found({"harbour"}).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_text"), 0);
    EXPECT_TRUE(indexInStep());
}

TEST_F(ContentText, SavesWrittenTogetherKeepEachFilesWordsAndTheLastSaveOfAFile)
{
    add({entry("/b/a.txt"), entry("/b/b.pdf"), entry("/b/c.txt")});
    ASSERT_TRUE(store->saveEnrichment("/b/a.txt", withText("old anchor")));

    // The first save takes the writer and waits for the held write queue; the
    // saves queued meanwhile return at once and are written together after it.
    std::unique_lock<std::mutex> hold = StoreTestPeer::holdWriteQueue(*store);
    bool firstSaved = false;
    std::thread first([&] { firstSaved = store->saveEnrichment("/b/c.txt", withText("lighthouse keeper")); });
    while (!StoreTestPeer::enrichmentWriterRunning(*store))
        std::this_thread::yield();
    const auto a1 = store->queueEnrichment("/b/a.txt", withText("new harbour"));
    const auto b = store->queueEnrichment("/b/b.pdf", withPassages({"harbour crane", "quay wall"}));
    const auto a2 = store->queueEnrichment("/b/a.txt", withText("final lantern"));
    const auto c = store->queueEnrichment("/b/c.txt", withText("   "));
    EXPECT_EQ(StoreTestPeer::queuedSaves(*store), 4u);
    hold.unlock();
    first.join();
    EXPECT_TRUE(firstSaved);
    for (const auto& save : {a1, b, a2, c})
        EXPECT_TRUE(store->waitForSave(save));

    // The old row is replaced, a file saved twice keeps its last text, and a
    // blank text takes the file's words away.
    EXPECT_TRUE(found({"anchor"}).isEmpty());
    EXPECT_EQ(found({"harbour"}), QStringList{"/b/b.pdf"});
    EXPECT_EQ(found({"lantern"}), QStringList{"/b/a.txt"});
    EXPECT_EQ(found({"quay"}), QStringList{"/b/b.pdf"});
    EXPECT_TRUE(found({"lighthouse"}).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_text"), 2);
    // The rows are written in the order of their saves, a file saved twice in
    // the place of its last save: the search ranks the newest rows first.
    EXPECT_EQ(column("SELECT path FROM content_text ORDER BY id"), (QStringList{"/b/b.pdf", "/b/a.txt"}));
    EXPECT_TRUE(indexInStep());
}

TEST_F(ContentText, ABatchOfSavesMakesOneSegmentOfTheWordIndex)
{
    // More files than one statement once took, fewer than the writer's queue
    // holds: all of them queued while the writer is held, so they are written
    // in one transaction after the save that holds it.
    const int files = 100;
    QList<ScannedFile> entries{entry("/s/first.txt")};
    for (int i = 0; i < files; ++i)
        entries << entry(QStringLiteral("/s/%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    add(entries);
    std::unique_lock<std::mutex> hold = StoreTestPeer::holdWriteQueue(*store);
    bool firstSaved = false;
    std::thread first([&] { firstSaved = store->saveEnrichment("/s/first.txt", withText("tern colony")); });
    while (!StoreTestPeer::enrichmentWriterRunning(*store))
        std::this_thread::yield();
    std::vector<std::shared_ptr<SQLiteStore::QueuedSave>> queued;
    for (int i = 0; i < files; ++i)
        queued.push_back(store->queueEnrichment(QStringLiteral("/s/%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                                                withPassages({QStringLiteral("gannet %1").arg(i), "skua"})));
    ASSERT_EQ(StoreTestPeer::queuedSaves(*store), size_t(files));
    hold.unlock();
    first.join();
    ASSERT_TRUE(firstSaved);
    for (const auto& save : queued)
        ASSERT_TRUE(store->waitForSave(save));

    // The first save's segment and one for the batch: the batch's words are
    // written out once, at its commit, not once for every statement.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT segid) FROM content_fts_idx"), 2);
    EXPECT_EQ(found({"skua"}).size(), files);
    EXPECT_EQ(found({"gannet", "42"}), QStringList{"/s/042.txt"});
    EXPECT_EQ(found({"tern"}), QStringList{"/s/first.txt"});
    EXPECT_TRUE(indexInStep());
}

TEST_F(ContentText, SegmentsOfTheWordIndexAreMergedOnlyOnceSixteenWait)
{
    // Each save on its own: a transaction, and a segment, each. FTS5 merged
    // them four at a time as they came (once 64 pages of them were written);
    // now a level is merged once it holds 16. Each text has words of its own
    // enough for several pages of the index.
    QList<ScannedFile> entries;
    for (int i = 0; i < 16; ++i)
        entries << entry(QStringLiteral("/w/%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    add(entries);
    const auto save = [&](int i) {
        QStringList words{QStringLiteral("petrel"), QString::number(i)};
        for (int w = 0; w < 3000; ++w)
            words << QStringLiteral("f%1w%2").arg(i).arg(w);
        return store->saveEnrichment(QStringLiteral("/w/%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                     withText(words.join(QLatin1Char(' '))));
    };
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(save(i));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT segid) FROM content_fts_idx"), 15);
    ASSERT_TRUE(save(15));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT segid) FROM content_fts_idx"), 1);
    EXPECT_EQ(found({"petrel"}).size(), 16);
    EXPECT_EQ(found({"petrel", "7"}), QStringList{"/w/07.txt"});
    EXPECT_EQ(found({"f12w2999"}), QStringList{"/w/12.txt"});
    EXPECT_TRUE(indexInStep());

    // A library whose word index still merges as segments come is set so when opened.
    exec(QStringLiteral("INSERT INTO content_fts(content_fts, rank) VALUES('automerge', 4)"));
    store.reset();
    store = std::make_unique<SQLiteStore>();
    EXPECT_EQ(text(QStringLiteral("SELECT v FROM content_fts_config WHERE k = 'automerge'")), QStringLiteral("0"));
}

TEST_F(ContentText, PassagesOfAnEarlierDatabaseAreFilledOnce)
{
    // Passages written as a version without the content search wrote them:
    // more paths than one fill step takes.
    QList<ScannedFile> files;
    for (int i = 0; i < 620; ++i)
        files << entry(QStringLiteral("/old/%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    add(files);
    exec("DELETE FROM meta WHERE key = 'content_text_filled'");
    exec("INSERT INTO chunk(path, ord, start, text, dim, vec) SELECT path, 0, 0, 'lighthouse keeper', 0, x'' "
         "FROM file");
    exec("INSERT INTO chunk(path, ord, start, text, dim, vec) VALUES('/old/0007.txt', 1, 0, 'and his dog', 0, x'')");
    // A file that already has its text keeps it.
    ASSERT_TRUE(store->saveEnrichment("/old/0001.txt", withText("own words")));
    ASSERT_TRUE(found({"lighthouse"}).isEmpty());

    ASSERT_TRUE(store->fillContentText());
    EXPECT_EQ(found({"lighthouse"}).size(), 619);
    EXPECT_EQ(found({"keeper", "dog"}), QStringList{"/old/0007.txt"});
    EXPECT_EQ(found({"own"}), QStringList{"/old/0001.txt"});
    EXPECT_EQ(text("SELECT value FROM meta WHERE key = 'content_text_filled'"), "1");
    EXPECT_TRUE(indexInStep());

    // Filled once: later passages arrive through the writers.
    exec("DELETE FROM content_text WHERE path = '/old/0002.txt'");
    ASSERT_TRUE(store->fillContentText());
    EXPECT_EQ(found({"lighthouse"}).size(), 618);
}
