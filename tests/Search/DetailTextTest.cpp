// The texts and states of a file's detail pane, worked out from the state it
// reads: facts, the groups of controls, entities, the deep-dive control and
// the photo's location with its map link.
#include "Model/Models/Format.h"
#include "Model/Search/DetailText.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace DetailText;

namespace {

// The extension is the part after the last dot; a dot in first place does not count, and a folder
// has none. The time is built as local time, so the text "03-04 · 09:05" is expected in whatever
// zone the test runs.
ScannedFile file(qint64 id, const QString& name, qint64 size = 10, bool isDir = false)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = "/home/u/" + name;
    const int dot = name.lastIndexOf('.');
    f.ext = dot > 0 && !isDir ? name.mid(dot + 1) : QString();
    f.size = size;
    f.modified = QDateTime(QDate(2026, 3, 4), QTime(9, 5)).toSecsSinceEpoch();
    f.isDir = isDir;
    return f;
}

QString fact(const View& v, const QString& label)
{
    for (const Row& r : v.facts)
        if (r.label == label)
            return r.value;
    return "<none>";
}

QStringList labels(const QList<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.label;
    return out;
}

} // namespace

TEST(DetailText, FactsOfFilesAndFolders)
{
    // second and third are the values of rows 1 and 2, which differ by kind: Modified and Type for
    // a file, Files and Modified for a folder.
    struct Case {
        const char* what;
        Input in;
        QStringList labels;
        QString size, second, third;
    };
    auto folder = [](std::optional<AppStateTypes::BrowseDirectoryFacts> facts, bool loading) {
        Input in;
        in.file = file(4, "Docs", 0, true);
        in.folderFacts = facts;
        in.factsLoading = loading;
        return in;
    };
    auto plain = [](ScannedFile f) {
        Input in;
        in.file = f;
        return in;
    };
    ScannedFile atEpoch = file(2, "old.txt");
    // Zero counts as no known time and shows a dash, not a date in 1970.
    atEpoch.modified = 0;
    const QString mod = "03-04 · 09:05";
    const Case cases[] = {
        {"file", plain(file(1, "report.pdf", 2'500'000)), {"Size", "Modified", "Type"}, byteSizeText(2'500'000), mod, "PDF"},
        {"empty file", plain(file(1, "empty.txt", 0)), {"Size", "Modified", "Type"}, "0 B", mod, "TXT"},
        {"at the epoch", plain(atEpoch), {"Size", "Modified", "Type"}, byteSizeText(10), "—", "TXT"},
        {"no extension", plain(file(1, "Makefile")), {"Size", "Modified", "Type"}, byteSizeText(10), mod, "—"},
        {"folder loading", folder(std::nullopt, true), {"Size", "Files", "Modified"}, "Calculating…", "Counting…", mod},
        {"folder without facts", folder(std::nullopt, false), {"Size", "Files", "Modified"}, "—", "—", mod},
        {"folder with facts", folder(AppStateTypes::BrowseDirectoryFacts{3000, 12345}, false),
         {"Size", "Files", "Modified"}, byteSizeText(3000), groupedNumber(12345), mod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const View v = describe(c.in);
        EXPECT_EQ(labels(v.facts), c.labels);
        // value() gives an empty row when the list is too short, so a missing row fails the
        // comparison instead of crashing.
        EXPECT_EQ(v.facts.value(0).value, c.size);
        EXPECT_EQ(v.facts.value(1).value, c.second);
        EXPECT_EQ(v.facts.value(2).value, c.third);
    }
    EXPECT_EQ(fact(describe(plain(atEpoch)), "Modified"), "—");
}

// The full set of actions needs both a row id other than 0 and something that is not a folder; the
// folder here has a valid id and still does not get them.
TEST(DetailText, WhichGroupsShow)
{
    struct Case {
        const char* what;
        ScannedFile f;
        bool fullActions;
    };
    const Case cases[] = {
        {"indexed file", file(7, "a.txt"), true},
        {"unindexed file (row id 0)", file(0, "a.txt"), false},
        {"folder", file(7, "Docs", 0, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.file = c.f;
        EXPECT_EQ(describe(in).fullActions, c.fullActions);
    }
}

TEST(DetailText, EntitiesLeaveOutTheUserTagsAndStopAt18)
{
    // Tags and entities are compared without regard to case.
    EXPECT_EQ(visibleEntities({"Paris", "Invoice"}, {"paris"}), QStringList{"Invoice"});
    EXPECT_TRUE(visibleEntities({"Paris", "ROME"}, {"rome", "PARIS"}).isEmpty());
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QString("E%1").arg(i);
    // The tags are taken out before the list is cut: 25 names without E0 leave 24, of which the
    // first 18 are E1 to E18. Cutting first would end at E17.
    const QStringList shown = visibleEntities(many, {"e0"});
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown.front(), "E1");
    EXPECT_EQ(shown.back(), "E18");

    // Without an analysis there are none, whatever a stale list held.
    Input in;
    in.file = file(1, "a.txt");
    in.entities = {"Paris"};
    EXPECT_TRUE(describe(in).entities.isEmpty());
    in.hasAnalysis = true;
    EXPECT_EQ(describe(in).entities, QStringList{"Paris"});
}

TEST(DetailText, AnalysisAndDeepDiveControls)
{
    // set changes a fresh Input for file 5 with the deep dive on offer; the rest is what
    // describe() must make of it.
    struct Case {
        const char* what;
        std::function<void(Input&)> set;
        Prep prep;
        Body body;
        Deep deep;
        QString deepLine;
        QString deepButton;
    };
    const QString dive = "Dive deeper with AI", rerun = "Re-run deep analysis";
    // Three parts are decided apart from each other. Either an analysis or a place in
    // inAnalyzedIds removes the prepare button, but only a summary replaces the note. Deep text
    // counts only if deepFileID is this file's id: with 5 it takes the place of the summary and
    // the button offers a re-run, with 6 it is ignored. A refusal reason takes the button's place.
    const Case cases[] = {
        {"nothing known", [](Input&) {}, Prep::button, Body::note, Deep::button, "", dive},
        {"enriching", [](Input& in) { in.enriching = true; }, Prep::enriching, Body::note, Deep::button, "", dive},
        {"analysed with summary",
         [](Input& in) {
             in.hasAnalysis = true;
             in.summary = "Sum";
         },
         Prep::none, Body::summary, Deep::button, "", dive},
        {"in analyzedIds only", [](Input& in) { in.inAnalyzedIds = true; }, Prep::none, Body::note, Deep::button, "", dive},
        {"deep text here",
         [](Input& in) {
             in.hasAnalysis = true;
             in.summary = "Sum";
             in.deepText = "Deep";
             in.deepFileID = 5;
         },
         Prep::none, Body::none, Deep::button, "", rerun},
        {"deep text of another file",
         [](Input& in) {
             in.deepText = "Deep";
             in.deepFileID = 6;
         },
         Prep::button, Body::note, Deep::button, "", dive},
        {"running", [](Input& in) { in.deepDiving = true; }, Prep::button, Body::note, Deep::running,
         "Looking at this file…", dive},
        {"running while the model downloads",
         [](Input& in) {
             in.deepDiving = true;
             in.modelDownloading = true;
             in.downloadFraction = 0.42;
         },
         Prep::button, Body::note, Deep::running, "Downloading the image AI model… 42%", dive},
        {"refused", [](Input& in) { in.deepDiveReason = "Turn off Low-memory mode to dive deeper on photos."; },
         Prep::button, Body::note, Deep::reason, "Turn off Low-memory mode to dive deeper on photos.", dive},
        {"not offered", [](Input& in) { in.canDeepDive = false; }, Prep::button, Body::note, Deep::none, "", dive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.file = file(5, "photo.jpg");
        in.canDeepDive = true;
        c.set(in);
        const View v = describe(in);
        EXPECT_EQ(v.prep, c.prep);
        EXPECT_EQ(v.body, c.body);
        EXPECT_EQ(v.deep, c.deep);
        EXPECT_EQ(v.deepLine, c.deepLine);
        EXPECT_EQ(v.deepButton, c.deepButton);
    }
    // Both states show Body::note, so only the text tells a file not yet analysed from one
    // analysed without a summary.
    Input in;
    in.file = file(5, "a.txt");
    EXPECT_EQ(describe(in).bodyText, noteNotAnalysed);
    in.inAnalyzedIds = true;
    EXPECT_EQ(describe(in).bodyText, noteAnalysed);
    // Percentages are rounded down, so 100% does not appear before the download is complete;
    // fractions above 1 are held at 100%.
    EXPECT_EQ(downloadLine(0.999), "Downloading the image AI model… 99%");
    EXPECT_EQ(downloadLine(1.5), "Downloading the image AI model… 100%");
}

// One Input is changed step by step, so each check also sees the flags set before it. While a
// restore runs, the title changes and the button is disabled, so it cannot be started a second
// time.
TEST(DetailText, SharingAndGlacierTitles)
{
    Input in;
    in.file = file(5, "a.txt");
    EXPECT_EQ(describe(in).shareTitle, "Share with AI");
    in.shared = true;
    EXPECT_EQ(describe(in).shareTitle, "Stop sharing with AI");
    in.archived = true;
    EXPECT_TRUE(describe(in).archived);
    EXPECT_EQ(describe(in).restoreTitle, "Restore");
    in.restoring = true;
    EXPECT_EQ(describe(in).restoreTitle, "Restoring…");
    EXPECT_FALSE(describe(in).restoreEnabled);
}

TEST(DetailText, PhotoRowsAndLocation)
{
    Input in;
    in.file = file(5, "photo.jpg");
    // Without image data there is no photo section at all, whatever the file's extension.
    EXPECT_FALSE(describe(in).hasPhoto);

    ImageMeta m;
    m.make = "Acme";
    m.model = "X100";
    m.width = 4000;
    m.height = 3000;
    m.lat = 48.858370123;
    m.lon = 2.2945;
    m.place = "Paris";
    // Stores a copy, so m has to be assigned again after each change below.
    in.imageMeta = m;
    View v = describe(in);
    EXPECT_TRUE(v.hasPhoto);
    // Only the fields that are set get a row, and the place is kept out of this list because it
    // has its own part of the pane.
    EXPECT_EQ(labels(v.photo), (QStringList{"Camera", "Dimensions"}));
    EXPECT_EQ(v.photo[1].value, "4000 × 3000");
    EXPECT_TRUE(v.hasLocation);
    EXPECT_EQ(v.locationValue, "Paris");
    // The text shows five decimals, padding 2.2945 to 2.29450, while the link below carries the
    // coordinates unrounded.
    EXPECT_EQ(v.locationSecond, "48.85837, 2.29450");

    const QUrl link(v.mapsLink);
    EXPECT_EQ(link.host(), "www.openstreetmap.org");
    const QUrlQuery q(link);
    EXPECT_EQ(q.queryItemValue("mlat"), "48.858370123") << "the shortest text that reads back the same";
    EXPECT_EQ(q.queryItemValue("mlon"), "2.2945");
    EXPECT_EQ(link.fragment(), "map=16/48.858370123/2.2945");

    // Without a place name the coordinates move up to the main line and the second line is empty.
    m.place.reset();
    in.imageMeta = m;
    v = describe(in);
    EXPECT_EQ(v.locationValue, "48.85837, 2.29450");
    EXPECT_EQ(v.locationSecond, "");

    // One coordinate is enough to keep the location row, but not to place a point: the value
    // becomes a dash and the link is empty. Once the latitude is gone too, the row disappears.
    m.lon.reset();
    in.imageMeta = m;
    v = describe(in);
    EXPECT_TRUE(v.hasLocation);
    EXPECT_EQ(v.locationValue, "—");
    EXPECT_EQ(v.mapsLink, "") << "a tap does nothing without a longitude";

    m.lat.reset();
    in.imageMeta = m;
    EXPECT_FALSE(describe(in).hasLocation);
}
