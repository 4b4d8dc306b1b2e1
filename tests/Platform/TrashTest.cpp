// Moving to the freedesktop Trash: the home Trash made when it is missing,
// the record written for a restore, names that never replace anything, each
// failure reported with the item left in place, and a drive's own Trash for
// an item on another file system.
#include "Platform/Desktop/Trash.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Moves real files into a Trash inside throwaway homes or folders and checks what is on disk
// afterwards: the item under files/, its record of the same name under info/, and the permissions
// of both. Single moves, batches and the choice of a drive's folder are each driven through the
// Trash functions, and small helpers read the state back. The working folder and XDG_DATA_HOME
// belong to the whole process, so the tests must not overlap within one process.
int modeOf(const QString& path)
{
    struct stat st {};
    // lstat reports a link itself, not its target. The mask drops the file type but keeps the
    // sticky and set-id bits, and -1 can match no expected mode.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// exists() follows links, so a link whose target is gone would count as absent without the second
// check.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// The Path= value of an info file, decoded.
QString pathLine(const QString& info)
{
    // The 5 skips "Path=". Percent decoding works on bytes and comes before the file name
    // decoding, so a character spread over several escapes is put together again.
    for (const QByteArray& line : readAll(info).split('\n'))
        if (line.startsWith("Path="))
            return QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
    return {};
}

// Runs in another working folder, so that anything put relative to it shows.
class InFolder {
public:
    // The old folder is saved in the initialiser list, before the body changes it.
    explicit InFolder(const QString& folder) : m_old(QDir::currentPath()) { QDir::setCurrent(folder); }
    // Runs on every way out of the scope, a failed ASSERT included. Declare an InFolder after the
    // TempHome it points into, so that the process leaves the folder before the home goes away.
    ~InFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own home. Items to be
// moved are made under work/, apart from the data folder that holds the Trash.
class TrashTest : public ::testing::Test {
protected:
    TempHome home;
    QString trash() const { return home.dataHome() + "/Trash"; }
    QString at(const QString& rel) const { return home.root() + "/work/" + rel; }
};

TEST_F(TrashTest, AMissingDataFolderGetsAPrivateTrashAndTheFileGoesNowhereElse)
{
    // Neither missing/ nor share/ exists, so the move has to make the whole chain of folders, and
    // the mode check below covers each link of it.
    const QString dataHome = home.root() + "/missing/share";
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    ASSERT_TRUE(writeFile(at("file-1.txt"), "the user's words"));
    const QString cwd = home.root() + "/cwd";
    ASSERT_TRUE(QDir().mkpath(cwd));
    InFolder inCwd(cwd);

    QString location, why;
    // DeletionDate has whole seconds only: a move at 12:00:00.9 is recorded as 12:00:00, which
    // would seem to lie before the start without this slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(Trash::moveItem(at("file-1.txt"), &location, &why)) << why.toStdString();
    EXPECT_EQ(location, dataHome + "/Trash/files/file-1.txt");
    EXPECT_EQ(readAll(location), "the user's words");
    EXPECT_FALSE(present(at("file-1.txt")));
    EXPECT_TRUE(QDir(cwd).isEmpty()) << "nothing lands in the working folder";

    for (const QString& folder : {home.root() + "/missing", dataHome, dataHome + "/Trash", dataHome + "/Trash/files",
                                  dataHome + "/Trash/info"})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();

    const QString info = dataHome + "/Trash/info/file-1.txt.trashinfo";
    const QList<QByteArray> lines = readAll(info).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // Slashes are left out of the encoding, so the path keeps its separators while other special
    // bytes become escapes.
    EXPECT_EQ(lines[1], "Path=" + QFile::encodeName(at("file-1.txt")).toPercentEncoding("/"));
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    const QByteArray date = lines[2].mid(13);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(QString::fromLatin1(date)).hasMatch())
        << date.toStdString();
    // A date without an offset is read as local time, so a record written in UTC would miss the
    // window wherever the two differ.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    EXPECT_GE(when, before.addSecs(-1)) << "local time";
    EXPECT_LE(when, QDateTime::currentDateTime().addSecs(1));
    EXPECT_EQ(modeOf(info), 0600);
}

TEST_F(TrashTest, NamesAreEncodedAndNothingInTheTrashIsReplaced)
{
    const QString odd = at("été 100% #1.txt");
    ASSERT_TRUE(writeFile(odd, "first"));
    ASSERT_TRUE(Trash::moveItem(odd));
    // The percent sign has to be stored as %25 and the # as %23; a bare percent sign would be
    // taken for the start of an escape when the path is decoded.
    EXPECT_EQ(pathLine(trash() + "/info/été 100% #1.txt.trashinfo"), odd);
    EXPECT_FALSE(readAll(trash() + "/info/été 100% #1.txt.trashinfo").contains("%1.txt"));

    // A second item of the same name, and an item in files/ that has no record.
    ASSERT_TRUE(writeFile(odd, "second"));
    // This takes the name ending in 2 in files/ only. A free name must therefore be free in files/
    // as well as in info/, which pushes the second item on to 3.
    ASSERT_TRUE(writeFile(trash() + "/files/été 100% #1 2.txt", "orphan"));
    QString location;
    ASSERT_TRUE(Trash::moveItem(odd, &location));
    // The number goes before the extension: "#1.txt" becomes "#1 3.txt".
    EXPECT_EQ(location, trash() + "/files/été 100% #1 3.txt");
    EXPECT_EQ(readAll(location), "second");
    EXPECT_EQ(readAll(trash() + "/files/été 100% #1.txt"), "first");
    EXPECT_EQ(readAll(trash() + "/files/été 100% #1 2.txt"), "orphan");
    // A record left over from trying this name would tie the orphan to a path it never came from.
    EXPECT_FALSE(present(trash() + "/info/été 100% #1 2.txt.trashinfo"));
    EXPECT_EQ(pathLine(trash() + "/info/été 100% #1 3.txt.trashinfo"), odd);

    // A folder goes whole; a link goes as the link, its target stays.
    ASSERT_TRUE(writeFile(at("album/one.jpg"), "1"));
    ASSERT_TRUE(writeFile(at("target.txt"), "target"));
    ASSERT_TRUE(QFile::link(at("target.txt"), at("link")));
    ASSERT_TRUE(Trash::moveItem(at("album")));
    ASSERT_TRUE(Trash::moveItem(at("link")));
    EXPECT_EQ(readAll(trash() + "/files/album/one.jpg"), "1");
    EXPECT_TRUE(QFileInfo(trash() + "/files/link").isSymLink());
    EXPECT_EQ(readAll(at("target.txt")), "target");

    // A relative path names the item in the working folder.
    ASSERT_TRUE(writeFile(at("rel.txt"), "rel"));
    // Declared last in the test, so the old working folder is back before the fixture removes its
    // home.
    InFolder inWork(at(""));
    ASSERT_TRUE(Trash::moveItem("rel.txt"));
    // The record must hold the absolute path, since a restore may run from any folder.
    EXPECT_EQ(pathLine(trash() + "/info/rel.txt.trashinfo"), at("rel.txt"));
}

// A batch writes every item's record before any item moves, each where a
// move of its own would have put it; a name taken in files/ meanwhile moves
// the item to the next name, and a record whose item did not move goes.
TEST_F(TrashTest, ABatchRecordsEveryItemFirstAndTakesBackWhatDidNotMove)
{
    ASSERT_TRUE(writeFile(at("a.txt"), "first a"));
    ASSERT_TRUE(writeFile(at("other/a.txt"), "second a"));
    ASSERT_TRUE(writeFile(at("album/one.jpg"), "1"));
    ASSERT_TRUE(writeFile(at("target.txt"), "target"));
    ASSERT_TRUE(QFile::link(at("target.txt"), at("link")));
    ASSERT_TRUE(writeFile(at("kept.txt"), "kept"));
    ASSERT_TRUE(writeFile(trash() + "/files/already.txt", "in the Trash"));

    const QString info = trash() + "/info/";
    {
        // The constructor writes the records. The missing item and the one already in the Trash
        // get none, and they do not keep the other five from being recorded.
        Trash::Batch batch({at("a.txt"), at("other/a.txt"), at("album"), at("link"), at("kept.txt"), at("missing.txt"),
                            trash() + "/files/already.txt"});
        // Recorded, and nothing has moved yet.
        EXPECT_EQ(pathLine(info + "a.txt.trashinfo"), at("a.txt"));
        // Both items are called a.txt and files/ is still empty of either, so the first one's
        // record alone has to reserve the name.
        EXPECT_EQ(pathLine(info + "a 2.txt.trashinfo"), at("other/a.txt"));
        EXPECT_EQ(pathLine(info + "album.trashinfo"), at("album"));
        EXPECT_EQ(pathLine(info + "link.trashinfo"), at("link"));
        EXPECT_EQ(pathLine(info + "kept.txt.trashinfo"), at("kept.txt"));
        EXPECT_EQ(modeOf(info + "a.txt.trashinfo"), 0600);
        EXPECT_FALSE(present(info + "already.txt.trashinfo"));
        for (const QString& item : {"a.txt", "other/a.txt", "album", "link", "kept.txt"})
            EXPECT_TRUE(present(at(item))) << item.toStdString();
        EXPECT_FALSE(present(trash() + "/files/a.txt"));

        // Another program takes the album's name in files/ meanwhile.
        ASSERT_TRUE(writeFile(trash() + "/files/album", "someone else's"));

        QString location, why;
        EXPECT_TRUE(batch.move(at("a.txt"), &location, &why)) << why.toStdString();
        EXPECT_EQ(location, trash() + "/files/a.txt");
        EXPECT_TRUE(batch.move(at("other/a.txt"), &location, &why)) << why.toStdString();
        EXPECT_EQ(location, trash() + "/files/a 2.txt");
        EXPECT_TRUE(batch.move(at("album"), &location, &why)) << why.toStdString();
        EXPECT_EQ(location, trash() + "/files/album 2");
        EXPECT_TRUE(batch.move(at("link"), &location, &why)) << why.toStdString();
        // Each refusal says why, as a move of its own would.
        EXPECT_FALSE(batch.move(at("missing.txt"), &location, &why));
        EXPECT_TRUE(why.contains("missing.txt")) << why.toStdString();
        // Cleared so that the next check cannot pass on the text of the refusal before it.
        why.clear();
        EXPECT_FALSE(batch.move(trash() + "/files/already.txt", &location, &why));
        EXPECT_TRUE(why.contains("in the Trash already")) << why.toStdString();
        // A path is used up by its move; a second request for it must fail and leave the moved
        // item alone.
        EXPECT_FALSE(batch.move(at("a.txt"), &location, &why)) << "moved once only";
        // kept.txt is not moved: it stays, and so does someone else's album.
    }
    // The batch has gone out of scope by now. Its end is what takes back the record of kept.txt,
    // so the state is only final from here on.
    EXPECT_EQ(readAll(trash() + "/files/a.txt"), "first a");
    EXPECT_EQ(readAll(trash() + "/files/a 2.txt"), "second a");
    EXPECT_EQ(readAll(trash() + "/files/album 2/one.jpg"), "1");
    EXPECT_EQ(readAll(trash() + "/files/album"), "someone else's");
    EXPECT_TRUE(QFileInfo(trash() + "/files/link").isSymLink());
    EXPECT_EQ(readAll(at("target.txt")), "target");
    EXPECT_EQ(readAll(at("kept.txt")), "kept");
    // The record has the new name in the Trash but still the item's old path.
    EXPECT_EQ(pathLine(info + "album 2.trashinfo"), at("album"));

    QStringList records = QDir(info).entryList(QDir::Files);
    // Sorted by character code, which puts "a 2" before "a.txt" because a space comes before a
    // dot.
    records.sort();
    EXPECT_EQ(records, QStringList({"a 2.txt.trashinfo", "a.txt.trashinfo", "album 2.trashinfo", "link.trashinfo"}))
        << "one record for each item moved, none for what stayed";
}

// Many items moved from many threads: each lands once, with its own record.
TEST_F(TrashTest, ABatchMovedFromManyThreadsGivesEachItemItsRecord)
{
    QStringList paths;
    for (int i = 0; i < 300; ++i) {
        // The first 30 items are all called same.txt, in folders f0 to f29, and compete for one
        // name in the Trash. Later ones carry their number: item 30 is f0/same.txt30.
        const QString path = at(QStringLiteral("f%1/same.txt").arg(i % 30)) + (i < 30 ? "" : QString::number(i));
        ASSERT_TRUE(writeFile(path, QByteArray::number(i)));
        paths << path;
    }
    QHash<QString, QString> whereTo;
    QMutex lock;
    {
        // The tasks use the batch by reference, so it is declared before the pool and outlives it.
        Trash::Batch batch(paths);
        QThreadPool pool;
        pool.setMaxThreadCount(16);
        for (const QString& path : paths)
            pool.start([&, path] {
                QString location, why;
                const bool moved = batch.move(path, &location, &why);
                // Guards only the table of results. The move itself stays outside the lock,
                // otherwise the threads would take turns and test nothing.
                QMutexLocker locked(&lock);
                // A failure is stored as text that cannot start with the Trash folder, so the
                // check below fails and prints the reason.
                whereTo.insert(path, moved ? location : "failed: " + why);
            });
        // Every move must be over before the batch ends, as its end takes back the records of
        // items not moved.
        pool.waitForDone();
    }
    QSet<QString> places;
    for (int i = 0; i < paths.size(); ++i) {
        const QString location = whereTo.value(paths[i]);
        ASSERT_TRUE(location.startsWith(trash() + "/files/")) << location.toStdString();
        // Each file contains its own index, so a swap between two items of the same name shows up
        // here.
        EXPECT_EQ(readAll(location), QByteArray::number(i));
        EXPECT_EQ(pathLine(trash() + "/info/" + QFileInfo(location).fileName() + ".trashinfo"), paths[i]);
        places.insert(location);
    }
    // A set drops duplicates, so equal sizes prove that no two items were given the same place.
    EXPECT_EQ(places.size(), paths.size());
    EXPECT_EQ(QDir(trash() + "/info").entryList(QDir::Files).size(), paths.size());
}

// Each case arranges a fresh home and gives the item to move.
TEST(TrashFailures, EveryFailureIsReportedAndTheItemStays)
{
    // arrange runs after the case's TempHome exists and returns the path to move; whatever it sets
    // up must make that move fail.
    struct Case {
        const char* name;
        std::function<QString(TempHome&)> arrange;
    };
    const auto file = [](TempHome& h) {
        const QString a = h.root() + "/work/a.txt";
        writeFile(a, "keep me");
        return a;
    };
    const auto trashOf = [](TempHome& h) { return h.dataHome() + "/Trash"; };
    const QList<Case> cases{
        {"the Trash is a file",
         [&](TempHome& h) {
             writeFile(trashOf(h), "not a folder");
             return file(h);
         }},
        {"the data folder lies below a file",
         [&](TempHome& h) {
             writeFile(h.root() + "/plain", "x");
             // The data folder would have to be made below plain, which is a file, so no folder
             // can be created there.
             qputenv("XDG_DATA_HOME", QFile::encodeName(h.root() + "/plain/share"));
             return file(h);
         }},
        {"info/ is a file",
         [&](TempHome& h) {
             // files/ is in place, so only info/ can be the cause of the failure.
             QDir().mkpath(trashOf(h) + "/files");
             writeFile(trashOf(h) + "/info", "x");
             return file(h);
         }},
        {"files/ is a file",
         [&](TempHome& h) {
             // info/ is usable here, so a record can be written before the move fails; the
             // comparison with infoBefore shows whether it was taken back.
             QDir().mkpath(trashOf(h) + "/info");
             writeFile(trashOf(h) + "/files", "x");
             return file(h);
         }},
        {"the item is in the Trash already",
         [&](TempHome& h) {
             writeFile(trashOf(h) + "/files/a.txt", "keep me");
             return trashOf(h) + "/files/a.txt";
         }},
        {"the item holds the Trash",
         [&](TempHome& h) {
             file(h);
             // The folder to move contains its own destination, and a folder cannot be moved into
             // itself.
             return h.home();
         }},
        {"the item does not exist", [&](TempHome& h) { return h.root() + "/work/nothing.txt"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome h;
        const QString item = c.arrange(h);
        // Taken after arrange, so it holds only what the case put there. A missing info/, or a
        // file in its place, gives an empty list.
        const QStringList infoBefore = QDir(trashOf(h) + "/info").entryList(QDir::Files);
        const QString cwd = h.root() + "/cwd";
        QDir().mkpath(cwd);
        InFolder inCwd(cwd);

        QString location, why;
        EXPECT_FALSE(Trash::moveItem(item, &location, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(location.isEmpty());
        // Only the case without an item has nothing that could stay.
        if (!item.endsWith("nothing.txt"))
            EXPECT_TRUE(present(item)) << "the item stays where it was";
        if (item.endsWith("a.txt"))
            EXPECT_EQ(readAll(item), "keep me");
        EXPECT_EQ(QDir(trashOf(h) + "/info").entryList(QDir::Files), infoBefore) << "no record is left behind";
        EXPECT_TRUE(QDir(cwd).isEmpty());

        // The failed move left the item alone, so the same setup serves again for the list form,
        // which must give one reason for each failed path.
        const Trash::Report report = Trash::moveToTrash({item});
        EXPECT_TRUE(report.moved.isEmpty());
        EXPECT_EQ(report.failed, QStringList{item});
        ASSERT_EQ(report.why.size(), 1);
        EXPECT_FALSE(report.why.first().isEmpty());
    }
}

// A folder given as a drive's mount point: the user's folder in the
// administrator's shared .Trash when that is a sticky real folder, else the
// user's own .Trash-$uid; never a link planted there.
TEST(TrashVolume, TheDrivesTrashFolderIsChosenAndMadePrivate)
{
    const QString uid = QString::number(::getuid());
    struct Case {
        const char* name;
        std::function<void(const QString& top)> arrange;
        QString expected; // relative to the top folder; empty: none can be had
    };
    const QList<Case> cases{
        {"nothing there yet", [](const QString&) {}, ".Trash-" + uid},
        {"a shared sticky .Trash",
         [](const QString& top) {
             // The mode is set by a separate chmod because the process's umask limits what mkpath
             // creates.
             QDir().mkpath(top + "/.Trash");
             ::chmod(QFile::encodeName(top + "/.Trash").constData(), 01777);
         },
         ".Trash/" + uid},
        {"a shared .Trash without the sticky bit",
         [](const QString& top) {
             // Without the sticky bit, anyone who can write to the shared folder could rename or
             // delete another user's folder in it.
             QDir().mkpath(top + "/.Trash");
             ::chmod(QFile::encodeName(top + "/.Trash").constData(), 0777);
         },
         ".Trash-" + uid},
        {"a .Trash that is a link to a sticky folder",
         [](const QString& top) {
             QDir().mkpath(top + "/elsewhere");
             ::chmod(QFile::encodeName(top + "/elsewhere").constData(), 01777);
             // The target has the right mode, so a check that followed the link would accept it;
             // the link itself has to be looked at.
             QFile::link(top + "/elsewhere", top + "/.Trash");
         },
         ".Trash-" + uid},
        {"a .Trash-$uid that is a link",
         [uid](const QString& top) {
             QDir().mkpath(top + "/elsewhere");
             // The user's own folder is the last choice, so when it is unusable no folder is
             // returned at all.
             QFile::link(top + "/elsewhere", top + "/.Trash-" + uid);
         },
         ""},
        {"a .Trash-$uid that is a file", [uid](const QString& top) { writeFile(top + "/.Trash-" + uid, "x"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        c.arrange(top.path());
        QString why;
        // The second argument asks for missing folders to be made; the call without it further
        // down only looks.
        const QString chosen = Trash::volumeFolder(top.path(), true, &why);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(chosen.isEmpty());
            EXPECT_FALSE(why.isEmpty());
            // Also true where elsewhere was never made, so the check has force only in the case
            // that links to it.
            EXPECT_TRUE(QDir(top.path() + "/elsewhere").isEmpty()) << "nothing is made through a link";
            continue;
        }
        EXPECT_EQ(chosen, top.path() + "/" + c.expected);
        for (const QString& folder : {chosen, chosen + "/files", chosen + "/info"})
            EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
        EXPECT_EQ(Trash::volumeFolder(top.path()), chosen) << "found again without making anything";
    }
}

// An item on another file system (here the shared memory file system) goes
// to that drive's own Trash with a Path= relative to its mount point, and
// the home Trash is not touched.
TEST(TrashVolume, AnItemOnAnotherDriveGoesToThatDrivesTrash)
{
    TempHome home;
    struct stat shm {};
    struct stat homeStat {};
    // Different device numbers show that the two places are separate file systems. The stat calls
    // come first because the comparison reads what they fill in.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(home.root()).constData(), &homeStat) != 0
        || shm.st_dev == homeStat.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "/dev/shm is not a separate writable file system here";
    // Asked before the move, so that the cleanup removes the drive's Trash folders only if this
    // test brought them about.
    const bool hadTrash = present(Trash::volumeFolder("/dev/shm"));
    QTemporaryDir work("/dev/shm/korvane-trash-test-XXXXXX");
    ASSERT_TRUE(work.isValid());
    const QString item = work.path() + "/report.txt";
    ASSERT_TRUE(writeFile(item, "on the other drive"));

    QString location, why;
    ASSERT_TRUE(Trash::moveItem(item, &location, &why)) << why.toStdString();
    const QString volumeTrash = Trash::volumeFolder("/dev/shm");
    ASSERT_FALSE(volumeTrash.isEmpty());
    // Taken from the result, not assumed to be report.txt: a file of that name may already be in
    // the drive's Trash, and the record follows the name chosen.
    const QString name = QFileInfo(location).fileName();
    // Runs even if a later check ends the test. The inner folders go before the one that holds
    // them, since rmdir refuses a folder with anything in it.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(location);
        QFile::remove(volumeTrash + "/info/" + name + ".trashinfo");
        if (!hadTrash)
            for (const QString& folder : {volumeTrash + "/files", volumeTrash + "/info", volumeTrash})
                ::rmdir(QFile::encodeName(folder).constData()); // only while empty
    });
    EXPECT_EQ(QFileInfo(location).path(), volumeTrash + "/files");
    EXPECT_EQ(readAll(location), "on the other drive");
    EXPECT_FALSE(present(item));
    // The expected value is the item's path with "/dev/shm/" cut off, that is the temporary
    // folder's name followed by /report.txt.
    EXPECT_EQ(pathLine(volumeTrash + "/info/" + name + ".trashinfo"), item.mid(QStringLiteral("/dev/shm/").size()))
        << "relative to the drive's mount point";
    EXPECT_FALSE(present(home.dataHome() + "/Trash")) << "nothing is copied to the home Trash";
}

} // namespace
