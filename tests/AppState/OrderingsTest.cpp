// The orders of the state object's lists: keys, directions, tie-breaks and
// the comparison of texts, each on a small table of elements.
#include "Model/AppState/StateOrderings.h"

#include "tests/support/TempHome.h"
#include "tests/support/Names.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using namespace StateOrderings;

namespace {

// The path is derived from the name, and size and times default to 0, so a test sets just the
// fields its order reads. The id plays no part in any expected order; it tells elements apart when
// their names compare equal.
ScannedFile file(qint64 id, const QString& name, qint64 size = 0, double modified = 0, double accessed = 0)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = "/x/" + name;
    f.size = size;
    f.modified = modified;
    f.accessed = accessed;
    return f;
}

QList<qint64> ids(const QList<ScannedFile>& files)
{
    QList<qint64> out;
    for (const ScannedFile& f : files)
        out << f.id;
    return out;
}

DirChild child(qint64 recent, qint64 bytes, qint64 count = 0)
{
    DirChild c;
    c.recentBytes = recent;
    c.bytes = bytes;
    c.fileCount = count;
    return c;
}

// A child is recognised by its pair of recent and total bytes, so the values in a test table must
// differ from one child to the next.
QList<std::pair<qint64, qint64>> recentAndBytes(const QList<DirChild>& list)
{
    QList<std::pair<qint64, qint64>> out;
    for (const DirChild& c : list)
        out << std::pair(c.recentBytes, c.bytes);
    return out;
}

// The localized orders run in a pinned locale.
class OrderingsTest : public ::testing::Test {
protected:
    // The default locale is shared by the whole process, so it is set before each test and
    // TearDown puts the system's back; otherwise the pinned one would leak into tests that run
    // later.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(OrderingsTest, NameComparisonsPlainLocalizedAndLowerCased)
{
    QList<ScannedFile> files{file(1, "Zeta"), file(2, "alpha"), file(3, "Beta")};
    // The plain order goes by character code: B (0x42), Z (0x5A), a (0x61), so upper case comes
    // first. The assistant's name order below is localized and puts alpha first.
    sortByPlainName(files);
    EXPECT_EQ(namesOf(files), (QStringList{"Beta", "Zeta", "alpha"}));
    sortAssistantResults(files, ResultOrder::name);
    EXPECT_EQ(namesOf(files), (QStringList{"alpha", "Beta", "Zeta"}));

    // Lower-cased, ids 1 and 3 are both "report.txt", so only the stability of the sort decides
    // between them.
    QList<ScannedFile> clustered{file(1, "report.txt"), file(2, "b.txt"), file(3, "Report.txt")};
    sortByLowerName(clustered);
    EXPECT_EQ(ids(clustered), (QList<qint64>{2, 1, 3})); // equal lower-cased names keep their order
    // The same pair is given the other way round. Getting 3, 1 here and 1, 3 above rules out a
    // hidden tie-break by case or by id.
    clustered = {file(3, "Report.txt"), file(1, "report.txt")};
    sortByLowerName(clustered);
    EXPECT_EQ(ids(clustered), (QList<qint64>{3, 1}));

    // "B" before "a" shows the plain order again; a localized one would start with "a".
    EXPECT_EQ(sortedTexts({"b", "B", "a"}), (QStringList{"B", "a", "b"}));
    // An e followed by a combining accent and the single precomposed letter are different code
    // sequences, so a raw comparison of code units would not give 0.
    EXPECT_EQ(plainCompare(QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9")), 0); // canonical forms
}

TEST_F(OrderingsTest, AssistantResultOrdersAndCleanupSorts)
{
    // The columns after the name are size, modified and accessed. Each gives its own ranking, and
    // no expected order below is the input order 1, 2, 3, so a sort that does nothing fails. Least
    // used reads accessed in ascending order: 1, 5, 9 gives ids 3, 1, 2.
    const QList<ScannedFile> base{file(1, "a", 300, 20, 5), file(2, "b", 100, 10, 9), file(3, "c", 200, 30, 1)};
    struct Case {
        ResultOrder order;
        QList<qint64> expected;
    };
    for (const Case& c : {Case{ResultOrder::largest, {1, 3, 2}}, Case{ResultOrder::oldest, {2, 1, 3}},
                          Case{ResultOrder::newest, {3, 1, 2}}}) {
        // The sorts work in place, so each case starts from a fresh copy and not from the order
        // the previous case left.
        QList<ScannedFile> files = base;
        sortAssistantResults(files, c.order);
        EXPECT_EQ(ids(files), c.expected);
    }
    struct CleanupCase {
        CleanupSort sort;
        QList<qint64> expected;
    };
    for (const CleanupCase& c : {CleanupCase{CleanupSort::largest, {1, 3, 2}}, CleanupCase{CleanupSort::oldest, {2, 1, 3}},
                                 CleanupCase{CleanupSort::leastUsed, {3, 1, 2}}}) {
        QList<ScannedFile> rows = base;
        sortCleanupRows(rows, c.sort);
        EXPECT_EQ(ids(rows), c.expected);
    }
    QList<ScannedFile> newest{file(1, "a", 0, 10), file(2, "b", 0, 30)};
    sortNewestFirst(newest);
    EXPECT_EQ(ids(newest), (QList<qint64>{2, 1}));
}

TEST_F(OrderingsTest, FolderSizeTreeAndBreakdown)
{
    // The two children with 0 recent bytes are the tie: with the flag true, 200 recent comes first
    // although it has the fewest bytes, then 900 beats 500. With the flag false, bytes alone
    // decide and that child drops to the end.
    const QList<DirChild> base{child(0, 500, 9), child(200, 100, 1), child(0, 900, 3)};
    QList<DirChild> list = base;
    sortDirChildren(list, true);
    EXPECT_EQ(recentAndBytes(list), (QList<std::pair<qint64, qint64>>{{200, 100}, {0, 900}, {0, 500}}));
    list = base;
    sortDirChildren(list, false);
    EXPECT_EQ(recentAndBytes(list), (QList<std::pair<qint64, qint64>>{{0, 900}, {0, 500}, {200, 100}}));
    list = base;
    // By count the child with 9 files leads, although its 500 bytes are fewer than the 900 of the
    // child with 3 files.
    sortBreakdown(list, true);
    EXPECT_EQ(list.first().fileCount, 9);
    list = base;
    sortBreakdown(list, false); // by size (also when size and count were both asked)
    EXPECT_EQ(list.first().bytes, 900);
}

TEST_F(OrderingsTest, DuplicateSetsByFreedAndWastedBytes)
{
    // Freed space is the size times the copies beyond the first: 100 * 2 = 200 beats 150 * 1 =
    // 150. The input below is in descending size (999, 150, 100), the exact reverse of what is
    // expected, so sorting by size alone would fail.
    DupGroup three, two, none;
    three.size = 100;
    three.paths = {"/a", "/b", "/c"}; // 200 freed
    two.size = 150;
    two.paths = {"/d", "/e"}; // 150 freed
    none.size = 999;             // no paths: 0
    QList<DupGroup> groups{none, two, three};
    sortDupGroups(groups);
    // The groups are recognised by their number of paths: 3, 2 and 0.
    EXPECT_EQ(groups[0].paths.size(), 3);
    EXPECT_EQ(groups[1].paths.size(), 2);
    EXPECT_TRUE(groups[2].paths.isEmpty());

    SemDupGroup small, big;
    small.wastedBytes = 5;
    big.wastedBytes = 50;
    QList<SemDupGroup> sem{small, big};
    sortSemDupGroups(sem);
    EXPECT_EQ(sem.first().wastedBytes, 50);
}

TEST_F(OrderingsTest, DuplicatePathsOldestFirstWithUnreadableTimesLast)
{
    TempHome home;
    const QString older = home.root() + "/older", newer = home.root() + "/newer";
    for (const QString& p : {older, newer}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Setting a file's time through QFile needs the file to be open. Both times are set explicitly
    // because the files were created only moments apart.
    QFile o(older), n(newer);
    ASSERT_TRUE(o.open(QIODevice::ReadWrite) && n.open(QIODevice::ReadWrite));
    ASSERT_TRUE(o.setFileTime(QDateTime::fromSecsSinceEpoch(1000000), QFileDevice::FileModificationTime));
    ASSERT_TRUE(n.setFileTime(QDateTime::fromSecsSinceEpoch(2000000), QFileDevice::FileModificationTime));
    const QString gone1 = home.root() + "/gone1", gone2 = home.root() + "/gone2";
    // The missing files have no time to read, so they go last and keep their given order. The
    // input mixes them with the real ones, and sorting by name would put the gone files first.
    EXPECT_EQ(oldestFirst({gone1, newer, gone2, older}), (QStringList{older, newer, gone1, gone2}));
}

TEST_F(OrderingsTest, LocalizedListsAndBrowseRows)
{
    using AppStateTypes::BrowseEntry;
    auto row = [](const QString& name, bool dir) {
        BrowseEntry e;
        e.file.name = name;
        e.file.isDir = dir;
        return e;
    };
    // Folders come before files, and each part is in localized order: alpha precedes Zed, which a
    // comparison by character code would reverse.
    QList<BrowseEntry> rows{row("b.txt", false), row("Zed", true), row("A.txt", false), row("alpha", true)};
    sortBrowseEntries(rows);
    QStringList got;
    for (const BrowseEntry& e : rows)
        got << e.file.name;
    EXPECT_EQ(got, (QStringList{"alpha", "Zed", "A.txt", "b.txt"}));

    // By character code "Backup" would come first; "archive" in front shows that case does not
    // decide.
    QList<DriveInfo> drives(3);
    drives[0].name = "zip";
    drives[1].name = "Backup";
    drives[2].name = "archive";
    sortDrives(drives);
    EXPECT_EQ(drives[0].name, "archive");
    EXPECT_EQ(drives[2].name, "zip");

    // Comparing whole paths would keep /a/Zed first; only the last components, alpha and Zed,
    // count.
    QList<QUrl> folders{QUrl::fromLocalFile("/a/Zed"), QUrl::fromLocalFile("/b/alpha")};
    sortFoldersByLastComponent(folders);
    EXPECT_EQ(folders.first().path(), "/b/alpha");

    QList<std::pair<QString, QString>> apps{{"firefox", "/f"}, {"Calculator", "/c"}};
    sortInstalledApps(apps);
    EXPECT_EQ(apps.first().first, "Calculator");

    QList<AppStateTypes::TrashEntry> trash(2);
    trash[0].size = 1;
    trash[1].size = 9;
    sortTrash(trash);
    EXPECT_EQ(trash.first().size, 9);

    // The first group is left without files, so this compares 0 files with 2, and the larger group
    // has to move up.
    QList<AppStateTypes::SharedDisplayGroup> shared(2);
    shared[1].files = {file(1, "a"), file(2, "b")};
    sortSharedGroups(shared);
    EXPECT_EQ(shared.first().files.size(), 2);
}
