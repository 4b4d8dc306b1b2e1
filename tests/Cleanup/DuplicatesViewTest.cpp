// The Duplicates screen's texts and card states: the notes past 60 sets, the
// set rows, the exact card's four states, the similar card's cases and the
// similarity pill; then the mode buttons and the reveal of a set's copies on
// the state.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/DuplicatesView.h"
#include "Model/Cleanup/SimilarDuplicates.h"

namespace {

using namespace DuplicatesView;

// The limit is checked from both sides: at 60 sets both notes are empty, at 61 they appear with
// the total.
TEST(DuplicatesText, NotesAppearOnlyPastSixtySetsAndGroupTheirCount)
{
    // The expected strings hold a grouping comma (1,234) and a decimal point (20.0 MB), so the
    // locale has to stay pinned while the texts are built.
    PinnedLocale english;
    struct Case {
        qint64 sets;
        const char* exact;
        const char* similar;
    } cases[] = {
        {0, "", ""},
        {60, "", ""},
        {61, "Showing the 60 largest sets of 61 — “Remove all extras” clears them all.",
         "Showing the 60 largest sets of 61."},
        {1234, "Showing the 60 largest sets of 1,234 — “Remove all extras” clears them all.",
         "Showing the 60 largest sets of 1,234."},
    };
    // Both notes are built from the same count, and only the exact one goes on to mention the
    // button that clears everything. A change to one wording must not leak into the other.
    for (const Case& c : cases) {
        EXPECT_EQ(exactNote(c.sets), QString::fromUtf8(c.exact)) << c.sets;
        EXPECT_EQ(similarNote(c.sets), QString::fromUtf8(c.similar)) << c.sets;
    }
    // One set and one copy are said in the singular.
    for (const auto& [sets, title] : {std::pair{qint64(1), "1 duplicate set"}, std::pair{qint64(2), "2 duplicate sets"},
                                      std::pair{qint64(1234), "1,234 duplicate sets"}})
        EXPECT_EQ(setsTitle(sets), title);
    // Zero bytes read as a dash instead of "0 bytes". Units are decimal: 20000000 / 1000000 gives
    // 20.0 MB.
    EXPECT_EQ(reclaimableRun(0), "  ·  — reclaimable");
    EXPECT_EQ(recoverableRun(20000000), "  ·  20.0 MB recoverable");
}

// One copy stays, so the reclaimable space is (copies - 1) × size: three copies of 10 MB give 20
// MB and the button says "Remove 2". With 1234 copies of one byte, 1233 bytes are shown as 1.2 kB.
// The copy count stays ungrouped here, unlike the set count in the titles.
TEST(DuplicatesText, SetRowsCountCopiesWithoutGroupingAndDashesForNoBytes)
{
    PinnedLocale english;
    struct Case {
        qint64 copies;
        qint64 size;
        const char* line;
        const char* remove;
    } cases[] = {
        {3, 10000000, "3 copies · 10.0 MB each · 20.0 MB reclaimable", "Remove 2"},
        {3, 10, "3 copies · 10 bytes each · 20 bytes reclaimable", "Remove 2"},
        {2, 0, "2 copies · — each · — reclaimable", "Remove 1"},
        {1234, 1, "1234 copies · 1 byte each · 1.2 kB reclaimable", "Remove 1233"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exactRowLine(c.copies, c.size), QString::fromUtf8(c.line)) << c.copies;
        EXPECT_EQ(removeTitle(c.copies), QString::fromUtf8(c.remove)) << c.copies;
    }
}

// "Remove N" says which copy stays (the first path, the oldest) and which go,
// home written as "~"; a long set names five and counts the rest.
TEST(DuplicatesText, TheRemoveHintNamesTheCopyKeptAndTheCopiesThatGo)
{
    // The rest of the count, "1,001 more", is grouped by the locale, in contrast to the numbers on
    // the set rows.
    PinnedLocale english;
    const QString home = QDir::homePath();
    // The list gets 1 + 1006 = 1007 paths. The first is kept and 1006 go; five of those are named,
    // which leaves 1006 - 5 = 1001 for the closing count.
    QStringList many{home + "/a.bin"};
    for (int i = 1; i <= 1006; ++i)
        many << QString("/media/u/Drive/%1/a.bin").arg(i);
    struct Case {
        QStringList paths;
        QString hint;
    } cases[] = {
        {{home + "/Docs/report.pdf", "/media/u/Backup/report.pdf"},
         "Keeps the oldest copy: ~/Docs/report.pdf\nMoves to the Trash: /media/u/Backup/report.pdf"},
        {{"/srv/x", home + "/Old/x", home + "/New/x"},
         "Keeps the oldest copy: /srv/x\nMoves to the Trash: ~/Old/x, ~/New/x"},
        {many,
         "Keeps the oldest copy: ~/a.bin\nMoves to the Trash: /media/u/Drive/1/a.bin, /media/u/Drive/2/a.bin, "
         "/media/u/Drive/3/a.bin, /media/u/Drive/4/a.bin, /media/u/Drive/5/a.bin and 1,001 more"},
        {{home + "/alone"}, ""},
        {{}, ""},
    };
    // A set with one path or none has nothing to remove, so its hint is empty and not half a
    // sentence.
    for (const Case& c : cases)
        EXPECT_EQ(removeHint(c.paths), c.hint) << c.paths.size();
}

// A scan in progress hides both the "Remove all" button and the scan title, even when sets from
// before are still there. The left side shows the status if there is one and the description
// otherwise, but gives way to the summary once there are sets. A running scan without a status
// falls back to "Scanning…".
TEST(DuplicatesText, TheExactCardFollowsSetsScanningAndStatus)
{
    const QString description = "Scan every indexed file for byte-for-byte identical copies (SHA-256 verified).";
    struct Case {
        qint64 sets;
        bool scanning;
        std::optional<QString> status;
        bool summary;
        QString left;
        QString scanningText;
        bool removeAll;
        QString scanTitle;
        bool ghost;
    } cases[] = {
        {0, false, std::nullopt, false, description, "", false, "Find duplicates", false},
        {0, false, QString("Scan cancelled."), false, "Scan cancelled.", "", false, "Find duplicates", false},
        {0, true, QString("Finding same-size files…"), false, "Finding same-size files…", "Finding same-size files…",
         false, "", false},
        {0, true, std::nullopt, false, description, "Scanning…", false, "", false},
        {5, false, QString("5 duplicate sets · 1 kB reclaimable"), true, "", "", true, "Re-scan", true},
        {5, true, QString("Hashing 25 of 80 candidates…"), true, "", "Hashing 25 of 80 candidates…", false, "", false},
    };
    for (const Case& c : cases) {
        const ExactCard card = exactCard(c.sets, c.scanning, c.status);
        // Added to the failure messages, because the set count alone does not tell the idle and
        // scanning rows apart.
        const std::string at = std::to_string(c.sets) + (c.scanning ? " scanning" : " idle");
        EXPECT_EQ(card.summary, c.summary) << at;
        EXPECT_EQ(card.leftText, c.left) << at;
        EXPECT_EQ(card.scanning, c.scanning) << at;
        EXPECT_EQ(card.scanningText, c.scanningText) << at;
        EXPECT_EQ(card.removeAll, c.removeAll) << at;
        EXPECT_EQ(card.scanTitle, c.scanTitle) << at;
        EXPECT_EQ(card.scanGhost, c.ghost) << at;
    }
}

// The summary needs a finished scan, not just sets: with 4 sets and a scan running, the card still
// shows the description. Likewise "Re-scan" depends on the scanned flag, so a finished scan that
// found nothing offers it too.
TEST(DuplicatesText, TheSimilarCardFollowsTheScanMoments)
{
    PinnedLocale english;
    using Left = SimilarCard::Left;
    struct Case {
        const char* moment;
        qint64 sets;
        bool scanning;
        bool scanned;
        Left left;
        QString title;
    } cases[] = {
        {"never scanned", 0, false, false, Left::description, "Find duplicates"},
        {"first scan running", 0, true, false, Left::description, "Find duplicates"},
        {"scanning again", 4, true, false, Left::description, "Find duplicates"},
        {"finished with sets", 4, false, true, Left::summary, "Re-scan"},
        {"finished without sets", 0, false, true, Left::nothingFound, "Re-scan"},
    };
    for (const Case& c : cases) {
        const SimilarCard card = similarCard(c.sets, c.scanning, c.scanned, 1234);
        EXPECT_EQ(card.left, c.left) << c.moment;
        EXPECT_EQ(card.scanning, c.scanning) << c.moment;
        EXPECT_EQ(card.scanTitle, c.title) << c.moment;
    }
    // The number of extra copies is handed in separately from the number of sets, so the sentence
    // takes its plural from the former.
    EXPECT_EQ(similarCard(4, false, true, 1234).extraText,
              "1,234 extra copies — keeping the newest of each frees the space above.");
    EXPECT_EQ(similarCard(1, false, true, 1).extraText,
              "1 extra copy — keeping the newest of each frees the space above.");
    EXPECT_EQ(copiesText(7), "7 copies");
}

// The cases fix an order of precedence: equal bytes win over everything, then a match by name, and
// only then the percentage. The percentage is cut, not rounded, and stops at 99, so 0.9989 (99.89)
// and even 1.0 read "99% similar" unless the bytes were found equal.
TEST(DuplicatesText, ThePillSaysIdenticalTruncatesThePercentOrSaysSimilarNames)
{
    struct Case {
        float similarity;
        bool byName;
        bool identical; // the bytes were found equal
        const char* text;
        const char* tone;
    } cases[] = {
        {1.0f, false, true, "identical", "signal"},
        {0.97f, false, true, "identical", "signal"},
        {0.99f, true, true, "identical", "signal"},
        // Vectors alike to the last digit, bytes not the same.
        {1.0f, false, false, "99% similar", "solar"},
        {0.999f, false, false, "99% similar", "solar"},
        {0.9989f, false, false, "99% similar", "solar"},
        {0.995f, false, false, "99% similar", "solar"},
        {0.97f, false, false, "97% similar", "solar"},
        // In double precision 0.96f × 100 falls just short of 96.
        {0.96f, false, false, "96% similar", "solar"},
        {0.99f, true, false, "similar names", "sky"},
    };
    for (const Case& c : cases) {
        SemDupGroup g;
        g.similarity = c.similarity;
        g.byName = c.byName;
        g.identical = c.identical;
        // Text and colour come from two separate functions, so they are checked on the same group
        // to keep their precedence in step.
        EXPECT_EQ(SimilarDuplicates::label(g), c.text) << c.similarity;
        EXPECT_EQ(pillTone(g), c.tone) << c.similarity;
    }
}

// Adds nothing to the fixture; the type of its own only gives these tests their suite name.
class DupModes : public CleanupFixture {};

TEST_F(DupModes, AModeButtonScansOnlyAModeWithoutSetsOrARunningScan)
{
    // Nothing is indexed, so both scans end without sets.
    CleanupState& st = make();
    EXPECT_EQ(st.dupMode(), CleanupState::DupMode::exact);

    // "Similar (AI)" with no sets starts the near-duplicate scan.
    st.chooseDupMode("Similar (AI)");
    EXPECT_EQ(st.dupMode(), CleanupState::DupMode::similar);
    // Checked right after the press, with no waiting: the scanning flag must be up before
    // chooseDupMode returns.
    EXPECT_TRUE(st.semDupScanning());
    EXPECT_FALSE(st.dupScanning()) << "the other mode is left alone";
    ASSERT_TRUE(settle([&] { return st.semDupScanned(); }));
    EXPECT_TRUE(st.semDupGroups().isEmpty());

    // "Exact" with no sets and none running scans; pressed again while that
    // scan runs it starts nothing more.
    st.chooseDupMode("Exact");
    EXPECT_EQ(st.dupMode(), CleanupState::DupMode::exact);
    EXPECT_TRUE(st.dupScanning());
    st.chooseDupMode("Exact");
    // One wait is enough, since the second press must not have queued another scan behind the
    // first.
    ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    EXPECT_EQ(st.dupStatus(), std::optional<QString>("No exact duplicates of 1.0 MB or more found."))
        << "the size floor is named: the size filter reads \"Any\"";

    // An unknown button label is ignored and the current mode stays.
    st.chooseDupMode("Sideways");
    EXPECT_EQ(st.dupMode(), CleanupState::DupMode::exact);
}

TEST_F(DupModes, AModeWithSetsIsShownAgainWithoutAScanAndRevealShowsEveryCopy)
{
    // 1,100,000 bytes is above the library scan's floor of 1.0 MB; smaller copies would form no
    // set.
    const QByteArray same(1100000, 's');
    file("a/copy.bin", same, 1700000100);
    file("b/copy.bin", same, 1700000200);
    QStringList revealed;
    // Set before make(), which is where the services are handed to the state.
    services.reveal = [&](const QStringList& paths) { revealed = paths; };
    CleanupState& st = make();
    st.findExactDuplicates();
    ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    ASSERT_EQ(st.dupGroups().size(), 1);
    // Kept to compare after the button press: a new scan would put its progress text in this
    // place.
    const QString status = st.dupStatus().value_or(QString());

    st.chooseDupMode("Exact");
    EXPECT_FALSE(st.dupScanning());
    EXPECT_EQ(st.dupStatus().value_or(QString()), status);

    st.revealDupGroup(st.dupGroups().first().id.toString());
    EXPECT_EQ(revealed, (QStringList{files() + "/a/copy.bin", files() + "/b/copy.bin"}));
    revealed.clear();
    // A fresh id belongs to no set, so the reveal hook must not be called. The list was cleared
    // first, as the paths of the earlier reveal would otherwise still be in it.
    st.revealDupGroup(QUuid::createUuid().toString());
    EXPECT_TRUE(revealed.isEmpty());
}

} // namespace
