// Near duplicates: the name-prefix rule, name sets, merging with content
// sets inside the clean-up area, labels, and the scan, its cancelling and
// its confirmed removal on a fixture index with hand-made vectors.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/SimilarDuplicates.h"
#include "tests/support/StoreTestPeer.h"

#include <QAbstractItemModelTester>

namespace {

// Checks how files that look alike are grouped, labelled and moved to the Trash. The early tests
// call the SimilarDuplicates functions directly on records built in memory. The later ones write
// real files, index them, add embedding rows and drive a CleanupState through scan, question and
// removal, judging it by its groups, the recorded toasts and the files left on disk. In those,
// files and vectors must be in place before the scan starts, and the prompter needs its answer
// before a removal is asked for.
ScannedFile named(const QString& path, qint64 size, double modified)
{
    ScannedFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.ext = QFileInfo(path).suffix();
    f.size = size;
    f.modified = modified;
    return f;
}

// Keeps the order of the group's files, so a comparison with the result checks the newest-first
// order as well as the membership.
QStringList names(const SemDupGroup& g)
{
    QStringList out;
    for (const ScannedFile& f : g.files)
        out << f.name;
    return out;
}

TEST(SimilarNames, ThePrefixThresholdByLengthOfTheShorterStem)
{
    // m is the length of the shorter stem and p that of the common prefix. The table agrees with
    // two conditions together: p is at least 10, and at least seven tenths of m rounded down. For
    // m=14 the fraction alone would allow 9, but the minimum of 10 refuses it; for m=16 the
    // fraction gives 11, so 10 is too short.
    struct Case {
        int m, p;
        bool joins;
    };
    const Case cases[] = {
        {7, 7, false},  {8, 8, false},   {9, 8, false},   {9, 9, false},   {14, 9, false},  {14, 10, true},
        {15, 10, true}, {16, 10, false}, {16, 11, true},  {20, 13, false}, {20, 14, true},  {30, 20, false},
        {30, 21, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimilarDuplicates::joins(c.m, c.p), c.joins) << "m=" << c.m << " p=" << c.p;

    // Only the last suffix is cut off, and a leading dot does not start one, so a hidden file
    // keeps its whole name as its stem.
    EXPECT_EQ(SimilarDuplicates::stem("report.tar.gz"), "report.tar");
    EXPECT_EQ(SimilarDuplicates::stem(".profile"), ".profile");
    EXPECT_EQ(SimilarDuplicates::stem("notes"), "notes");
    // "é" written as e + combining accent is one character.
    EXPECT_EQ(SimilarDuplicates::graphemeCount(QString::fromUtf8("cafe\xCC\x81")), 4);
    // Prefixes are compared by whole characters too. After "caf" the accented letter differs from
    // the plain "e", so the answer is 3; comparing code units would have matched the bare "e" and
    // given 4.
    EXPECT_EQ(SimilarDuplicates::commonPrefix(QString::fromUtf8("cafe\xCC\x81s"), "cafes"), 3);
}

TEST(SimilarNames, NameSetsStayInOneFolderAndExtensionAndChainByNeighbours)
{
    // The first two names differ in the case of a letter and of the extension, and must still
    // meet. The draft's stem has 25 characters and shares 20 with its "final" neighbours, above
    // the 17 it needs. The "short" pair shares only 5 characters, under the minimum of 10.
    const QList<ScannedFile> files{
        named("/d/Holiday_photos_2019_final_A.JPG", 300, 10),
        named("/d/holiday_photos_2019_final_B.jpg", 200, 30),
        named("/d/holiday_photos_2019_draft.jpg", 100, 20),
        named("/e/holiday_photos_2019_final_C.jpg", 500, 40), // another folder
        named("/d/holiday_photos_2019_final_D.png", 500, 40), // another extension
        named("/d/abcdefghijAAAAAAAAA.txt", 10, 1),
        named("/d/abcdefghijAAAAAAAAB.txt", 10, 2),
        named("/d/abcdefghijBBBBBBBBB.txt", 10, 3), // p=10, m=19 needs 13
        named("/d/short1.txt", 10, 1),
        named("/d/short2.txt", 10, 2),
    };
    const QList<SemDupGroup> sets = SimilarDuplicates::clusterByName(files);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(names(sets[0]), (QStringList{"holiday_photos_2019_final_B.jpg", "holiday_photos_2019_draft.jpg",
                                           "Holiday_photos_2019_final_A.JPG"}))
        << "newest first; the draft joins through its neighbour";
    // The newest file, of 200 bytes, is the one kept, so the waste is 300 + 100. It is not the
    // total less the largest file, which would be 300.
    EXPECT_EQ(sets[0].wastedBytes, 400);
    EXPECT_FLOAT_EQ(sets[0].similarity, 0.99f);
    EXPECT_TRUE(sets[0].byName);
    // A name set carries a similarity of 0.99, but the label must not show it as a percentage,
    // since no content was compared.
    EXPECT_EQ(SimilarDuplicates::label(sets[0]), "similar names");
    EXPECT_EQ(names(sets[1]), (QStringList{"abcdefghijAAAAAAAAB.txt", "abcdefghijAAAAAAAAA.txt"}));
}

TEST(SimilarNames, ContentSetsAreCutToTheAreaAndNameSetsNeedMoreThanANameToBeRemoved)
{
    // invoice_000123 / invoice_000124: different documents, similar names.
    SemDupGroup invoices;
    // No content set below holds these two and their sizes differ, so nothing but the name speaks
    // for them.
    invoices.byName = true;
    invoices.wastedBytes = 800;
    invoices.files = {named("/home/u/inv/invoice_000124.pdf", 900, 2), named("/home/u/inv/invoice_000123.pdf", 800, 1)};
    SemDupGroup copies;
    copies.byName = true;
    copies.wastedBytes = 700;
    copies.files = {named("/home/u/pics/trip_to_the_mountains_2.jpg", 700, 2),
                    named("/home/u/pics/trip_to_the_mountains_1.jpg", 700, 1)};
    SemDupGroup scans;
    scans.byName = true;
    scans.wastedBytes = 640;
    scans.files = {named("/home/u/scan/contract_signed_v2.pdf", 650, 2), named("/home/u/scan/contract_signed_v1.pdf", 640, 1)};
    // The first set repeats the contract pair and lends its evidence to that name set instead of
    // being listed twice. The second loses its file under /media and goes on with two. The third
    // loses the file in the excluded folder, and the single file left is no set. Three name sets
    // and one content set make the 4 expected.
    const QList<std::pair<QList<ScannedFile>, float>> content{
        {{named("/home/u/scan/contract_signed_v2.pdf", 650, 2), named("/home/u/scan/contract_signed_v1.pdf", 640, 1)},
         0.97f},
        {{named("/home/u/a.txt", 100, 3), named("/media/u/Drive/a.txt", 100, 2), named("/home/u/b.txt", 90, 1)}, 0.999f},
        {{named("/home/u/Korvane Drives/Work/c.txt", 100, 2), named("/home/u/c.txt", 100, 1)}, 0.98f},
    };
    SimilarDuplicates::Area area;
    area.excluded = {"/home/u/Korvane Drives/Work"};
    area.outsideAreas = {"/media", "/run/media", "/mnt"};

    const QList<SemDupGroup> merged = SimilarDuplicates::merge({invoices, copies, scans}, content, area);
    ASSERT_EQ(merged.size(), 4) << "the content set sharing files with a name set and the one left with one file go";
    // Keyed by the name of each set's newest file, which is unique among these sets. The lookups
    // below are meant to hit: operator[] on a missing key would insert an empty group, whose flags
    // would then be tested instead.
    QHash<QString, SemDupGroup> byFirst;
    for (const SemDupGroup& g : merged)
        byFirst.insert(g.files.first().name, g);
    EXPECT_FALSE(byFirst["invoice_000124.pdf"].removable) << "a shared name is not enough";
    EXPECT_TRUE(byFirst["trip_to_the_mountains_2.jpg"].removable) << "same name run and same size";
    EXPECT_TRUE(byFirst["contract_signed_v2.pdf"].removable) << "their vectors match as well";
    // A reference into the hash, so nothing may be inserted into byFirst while it is in use.
    const SemDupGroup& cut = byFirst["a.txt"];
    EXPECT_EQ(names(cut), (QStringList{"a.txt", "b.txt"})) << "the copy on another drive is outside the area";
    // Worked out again after the cut: only b.txt, 90 bytes, is left besides the kept a.txt. The
    // 100 bytes of the copy on the drive no longer count.
    EXPECT_EQ(cut.wastedBytes, 90);
    EXPECT_EQ(SimilarDuplicates::label(cut), "99% similar") << "alike vectors are no proof of equal bytes";
    SemDupGroup same = cut;
    same.identical = true;
    EXPECT_EQ(SimilarDuplicates::label(same), "identical");
    SemDupGroup near = cut;
    // The percentage is cut, not rounded: 0.9789 shows as 97, where rounding would give 98. In the
    // same way 0.999 shows as 99 above, so a near match does not read as a full one.
    near.similarity = 0.9789f;
    EXPECT_EQ(SimilarDuplicates::label(near), "97% similar");
    // The order follows the wasted bytes of the sets: 800, 700, 640, then 90.
    EXPECT_EQ(merged.first().files.first().name, "invoice_000124.pdf") << "most wasted first";

    PinnedLocale locale;
    EXPECT_EQ(SimilarDuplicates::foundText({}), "No near-duplicates found");
    EXPECT_EQ(SimilarDuplicates::foundText({cut}), "Found 1 near-duplicate set · 90 bytes recoverable");
}

// Adds embedding rows by hand, so a test decides which files count as alike without running a
// model.
class SimilarScan : public CleanupFixture {
protected:
    void vector(const QString& path, std::initializer_list<float> values)
    {
        // The vector is stored as the raw bytes of its floats in the machine's own order, then
        // written into the statement as a hex literal. Three values make 12 bytes, or 24 hex
        // digits, with dim set to 3.
        QByteArray blob;
        for (float v : values)
            blob.append(reinterpret_cast<const char*>(&v), sizeof v);
        // A failed assertion here returns from this helper only; the calling test records the
        // failure and carries on.
        ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(
            store, QStringLiteral("INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES('%1', %2, X'%3')")
                       .arg(path)
                       .arg(values.size())
                       .arg(QString::fromLatin1(blob.toHex()))));
    }
};

TEST_F(SimilarScan, TheScanFindsBothKindsAndRemovalAsksWithCountAndSize)
{
    const ScannedFile older = file("notes/meeting_minutes_march_v1.txt", QByteArray(60000, '1'), 1700000100);
    const ScannedFile newer = file("notes/meeting_minutes_march_v2.txt", QByteArray(60000, '2'), 1700000200);
    const ScannedFile invA = file("inv/invoice_000123.pdf", QByteArray(70000, 'a'), 1700000100);
    const ScannedFile invB = file("inv/invoice_000124.pdf", QByteArray(80000, 'b'), 1700000200);
    const ScannedFile p = file("p/alpha.txt", QByteArray(55000, 'p'), 1700000300);
    const ScannedFile q = file("q/omega.txt", QByteArray(56000, 'q'), 1700000100);
    // The names alpha and omega have nothing in common, so only these nearly parallel vectors can
    // bring the two files together.
    vector(p.path, {1, 0, 0});
    vector(q.path, {0.99f, 0.01f, 0});
    CleanupState& st = make();
    // Attached before the scan, so it watches the model's signals through both the filling of the
    // list and the later removal.
    QAbstractItemModelTester tester(st.semDupModel());

    // Choosing this mode starts the scan by itself; no separate call is made.
    st.setCleanupDupMode("Similar (AI)");
    EXPECT_TRUE(st.semDupScanning());
    ASSERT_TRUE(settle([&] { return st.semDupScanned(); }));
    ASSERT_EQ(st.semDupGroups().size(), 3);
    EXPECT_EQ(toasts.last(), "Found 3 near-duplicate sets · 185.0 kB recoverable");
    // The three pairs hold six files, but the count leaves out the one kept in each.
    EXPECT_EQ(st.semDupFileCount(), 3);

    // The ids are taken from the groups by their newest file, because the order of the list is not
    // what this test is about.
    QString invoices, minutes;
    for (const SemDupGroup& g : st.semDupGroups()) {
        if (g.files.first().path == invB.path)
            invoices = g.id.toString();
        if (g.files.first().path == newer.path)
            minutes = g.id.toString();
    }
    ASSERT_FALSE(invoices.isEmpty());
    ASSERT_FALSE(minutes.isEmpty());

    st.semDupTrashOlder(invoices);
    // The refusal comes before any question. That no prompt was recorded also lets the count of 1
    // further down stand for the minutes set alone.
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(invA.path)) << "a name-only set is never trashed";

    // The two versions have one size but not the same bytes: they may go,
    // but only after the question says they are not copies.
    prompter.confirm();
    st.semDupTrashOlder(minutes);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Move 1 older similar file to the Trash?");
    EXPECT_EQ(prompter.asked[0].message,
              "These are not copies: their content differs from the newest file, “meeting_minutes_march_v2.txt”, which is "
              "kept. 1 file (60.0 kB) will move to the Trash — recoverable until you empty it.");
    // The move finishes after the call returns, so the disk and the index may be looked at only
    // once the toast has come.
    ASSERT_TRUE(settle([&] { return toasts.last().startsWith("Moved"); }));
    EXPECT_EQ(toasts.last(), "Moved 1 similar file to Trash");
    EXPECT_FALSE(QFileInfo::exists(older.path));
    EXPECT_FALSE(indexed(older.path));
    // With the older file gone the minutes set has a single member and leaves the list; the
    // invoices and the alpha/omega pair stay.
    EXPECT_EQ(st.semDupGroups().size(), 2);

    // Nothing left is a set of copies: "Keep newest of each" asks nothing
    // and moves nothing.
    st.semDupTrashAllOlder();
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(toasts.last(), "No set holds identical copies — compare the files and use “Keep newest” on a set to "
                             "remove similar ones");
    EXPECT_EQ(st.semDupGroups().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(q.path));
    EXPECT_TRUE(QFileInfo::exists(p.path));
    EXPECT_TRUE(QFileInfo::exists(invA.path));
}

// Pairs of files as a scan meets them, by how they were found and whether
// their bytes are the same: only equal bytes are "identical", and only those
// go as copies.
TEST_F(SimilarScan, OnlyEqualBytesAreIdenticalAndOnlyCopiesGoAllAtOnce)
{
    const QByteArray sheet = "Name,Amount,Date\n" + QByteArray(60000, ' ');
    // The copy gets its own buffer on the write below, so sheet stays as it was. Both keep the
    // same length, which means that size cannot tell them apart and only a comparison of bytes
    // can.
    QByteArray otherSheet = sheet;
    otherSheet[20] = '7'; // one cell differs
    struct Pair {
        const char* what;
        const char* older;
        const char* newer;
        QByteArray olderBytes, newerBytes;
        std::vector<float> olderVec, newerVec; // empty: no vector
        const char* label;
        const char* tone;
        bool goesWithAll; // moved by "Keep newest of each"
    } pairs[] = {
        {"same bytes, same vectors", "a/alpha.txt", "b/beta.txt", QByteArray(61000, 'x'), QByteArray(61000, 'x'),
         {1, 0, 0, 0}, {1, 0, 0, 0}, "identical", "signal", true},
        {"different cells, same vectors", "s/budget.csv", "s/staff.csv", sheet, otherSheet, {0, 1, 0, 0}, {0, 1, 0, 0},
         "99% similar", "solar", false},
        {"different photos, close vectors", "c/first.jpg", "c/second.jpg", QByteArray(63000, 'p'), QByteArray(64000, 'r'),
         {0, 0, 1, 0}, {0, 0, 0.975f, 0.2222f}, "97% similar", "solar", false},
        {"similar names, same bytes", "pics/holiday_snapshot_01.png", "pics/holiday_snapshot_02.png",
         QByteArray(65000, 'h'), QByteArray(65000, 'h'), {}, {}, "identical", "signal", true},
        {"similar names, same size, other bytes", "notes/quarterly_report_v1.txt", "notes/quarterly_report_v2.txt",
         QByteArray(66000, '1'), QByteArray(66000, '2'), {}, {}, "similar names", "sky", false},
    };
    for (const Pair& p : pairs) {
        const ScannedFile o = file(p.older, p.olderBytes, 1700000100);
        const ScannedFile n = file(p.newer, p.newerBytes, 1700000200);
        if (!p.olderVec.empty()) {
            // Pairs with vectors need exactly four values in each, as the elements are handed over
            // one by one.
            vector(o.path, {p.olderVec[0], p.olderVec[1], p.olderVec[2], p.olderVec[3]});
            vector(n.path, {p.newerVec[0], p.newerVec[1], p.newerVec[2], p.newerVec[3]});
        }
    }
    CleanupState& st = make();
    st.scanSemanticDuplicates();
    ASSERT_TRUE(settle([&] { return st.semDupScanned(); }));
    // One set for each pair also shows that no two pairs ran together.
    ASSERT_EQ(st.semDupGroups().size(), std::size(pairs));

    QAbstractItemModel* model = st.semDupModel();
    const QHash<int, QByteArray> roles = model->roleNames();
    // Roles are looked up by name, the way a view binds to them, so their numbers may change
    // freely.
    const int labelRole = roles.key("label");
    const int toneRole = roles.key("tone");
    for (const Pair& p : pairs) {
        const QString newer = files() + "/" + p.newer;
        // Rows are not in the order of the table, so the row is found by the newest file. Row r of
        // the model is taken to be group r of the state; -1 means that the pair was not found.
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (st.semDupGroups()[r].files.first().path == newer)
                row = r;
        ASSERT_GE(row, 0) << p.what;
        EXPECT_EQ(model->data(model->index(row, 0), labelRole).toString(), p.label) << p.what;
        EXPECT_EQ(model->data(model->index(row, 0), toneRole).toString(), p.tone) << p.what;
    }

    prompter.confirm();
    st.semDupTrashAllOlder();
    ASSERT_EQ(prompter.asked.size(), 1);
    // Only the two identical pairs count: 61000 + 65000 bytes make the 126.0 kB in the message.
    EXPECT_EQ(prompter.asked[0].title, "Move 2 older copies to the Trash?");
    EXPECT_EQ(prompter.asked[0].message, "The newest file of each identical set is kept. 2 copies (126.0 kB) will move to "
                                         "the Trash — recoverable until you empty it. Sets whose files differ stay as "
                                         "they are.");
    ASSERT_TRUE(settle([&] { return toasts.last().startsWith("Moved"); }));
    EXPECT_EQ(toasts.last(), "Moved 2 duplicates to Trash");
    for (const Pair& p : pairs) {
        EXPECT_EQ(QFileInfo::exists(files() + "/" + p.older), !p.goesWithAll) << p.what;
        EXPECT_TRUE(QFileInfo::exists(files() + "/" + p.newer)) << p.what;
    }
    EXPECT_EQ(st.semDupGroups().size(), 3) << "the sets of files that differ stay listed";
}

TEST_F(SimilarScan, ACopyThatChangedSinceTheScanStays)
{
    const ScannedFile older = file("a/alpha.txt", QByteArray(61000, 'x'), 1700000100);
    const ScannedFile newer = file("b/beta.txt", QByteArray(61000, 'x'), 1700000200);
    // Equal vectors are needed for the pair to be found at all, since the names alpha and beta do
    // not match.
    vector(older.path, {1, 0});
    vector(newer.path, {1, 0});
    CleanupState& st = make();
    st.scanSemanticDuplicates();
    ASSERT_TRUE(settle([&] { return st.semDupScanned(); }));
    ASSERT_EQ(st.semDupGroups().size(), 1);
    ASSERT_TRUE(st.semDupGroups()[0].identical);

    // Edited in place, same size, after the scan.
    ASSERT_TRUE(writeFile(older.path, QByteArray(60999, 'x') + "y"));
    prompter.confirm();
    st.semDupTrashOlder(st.semDupGroups()[0].id.toString());
    ASSERT_EQ(prompter.asked.size(), 1);
    // The question still speaks of a copy, because the set is marked identical from the scan. The
    // changed file is held back after the answer, and the toast reports it.
    EXPECT_EQ(prompter.asked[0].title, "Move 1 older copy to the Trash?");
    ASSERT_TRUE(settle([&] { return toasts.last().startsWith("Nothing moved"); }));
    EXPECT_EQ(toasts.last(), "Nothing moved — 1 file no longer matches its kept copy and stays");
    EXPECT_TRUE(QFileInfo::exists(older.path));
    EXPECT_TRUE(indexed(older.path));
}

TEST_F(SimilarScan, ACancelledScanKeepsTheListAndSaysSo)
{
    // Uncancelled, these two would form a name set, so the empty list at the end shows that the
    // result was dropped.
    file("a/meeting_minutes_march_v1.txt", QByteArray(60000, '1'));
    file("a/meeting_minutes_march_v2.txt", QByteArray(60000, '2'));
    auto manual = std::make_shared<ManualExecutor>();
    // The executor holds its jobs until runAll, which lets the cancel arrive for certain before
    // the scan's work runs. It has to be set before make().
    services.executor = manual;
    CleanupState& st = make();
    st.scanSemanticDuplicates();
    st.scanSemanticDuplicates();
    // The second call finds a scan under way and queues nothing more.
    EXPECT_EQ(manual->jobs.size(), 1u);
    st.cancelSimilarScan();
    manual->runAll();
    EXPECT_FALSE(st.semDupScanning());
    EXPECT_FALSE(st.semDupScanned());
    EXPECT_TRUE(st.semDupGroups().isEmpty());
    // The whole list is compared, so neither the repeated start nor the finished job may add a
    // toast of its own.
    EXPECT_EQ(toasts, QStringList{"Scan cancelled."});
}

} // namespace
