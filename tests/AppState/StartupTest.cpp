// The state object's construction: the order of its steps, the one-time
// migrations, launch at login, the name-index decision, and the two
// subscriptions and the volume observers it installs.
#include "AppStateFixture.h"

#include "Model/Bundles/BundleFormat.h"
#include "Platform/Leftovers.h"
#include "tests/support/LogCapture.h"
#include "Model/Models/Format.h"

#include <QDir>
#include <QProcess>

namespace {

// Start-up is compared with these lists name by name and in order, so a step that is added, moved
// or dropped has to be changed here as well.
const QStringList servicesInOrder = {"slackConnections", "slackWorkspaces", "scanner", "store", "deviceWatcher",
                                     "vlmDownloader", "vlmModelSize", "hotkeyChoice", "httpServer"};

// The steps after the services, with the optional ones marked by "?".
const QStringList stepsInOrder = {
    "loadRoots", "sizeBytes", "refreshIndexStats", "hasEmbeddings", "nominated", "analyzedIds", "indexedCount",
    "?refreshResults", "enrichSummaryDepth", "aiSummaryOption", "filterSubscription", "paletteSubscription",
    "setupHTTPStatus", "loadInstalledApps", "refreshSourceConnectivity", "refreshExternalDrives",
    "volumeObservers", "loadCustomGroups", "?loginItem.set", "launchAtLogin",
    "loadMCPEnabled", "loadLibraryMeta", "?purgeBuildArtifacts", "sweepLeftovers", "backgroundEnrich",
    "vlmBackgroundEnabled", "loadSchedule", "startScheduleTimer", "?startVLMDeepPass", "nameIndex"};

// Builds the full expected sequence: the services first, then the later steps, where a name marked
// "?" is kept without its mark if it is in the set and dropped otherwise. With {"loginItem.set"}
// that step stays and the other three optional ones vanish. A name in the set that has no marked
// entry changes nothing.
QStringList expectedSteps(const QSet<QString>& optionalTaken)
{
    QStringList out = servicesInOrder;
    for (QString s : stepsInOrder) {
        if (s.startsWith('?')) {
            s.remove(0, 1);
            if (!optionalTaken.contains(s))
                continue;
        }
        out << s;
    }
    return out;
}

} // namespace

TEST_F(AppStateTest, AFirstStartOnAnEmptyIndexRunsEveryStepInOrder)
{
    slack->records = true;
    AppState& st = start();
    // The index is empty, so no first query runs, and the caption pass is off by default. The
    // login item and the purge run because neither of their one-time flags is stored yet.
    EXPECT_EQ(steps, expectedSteps({"loginItem.set", "purgeBuildArtifacts"}));
    // The keychain is read once (without waiting); the workspaces are made
    // from the connections it gave.
    EXPECT_EQ(slack->connectionReads, 1);
    EXPECT_EQ(st.slack()->connections().keys(), QStringList{"T1"});
    EXPECT_EQ(st.slack()->workspaces().value("T1").teamName, "workspace");
    EXPECT_EQ(login->calls, QList<bool>{true});
    EXPECT_TRUE(st.shell()->launchAtLogin());
    EXPECT_EQ(volumes->starts, 1);

    // Both flags already read true as soon as the construction returns; they are what makes a
    // later start skip these two steps.
    Settings s = settings();
    EXPECT_EQ(s.flag("korvane.purgedBuildArtifacts.v1"), true);
    EXPECT_EQ(s.flag("korvane.loginItemSetup"), true);
}

TEST_F(AppStateTest, ALaterStartWithAnIndexSkipsTheDoneMigrationsAndRunsTheFirstQuery)
{
    addFiles({fileEntry("/data/a.txt")});
    Settings s = settings();
    s.setBool("korvane.purgedBuildArtifacts.v1", true);
    s.setBool("korvane.loginDisabledByUser", true);
    s.setBool("korvane.vlmAuto", true);
    caption->downloaded = true;
    login->enabled = true; // registered earlier; the user's switch does not unregister here

    AppState& st = start();
    // The one file in the index brings the first query, and vlmAuto together with the downloaded
    // model brings the caption pass. The stored purge flag and the user's login choice drop the
    // other two optional steps.
    EXPECT_EQ(steps, expectedSteps({"refreshResults", "startVLMDeepPass"}));
    EXPECT_TRUE(login->calls.isEmpty());
    // The switch shows what the login item itself reports, not the stored loginDisabledByUser, so
    // it is on here although that flag is set.
    EXPECT_TRUE(st.shell()->launchAtLogin());
    EXPECT_FALSE(s.contains("korvane.loginItemSetup"));
    EXPECT_TRUE(EnrichmentState::vlmBackgroundEnabled.load());
}

// Starting the pass takes all three conditions: the automatic setting, no low-memory mode and a
// downloaded model. The background flag ignores the model, so in the second case it is on while no
// pass starts.
TEST_F(AppStateTest, TheCaptionPassWaitsForTheModelAndStaysOffInLowMemoryMode)
{
    struct Case {
        bool auto_;
        bool lowMem;
        bool downloaded;
        bool starts;
    };
    const Case cases[] = {{true, false, true, true},
                          {true, false, false, false},
                          {true, true, true, false},
                          {false, false, true, false}};
    for (const Case& c : cases) {
        // Both settings and the model state are written in every round before start(), since the
        // construction reads them and the store outlives the round.
        Settings s = settings();
        s.setBool("korvane.vlmAuto", c.auto_);
        s.setBool("korvane.lowMem", c.lowMem);
        caption->downloaded = c.downloaded;
        start();
        // This relies on the recorded steps beginning empty at each start: the second case expects
        // no pass although the first one recorded it.
        EXPECT_EQ(steps.contains("startVLMDeepPass"), c.starts) << c.auto_ << c.lowMem << c.downloaded;
        EXPECT_EQ(EnrichmentState::vlmBackgroundEnabled.load(), c.auto_ && !c.lowMem);
        stop();
    }
}

TEST_F(AppStateTest, StartupReadsTheIndexFlagsAndSets)
{
    addFiles({fileEntry("/data/a.txt"), fileEntry("/data/b.txt"), fileEntry("/data/c.txt")});
    execOnStore("INSERT INTO analysis(path, summary, entities, method) VALUES('/data/a.txt', '', '', 'text')");
    execOnStore("INSERT INTO embedding(path, dim, vec) VALUES('/data/a.txt', 1, x'0000803f')");
    execOnStore("INSERT INTO mcp_exposure(path, allow_content) VALUES('/data/b.txt', 1)");
    // The analysis and exposure tables are keyed by path, but the state object holds sets of file
    // row ids, so the ids are looked up to compare against.
    const qint64 a = dbText("SELECT rowid FROM file WHERE path='/data/a.txt'").toLongLong();
    const qint64 b = dbText("SELECT rowid FROM file WHERE path='/data/b.txt'").toLongLong();

    AppState& st = start();
    EXPECT_TRUE(st.facts()->hasEmbeddings());
    EXPECT_EQ(st.facts()->analyzedIds(), QSet<qint64>{a});
    EXPECT_EQ(st.access()->nominated(), QSet<qint64>{b});
    EXPECT_GT(st.facts()->dbSizeBytes(), 0);
}

// The former product's index is moved in at the first start; what it shared
// with assistants stays shared exactly so: a names-only share does not become
// a content share, at that start or any later one.
TEST_F(AppStateTest, SharesFromTheFormerProductKeepTheirContentSetting)
{
    const QString legacy = home.dataHome() + "/Pellith/pellith.sqlite";
    // The rows cover a share stored as 0, one stored as 1, and one that leaves allow_content to
    // the column default, which must arrive as 0. The DELETE journal mode keeps no write-ahead log
    // beside the database, so the old index is a single file.
    ASSERT_TRUE(SqliteFile::exec(
        legacy, {"PRAGMA journal_mode=DELETE;",
                 "CREATE TABLE mcp_exposure(path TEXT PRIMARY KEY, allow_content INTEGER DEFAULT 0, created_at INTEGER);",
                 "INSERT INTO mcp_exposure VALUES('/data/names-only.txt', 0, 1700000000);",
                 "INSERT INTO mcp_exposure VALUES('/data/content.txt', 1, 1700000001);",
                 "INSERT INTO mcp_exposure(path, created_at) VALUES('/data/default.txt', 1700000002);"}));
    // Each row becomes one text, so content flag and creation time are compared together; the
    // order by path makes the list comparable. In SQLite a null in any of the three columns would
    // turn the whole text null and fail the comparison.
    const QString shares = "SELECT path || '=' || allow_content || '@' || created_at FROM mcp_exposure ORDER BY path";
    const QStringList asStored = {"/data/content.txt=1@1700000001", "/data/default.txt=0@1700000002",
                                  "/data/names-only.txt=0@1700000000"};

    // The first round moves the old index in. The second starts with that file already gone and
    // must leave the three rows, times included, as they were.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        start();
        stop();
        EXPECT_FALSE(QFileInfo::exists(legacy));
        EXPECT_EQ(SqliteFile::queryColumn(Paths::dataFolder() + "/korvane.sqlite", shares), asStored);
    }
}

TEST_F(AppStateTest, TheBuildArtefactPurgeRunsOnceAndReportsItsCount)
{
    for (const int rows : {1, 1234}) {
        SCOPED_TRACE(rows);
        // Both rounds use the same home, and the first one leaves the flag set, so without this
        // removal the second start would skip the purge.
        settings().remove("korvane.purgedBuildArtifacts.v1");
        QList<ScannedFile> files{fileEntry("/proj/readme.md")};
        for (int i = 0; i < rows; ++i)
            files << fileEntry(QString("/proj/node_modules/m%1.js").arg(i));
        addFiles(files);

        AppState& st = start();
        // The purge reports from a background task, so the message arrives some time after start()
        // has returned. The assertion also guards the dereference that follows.
        ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }));
        // The expected count is the number of node_modules rows alone; readme.md is not part of
        // it. The wording stays plural for a single file.
        EXPECT_EQ(*st.shell()->toastMsg(),
                  "Cleaned " + groupedNumber(rows) + " build/dependency files from the index");
        EXPECT_EQ(steps.count("refreshIndexStats"), 2); // at start-up, and after the purge
        EXPECT_EQ(dbText("SELECT count(*) FROM file WHERE path LIKE '/proj/node_modules/%'"), "0");
        stop();
    }

    // A later start leaves such rows alone.
    addFiles({fileEntry("/proj/node_modules/again.js")});
    start();
    EXPECT_FALSE(steps.contains("purgeBuildArtifacts"));
    stop();
    EXPECT_EQ(dbText("SELECT count(*) FROM file WHERE path='/proj/node_modules/again.js'"), "1");
}

TEST_F(AppStateTest, AFailedBuildArtefactPurgeIsTriedAgainAtTheNextStart)
{
    addFiles({fileEntry("/proj/readme.md"), fileEntry("/proj/node_modules/m.js")});
    // A table the purge reaches late is missing: it fails as a whole.
    execOnStore("ALTER TABLE user_tags RENAME TO user_tags_away");
    AppState& st = start();
    // A failed purge must leave its flag unset, as that is what lets the next start try again.
    // After a first start that goes well the flag reads true at once.
    ASSERT_TRUE(waitUntil([&] { return !settings().boolValue("korvane.purgedBuildArtifacts.v1"); }));
    EXPECT_FALSE(st.shell()->toastMsg().has_value());
    stop();
    // The row is still there, so a purge that fails midway leaves no half-removed index behind.
    EXPECT_EQ(dbText("SELECT count(*) FROM file WHERE path='/proj/node_modules/m.js'"), "1");

    // The next start purges.
    execOnStore("ALTER TABLE user_tags_away RENAME TO user_tags");
    AppState& again = start();
    ASSERT_TRUE(waitUntil([&] { return again.shell()->toastMsg().has_value(); }));
    EXPECT_EQ(*again.shell()->toastMsg(), "Cleaned 1 build/dependency files from the index");
    EXPECT_EQ(dbText("SELECT count(*) FROM file WHERE path LIKE '/proj/node_modules/%'"), "0");
}

TEST_F(AppStateTest, APurgeThatRemovesNothingShowsNothing)
{
    addFiles({fileEntry("/proj/readme.md")});
    AppState& st = start();
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    // Give the purge task time to finish and post anything it would post.
    waitUntil([] { return false; }, 300);
    // The only file is an ordinary one, so the purge counts zero rows, and a count of zero gives
    // no message.
    EXPECT_FALSE(st.shell()->toastMsg().has_value());
}

TEST_F(AppStateTest, TheNameIndexIsReadyOnceSettledInEveryStartingState)
{
    const QString triggers = "SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE 'file_fts_%'";
    // "eport" is only a part of the word "report", so a hit shows that the index finds text inside
    // words; an index of whole words would return nothing. The inner double quotes make it a
    // literal string in the full-text query syntax.
    const QString ftsHits = "SELECT count(*) FROM file_fts WHERE file_fts MATCH '\"eport\"'";

    // Empty index: marked built without a build.
    AppState* st = &start();
    EXPECT_FALSE(st->facts()->ftsReady()) << "published on the main thread after the construction";
    ASSERT_TRUE(waitUntil([&] { return st->facts()->ftsReady(); }));
    EXPECT_EQ(dbText("SELECT value FROM meta WHERE key='fts_built'"), "1");
    EXPECT_EQ(dbText(triggers), "3");
    stop();

    // Files, index built: the triggers are installed again.
    addFiles({fileEntry("/data/report.pdf")});
    st = &start();
    ASSERT_TRUE(waitUntil([&] { return st->facts()->ftsReady(); }));
    EXPECT_EQ(dbText(ftsHits), "1");
    stop();

    // Files, index not built: it is built in the background.
    execOnStore("DELETE FROM meta WHERE key='fts_built'");
    // One of the three triggers is removed, so the later count of 3 shows that it was put back and
    // not merely left in place.
    execOnStore("DROP TRIGGER file_fts_ai");
    execOnStore("INSERT INTO file_fts(file_fts) VALUES('delete-all')");
    addFiles({fileEntry("/data/second report.pdf")});
    st = &start();
    ASSERT_TRUE(waitUntil([&] { return st->facts()->ftsReady(); }));
    EXPECT_EQ(dbText("SELECT value FROM meta WHERE key='fts_built'"), "1");
    EXPECT_EQ(dbText(triggers), "3");
    // Two hits mean that the build took in the older file, whose entry was wiped by delete-all, as
    // well as the newly added one.
    EXPECT_EQ(dbText(ftsHits), "2");
}

// A name index that cannot be set up is never published as ready: searches
// keep to the plain name match, nothing claims the index built, and the next
// start builds it once it can.
TEST_F(AppStateTest, ANameIndexThatFailsToSetUpIsNotPublishedAsReady)
{
    // The trigger aborts any insert of the fts_built key into meta and lets other keys through, so
    // setting up the name index fails at the point where it would be marked as built.
    const QString blockMarker = "CREATE TRIGGER hold_marker BEFORE INSERT ON meta WHEN new.key='fts_built' "
                                "BEGIN SELECT RAISE(ABORT,'held'); END";
    const struct {
        const char* name;
        bool withFiles;
    } cases[] = {{"empty index", false}, {"files, index not built", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a home of its own, so the second does not meet the first one's database.
        // The store is let go at the end of the round for the same reason.
        TempHome caseHome;
        if (c.withFiles)
            addFiles({fileEntry("/data/report.pdf")});
        else
            openStore();
        execOnStore(blockMarker);

        LogCapture log;
        AppState& st = start();
        // The wait ends on either outcome. If the index were wrongly published as ready, the check
        // after it would fail at once instead of the wait running into its time limit.
        ASSERT_TRUE(waitUntil([&] {
            return st.facts()->ftsReady() || log.lines().join('\n').contains("Name index could not be set up");
        }));
        EXPECT_FALSE(st.facts()->ftsReady());
        EXPECT_EQ(dbText("SELECT count(*) FROM meta WHERE key='fts_built'"), "0");
        // The first state object is let go before the trigger is dropped, so that a built index
        // can be credited to the next start and not to a late success of this one.
        state.reset();

        execOnStore("DROP TRIGGER hold_marker");
        if (!c.withFiles)
            addFiles({fileEntry("/data/report.pdf")}); // a scan in between
        AppState& again = start();
        ASSERT_TRUE(waitUntil([&] { return again.facts()->ftsReady(); }));
        EXPECT_EQ(dbText("SELECT count(*) FROM file_fts WHERE file_fts MATCH '\"eport\"'"), "1");
        stop();
        store.reset();
    }
}

// A scan whose name-index write failed clears the marker mid-session: the next
// statistics refresh stops trusting the index (name search takes its plain
// path) and builds it again in the background.
TEST_F(AppStateTest, ANameIndexMarkerClearedMidSessionIsBuiltAgain)
{
    addFiles({fileEntry("/data/report.pdf")});
    AppState& st = start();
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    // Every published value is kept in order, because the end state alone would look the same
    // whether or not the index had been distrusted in between.
    QList<bool> published;
    QObject::connect(st.facts(), &LibraryFacts::ftsReadyChanged, [&] { published << st.facts()->ftsReady(); });

    st.statistics()->refreshIndexStats(); // marker present: nothing changes
    // A change that must not happen cannot be waited for, so the test lets a fixed time pass and
    // then looks.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(published.isEmpty());

    execOnStore("DELETE FROM meta WHERE key='fts_built'");
    execOnStore("INSERT INTO file_fts(file_fts) VALUES('delete-all')"); // the index missed its rows
    st.statistics()->refreshIndexStats();
    // The whole list is compared: first false when the missing marker is noticed, then true after
    // the rebuild. A repeated or missing signal would fail it.
    ASSERT_TRUE(waitUntil([&] { return published == QList<bool>{false, true}; })) << published.size();
    EXPECT_EQ(dbText("SELECT value FROM meta WHERE key='fts_built'"), "1");
    EXPECT_EQ(dbText("SELECT count(*) FROM file_fts WHERE file_fts MATCH '\"eport\"'"), "1");
}

// A scan that holds the store while the state object starts: the construction
// returns at once, the name index settles after the scan, and the scan's rows
// are in it even though the index looked empty at start-up.
TEST_F(AppStateTest, StartupDoesNotWaitForARunningScan)
{
    // With this flag stored no purge is started, so the name index is the work left waiting for
    // the scan.
    Settings s = settings();
    s.setBool("korvane.purgedBuildArtifacts.v1", true);
    SQLiteStore& store = openStore();
    store.beginScan({"/scan"}, 7);
    store.write(fileEntry("/scan/quarterly report.pdf"));

    // The scan is finished further down on this same thread, so a construction that waited for it
    // would never return and the test would hang here.
    AppState& st = start();
    // The step is recorded although the index is not ready yet: start-up takes the decision and
    // leaves the work for later.
    EXPECT_TRUE(steps.contains("nameIndex"));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(st.facts()->ftsReady());

    store.finishScan(false);
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    EXPECT_EQ(dbText("SELECT count(*) FROM file_fts WHERE file_fts MATCH '\"quarterly\"'"), "1");
    EXPECT_EQ(dbText("SELECT value FROM meta WHERE key='fts_built'"), "1");
}

TEST_F(AppStateTest, FilterChangesAfterStartupRerunTheQueryUnlessSuppressed)
{
    AppState& st = start();
    // Queued calls are run first, so a count of zero means that no query was waiting either.
    QCoreApplication::processEvents();
    EXPECT_EQ(steps.count("refreshResults"), 0) << "the first values run no query";
    steps.clear();

    st.find()->setTypeFilter(QString("PDF"));
    st.find()->setScopeRootPath(QString("/data"));
    EXPECT_EQ(steps.count("refreshResults"), 0) << "the refresh runs as its own task";
    QCoreApplication::processEvents();
    // Two changed filters give two refreshes; they are not merged into one.
    EXPECT_EQ(steps.count("refreshResults"), 2);

    // Suppression is judged when the filter changes, not when the queued refresh would run: the
    // flag is back to false before any event is processed. From 2, clearing the filter adds
    // nothing, setting PDF adds one and setting it again adds nothing, which gives 3.
    st.find()->suppressFilterRefresh = true;
    st.find()->setTypeFilter(std::nullopt);
    st.find()->suppressFilterRefresh = false;
    st.find()->setTypeFilter(QString("PDF")); // the same value again counts as no change
    st.find()->setTypeFilter(QString("PDF"));
    QCoreApplication::processEvents();
    EXPECT_EQ(steps.count("refreshResults"), 3);
}

TEST_F(AppStateTest, ThePaletteRefreshesOnce120msAfterTheLastKeystroke)
{
    AppState& st = start();
    steps.clear();
    // The test clock is moved by hand, so the limit can be checked to the millisecond without real
    // waiting: nothing after 119 and one refresh at 120.
    timers->advance(119);
    EXPECT_EQ(steps.count("paletteRefresh"), 0);
    timers->advance(1);
    EXPECT_EQ(steps.count("paletteRefresh"), 1) << "the empty query right after start-up";

    // Each keystroke restarts the delay. With keys at 0, 40 and 80 ms the refresh is due at 200:
    // at 199 the count is still 1, and at 200 it becomes 2. The further second shows that the
    // timer does not repeat.
    st.palette()->setPaletteQuery("t");
    timers->advance(40);
    st.palette()->setPaletteQuery("ta");
    timers->advance(40);
    st.palette()->setPaletteQuery("tax");
    timers->advance(119);
    EXPECT_EQ(steps.count("paletteRefresh"), 1);
    timers->advance(1);
    EXPECT_EQ(steps.count("paletteRefresh"), 2);
    timers->advance(1000);
    EXPECT_EQ(steps.count("paletteRefresh"), 2);
}

TEST_F(AppStateTest, EachVolumeNotificationRechecksSourcesAndDrives)
{
    start();
    steps.clear();
    emit volumes->didMount("/media/me/USB");
    emit volumes->didUnmount("/media/me/USB");
    emit volumes->didRenameVolume("/media/me/Backup");
    // No events are processed before this comparison, so the handlers must run directly within
    // each signal. Sources are checked before drives each time, giving three pairs.
    EXPECT_EQ(steps, (QStringList{"refreshSourceConnectivity", "refreshExternalDrives", "refreshSourceConnectivity",
                                  "refreshExternalDrives", "refreshSourceConnectivity", "refreshExternalDrives"}));
}

TEST_F(AppStateTest, ANewObjectHoldsItsDocumentedInitialValues)
{
    // Without this flag the first screen would be the onboarding one.
    settings().setBool("korvane.onboarded", true);
    AppState& st = start();
    EXPECT_EQ(st.shell()->screen(), AppScreen::home);
    EXPECT_EQ(st.shell()->step(), FlowStep::welcome);
    EXPECT_EQ(st.find()->sortField(), SortField::modified);
    EXPECT_FALSE(st.find()->sortAscending());
    EXPECT_EQ(st.find()->searchMode(), SearchMode::precise);
    EXPECT_TRUE(st.shell()->launching());
    EXPECT_TRUE(st.bridge()->mcpEnabled());
    EXPECT_TRUE(st.enrichment()->backgroundEnrich());
    EXPECT_EQ(SourcesState::groupPalette.size(), 9);
    EXPECT_EQ(PaletteState::paletteCategoryOrder.size(), 12);
    EXPECT_EQ(st.enrichment()->scheduleStart(), 1);
    EXPECT_EQ(st.enrichment()->scheduleEnd(), 5);
    EXPECT_TRUE(st.enrichment()->scheduleRequireIdle());
    EXPECT_EQ(st.enrichment()->enrichFeedShown(), 10);
    EXPECT_EQ(st.sources()->autoRefreshInterval, 86400);
    ASSERT_EQ(st.enrichment()->extractOptions().size(), 5);
    EXPECT_EQ(st.enrichment()->extractOptions()[1].title, "Content extraction · PDF · OCR · text");
    EXPECT_EQ(st.enrichment()->extractOptions()[4].metaHighlight, "");
    EXPECT_FALSE(st.enrichment()->extractOptions()[4].on);
    EXPECT_NE(st.enrichment()->extractOptions()[0].id, st.enrichment()->extractOptions()[1].id);
    // The order counts here as well as the content, since two string lists are equal only if they
    // match position by position.
    EXPECT_EQ(BundleFormat::settingsKeys(), (QStringList{"korvane.selectedRoots", "korvane.customGroups",
                                                         "korvane.backgroundEnrich", "korvane.enrichSchedule",
                                                         "korvane.httpEnabled"}));
}

TEST_F(AppStateTest, TheBackgroundSwitchIsReadAsAFlagOnly)
{
    // The text "false" does not switch background work off: a value that is not a boolean leaves
    // the default, which is on. Only the stored boolean false gives false in these cases.
    for (const auto& [stored, expected] : std::vector<std::pair<QJsonValue, bool>>{
             {QJsonValue(), true}, {false, false}, {true, true}, {"false", true}}) {
        Settings s = settings();
        if (stored.isUndefined())
            s.remove("korvane.backgroundEnrich");
        else
            s.setValue("korvane.backgroundEnrich", stored);
        EXPECT_EQ(start().enrichment()->backgroundEnrich(), expected);
        stop();
    }
}

// Choices the start-up reads back are saved when the user makes them.
TEST_F(AppStateTest, TheSummaryAndScheduleChoicesSurviveARestart)
{
    // A present model and 64 GiB turn the summary option on by default. After the restart the same
    // conditions hold, so an option that is off can only come from the saved choice.
    llm->isAvailable = true;
    memory = 64 * GiB;
    AppState* st = &start();
    ASSERT_TRUE(st->enrichment()->extractOptions()[0].on);
    st->enrichment()->setExtractOptionOn(0, false);
    st->enrichment()->setExtractOptionOn(9, true); // no such row: nothing happens
    // The window from 22 to 6 runs past midnight, and the saved dictionary must keep both hours as
    // given, without swapping them.
    st->enrichment()->setSchedule(true, 22, 6, false);
    EXPECT_TRUE(st->enrichment()->scheduleEnabled());
    stop();

    const QJsonObject saved = *settings().dictionary("korvane.enrichSchedule");
    EXPECT_EQ(saved, (QJsonObject{{"enabled", true}, {"start", 22}, {"end", 6}, {"idle", false}}));
    st = &start();
    EXPECT_FALSE(st->enrichment()->extractOptions()[0].on);
}

// With nothing injected, every default service is in place and the start-up
// completes without a store error.
TEST_F(AppStateTest, StartsWithTheDefaultServices)
{
    // The capture begins before the state object is made, so that errors logged during its
    // construction are seen too.
    LogCapture log;
    AppServices s;
    s.timers = timers;
    // The object is built directly and not through start(), so only the timers are handed in and
    // the remaining services are the defaults.
    AppState st(s);
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    EXPECT_TRUE(log.lines().filter("Korvane SQLite error").isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(st.unwiredServices().isEmpty()) << st.unwiredServices().join(", ").toStdString();
    // The desktop's autostart entry is the default, and a first start registers it.
    EXPECT_TRUE(st.shell()->launchAtLogin());
    EXPECT_TRUE(QFileInfo::exists(home.configHome() + "/autostart/korvane.desktop"));
    EXPECT_EQ(st.enrichment()->vlmModelSize(), 0);
}

// At start-up the temporaries of runs that were killed go, off the UI
// thread; those of a run still going stay.
TEST_F(AppStateTest, TheStartRemovesWhatKilledRunsLeftOfTheirTemporaries)
{
    const QString work = home.root() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work));
    // A run that has ended: a real process, started and gone.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // The id has to be read before the wait for the end, because QProcess reports 0 once the
    // process is no longer running.
    const qint64 endedPid = ended.processId();
    ASSERT_GT(endedPid, 0);
    ASSERT_TRUE(ended.waitForFinished());
    const Leftovers::Owner me = Leftovers::self();
    // Writes a record as the sweep expects it: one line with the owner's process id, start time
    // and boot id, and one with the path, percent-encoded except for its slashes. An assertion
    // that fails in here leaves only this helper, not the test.
    const auto record = [&](const QString& name, qint64 pid, quint64 startTime, const QString& path) {
        ASSERT_TRUE(writeFile(Leftovers::recordFolder() + QLatin1Char('/') + name,
                              "owner=" + QByteArray::number(pid) + ' ' + QByteArray::number(startTime) + ' ' + me.bootId
                                  + "\npath=" + QFile::encodeName(path).toPercentEncoding("/") + '\n'));
    };
    const QString stale = work + QStringLiteral("/.korvane-zip-stale1");
    const QString live = work + QStringLiteral("/.korvane-zip-live01");
    ASSERT_TRUE(writeFile(stale, QByteArray(4096, 'z')));
    ASSERT_TRUE(writeFile(live, "being written"));
    // This owner has ended, and its start time of 1 would not fit a new process that happened to
    // get the same id. The other record carries the test's own id and start time, so its owner
    // counts as running.
    record(QStringLiteral("stale"), endedPid, 1, stale);
    record(QStringLiteral("live"), me.pid, me.startTime, live);

    start();
    // The sweep runs off the UI thread, so its result is waited for. Checking the live file after
    // that matters: earlier, it would be there simply because nothing had been swept yet.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(stale); })) << "the killed run's zip is removed";
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(Leftovers::recordFolder() + QStringLiteral("/live")));
    EXPECT_FALSE(QFileInfo::exists(Leftovers::recordFolder() + QStringLiteral("/stale")));
}
