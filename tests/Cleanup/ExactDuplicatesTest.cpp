// Exact duplicates: the library scan over the index and a temporary tree,
// the drive scan, cancelling, removal that checks every copy again, honest
// reports, and the digest cache of a second scan.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/ExactDuplicates.h"
#include "Platform/Desktop/Trash.h"

#include <QAbstractItemModelTester>

#include <fcntl.h>

namespace {

// The sizes in the expected texts follow from this value: one extra copy is 1.1 MB, two are 2.2 MB
// and three are 3.3 MB. Changing it means changing those texts.
constexpr int kSize = 1100000; // above the 1 MB minimum

// Works through the state's public calls: scan, wait for the scanning flag to drop, remove, wait
// for the toast. Files made with file() get an index row, which the library scan needs; drive
// tests write their files without one.
class ExactDups : public CleanupFixture {
protected:
    // Three copies (the middle one oldest), and two files of the same size
    // with other contents.
    QStringList threeCopies()
    {
        const QByteArray same(kSize, 's');
        // Indexed in the order c, a, b while their times run a, b, c, so a scan that merely kept
        // the index order would fail the oldest-first checks.
        file("copies/c.bin", same, 1700000300);
        file("copies/a.bin", same, 1700000100);
        file("copies/b.bin", same, 1700000200);
        QByteArray other(kSize, 'o');
        file("other/x.bin", other);
        // x.bin is already written with the old byte, so the two files differ from one another in
        // their first byte only. All five files then share one size and just three belong
        // together.
        other[0] = 'p';
        file("other/y.bin", other);
        // Returned oldest first: the tests rely on copies[0] being the one kept and the rest being
        // the extras.
        return {files() + "/copies/a.bin", files() + "/copies/b.bin", files() + "/copies/c.bin"};
    }

    // A failed ASSERT in here leaves only this helper, not the calling test, which goes on with
    // whatever sets there are.
    void scan(CleanupState& st)
    {
        st.findExactDuplicates();
        ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    }
};

TEST_F(ExactDups, ThreeCopiesFormOneSetThatKeepsTheOldest)
{
    const QStringList copies = threeCopies();
    CleanupState& st = make();
    // Attached before the scan so that it watches the model's signals through both the filling and
    // the removal.
    QAbstractItemModelTester tester(st.dupModel());
    scan(st);
    ASSERT_EQ(st.dupGroups().size(), 1) << "same size with other content is no set";
    // A copy, because the removal below takes the set out of the state's list while its id is
    // still needed.
    const DupGroup g = st.dupGroups().first();
    EXPECT_EQ(g.paths, copies) << "oldest first";
    EXPECT_EQ(g.size, kSize);
    EXPECT_EQ(st.dupReclaimable(), 2 * kSize);
    EXPECT_EQ(st.dupStatus(), "1 duplicate set · 2.2 MB reclaimable · files of 1.0 MB or more");

    st.removeDuplicates(g.id.toString());
    // Removal finishes in the background; the toast marks its end, and disk, index and list are
    // looked at only after it.
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last(), "Removed 2 duplicates · 2.2 MB reclaimed");
    EXPECT_TRUE(QFileInfo::exists(copies[0]));
    EXPECT_TRUE(indexed(copies[0]));
    // Each extra must be gone from its folder and from the index and must be found in the Trash
    // under its own name: moved, not deleted.
    for (const QString& extra : copies.mid(1)) {
        EXPECT_FALSE(QFileInfo::exists(extra));
        EXPECT_FALSE(indexed(extra));
        EXPECT_TRUE(QFileInfo::exists(trash() + "/files/" + QFileInfo(extra).fileName()));
    }
    EXPECT_TRUE(st.dupGroups().isEmpty());
    EXPECT_EQ(st.dupReclaimable(), 0);
}

TEST_F(ExactDups, AKeeperChangedSinceTheScanStopsItsSetFromBeingRemoved)
{
    const QStringList copies = threeCopies();
    CleanupState& st = make();
    scan(st);
    ASSERT_EQ(st.dupGroups().size(), 1);
    // The kept copy is edited: same size, other content.
    ASSERT_TRUE(writeFile(copies[0], QByteArray(kSize, 'e')));

    // The answer is scripted ahead of the call that asks the question.
    prompter.confirm();
    st.removeAllDuplicates();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Move 2 duplicate files to the Trash?");
    EXPECT_EQ(prompter.asked[0].message, "One copy of each set is kept (the oldest). The 2 extra copies (2.2 MB) move "
                                         "to the Trash — recoverable until you empty it.");
    EXPECT_EQ(prompter.asked[0].buttons, (QStringList{"Move to Trash", "Cancel"}));
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    // The two extras are untouched, yet the whole set is skipped: with the keeper edited, they may
    // be the last copies of the old content.
    EXPECT_EQ(toasts.last(), "Nothing removed — 1 set skipped: changed since the scan");
    for (const QString& path : copies)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(ExactDups, CopiesThatCouldNotBeMovedAreReportedAndStayListed)
{
    const QStringList copies = threeCopies();
    // The && stops before Trash::moveItem for copies[2], so that file is refused without being
    // touched, while b.bin really goes to the Trash.
    services.moveToTrash = [&](const QString& path) { return path != copies[2] && Trash::moveItem(path); };
    CleanupState& st = make();
    scan(st);
    st.removeDuplicates(st.dupGroups().first().id.toString());
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last(), "Removed 1 duplicate · 1.1 MB reclaimed — 1 couldn't be moved");
    // The set shrinks to the keeper and the copy that would not move, and the reclaimable figure
    // drops from two extras to one. Had it left the list, the user could not try again.
    ASSERT_EQ(st.dupGroups().size(), 1);
    EXPECT_EQ(st.dupGroups().first().paths, (QStringList{copies[0], copies[2]}));
    EXPECT_EQ(st.dupReclaimable(), kSize);
    EXPECT_TRUE(indexed(copies[2]));
    // One extra copy left: the question says so in the singular.
    st.removeAllDuplicates();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Move 1 duplicate file to the Trash?");
    EXPECT_EQ(prompter.asked[0].message, "One copy of each set is kept (the oldest). The 1 extra copy (1.1 MB) moves "
                                         "to the Trash — recoverable until you empty it.");
}

// A removal that leaves sets behind says so in the scan's line: the sets
// left and the space they take (with the library scan's size floor), where
// it went on claiming the sets found; one that leaves none clears the line.
TEST_F(ExactDups, TheScanLineCountsTheSetsARemovalLeaves)
{
    struct Case {
        const char* scan;
        bool drive;
        const char* found;
        const char* left;
    };
    // Three copies and a pair leave 2 + 1 = 3 extras. On the drive that is 3 × 4096 = 12288 bytes,
    // shown as 12.3 kB; once the pair is gone, 2 × 4096 = 8192 bytes remain, shown as 8.2 kB.
    const std::vector<Case> cases{
        {"the library", false, "2 duplicate sets · 3.3 MB reclaimable · files of 1.0 MB or more",
         "1 duplicate set · 2.2 MB reclaimable · files of 1.0 MB or more"},
        {"a drive", true, "2 duplicate sets · 12.3 kB reclaimable", "1 duplicate set · 8.2 kB reclaimable"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        // Three copies of one content and two of another.
        const QString drive = home.root() + "/drive" + QString::number(n++);
        // The drive scan has no size floor, so small files do there; the library scan needs the
        // large ones.
        const int size = c.drive ? 4096 : kSize;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            // a, b and c get one content, d and e another. n has already been raised, so the
            // folders are set1 and set2 and the cases do not share files.
            const QByteArray bytes(size, QString("abc").contains(name) ? 't' : 'w');
            const QString rel = QString("set%1/%2.bin").arg(n).arg(name);
            if (c.drive)
                ASSERT_TRUE(writeFile(drive + "/" + rel, bytes));
            else
                file(rel, bytes);
        }
        // Captured by value, since the services belong to the fixture and outlive this pass of the
        // loop.
        services.optimizeDrive = [drive] { return std::optional<QString>(drive); };
        // Without this, the wait for a toast would end at once on one left from the case before.
        toasts.clear();
        CleanupState& st = make();
        if (c.drive)
            st.findDuplicates();
        else
            st.findExactDuplicates();
        ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
        ASSERT_EQ(st.dupGroups().size(), 2);
        EXPECT_EQ(st.dupStatus(), c.found);

        // Begin and end come from two separate calls, which works only while dupGroups() refers to
        // the same list both times. The iterator is not used after the removal, which changes that
        // list.
        const auto pair = std::find_if(st.dupGroups().cbegin(), st.dupGroups().cend(),
                                       [](const DupGroup& g) { return g.paths.size() == 2; });
        ASSERT_NE(pair, st.dupGroups().cend());
        st.removeDuplicates(pair->id.toString());
        ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
        ASSERT_EQ(st.dupGroups().size(), 1);
        EXPECT_EQ(st.dupStatus(), c.left);

        st.removeDuplicates(st.dupGroups().first().id.toString());
        // Waits for the list, not for a toast: the first removal's toast is still there and would
        // end the wait too early.
        ASSERT_TRUE(settle([&] { return st.dupGroups().isEmpty(); }));
        EXPECT_EQ(st.dupStatus(), std::nullopt);
    }
}

TEST_F(ExactDups, CancellingPublishesOnlyScanCancelled)
{
    threeCopies();
    // Holds the scan's work back, so the cancel surely comes before it runs and the outcome does
    // not depend on timing.
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();
    st.findExactDuplicates();
    // No job has run yet: the first status is set by the call itself.
    EXPECT_EQ(st.dupStatus(), "Finding same-size files…");
    st.findExactDuplicates();
    st.findDuplicates();
    // Library and drive scans share this limit, so neither a second library scan nor a drive scan
    // queues a job.
    EXPECT_EQ(manual->jobs.size(), 1u) << "one exact scan at a time";
    st.cancelDuplicateScan();
    // Runs the held job and then the event loop, through which the result reaches the state.
    manual->runAll();
    EXPECT_FALSE(st.dupScanning());
    EXPECT_EQ(st.dupStatus(), "Scan cancelled.");
    EXPECT_TRUE(st.dupGroups().isEmpty());
    EXPECT_EQ(st.dupReclaimable(), 0);
}

TEST_F(ExactDups, TheDriveScanSkipsHiddenEntriesEmptyFilesAndTheArchiveFolder)
{
    const QString drive = home.root() + "/drive";
    // Six files with the same bytes, of which only one.txt and two.txt may be found. A hidden
    // folder, a hidden file and the archive folder are left out, and so is the folder with " Old"
    // after the archive's name.
    for (const QString& rel : QStringList{"a/one.txt", "b/two.txt", ".hidden/three.txt", "a/.four.txt", "Vesperin Glacier/five.txt",
                               "Vesperin Glacier Old/six.txt"})
        ASSERT_TRUE(writeFile(drive + "/" + rel, "same content"));
    // Two empty files are equal byte for byte, but would form a set that frees nothing.
    ASSERT_TRUE(writeFile(drive + "/e1", ""));
    ASSERT_TRUE(writeFile(drive + "/e2", ""));
    services.optimizeDrive = [&] { return std::optional<QString>(drive); };
    CleanupState& st = make();
    st.findDuplicates();
    ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    ASSERT_EQ(st.dupGroups().size(), 1);
    QStringList got = st.dupGroups().first().paths;
    // The files were written without set times, so their order by age is not fixed; sorting makes
    // the comparison stable.
    got.sort();
    EXPECT_EQ(got, (QStringList{drive + "/a/one.txt", drive + "/b/two.txt"}));

    // With one visible copy left there is no set any more, and the new scan has to replace the old
    // result.
    ASSERT_TRUE(QFile::remove(drive + "/b/two.txt"));
    st.findDuplicates();
    ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    EXPECT_EQ(st.dupStatus(), "No duplicates found.");
}

// A drive's extras are checked again right before they go: a copy whose
// size, modification time or content changed since the scan keeps its set
// whole, and the toast says so; an untouched set goes as found.
TEST_F(ExactDups, DriveExtrasChangedSinceTheScanAreKeptAndReported)
{
    struct Case {
        const char* change;
        std::function<void(const QString& extra)> apply;
        bool removed;
    };
    const QByteArray same(4096, 'd');
    // Each change trips a different check: the time alone, the content alone, the size, or the
    // file being there at all. The touched copy still has equal bytes and is kept nevertheless.
    const std::vector<Case> cases{
        {"untouched", [](const QString&) {}, true},
        {"touched (same bytes, new time)", [&](const QString& extra) { setModified(extra, 1700009999); }, false},
        {"rewritten (same size)",
         [&](const QString& extra) {
             ASSERT_TRUE(writeFile(extra, QByteArray(4096, 'x')));
             // Puts back the time the scan saw. Size and time then both fit, so only reading the
             // content again can reveal the change.
             setModified(extra, 1700000200);
         },
         false},
        {"grown", [&](const QString& extra) { ASSERT_TRUE(writeFile(extra, same + "more")); }, false},
        {"gone", [](const QString& extra) { ASSERT_TRUE(QFile::remove(extra)); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A drive folder of its own for each case, so files left by an earlier case cannot join
        // this one's set.
        const QString drive = home.root() + "/drive" + QString::number(n++);
        const QString keep = drive + "/old/photo.jpg";
        const QString extra = drive + "/new/photo copy.jpg";
        ASSERT_TRUE(writeFile(keep, same));
        ASSERT_TRUE(writeFile(extra, same));
        // The older time makes this file the first path of the set and so the one that stays.
        setModified(keep, 1700000100);
        setModified(extra, 1700000200);
        services.optimizeDrive = [drive] { return std::optional<QString>(drive); };
        toasts.clear();
        CleanupState& st = make();
        st.findDuplicates();
        ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
        ASSERT_EQ(st.dupGroups().size(), 1);
        EXPECT_EQ(st.dupGroups().first().paths, (QStringList{keep, extra}));

        // Applied between scan and removal, the stretch that the second check has to cover.
        c.apply(extra);
        st.removeDuplicates(st.dupGroups().first().id.toString());
        ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
        EXPECT_TRUE(QFileInfo::exists(keep));
        if (c.removed) {
            EXPECT_EQ(toasts.last(), "Removed 1 duplicate · 4.1 kB reclaimed");
            EXPECT_FALSE(QFileInfo::exists(extra));
        } else {
            EXPECT_EQ(toasts.last(), "Nothing removed — 1 set skipped: changed since the scan");
            // The extra is still there in the kept cases, except where the case itself deleted it.
            // Going through std::string compares the text and not the pointers.
            EXPECT_EQ(QFileInfo::exists(extra), std::string(c.change) != "gone");
        }
        // The set leaves the list even when it was skipped, unlike a set with a copy that could
        // not be moved, which stays listed.
        EXPECT_TRUE(st.dupGroups().isEmpty());
    }
}

TEST_F(ExactDups, ASecondScanTakesDigestsOfUnchangedFilesFromTheCache)
{
    const QStringList copies = threeCopies();
    std::vector<std::pair<QString, qint64>> candidates;
    for (const QString& p : copies)
        candidates.emplace_back(p, kSize);
    std::atomic<bool> cancel{false};
    // Calls the scan directly with the store as its digest cache; this first pass fills it for the
    // later ones.
    const auto first = ExactDuplicates::libraryScan(candidates, cancel, {}, &store);
    ASSERT_EQ(first.groups.size(), 1);

    // Change c.bin's content behind the cache's back: same size, same time.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(copies[2]).constData(), &before), 0);
    ASSERT_TRUE(writeFile(copies[2], QByteArray(kSize, 'z')));
    // utimensat takes the access time first, then the modification time. Both go back with their
    // nanoseconds, because the cache key counts in nanoseconds: 1700000300 s becomes
    // 1700000300000000000.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copies[2]).constData(), times, 0), 0);
    // Confirms that the kept digest still answers for this size and time, so the next scan really
    // has an entry to use.
    EXPECT_EQ(store.cachedDigest(copies[2], kSize, qint64(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec),
              first.groups.first().digest);

    const auto second = ExactDuplicates::libraryScan(candidates, cancel, {}, &store);
    ASSERT_EQ(second.groups.size(), 1);
    // c.bin now holds other bytes but is still counted as a copy, which can only come from its
    // kept digest. This also needs the rewrite to keep the inode, as a replaced file is read
    // again.
    EXPECT_EQ(second.groups.first().paths.size(), 3) << "the unchanged key was not read again";

    // A new modification time makes the file count as changed.
    setModified(copies[2], 1700000999);
    // The key no longer fits, so c.bin is read, its new digest differs and it drops out of the
    // set.
    const auto third = ExactDuplicates::libraryScan(candidates, cancel, {}, &store);
    ASSERT_EQ(third.groups.size(), 1);
    EXPECT_EQ(third.groups.first().paths.size(), 2);
}

TEST(ExactDupText, DigestsOrderAndStatusLines)
{
    TempHome home;
    const QString abc = home.root() + "/abc";
    ASSERT_TRUE(writeFile(abc, "abc"));
    // The published SHA-256 test value for "abc", as lower-case hex; stored digests and set
    // digests use the same form.
    EXPECT_EQ(ExactDuplicates::sha256File(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file that cannot be read gives no digest at all, so two unreadable files cannot pass for
    // equal.
    EXPECT_FALSE(ExactDuplicates::sha256File(home.root() + "/missing"));
    // The first path is the copy kept. The missing file is handed in first and must move to the
    // end, or a real file could be removed in favour of one that is not there.
    EXPECT_EQ(ExactDuplicates::oldestFirst({home.root() + "/missing", abc}), (QStringList{abc, home.root() + "/missing"}))
        << "a copy without a readable date never stays";

    PinnedLocale locale;
    DupGroup g;
    g.size = 1000;
    g.paths = {"/a", "/b"};
    // Filled by hand: the text is built from the number of sets, the reclaimable bytes and the
    // cancelled flag, so no scan is needed.
    ExactDuplicates::Result none, one, two, cancelled;
    one.groups = {g};
    one.reclaimable = 1000;
    two.groups = {g, g};
    two.reclaimable = 2000;
    cancelled.cancelled = true;
    EXPECT_EQ(ExactDuplicates::resultText(none, false), "No exact duplicates found.");
    // The second argument picks the drive scan's wording, which leaves out "exact".
    EXPECT_EQ(ExactDuplicates::resultText(none, true), "No duplicates found.");
    EXPECT_EQ(ExactDuplicates::resultText(one, false), "1 duplicate set · 1.0 kB reclaimable");
    EXPECT_EQ(ExactDuplicates::resultText(two, false), "2 duplicate sets · 2.0 kB reclaimable");
    EXPECT_EQ(ExactDuplicates::resultText(cancelled, false), "Scan cancelled.");
    // The library scan's size floor is named, found or not; a drive scan has none.
    EXPECT_EQ(ExactDuplicates::resultText(none, false, 1000000), "No exact duplicates of 1.0 MB or more found.");
    EXPECT_EQ(ExactDuplicates::resultText(two, false, 1000000),
              "2 duplicate sets · 2.0 kB reclaimable · files of 1.0 MB or more");
    // The floor is passed here too, but the drive wording ignores it.
    EXPECT_EQ(ExactDuplicates::resultText(none, true, 1000000), "No duplicates found.");
}

} // namespace
