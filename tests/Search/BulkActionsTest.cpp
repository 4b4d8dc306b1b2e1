// Selection moves and bulk actions of Find on a real index and real files in
// a temporary home, whose Trash receives what is moved.
#include "tests/AppState/AppStateFixture.h"

#include "tests/Search/SearchTestSupport.h"

#include "Model/Thumbnails/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThreadPool>

namespace {

void touchFile(const QString& path)
{
    writeTestFile(path);
}

} // namespace

// Index rows and disk are made to differ on purpose: ghost.txt and id_rsa are indexed but never
// created, so a test can meet a row whose file cannot be moved. The rows go in before start(), and
// the first refresh puts them in displayResults(), where the tests look up their ids.
class BulkActions : public AppStateTest {
protected:
    void SetUp() override
    {
        docs = home.home() + QStringLiteral("/docs");
        touchFile(docs + "/a.txt");
        touchFile(docs + "/b.txt");
        touchFile(docs + "/proj/inner.txt");
        addFiles({fileEntry(docs + "/a.txt"), fileEntry(docs + "/b.txt"), fileEntry(docs + "/proj", 0, true),
                  fileEntry(docs + "/proj/inner.txt"), fileEntry(docs + "/ghost.txt"),
                  fileEntry(home.home() + "/.ssh/id_rsa")});
        start();
        // Lets work queued by the start finish and deliver its events before the executor is
        // replaced below.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->search()->executor = std::make_shared<InlineExecutor>();
        state->find()->suppressFilterRefresh = true;
        state->facts()->setHasEmbeddings(false);
        // The tests read displayResults() without waiting, so the search has to be complete when
        // this returns; that is why the inline executor is set first.
        state->find()->refreshResults();
    }

    qint64 idOf(const QString& path) const
    {
        // Looks only at the rows now shown, so it depends on the refresh in SetUp(). A path that
        // is not shown gives 0.
        for (const ScannedFile& f : state->find()->displayResults())
            if (f.path == path)
                return f.id;
        return 0;
    }

    QString docs;
};

TEST_F(BulkActions, TrashMovesFilesAndFoldersAndRemovesTheirRows)
{
    const qint64 ghost = idOf(docs + "/ghost.txt"); // indexed but gone from disk
    // Four ids with three outcomes: a.txt and proj are moved, ghost.txt fails, and 987654, which
    // is meant to match no row, counts neither as moved nor as failed and leaves the selection.
    state->find()->setSearchSelected({idOf(docs + "/a.txt"), idOf(docs + "/proj"), ghost, 987654});
    // The exposed file is not selected itself; it lies inside proj, so its exposure row must go
    // when the folder is trashed.
    execOnStore(QStringLiteral("INSERT INTO mcp_exposure(path, allow_content) VALUES('%1', 1)").arg(docs + "/proj/inner.txt"));
    state->find()->bulkTrash();
    QCoreApplication::processEvents();

    const QString trash = home.dataHome() + QStringLiteral("/Trash");
    EXPECT_TRUE(QFile::exists(trash + "/files/a.txt"));
    EXPECT_TRUE(QFile::exists(trash + "/files/proj/inner.txt"));
    EXPECT_TRUE(QFile::exists(trash + "/info/a.txt.trashinfo"));
    EXPECT_FALSE(QFile::exists(docs + "/a.txt"));
    EXPECT_TRUE(QFile::exists(docs + "/b.txt"));

    const QString db = Paths::dataFolder() + QStringLiteral("/korvane.sqlite");
    // Trashing proj removes its own row and that of inner.txt below it. The ghost.txt row stays
    // because nothing was moved for it.
    EXPECT_EQ(SqliteFile::queryText(db, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM file ORDER BY name)")),
              "b.txt,ghost.txt,id_rsa");
    EXPECT_EQ(SqliteFile::queryText(db, QStringLiteral("SELECT COUNT(*) FROM mcp_exposure")), "0");

    // The item that could not be moved stays selected and is named.
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{ghost}));
    EXPECT_EQ(state->shell()->toastMsg(), QStringLiteral("Moved 2 to Trash; could not move 1: ghost.txt"));
}

// Pictures beside the text files: one trashed on its own, one inside the
// trashed folder, one kept, and one in a folder whose name starts like it.
class TrashedThumbnails : public BulkActions {
protected:
    void SetUp() override
    {
        // The docs member is still empty here, as BulkActions::SetUp() fills it, so the path is
        // built again. The pictures and their rows must exist before that call starts the app and
        // refreshes the results.
        const QString d = home.home() + QStringLiteral("/docs");
        for (const QString& p : pictures()) {
            QDir().mkpath(QFileInfo(p).absolutePath());
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            ASSERT_TRUE(image.save(p, "PNG"));
        }
        addFiles({fileEntry(d + "/pic.png"), fileEntry(d + "/proj/shot.png"), fileEntry(d + "/keep.png"),
                  fileEntry(d + "/proj2", 0, true), fileEntry(d + "/proj2/next.png")});
        BulkActions::SetUp();
    }

    QStringList pictures() const
    {
        const QString d = home.home() + QStringLiteral("/docs");
        return {d + "/pic.png", d + "/proj/shot.png", d + "/keep.png", d + "/proj2/next.png"};
    }

    // Asks the shared cache for a picture of `path`; true when it answered at once (from memory).
    static bool request(const QString& path)
    {
        bool answered = false, immediate = false;
        ThumbnailCache::shared().request(path, 1, 1, 64, false, [&](const QImage&) { answered = true; });
        // Copied before the wait, so it is true only if the callback ran inside request(). On a
        // miss the wait lets the callback arrive while the locals it refers to still exist, and
        // leaves the picture loaded for the next call.
        immediate = answered;
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return immediate;
    }

    static bool onDisk(const QString& path)
    {
        const ThumbnailCache& cache = ThumbnailCache::shared();
        // The key arguments must equal those used in request(), or this would look for another
        // file name.
        return QFile::exists(cache.dir() + "/" + ThumbnailCache::diskName(ThumbnailCache::key(path, 1, 1, 64, false)));
    }
};

TEST_F(TrashedThumbnails, TrashingAFileOrAFolderDropsTheirThumbnails)
{
    ThumbnailCache& cache = ThumbnailCache::shared();
    QDir().mkpath(cache.dir()); // the process-wide cache may have been made in an earlier test's home
    for (const QString& p : pictures())
        request(p);
    // An answered callback does not show that the thumbnail file is written, so the disk is
    // checked only once the cache is idle.
    cache.waitForIdle();
    for (const QString& p : pictures()) {
        // Shows that each picture is cached both on disk and in memory first; otherwise the checks
        // for dropped thumbnails could pass without anything having been dropped.
        ASSERT_TRUE(onDisk(p)) << p.toStdString();
        ASSERT_TRUE(request(p)) << "in memory: " << p.toStdString();
    }

    state->find()->setSearchSelected({idOf(docs + "/pic.png"), idOf(docs + "/proj")});
    state->find()->bulkTrash();
    QCoreApplication::processEvents();
    cache.waitForIdle();
    ASSERT_EQ(state->shell()->toastMsg(), QStringLiteral("Moved 2 to Trash"));

    for (const QString& gone : {docs + "/pic.png", docs + "/proj/shot.png"}) {
        // The disk is checked before the request, because a request that misses may load and store
        // a thumbnail again.
        EXPECT_FALSE(onDisk(gone)) << gone.toStdString();
        EXPECT_FALSE(request(gone)) << "no longer in memory: " << gone.toStdString();
    }
    // "/docs/proj2/next.png" begins with "/docs/proj" but not with "/docs/proj/", so dropping a
    // folder's thumbnails has to match whole path parts.
    for (const QString& kept : {docs + "/keep.png", docs + "/proj2/next.png"}) {
        EXPECT_TRUE(onDisk(kept)) << kept.toStdString();
        EXPECT_TRUE(request(kept)) << kept.toStdString();
    }
}

TEST_F(BulkActions, SharingSkipsSensitivePaths)
{
    QList<ScannedFile> picked;
    for (const ScannedFile& f : state->find()->displayResults())
        if (f.name == "a.txt" || f.name == "id_rsa")
            picked << f;
    // Both files must be picked, or the test would not show that id_rsa is left out while a.txt
    // beside it is still shared.
    ASSERT_EQ(picked.size(), 2);
    state->access()->nominateAll(picked);
    EXPECT_EQ(state->access()->nominated(), (QSet<qint64>{idOf(docs + "/a.txt")}));
    EXPECT_EQ(dbText(QStringLiteral("SELECT path FROM mcp_exposure")), docs + "/a.txt");
    EXPECT_TRUE(state->shell()->toastMsg().value_or(QString()).contains("id_rsa"));
}

TEST_F(BulkActions, SelectionMovesAndRanges)
{
    const auto& rows = state->find()->displayResults();
    ASSERT_GE(rows.size(), 3);
    state->find()->setSelectedFileID(std::nullopt);
    state->find()->moveSelection(1); // no selection counts as the first row
    EXPECT_EQ(state->find()->selectedFileID(), rows[1].id);
    // Moves stop at the ends and do not wrap: from row 1, -10 gives row 0, and 100 then gives the
    // last row.
    state->find()->moveSelection(-10);
    EXPECT_EQ(state->find()->selectedFileID(), rows[0].id);
    state->find()->moveSelection(100);
    EXPECT_EQ(state->find()->selectedFileID(), rows.back().id);

    state->find()->toggleSearchSelect(5);
    state->find()->toggleSearchSelect(6);
    // The second toggle of 5 takes it out again, which leaves 6.
    state->find()->toggleSearchSelect(5);
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{6}));

    const QList<qint64> order{10, 11, 12, 13};
    state->find()->browseDragSelect(11, order); // the anchor
    state->find()->browseDragSelect(13, order);
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{11, 12, 13}));
    // The range is worked out anew from the anchor 11, so dragging back to 10 drops 12 and 13. A
    // drag also replaces the earlier selection: the 6 toggled above is gone.
    state->find()->browseDragSelect(10, order);
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{10, 11}));
    state->find()->browseDragSelect(99, order); // not in the list: nothing
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{10, 11}));
}
