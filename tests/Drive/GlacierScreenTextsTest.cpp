// The Glacier page's figures and rows, the archives grouped by volume with
// the rows drawn for open groups, the browse sheet's filter and header, and
// the snowfall's flakes.
#include "Model/Drive/GlacierScreenTexts.h"
#include "Model/Drive/SnowfallRules.h"

#include "tests/support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace GlacierScreenTexts;

namespace {

// Pins the default locale, because the expected texts use a comma between thousands and a point
// for decimals. The default applies to the whole process, so the earlier one is put back after
// each test.
class GlacierScreenTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be read before the default is replaced, since QLocale() returns a copy of the
        // current default.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
};

// Volume and name are built into the path, so archives of different volumes or names get different
// paths. The restoring mark is looked up by that path.
DriveArchive archive(const QString& name, const QString& volume, qint64 size = 1000, bool local = false)
{
    return DriveArchive{name, "/media/" + volume + "/Vesperin Glacier/" + name, size, volume, local};
}

// "kind:text" of every row: the volume of a group row (with its toggle), the
// name of an archive row (">" when indented, "*" while being restored).
QStringList shape(const QVariantList& rows)
{
    // Reduces each row to one short string, so a whole list of rows can be compared at once and a
    // failure shows its order.
    QStringList out;
    for (const QVariant& v : rows) {
        const QVariantMap r = v.toMap();
        if (r.value("kind") == "group")
            out << "group:" + r.value("volume").toString() + " [" + r.value("toggle").toString() + "]";
        else
            out << QString(r.value("indented").toBool() ? ">" : "") + r.value("name").toString()
                       + (r.value("restoring").toBool() ? "*" : "");
    }
    return out;
}

TEST_F(GlacierScreenTextsTest, FiguresAndRegisterTexts)
{
    struct Case {
        qint64 count, orig, comp;
        QString countText, saved, section;
    };
    // The second case saves 5,000,000 - 1,200,000 = 3,800,000 bytes, shown as 3.8 MB. A saving of
    // zero or below shows a dash, never a negative size.
    const Case cases[] = {
        {0, 0, 0, "0", "—", "0 files"},
        {1, 5'000'000, 1'200'000, "1", "3.8 MB", "1 file"},
        {1234, 900, 900, "1,234", "—", "1,234 files"}, // nothing saved
        {2, 900, 1200, "2", "—", "2 files"},           // copies larger than the originals
    };
    for (const Case& c : cases) {
        const QVariantList tiles = metrics(c.count, c.orig, c.comp);
        ASSERT_EQ(tiles.size(), 3);
        EXPECT_EQ(tiles[0].toMap().value("k"), "In the glacier");
        EXPECT_EQ(tiles[0].toMap().value("v"), c.countText);
        EXPECT_EQ(tiles[1].toMap().value("v"), c.saved);
        EXPECT_EQ(tiles[1].toMap().value("note"), "vs. original size");
        EXPECT_EQ(tiles[2].toMap().value("v"), "Anytime");
        EXPECT_EQ(tiles[2].toMap().value("note"), "one click, no quality loss");
        EXPECT_EQ(fileCount(c.count), c.section);
    }
    // Above cold archives the register is not called "Empty".
    EXPECT_TRUE(emptyText().startsWith("Empty. "));
    // The number passed in is that of the folder archives below, and the wording follows it:
    // "archive below holds" for one, "archives below hold" for three.
    EXPECT_EQ(emptyText(1), "No single files here — the folder archive below holds what was archived. Compressed files "
                            "sent with “Move to Glacier Archive” are listed here.");
    EXPECT_FALSE(emptyText(3).contains("Empty"));
    EXPECT_TRUE(emptyText(3).contains("the folder archives below hold"));
    EXPECT_EQ(bytes(0), "—");
    EXPECT_EQ(bytes(-4), "—");
    EXPECT_EQ(bytes(2'500), "2.5 kB");

    struct Folder {
        QString path, home, shown;
    };
    // The home folder is shortened only as a whole path part: /home/anna begins with the same
    // letters as /home/ann but stays in full. A file directly in the root shows "/" and not an
    // empty text.
    const Folder folders[] = {
        {"/home/ann/Documents/report.csv", "/home/ann", "~/Documents"},
        {"/home/ann/report.csv", "/home/ann", "~"},
        {"/home/anna/report.csv", "/home/ann", "/home/anna"},
        {"/media/ann/Backup/report.csv", "/home/ann", "/media/ann/Backup"},
        {"/report.csv", "/home/ann", "/"},
    };
    for (const Folder& f : folders)
        EXPECT_EQ(itemFolder(f.path, f.home), f.shown) << f.path.toStdString();
}

TEST_F(GlacierScreenTextsTest, ArchivesGroupByVolumeSortedWithoutCase)
{
    // The archives come in mixed order, with one volume's entries apart from each other, so they
    // must be gathered as well as sorted. The local one forms a group like any drive and sorts
    // among them by name.
    const QList<VolGroup> groups = volumeGroups({
        archive("gamma.tar.zst", "photos"),
        archive("beta.tar.zst", "photos"),
        archive("x.tar.zst", "Archive"),
        archive("Alpha.tar.zst", "photos"),
        archive("local.tar.zst", "Glacier Archive", 10, true),
    });
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].volume, "Archive");
    EXPECT_EQ(groups[1].volume, "Glacier Archive");
    EXPECT_TRUE(groups[1].isLocal);
    EXPECT_EQ(groups[2].volume, "photos");
    QStringList names;
    for (const DriveArchive& a : groups[2].archives)
        names << a.name;
    EXPECT_EQ(names, QStringList({"Alpha.tar.zst", "beta.tar.zst", "gamma.tar.zst"}));

    // Two drives of the same name form one group; equal names keep their order.
    const QList<VolGroup> twins = volumeGroups({
        DriveArchive{"a.tar.zst", "/media/x/Backup/a.tar.zst", 1, "Backup", false},
        DriveArchive{"a.tar.zst", "/media/y/Backup/a.tar.zst", 2, "Backup", false},
    });
    ASSERT_EQ(twins.size(), 1);
    // The twins share name and volume, so their sizes, 1 and 2, are what shows that the input
    // order was kept.
    EXPECT_EQ(twins[0].archives[0].size, 1);
    EXPECT_EQ(twins[0].archives[1].size, 2);
}

TEST_F(GlacierScreenTextsTest, RowsShowLoneArchivesDirectlyAndOpenGroupsIndented)
{
    // Backup holds three archives and gets a group row with a toggle, while Travel holds one,
    // which is drawn without a group row.
    const QList<DriveArchive> archives{
        archive("c.tar.zst", "Backup", 1'000'000),
        archive("a.tar.zst", "Backup", 2'000'000),
        archive("b.tar.zst", "Backup", 500'000),
        archive("only.tar.zst", "Travel"),
    };
    struct Case {
        QSet<QString> expanded;
        QString restoring;
        QStringList rows;
    };
    // The third archive given is the second one drawn once the group is sorted, so a mark set by
    // position instead of path would land on the wrong row.
    const QString bPath = archives[2].path;
    const Case cases[] = {
        {{}, {}, {"group:Backup [Show 3]", "only.tar.zst"}},
        {{"Backup"}, {}, {"group:Backup [Hide]", ">a.tar.zst", ">b.tar.zst", ">c.tar.zst", "only.tar.zst"}},
        // A name in the set does nothing to a lone archive, nor does a volume gone.
        {{"Travel", "Gone"}, {}, {"group:Backup [Show 3]", "only.tar.zst"}},
        // The archive being restored is marked wherever it is drawn; a closed
        // group hides it.
        {{"Backup"}, bPath, {"group:Backup [Hide]", ">a.tar.zst", ">b.tar.zst*", ">c.tar.zst", "only.tar.zst"}},
        {{}, bPath, {"group:Backup [Show 3]", "only.tar.zst"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(archiveRows(archives, c.expanded, c.restoring)), c.rows);

    const QVariantList rows = archiveRows(archives, {"Backup"}, {});
    const QVariantMap group = rows[0].toMap();
    // The group's line adds up its archives: 1,000,000 + 2,000,000 + 500,000 bytes give 3.5 MB. An
    // archive's own line carries its volume and its own size.
    EXPECT_EQ(group.value("line"), "3 archives · 3.5 MB");
    EXPECT_TRUE(group.value("expanded").toBool());
    EXPECT_EQ(rows[1].toMap().value("line"), "Backup · 2.0 MB");
    EXPECT_EQ(archiveRows({}, {}, {}), QVariantList());

    EXPECT_EQ(restoringText(0), "Restoring… —");
    // 1,250,000 bytes are 1.25 MB, rounded up to 1.3. A size of 0 reads as a dash, here and in the
    // archive line.
    EXPECT_EQ(restoringText(1'250'000), "Restoring… 1.3 MB");
    EXPECT_EQ(archiveLine("Backup", 0), "Backup · —");
}

TEST_F(GlacierScreenTextsTest, BrowseFilterTrimsBlanksAndMatchesTheWholePath)
{
    // Reports/Q3.pdf is listed twice on purpose: the filter keeps both entries and leaves the
    // order as it was.
    const QStringList entries{"Reports/Q3.pdf", "Reports/Q3.docx", "Photos/2019/a.jpg", "Notes/pdf-tips.txt",
                              "Reports/Q3.pdf"};
    struct Case {
        QString query;
        QStringList kept;
    };
    // Case is ignored, and folder names count too: 2019 matches only through its folder. An empty
    // filter, or one of blanks alone, keeps everything.
    const Case cases[] = {
        {"", entries},
        {" \t ", entries},
        {"  PDF\t", {"Reports/Q3.pdf", "Notes/pdf-tips.txt", "Reports/Q3.pdf"}},
        {"2019", {"Photos/2019/a.jpg"}},
        {"q3.", {"Reports/Q3.pdf", "Reports/Q3.docx", "Reports/Q3.pdf"}},
        {"nothing", {}},
        // Only spaces and tabs are trimmed: a line break is part of the filter.
        {"pdf\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterEntries(entries, c.query), c.kept) << c.query.toStdString();

    // While the archive is being read, the count passed in is ignored, so no half-known number is
    // shown.
    EXPECT_EQ(browseHeader(true, 2500), "Reading archive…");
    EXPECT_EQ(browseHeader(false, 2500), "2,500 items · pick one to restore");
    EXPECT_EQ(browseHeader(false, 0), "0 items · pick one to restore");
    EXPECT_EQ(browseHeader(false, 1), "1 item · pick one to restore");

    // The note appears only when fewer entries are drawn than matched; with all of them drawn, or
    // none at all, it is empty.
    EXPECT_EQ(cappedNote(2000, 2500), "Showing 2,000 of 2,500 — narrow the filter to see the rest");
    EXPECT_EQ(cappedNote(30, 30), "");
    EXPECT_EQ(cappedNote(0, 0), "");
}

TEST_F(GlacierScreenTextsTest, SnowflakesSpreadEvenlyAndFallOneAfterAnother)
{
    QList<double> centres, sizes;
    for (int i = 0; i < 16; ++i) {
        centres << SnowfallRules::flakeCentreX(i, 16, 320);
        sizes << SnowfallRules::flakeSize(i);
    }
    // 320 shared by 16 flakes gives each a slot of 20, with the flake in its middle: 10, 30 and so
    // on up to 310. No flake is centred on an edge.
    EXPECT_EQ(centres.first(), 10);
    EXPECT_EQ(centres[1], 30);
    EXPECT_EQ(centres.last(), 310);
    // Sizes repeat after four flakes, while the fall times below repeat after five, so the two
    // patterns don't run in step.
    EXPECT_EQ(sizes.mid(0, 5), QList<double>({7, 9, 11, 13, 7}));
    EXPECT_EQ(SnowfallRules::fallMs(0), 1000);
    EXPECT_EQ(SnowfallRules::fallMs(4), 1480);
    EXPECT_EQ(SnowfallRules::fallMs(5), 1000);
    // The last of 16 flakes to land is flake 14: 0.42 s late, 1.48 s long.
    int last = 0;
    // The last flake to start is not the last to land: flake 15 starts at 450 ms but falls for
    // 1000 ms and is down at 1450, so the latest end has to be searched for.
    for (int i = 0; i < 16; ++i)
        last = std::max(last, SnowfallRules::delayMs(i) + SnowfallRules::fallMs(i));
    EXPECT_EQ(last, 1900);

    EXPECT_TRUE(SnowfallRules::flakes(0).isEmpty());
    const QVariantList two = SnowfallRules::flakes(2);
    ASSERT_EQ(two.size(), 2);
    // Here the centre is a share of the width, not a length: the second of two flakes sits at 1.5
    // / 2 = 0.75.
    EXPECT_EQ(two[1].toMap().value("centre").toDouble(), 0.75);
    EXPECT_EQ(two[1].toMap().value("delay").toInt(), 30);
    EXPECT_EQ(two[1].toMap().value("duration").toInt(), 1120);
}

} // namespace
