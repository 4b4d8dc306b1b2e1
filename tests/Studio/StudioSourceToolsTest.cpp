// list_sources, list_artifacts and search_projects over real folders: the
// lines and tags, the caps, the order, and the project search's scores.
#include "Model/Models/Format.h"
#include "Model/Studio/StudioProjectStore.h"
#include "tests/Studio/StudioToolsFixture.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Each test here puts real files or saved projects on disk, calls a tool through the fixture's run
// and compares the two parts of the ToolAnswer, the result text and the short activity line. The
// listing tests first choose the sources, and whether a project folder exists, with setContext.
// The search tests instead save projects through StudioProjectStore and then fix their save times,
// because the order of matches depends on them. Expected lines are joined with this separator and
// take sizes from byteSizeText, so they follow the app's own size format.
const QString kSep = QString::fromUtf8(" \u00B7 ");

// Drops the heading line, so that index 0 is the first entry. Blank lines and closing lines stay
// in the list and count towards its size. split gives at least one element even for empty text, so
// removeFirst has something to take.
QStringList bodyLines(const QString& result)
{
    QStringList lines = result.split('\n');
    lines.removeFirst();
    return lines;
}

} // namespace

using StudioSourceTools = StudioToolsFixture;

TEST_F(StudioSourceTools, ListsSourcesWithTheirTabularAndGeoTags)
{
    // Without an extension the type column shows "?", and the size column still shows zero bytes.
    const ScannedFile readme = file(docs() + "/README");
    const ScannedFile places = file(docs() + "/Places.GeoJSON", "{}");
    // The variable name is the upper-cased stem with an underscore for each other character, and
    // runs are not merged: " (" gives two underscores and ")" a trailing one, hence
    // Q1_SALES__FINAL_.
    const ScannedFile sales = file(docs() + "/Q1 sales (final).csv", QByteArray(1234, 'x'));
    const ScannedFile report = file(docs() + "/report.pdf", "%PDF");
    std::vector<ScannedFile> sources {readme, places, sales, report};

    // With false there is no project folder, so the full comparison below also proves that no
    // folder line follows the sources.
    setContext(sources, false);
    ToolAnswer a = run("list_sources");
    EXPECT_EQ(a.result, "SOURCE FILES (4):\n"
                        "README" + kSep + "?" + kSep + byteSizeText(0) + kSep + readme.path + "\n"
                        "Places.GeoJSON" + kSep + "geojson" + kSep + byteSizeText(2) + kSep + places.path
                            + "  [TABULAR — env KORVANE_DS_PLACES, sql_query works on it; GEO]\n"
                        "Q1 sales (final).csv" + kSep + "csv" + kSep + byteSizeText(1234) + kSep + sales.path
                            + "  [TABULAR — env KORVANE_DS_Q1_SALES__FINAL_, sql_query works on it]\n"
                        "report.pdf" + kSep + "pdf" + kSep + byteSizeText(4) + kSep + report.path);
    EXPECT_EQ(a.activity, "Listed the 4 source files");

    // With a project folder the listing names it as the scripts' output folder.
    setContext(sources, true);
    EXPECT_TRUE(run("list_sources").result.endsWith("\n\nARTIFACTS FOLDER (KORVANE_OUT): " + media()));
}

TEST_F(StudioSourceTools, ListsTheFirstEightySourcesUnderTheFullCount)
{
    std::vector<ScannedFile> sources;
    // The numbers are padded to two digits, so note-00 to note-94 have the same order by name as
    // by insertion.
    for (int i = 0; i < 95; ++i)
        sources.push_back(file(docs() + QStringLiteral("/note-%1.md").arg(i, 2, 10, QLatin1Char('0'))));
    setContext(sources);
    const ToolAnswer a = run("list_sources");
    EXPECT_TRUE(a.result.startsWith("SOURCE FILES (95):\nnote-00.md"));
    const QStringList lines = bodyLines(a.result);
    EXPECT_EQ(lines.size(), 80 + 2) << "80 sources, a blank line and the folder line";
    // Index 79 is the 80th entry, so the cut keeps the first 80 in the order given. The heading
    // and the activity still count all 95.
    EXPECT_TRUE(lines[79].startsWith("note-79.md"));
    EXPECT_EQ(a.activity, "Listed the 95 source files");
}

TEST_F(StudioSourceTools, ListsTheArtifactsFolderInPlainNameOrder)
{
    setContext({}, false);
    EXPECT_EQ(run("list_artifacts"), (ToolAnswer {"No project folder yet.", "No artifacts folder"}));

    setContext({});
    // A folder holding just this hidden file must still be reported as empty, with a reply that
    // differs from the one for having no folder at all.
    writeFile(media() + "/.DS_Store", "x");
    EXPECT_EQ(run("list_artifacts"), (ToolAnswer {"The artifacts folder is empty.", "Listed artifacts (empty)"}));

    // The files are written in an order that is not the expected one. Plain comparison puts upper
    // case before lower case, so A.png comes before a.png, and b.png follows both.
    writeFile(media() + "/b.png", "bb");
    writeFile(media() + "/A.png", "a");
    writeFile(media() + "/a.png", "aaa");
    QDir().mkpath(media() + "/parts");
    const ToolAnswer a = run("list_artifacts");
    const QStringList lines = bodyLines(a.result);
    // An assertion rather than an expectation, because the lines below index up to 3 and a shorter
    // list would be read past its end.
    ASSERT_EQ(lines.size(), 4) << a.result.toStdString();
    EXPECT_TRUE(a.result.startsWith("ARTIFACTS (4):\n"));
    EXPECT_EQ(lines[0], "media/A.png" + kSep + byteSizeText(1) + kSep + media() + "/A.png");
    EXPECT_TRUE(lines[1].startsWith("media/a.png" + kSep + byteSizeText(3)));
    EXPECT_TRUE(lines[2].startsWith("media/b.png"));
    EXPECT_TRUE(lines[3].startsWith("media/parts" + kSep)) << "sub-folders are listed too";
    EXPECT_EQ(a.activity, "Listed 4 artifacts");
}

// Fills the project and brand kit folders named in services, which search_projects then reads, and
// builds the date text its lines should show.
class StudioProjectSearch : public StudioToolsFixture {
protected:
    // Saves a project with `versions` versions, then sets its save time.
    StudioProject project(const QString& name, qint64 updatedAt, int versions = 1, std::optional<QString> brand = {},
                          QStringList conversation = {}, std::optional<QString> label = {})
    {
        StudioProjectStore::Draft d;
        d.name = name;
        d.brandID = brand;
        // Bodies are numbered from v1 while versionIx counts from 0, so three versions end with v3
        // and index 2. At least one version is needed, or the index would be -1.
        for (int i = 0; i < versions; ++i)
            d.versions << QStringLiteral("<html><body>v%1</body></html>").arg(i + 1);
        d.versionIx = versions - 1;
        for (const QString& t : conversation)
            d.messages.append({"user", t});
        if (label)
            d.page = StudioPageSpec {794, 1123, *label};
        const std::optional<StudioProject> saved = StudioProjectStore::save(d, services.projectsFolder);
        EXPECT_TRUE(saved.has_value());
        // The save time is set by editing the saved manifest. The whole object is read and put
        // back with one key replaced, so everything else the store wrote is kept. The project is
        // then loaded again, so the returned value comes from the edited file.
        const QString manifest = saved->folder + "/manifest.json";
        QFile f(manifest);
        f.open(QIODevice::ReadOnly);
        QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        o.insert("updatedAt", double(updatedAt));
        writeFile(manifest, QJsonDocument(o).toJson());
        return *StudioProjectStore::load(saved->folder);
    }
    // The folder name is the id that a project's brandID refers to, and the manifest holds the
    // name that the search matches and shows.
    void brandKit(const QString& id, const QString& name)
    {
        writeFile(services.brandKitsFolder + "/" + id + "/manifest.json",
                  QJsonDocument(QJsonObject {{"name", name}}).toJson());
    }
    // Turns the locale's long date pattern into one without the weekday and with a short month.
    // For US English, "dddd, MMMM d, yyyy" becomes "MMM d, yyyy". The first expression also takes
    // the punctuation after the weekday but stops at a quote, so quoted words in a pattern
    // survive. The date is taken in local time, so the day can vary with the machine's time zone.
    static QString day(qint64 secs)
    {
        const QLocale locale;
        QString pattern = locale.dateFormat(QLocale::LongFormat);
        pattern.remove(QRegularExpression("d{4}[^dMy']*"));
        pattern.replace(QRegularExpression("M{4}"), "MMM");
        return locale.toString(QDateTime::fromSecsSinceEpoch(secs).toLocalTime().date(), pattern.trimmed());
    }
};

TEST_F(StudioProjectSearch, ScoresNameBrandLabelAndThenTheConversation)
{
    brandKit("KIT-1", "Report Co");
    brandKit("KIT-2", "Plain");
    const qint64 t = 1'700'000'000;
    const StudioProject older = project("Old report", t - 86400, 3);
    const StudioProject airport = project("Airport Report", t, 1, QString("KIT-2"), {}, QString("A4"));
    const StudioProject branded = project("Quarterly numbers", t - 10, 2, QString("KIT-1"));
    const StudioProject talked = project("Misc", t - 20, 1, {}, {"Please draft the REPORT for me", "thanks"});
    // No kit is saved under the id GONE, and nothing in this project contains "report", so it must
    // stay out of the first search.
    project("Unrelated", t, 1, QString("GONE"), {"nothing here"}, QString("Letter"));
    // The line expected for this project still shows the day of t - 86400, so marking a template
    // must not move its save time.
    StudioProjectStore::setTemplate(older, true);

    // Q3 is too short to count: the one term is "report".
    const ToolAnswer a = run("search_projects", {{"query", "Q3 report"}});
    const QStringList lines = bodyLines(a.result);
    // The body also holds a blank line and the closing sentence, so the size is checked as a
    // minimum that covers the four indexed lines.
    ASSERT_GE(lines.size(), 4) << a.result.toStdString();
    EXPECT_TRUE(a.result.startsWith("MATCHING SAVED DOCUMENTS (4):\n"));
    // 5 and 5 (newest first), then the brand's 3, then the conversation's 1.
    EXPECT_EQ(lines[0], "- “Airport Report”" + kSep + "brand: Plain" + kSep + "A4" + kSep + "1 version" + kSep
                            + "updated " + day(t));
    // This project is almost a day older than "Quarterly numbers" yet comes before it, since the
    // score decides first and the time orders equal scores. Parts a project lacks, here brand and
    // page label, are left out of the line.
    EXPECT_EQ(lines[1], "- “Old report”" + kSep + "TEMPLATE" + kSep + "3 versions" + kSep + "updated " + day(t - 86400));
    EXPECT_EQ(lines[2], "- “Quarterly numbers”" + kSep + "brand: Report Co" + kSep + "2 versions" + kSep + "updated "
                            + day(t - 10));
    EXPECT_TRUE(lines[3].startsWith("- “Misc”" + kSep + "1 version"));
    EXPECT_TRUE(a.result.endsWith("\n\nThe user can open or clone any of these from the Projects drawer (folder icon in "
                                  "the toolbar)."));
    EXPECT_EQ(a.activity, "Searched saved documents — 4 matches");
    Q_UNUSED(airport);
    Q_UNUSED(branded);
    Q_UNUSED(talked);

    struct Case {
        const char* query;
        QString result;
        QString activity;
    };
    // "to be or" has words but none long enough to be a term, so it gets the same reply as an
    // empty query. "Zanzibar" is a usable term without a match, and the reply repeats it as typed.
    const std::vector<Case> cases {
        {"to be or", "Give search_projects a few words to match.", "Empty project search"},
        {"", "Give search_projects a few words to match.", "Empty project search"},
        {"Zanzibar", "No saved documents match “Zanzibar”.", "Searched projects — no match"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("search_projects", {{"query", c.query}}), (ToolAnswer {c.result, c.activity})) << c.query;

    // "port" is a substring of "report"; the label matches "letter".
    const ToolAnswer one = run("search_projects", {{"query", "letter"}});
    // The label follows the title directly: a brand id without a kit adds nothing to the line.
    EXPECT_TRUE(one.result.startsWith("MATCHING SAVED DOCUMENTS (1):\n- “Unrelated”" + kSep + "Letter")) << one.result.toStdString();
    EXPECT_EQ(one.activity, "Searched saved documents — 1 match");
}

TEST_F(StudioProjectSearch, ListsEightOfTwelveMatchesUnderTheFullCount)
{
    // Every name matches equally, so the save times, one second apart, decide the order and Budget
    // 11 comes first.
    for (int i = 0; i < 12; ++i)
        project(QStringLiteral("Budget %1").arg(i), 1'700'000'000 + i);
    const ToolAnswer a = run("search_projects", {{"query", "budget"}});
    const QStringList lines = bodyLines(a.result);
    EXPECT_TRUE(a.result.startsWith("MATCHING SAVED DOCUMENTS (12):\n- “Budget 11”"));
    // Counting the lines that start with a dash leaves out the blank line and the closing
    // sentence.
    EXPECT_EQ(lines.filter(QRegularExpression("^- ")).size(), 8);
    EXPECT_EQ(a.activity, "Searched saved documents — 12 matches");
}
