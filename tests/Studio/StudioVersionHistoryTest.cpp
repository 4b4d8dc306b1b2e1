// The version history over a real studio state: rows newest first with the
// version on show marked, notes or "Version n", restore and show; pictures
// rendered once per distinct text and again for a history made anew.
#include "Model/Studio/StudioVersionHistory.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>

// Adds two helpers to the studio state fixture: one reads the model the way a view would, the
// other shortens the renderer's wait.
class StudioVersionHistoryTest : public StudioStateTest {
protected:
    // Goes through index() and data() as a list view does, so the checks see exactly what a row
    // hands out.
    static QVariant at(const StudioVersionHistory& h, int row, int role) { return h.data(h.index(row), role); }
    // Called before setStudio in these tests, because pictures start to arrive from then on and
    // should already use the short settle time.
    static void fast(StudioVersionHistory& h)
    {
        // Starts from the default timing and changes the settle time alone, so the other limits
        // stay as the renderer ships them.
        StudioVersionThumbnails::Timing t;
        t.settle = std::chrono::milliseconds(10);
        h.renderer()->setTiming(t);
    }
};

TEST_F(StudioVersionHistoryTest, FiveVersionsWithTheThirdShown)
{
    pushVersions(5);
    // Version indices count from 0, so index 2 is the version labelled v3.
    st->showVersion(2);
    StudioVersionHistory history;
    fast(history);
    history.setStudio(st.get());
    ASSERT_EQ(history.rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        // Rows run newest first while indices run oldest first: row 0 is index 4 (v5), row 4 is
        // index 0 (v1), and the shown index 2 sits in row 2.
        const int ix = 4 - row;
        EXPECT_EQ(at(history, row, StudioVersionHistory::VersionIxRole).toInt(), ix);
        EXPECT_EQ(at(history, row, StudioVersionHistory::LabelRole).toString(), QStringLiteral("v%1").arg(ix + 1));
        EXPECT_EQ(at(history, row, StudioVersionHistory::NoteRole).toString(), QStringLiteral("note %1").arg(ix + 1));
        EXPECT_EQ(at(history, row, StudioVersionHistory::ShowingRole).toBool(), ix == 2) << row;
    }
    EXPECT_EQ(at(history, 0, StudioVersionHistory::RestoreHelpRole).toString(),
              QStringLiteral("Branch from v5 — it becomes the newest version"));
    EXPECT_EQ(at(history, 4, StudioVersionHistory::RowHelpRole).toString(), QStringLiteral("Click to preview v1 on the canvas"));

    // The pictures arrive, one per version.
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < 5; ++row)
            if (!at(history, row, StudioVersionHistory::HasImageRole).toBool())
                return false;
        // Reached only when no row lacks a picture, so the render count read next is the final one
        // and not a value partway through.
        return true;
    }, 90000));
    EXPECT_EQ(history.renderer()->renders(), 5);
    const QImage picture = at(history, 0, StudioVersionHistory::ImageRole).value<QImage>();
    // A variant without a picture would give a null image of width 0, so the size checks also
    // prove that a real picture is held.
    EXPECT_EQ(picture.width(), 120);
    EXPECT_EQ(picture.height(), 160);

    // A click shows v1; "Restore" on v2 makes a sixth version at the top.
    history.show(0);
    // show() takes a version index and not a row: 0 is v1, which is the last row, 4.
    EXPECT_EQ(st->versionIx(), 0);
    EXPECT_TRUE(at(history, 4, StudioVersionHistory::ShowingRole).toBool());
    // Index 1 is v2. The copy is appended as index 5, which puts v6 in row 0 and makes it the
    // version on show.
    history.restore(1);
    ASSERT_EQ(history.rowCount(), 6);
    EXPECT_EQ(at(history, 0, StudioVersionHistory::LabelRole).toString(), QStringLiteral("v6"));
    EXPECT_TRUE(at(history, 0, StudioVersionHistory::ShowingRole).toBool());
    // Its text equals v2's: it shows v2's picture without a new render.
    EXPECT_TRUE(at(history, 0, StudioVersionHistory::HasImageRole).toBool());
    // Nothing waits between the restore and these checks, so the picture has to be there as soon
    // as the row is.
    EXPECT_EQ(history.renderer()->renders(), 5);
}

TEST_F(StudioVersionHistoryTest, MissingNotesAndIdenticalTexts)
{
    st->pushVersion(QStringLiteral("<p>same</p>"), QStringLiteral("first"));
    st->pushVersion(QStringLiteral("<p>same</p>"), QStringLiteral("second"));
    // One note for two versions: index 1 has none, so its row falls back to "Version 2", the index
    // plus one.
    st->setVersionNotes({QStringLiteral("first")});
    StudioVersionHistory history;
    fast(history);
    history.setStudio(st.get());
    EXPECT_EQ(at(history, 0, StudioVersionHistory::NoteRole).toString(), QStringLiteral("Version 2"));
    EXPECT_EQ(at(history, 1, StudioVersionHistory::NoteRole).toString(), QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return at(history, 0, StudioVersionHistory::HasImageRole).toBool(); }, 60000));
    // Needs no wait of its own: both rows have the same text, so the one render that filled row 0
    // fills row 1 as well.
    EXPECT_TRUE(at(history, 1, StudioVersionHistory::HasImageRole).toBool());
    EXPECT_EQ(history.renderer()->renders(), 1);

    // A history made anew renders again.
    StudioVersionHistory reopened;
    fast(reopened);
    reopened.setStudio(st.get());
    ASSERT_TRUE(waitUntil([&] { return at(reopened, 0, StudioVersionHistory::HasImageRole).toBool(); }, 60000));
    // Each history has its own renderer with its own count. The first history is still alive and
    // holds this picture, yet the second does not borrow it.
    EXPECT_EQ(reopened.renderer()->renders(), 1);
}

TEST_F(StudioVersionHistoryTest, AVersionAddedWhileOpenJoinsAtTheTop)
{
    pushVersions(1);
    StudioVersionHistory history;
    fast(history);
    history.setStudio(st.get());
    // Pushed after setStudio, so the history must follow the studio by itself. The row count is
    // read without a wait, so the row has to join during the push.
    st->pushVersion(QStringLiteral("<p>new</p>"), QStringLiteral("Rebuilt the document (v2)."));
    ASSERT_EQ(history.rowCount(), 2);
    EXPECT_EQ(at(history, 0, StudioVersionHistory::NoteRole).toString(), QStringLiteral("Rebuilt the document (v2)."));
    // The row comes first and its picture later, since rendering needs the event loop to run.
    EXPECT_FALSE(at(history, 0, StudioVersionHistory::HasImageRole).toBool());
    ASSERT_TRUE(waitUntil([&] { return at(history, 0, StudioVersionHistory::HasImageRole).toBool(); }, 60000));
}

// A version whose page never loads keeps no picture and does not stop the
// queue.
TEST_F(StudioVersionHistoryTest, APageThatNeverLoadsDoesNotStopTheQueue)
{
    StudioVersionThumbnails renderer;
    StudioVersionThumbnails::Timing t;
    // A limit this short is meant to run out before a page can finish loading.
    t.load = std::chrono::milliseconds(1);
    t.settle = std::chrono::milliseconds(10);
    renderer.setTiming(t);
    // The spy has to exist before the request, or an early idle signal would be missed.
    QSignalSpy idle(&renderer, &StudioVersionThumbnails::idle);
    renderer.request({QStringLiteral("<p>a</p>"), QStringLiteral("<p>b</p>")}, {});
    // An empty queue and a renderer that is not busy could also describe the moment before work
    // begins, so the idle signal is required too.
    ASSERT_TRUE(waitUntil([&] { return !renderer.busy() && renderer.queued() == 0 && idle.size() > 0; }, 20000));
    // Two distinct texts give 2: the second was taken up after the first ran out of time.
    EXPECT_EQ(renderer.renders(), 2);
}
