// The Bin: moving the clean-up selection and folders to the Trash of a
// temporary home (with the .trashinfo a restore needs), listing it, and
// emptying it without following links.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/Bin.h"
#include "Platform/Desktop/Trash.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QStandardPaths>
#include <QSettings>
#include <QUrl>

namespace {

class BinTest : public CleanupFixture {};

// The Path= line of a .trashinfo, decoded.
QString restorePath(const QString& info)
{
    QFile f(info);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Path="))
            return QUrl::fromPercentEncoding(line.mid(5));
    return {};
}

TEST_F(BinTest, MovingTheSelectionTrashesTheFilesAndTheirIndexRows)
{
    const ScannedFile a = file("a.txt", QByteArray(5000, 'a'));
    const ScannedFile b = file("b.txt", QByteArray(9000, 'b'));
    const ScannedFile c = file("c.txt", QByteArray(100, 'c'));
    int statsRefreshed = 0;
    services.refreshIndexStats = [&] { ++statsRefreshed; };
    // (The drive tools hear of files gone, which may have been on their drive.)
    QStringList told;
    services.driveFilesChanged = [&](const QStringList& paths) { told << paths; };
    CleanupState& st = make();
    st.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    st.cleanupRowTapped(a.id, false, false);
    st.cleanupRowTapped(b.id, false, true);

    st.trashSelected();
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty() && !st.cleanupLoading() && !st.trashLoading(); }));
    EXPECT_EQ(toasts.first(), "Moved 2 files to Trash");
    EXPECT_TRUE(st.cleanupSelected().isEmpty());
    EXPECT_TRUE(st.trashDepartingIDs().isEmpty());
    ASSERT_EQ(st.cleanupRows().size(), 1);
    EXPECT_EQ(st.cleanupRows().first().path, c.path);
    for (const ScannedFile& f : {a, b}) {
        EXPECT_FALSE(QFileInfo::exists(f.path));
        EXPECT_FALSE(indexed(f.path));
        EXPECT_TRUE(QFileInfo::exists(trash() + "/files/" + f.name)) << f.name.toStdString();
        // What a file manager needs to put it back.
        EXPECT_EQ(restorePath(trash() + "/info/" + f.name + ".trashinfo"), f.path);
    }
    EXPECT_GE(statsRefreshed, 1);
    told.sort();
    EXPECT_EQ(told, (QStringList{a.path, b.path}));
    ASSERT_EQ(st.trashEntries().size(), 2);
    EXPECT_EQ(st.trashEntries().first().name, "b.txt") << "largest first";
    EXPECT_GT(st.trashEntries().first().deleted, 0);
}

TEST_F(BinTest, TrashingAFolderRemovesEveryRowBelowItAndCountsWhatFailed)
{
    const ScannedFile inner = file("album/one.jpg", "1111");
    const ScannedFile deeper = file("album/sub/two.jpg", "22");
    const ScannedFile lone = file("lone.txt", "lone");
    row(files() + "/album", 0);
    services.moveToTrash = [this](const QString& path) {
        return path != files() + "/lone.txt" && Trash::moveItem(path);
    };
    CleanupState& st = make();
    QStringList moved, failed;
    qint64 bytes = -1;
    st.trashPaths({files() + "/album", lone.path}, [&](const QStringList& m, qint64 b, const QStringList& f) {
        moved = m;
        bytes = b;
        failed = f;
    });
    ASSERT_TRUE(settle([&] { return bytes >= 0; }));
    EXPECT_EQ(moved, QStringList{files() + "/album"});
    EXPECT_EQ(failed, QStringList{lone.path});
    EXPECT_FALSE(indexed(inner.path));
    EXPECT_FALSE(indexed(deeper.path));
    EXPECT_FALSE(indexed(files() + "/album"));
    EXPECT_TRUE(indexed(lone.path)) << "what could not be moved keeps its row";
}

// What the Trash layer moves is what the Bin lists, and another freedesktop
// Trash program (trash-cli) lists and restores it to where it was.
TEST_F(BinTest, TrashedItemsAreListedAndAnotherTrashProgramRestoresThem)
{
    const QString odd = files() + "/deep/été 100% #1.txt";
    ASSERT_TRUE(writeFile(odd, QByteArray(3000, 'e')));
    ASSERT_TRUE(writeFile(files() + "/album/one.jpg", "1"));
    ASSERT_TRUE(Trash::moveItem(odd));
    ASSERT_TRUE(Trash::moveItem(files() + "/album"));

    const Bin::Listing l = Bin::list(Bin::trashFolders());
    QStringList names;
    for (const auto& e : l.entries)
        names << e.name;
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{"été 100% #1.txt", "album"}));
    for (const auto& e : l.entries)
        EXPECT_GT(e.deleted, double(QDateTime::currentSecsSinceEpoch() - 60)) << "the date of its record";

    if (QStandardPaths::findExecutable("trash-list").isEmpty() || QStandardPaths::findExecutable("trash-restore").isEmpty())
        GTEST_SKIP() << "trash-cli is not installed";
    QProcess listing;
    listing.start("trash-list", {});
    ASSERT_TRUE(listing.waitForFinished(30000));
    const QString listed = QString::fromUtf8(listing.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(" " + odd + "\n")) << listed.toStdString();
    EXPECT_TRUE(listed.contains(" " + files() + "/album\n")) << listed.toStdString();

    QProcess restore;
    restore.setWorkingDirectory(files() + "/deep");
    restore.start("trash-restore", {files() + "/deep"});
    ASSERT_TRUE(restore.waitForStarted(30000));
    restore.write("0\n");
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished(30000));
    EXPECT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
    QFile back(odd);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << "restored to where it was";
    EXPECT_EQ(back.readAll(), QByteArray(3000, 'e'));
    const Bin::Listing after = Bin::list(Bin::trashFolders());
    ASSERT_EQ(after.entries.size(), 1);
    EXPECT_EQ(after.entries.first().name, "album");
}

// The open Bin follows the Trash as other programs change it: an item put
// back by a file manager or trash-restore leaves the list, and one trashed
// elsewhere joins it, without a restart.
TEST_F(BinTest, TheOpenBinFollowsRestoresAndTrashingByOtherPrograms)
{
    const QString a = files() + "/a.txt";
    const QString b = files() + "/b.txt";
    ASSERT_TRUE(writeFile(a, QByteArray(3000, 'a')));
    ASSERT_TRUE(writeFile(b, QByteArray(2000, 'b')));
    ASSERT_TRUE(Trash::moveItem(a));
    CleanupState& st = make();
    st.refreshTrashInfo();
    ASSERT_TRUE(settle([&] { return !st.trashLoading() && st.trashEntries().size() == 1; }));

    // Put back as a restoring program does: the item out, its record gone.
    ASSERT_TRUE(QFile::rename(trash() + "/files/a.txt", a));
    ASSERT_TRUE(QFile::remove(trash() + "/info/a.txt.trashinfo"));
    EXPECT_TRUE(settle([&] { return st.trashEntries().isEmpty() && !st.trashLoading(); }))
        << "the restored file is still listed";
    EXPECT_EQ(st.trashBytes(), 0);

    ASSERT_TRUE(Trash::moveItem(b));
    ASSERT_TRUE(settle([&] { return st.trashEntries().size() == 1 && !st.trashLoading(); }));
    EXPECT_EQ(st.trashEntries().first().name, "b.txt");
    EXPECT_EQ(st.trashBytes(), 2000);
}

// "Restore" in the Bin's menu puts an item back where it was deleted from,
// its folders made again, and drops its record; it never replaces what is
// at that place now.
TEST_F(BinTest, RestoreBringsAnItemBackWhereItWasAndNeverReplacesAnything)
{
    const QString report = files() + "/deep/er/report 50%.txt";
    const QString taken = files() + "/notes.txt";
    ASSERT_TRUE(writeFile(report, QByteArray(1200, 'r')));
    ASSERT_TRUE(writeFile(taken, "first"));
    ASSERT_TRUE(Trash::moveItem(report));
    ASSERT_TRUE(Trash::moveItem(taken));
    ASSERT_TRUE(QDir(files() + "/deep").removeRecursively()) << "its folder is gone too";
    ASSERT_TRUE(writeFile(taken, "a newer notes.txt"));
    CleanupState& st = make();
    st.refreshTrashInfo();
    ASSERT_TRUE(settle([&] { return !st.trashLoading() && st.trashEntries().size() == 2; }));

    st.restoreTrashEntry(trash() + "/files/report 50%.txt");
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last(), "Restored “report 50%.txt” to " + files() + "/deep/er");
    QFile back(report);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray(1200, 'r'));
    EXPECT_FALSE(QFileInfo::exists(trash() + "/info/report 50%.txt.trashinfo"));
    ASSERT_TRUE(settle([&] { return !st.trashLoading() && st.trashEntries().size() == 1; }));

    st.restoreTrashEntry(trash() + "/files/notes.txt");
    ASSERT_TRUE(settle([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts.last(), "Couldn't restore “notes.txt”. Something of that name is there now.");
    EXPECT_EQ(readAll(taken), QByteArray("a newer notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(trash() + "/info/notes.txt.trashinfo"));
}

TEST_F(BinTest, TheListingSkipsHiddenItemsSizesFoldersAndReadsDeletionDates)
{
    ASSERT_TRUE(writeFile(trash() + "/files/big.bin", QByteArray(60000, 'b')));
    ASSERT_TRUE(writeFile(trash() + "/files/folder/x.bin", QByteArray(20000, 'x')));
    ASSERT_TRUE(writeFile(trash() + "/files/folder/y.bin", QByteArray(20000, 'y')));
    ASSERT_TRUE(writeFile(trash() + "/files/same1", QByteArray(100, '1')));
    ASSERT_TRUE(writeFile(trash() + "/files/same2", QByteArray(100, '2')));
    // Thirty small notes: 30 × 40 bytes of content, not 30 disk blocks.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(writeFile(trash() + QString("/files/notes/note-%1.txt").arg(i), QByteArray(40, 'n')));
    ASSERT_TRUE(writeFile(trash() + "/files/.hidden", QByteArray(90000, 'h')));
    ASSERT_TRUE(writeFile(trash() + "/info/big.bin.trashinfo",
                          "[Trash Info]\nPath=/somewhere/big.bin\nDeletionDate=2024-03-05T10:20:30\n"));

    const Bin::Listing l = Bin::list({trash()});
    QStringList names;
    for (const auto& e : l.entries)
        names << e.name;
    ASSERT_EQ(names.size(), 5) << "the hidden item is not listed";
    EXPECT_EQ(names.mid(0, 2), (QStringList{"big.bin", "folder"}));
    EXPECT_EQ(names[2], "notes");
    EXPECT_EQ(QSet<QString>(names.begin() + 3, names.end()), (QSet<QString>{"same1", "same2"}));
    EXPECT_FALSE(l.unreadable);
    EXPECT_EQ(l.entries[0].size, 60000) << "the bytes it holds";
    EXPECT_TRUE(l.entries[1].isDir);
    EXPECT_EQ(l.entries[1].size, 40000);
    EXPECT_EQ(l.entries[2].size, 30 * 40) << "a folder of small files is the size of what they hold";
    EXPECT_EQ(l.entries[3].size, 100);
    EXPECT_EQ(l.entries[0].deleted, double(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)).toSecsSinceEpoch()));
    qint64 total = 0;
    for (const auto& e : l.entries)
        total += e.size;
    EXPECT_EQ(l.bytes, total);

    ASSERT_TRUE(QDir(trash() + "/files/notes").removeRecursively());
    // A budget of 2 units: the folder adds its first walked item, then the
    // second unit runs out and the walk stops without adding.
    const Bin::Listing tight = Bin::list({trash()}, 2);
    const auto folder = std::find_if(tight.entries.cbegin(), tight.entries.cend(),
                                     [](const auto& e) { return e.name == "folder"; });
    ASSERT_NE(folder, tight.entries.cend());
    EXPECT_EQ(folder->size, 20000);

    EXPECT_TRUE(Bin::list({home.root() + "/no-trash-here"}).entries.isEmpty());
    EXPECT_FALSE(Bin::list({home.root() + "/no-trash-here"}).unreadable) << "a missing Trash is empty, not unreadable";
    ASSERT_TRUE(writeFile(home.root() + "/odd/files", "not a folder"));
    EXPECT_TRUE(Bin::list({home.root() + "/odd"}).unreadable);
}

TEST_F(BinTest, EmptyingAsksFirstDeletesOnlyListedItemsAndNeverFollowsLinks)
{
    const QString outside = home.root() + "/keep/precious.txt";
    ASSERT_TRUE(writeFile(outside, "precious"));
    ASSERT_TRUE(writeFile(trash() + "/files/old.bin", QByteArray(2100, 'o')));
    ASSERT_TRUE(writeFile(trash() + "/info/old.bin.trashinfo", "[Trash Info]\nPath=/x/old.bin\n"));
    ASSERT_TRUE(QDir().mkpath(trash() + "/files/linkdir"));
    ASSERT_TRUE(QFile::link(home.root() + "/keep", trash() + "/files/linkdir/to-keep"));
    ASSERT_TRUE(writeFile(trash() + "/files/.hidden", "h"));
    services.trashFolders = [this] { return QStringList{trash()}; };
    CleanupState& st = make();
    QAbstractItemModelTester tester(st.trashModel());

    st.emptyTrash();
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no alert before the Bin is listed";

    st.refreshTrashInfo();
    ASSERT_TRUE(settle([&] { return !st.trashLoading(); }));
    ASSERT_EQ(st.trashEntries().size(), 2);
    prompter.cancel();
    st.emptyTrash();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Empty the Bin?");
    EXPECT_TRUE(prompter.asked[0].message.startsWith("This permanently deletes 2 items ("));
    EXPECT_TRUE(prompter.asked[0].message.endsWith("). This can't be undone."));
    EXPECT_EQ(prompter.asked[0].buttons, (QStringList{"Empty Bin", "Cancel"}));
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/old.bin"));

    prompter.confirm();
    st.emptyTrash();
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty() && !st.trashLoading() && !st.trashEmptying(); }));
    EXPECT_EQ(toasts.last(), "Bin emptied");
    EXPECT_FALSE(QFileInfo::exists(trash() + "/files/old.bin"));
    EXPECT_FALSE(QFileInfo::exists(trash() + "/info/old.bin.trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(trash() + "/files/linkdir"));
    EXPECT_TRUE(QFileInfo::exists(outside)) << "the link was removed, not what it points to";
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/.hidden"));
    EXPECT_TRUE(st.trashEntries().isEmpty());
}

} // namespace
