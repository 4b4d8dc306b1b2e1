// The studio sidebar's logic without its views: its texts and swatch
// colours, the filter of the shared files, the engine rules of the send
// action, which click adds or takes out a file (by the recorded origin of a
// media file, never by its name), the media chips' reading of the disk, and
// the sidebar model over a real studio state: the paused index search that
// drops stale answers, the marks of files in the document and the send
// action's engine.
#include "Model/Studio/StudioEngineChooser.h"
#include "Model/Studio/StudioMediaChip.h"
#include "Model/Studio/StudioProjectStore.h"
#include "Model/Studio/StudioSidebarModel.h"
#include "Model/Studio/StudioSidebarText.h"
#include "Model/Studio/StudioSourcePick.h"
#include "Model/Studio/StudioState.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

using ChatEngine = AppStateTypes::ChatEngine;
namespace T = StudioSidebarText;

// Works on the text of the path alone, so the file need not exist. The id is what the result lists
// use to mark a row, so files shown together need different ones.
ScannedFile fileAt(const QString& path, qint64 id, qint64 size = 0)
{
    ScannedFile f;
    f.id = id;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.ext = QFileInfo(path).suffix().toLower();
    f.size = size;
    return f;
}

// ---- Texts

TEST(StudioSidebarText, EngineNamesChipLabelsAndTooltips)
{
    struct Case {
        ChatEngine engine;
        QString model;
        QString name;
        QString chip;
    };
    // The model's name matters for the cloud engine alone: Claude Code is called by its own name
    // even when a model is given. Without a model name the cloud engine has two wordings, a longer
    // one for sentences and a short one for the chip.
    const QList<Case> cases{
        {ChatEngine::onDevice, "", "the on-device model", "On-device"},
        {ChatEngine::cloud, "", "your cloud model", "Cloud"},
        {ChatEngine::cloud, "gpt-4.1-mini", "gpt-4.1-mini", "gpt-4.1-mini"},
        {ChatEngine::claudeCode, "x", "Claude Code", "Claude Code"},
        {ChatEngine::codex, "", "Codex CLI", "Codex CLI"},
        {ChatEngine::cursor, "", "Cursor CLI", "Cursor CLI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T::engineName(c.engine, c.model), c.name) << c.name.toStdString();
        EXPECT_EQ(T::chipLabel(c.engine, c.model), c.chip) << c.chip.toStdString();
    }
    EXPECT_EQ(T::workingLine(ChatEngine::claudeCode, ""), "Writing the document via Claude Code…");
    EXPECT_EQ(T::workingLine(ChatEngine::cloud, ""), "Writing the document via your cloud model…");
    EXPECT_EQ(T::chipHelp(ChatEngine::onDevice), "Small context — best for simple documents");
    EXPECT_TRUE(T::chipHelp(ChatEngine::codex).startsWith("Recommended for full documents. Model choice is the main "
                                                          "speed lever"));
}

TEST(StudioSidebarText, CountsHintsAndPlaceholders)
{
    EXPECT_EQ(T::analysisSteps(1), "1 analysis step");
    EXPECT_EQ(T::analysisSteps(4), "4 analysis steps");
    EXPECT_EQ(T::sharedEmptyText(true), "No MCP-enabled files match that filter.");
    EXPECT_EQ(T::sharedEmptyText(false),
              "No files have AI access yet — enable some on the AI access screen, or use Find files.");
    // The example names the file without its media/ folder, as a user would type it.
    EXPECT_EQ(T::mediaHint("media/logo.png"), "Say where each goes — e.g. “put logo.png in the header”.");
    EXPECT_EQ(T::inputPlaceholder(false), "Describe the document to build…");
    EXPECT_EQ(T::inputPlaceholder(true), "What should change?");
}

TEST(StudioSidebarText, SwatchColoursReadHexLikeANumberScanner)
{
    struct Case {
        QString text;
        QString rgb;
    };
    // A # at either end is dropped, and three digits are doubled, so #ABC gives #aabbcc. Reading
    // stops at the first character that is no hex digit: 12zz gives 0x12, which is #000012, and
    // #zz1122 gives 0, which is black. Of a longer number the last six digits count, so
    // #1122334455 ends up as #334455.
    const QList<Case> cases{
        {"#aabbcc", "#aabbcc"}, {"#ABC", "#aabbcc"},    {"abc", "#aabbcc"},       {"##0a0b0c", "#0a0b0c"},
        {"#0a0b0c#", "#0a0b0c"}, {"#1122334455", "#334455"}, {"0x00ff00", "#00ff00"}, {"#zz1122", "#000000"},
        {"", "#000000"},         {"12zz", "#000012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::hexColor(c.text).name(), c.rgb) << c.text.toStdString();
}

TEST(StudioSidebarText, SharedFilterTrimsSpacesAndTabsMatchesNamesAnyCaseAndCutsAfterFiltering)
{
    QList<ScannedFile> files;
    // The numbers are padded to three digits, so report-24 matches 240 to 249 and nothing else.
    // Without the padding Report-24 would match too and make eleven.
    for (int i = 0; i < 250; ++i)
        files << fileAt(QStringLiteral("/docs/Report-%1.pdf").arg(i, 3, 10, QLatin1Char('0')), i + 1);
    files << fileAt("/report-folder/notes.txt", 999); // the path holds "report", the name does not

    // There are 251 files, and an empty filter returns the first 200 of them. A filter of spaces
    // and tabs counts as empty.
    EXPECT_EQ(T::filterShared(files, "").size(), 200);
    EXPECT_EQ(T::filterShared(files, " \t ").size(), 200);
    // The matches stand beyond the 200th file, so cutting the list before filtering would find
    // none of them.
    const QList<ScannedFile> narrowed = T::filterShared(files, "\treport-24 ");
    ASSERT_EQ(narrowed.size(), 10);                       // Report-240 … Report-249, past the cut of 200
    EXPECT_EQ(narrowed.first().name, "Report-240.pdf");
    EXPECT_TRUE(T::filterShared(files, "folder").isEmpty());
    // A line break is part of the filter.
    EXPECT_TRUE(T::filterShared(files, "report\n").isEmpty());
}

// ---- The send action's engine

TEST(StudioEngineChooser, SendRulesTable)
{
    // One row is one press of the send button. The row gives the state before it, whether the
    // button is disabled, and the engine the message moves to when the chosen one cannot write.
    struct Case {
        const char* what;
        QString draft;
        bool thinking;
        ChatEngine chosen;
        QList<ChatEngine> usable;
        bool disabled;
        std::optional<ChatEngine> switchTo;
    };
    const QList<ChatEngine> cloudOnly{ChatEngine::cloud};
    // When the chosen engine is not usable, the first one of the usable list takes its place: with
    // cloud and codex it is cloud. A line break alone counts as text here, while spaces and tabs
    // do not.
    const QList<Case> cases{
        {"blank", "", false, ChatEngine::cloud, cloudOnly, true, {}},
        {"spaces and tabs", " \t ", false, ChatEngine::cloud, cloudOnly, true, {}},
        {"a line break is text", "\n", false, ChatEngine::cloud, cloudOnly, false, {}},
        {"a turn runs", "two columns", true, ChatEngine::cloud, cloudOnly, true, {}},
        {"no engine", "two columns", false, ChatEngine::cloud, {}, true, {}},
        {"chosen usable", "two columns", false, ChatEngine::cloud, cloudOnly, false, {}},
        {"chosen gone", "two columns", false, ChatEngine::claudeCode, {ChatEngine::cloud, ChatEngine::codex}, false,
         ChatEngine::cloud},
        {"on-device switched off", "brief", false, ChatEngine::onDevice, {ChatEngine::codex}, false, ChatEngine::codex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StudioEngineChooser::sendDisabled(c.draft, c.thinking, !c.usable.isEmpty()), c.disabled) << c.what;
        const StudioEngineChooser::SendPlan plan =
            StudioEngineChooser::plan(c.draft, c.thinking, c.chosen, c.usable, "gpt-mini");
        // The button and the plan must agree, or a button that can be pressed would send nothing.
        EXPECT_EQ(plan.send, !c.disabled) << c.what;
        EXPECT_EQ(plan.switchTo, c.switchTo) << c.what;
        // The user is told exactly when the engine changes, and a plan that keeps the engine or
        // sends nothing has no notice.
        EXPECT_EQ(plan.notice.isEmpty(), !c.switchTo.has_value()) << c.what;
    }
    // The notice calls the cloud engine by its model name, as the chip does.
    const StudioEngineChooser::SendPlan plan = StudioEngineChooser::plan(
        "x", false, ChatEngine::claudeCode, {ChatEngine::cloud}, "gpt-mini");
    EXPECT_EQ(plan.notice, "Claude Code can’t write right now — using gpt-mini for this document.");
}

// ---- Which click adds or takes out a file

TEST(StudioSourcePick, ByRecordedOriginNeverByName)
{
    const QList<ScannedFile> sources{fileAt("/work/q3.pdf", 1)};
    // photo.png was copied as photo-2.png (a photo.png was there already, the
    // user's own drop); q3.pdf gave a mined figure; a pasted screenshot.
    const QStringList media{"media/photo.png", "media/photo-2.png", "media/q3-fig01.png", "media/shot-1.png"};
    // Maps the name of a file in the media folder to the path it was made from. photo.png and
    // shot-1.png have no entry, so no click on a file elsewhere can be taken for them.
    const StudioSourcePick::Origins origins{
        {"photo-2.png", "/pics/photo.png"},
        {"q3-fig01.png", "/work/q3.pdf"},
    };
    struct Case {
        QString path;
        StudioSourcePick::Action action;
        QString mediaPath;
    };
    using A = StudioSourcePick::Action;
    // The sources are looked at before the origins. q3.pdf is a source and also the recorded
    // origin of a figure, and the click takes out the source, not the figure.
    const QList<Case> cases{
        {"/pics/photo.png", A::removeMedia, "media/photo-2.png"},   // known by its origin, under another name
        {"/elsewhere/photo.png", A::add, ""},                        // same name as a media file: not in
        {"/elsewhere/photo-2.png", A::add, ""},
        {"/shots/shot-1.png", A::add, ""},                           // named like the screenshot: not in
        {"/work/q3.pdf", A::removeSource, ""},                       // a source, though its figures name it
        {"/work/other.pdf", A::add, ""},
    };
    for (const Case& c : cases) {
        // The clicked file has id 7 while the source of the same path has id 1, so a source is
        // recognised by its path and not by its id.
        const StudioSourcePick::Pick pick = StudioSourcePick::pickFor(fileAt(c.path, 7), sources, media, origins);
        EXPECT_EQ(pick.action, c.action) << c.path.toStdString();
        EXPECT_EQ(pick.mediaPath, c.mediaPath) << c.path.toStdString();
        // A file counts as added exactly when the next click would take something out.
        EXPECT_EQ(pick.added(), c.action != A::add) << c.path.toStdString();
    }
}

// ---- Media chips

TEST(StudioMediaChip, KindsRecipesAndResolutionAcrossRoots)
{
    TempHome home;
    const QString brand = home.root() + "/brand";
    const QString project = home.root() + "/project";
    ASSERT_TRUE(writeFile(project + "/media/chart-sales.svg", "<svg/>"));
    ASSERT_TRUE(writeFile(project + "/media/map-density.png", "png"));
    ASSERT_TRUE(writeFile(project + "/media/map-density.json", "{}"));
    ASSERT_TRUE(writeFile(project + "/media/map-bare.png", "png"));
    ASSERT_TRUE(writeFile(project + "/media/photo-map-1.png", "png"));
    ASSERT_TRUE(writeFile(project + "/media/logo.png", "project"));
    ASSERT_TRUE(writeFile(brand + "/media/logo.png", "brand"));
    // The order of the roots decides: logo.png is in both folders, and the chip shows the one from
    // the brand folder because that root comes first.
    const QStringList roots{brand, project};

    struct Case {
        QString path;
        bool artifact, map, styleable;
        QString file;
        QString tooltip;
    };
    // The beginning of the file's name tells what it is: chart- and map- mark rendered pictures,
    // and map- also a map. photo-map-1.png has the word further in and stays an ordinary picture.
    // A map can be styled only with a JSON file of the same name beside it, which map-bare.png
    // lacks. map-gone.png keeps its marks without being on disk, but has no file to show.
    const QList<Case> cases{
        {"media/chart-sales.svg", true, false, false, project + "/media/chart-sales.svg",
         "media/chart-sales.svg — rendered from the source data"},
        {"media/map-density.png", true, true, true, project + "/media/map-density.png",
         "media/map-density.png — rendered from the source data"},
        {"media/map-bare.png", true, true, false, project + "/media/map-bare.png",
         "media/map-bare.png — rendered from the source data"},
        {"media/photo-map-1.png", false, false, false, project + "/media/photo-map-1.png", "media/photo-map-1.png"},
        {"media/logo.png", false, false, false, brand + "/media/logo.png", "media/logo.png"},
        {"media/map-gone.png", true, true, false, "", "media/map-gone.png — rendered from the source data"},
    };
    for (const Case& c : cases) {
        const StudioMediaChip chip = StudioMediaChip::describe(c.path, roots);
        EXPECT_EQ(chip.name, QFileInfo(c.path).fileName());
        EXPECT_EQ(chip.artifact, c.artifact) << c.path.toStdString();
        EXPECT_EQ(chip.map, c.map) << c.path.toStdString();
        EXPECT_EQ(chip.styleable, c.styleable) << c.path.toStdString();
        EXPECT_EQ(chip.file, c.file) << c.path.toStdString();
        EXPECT_EQ(chip.tooltip, c.tooltip) << c.path.toStdString();
    }
    // Without a project the chip has nothing to show or drag.
    EXPECT_TRUE(StudioMediaChip::describe("media/logo.png", {}).file.isEmpty());
}

// ---- The sidebar model over a studio state

// Delays that run only when the test moves the clock on.
class StepTimers : public TimerSource {
public:
    // The due time is fixed when the call is made, counted from the test's own clock. No real time
    // passes in these tests.
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        m_pending.push_back({m_now + ms, context, std::move(fn)});
    }
    void advance(int ms)
    {
        m_now += ms;
        // Calls that are due are taken out of the list before the first one runs. A callback may
        // set a new timer, which would change the list while it is being walked. Such a new timer
        // waits for the next advance(), even with a delay of 0.
        QList<Pending> due;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // A timer runs at its exact due time too: one set for 250 is still waiting at 249 and
            // runs at 250.
            if (it->due <= m_now) {
                due << *it;
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        // They run in the order in which they were set, not by due time. A call whose context has
        // been destroyed is dropped, and so is one made without a context.
        for (const Pending& p : due)
            if (p.context)
                p.fn();
    }

private:
    struct Pending {
        qint64 due;
        // Becomes null when the object is destroyed, which is how advance() learns that the
        // callback must not run any more.
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    QList<Pending> m_pending;
    qint64 m_now = 0;
};

// A real StudioState and a real sidebar model stand on services that the test plays itself. The
// services read the fields of the fixture at the moment they are called, so a test changes usable,
// shared or cloudModel first and then acts on the model.
class StudioSidebarModelTest : public ::testing::Test {
protected:
    // One question to the index. The test holds on to done and calls it when it likes, which lets
    // answers come late or in the wrong order.
    struct Search {
        QString query;
        std::optional<QString> group;
        std::function<void(const QList<ScannedFile>&)> done;
    };

    TempHome home;
    Settings settings{home.configHome() + QStringLiteral("/Korvane/settings.json")};
    StepTimers timers;
    QStringList toasts;
    QList<QUrl> handedToMedia;
    QList<Search> searches; // asked of the index, answered by the test
    QList<ScannedFile> shared;
    QList<ChatEngine> usable{ChatEngine::cloud};
    QString cloudModel;
    // make() uses the settings and the timers and captures the fixture, so this member must stay
    // declared after the fields that its services read.
    std::unique_ptr<StudioState> st = make();
    // Declared after the state it points to, so it is destroyed first.
    StudioSidebarModel side;

    std::unique_ptr<StudioState> make()
    {
        FeatureContext context;
        context.settings = &settings;
        context.timers = &timers;
        context.toast = [this](const QString& message) { toasts << message; };
        StudioState::Services s;
        s.engineAvailable = [this](ChatEngine engine) { return usable.contains(engine); };
        s.usableEngines = [this] { return usable; };
        // Only records what a click hands over and copies nothing. Tests that need files in the
        // media folder call addMedia() on the state itself.
        s.addMedia = [this](const QList<QUrl>& urls) { handedToMedia << urls; };
        // Nothing is answered here: the question is stored with its callback until the test
        // answers it.
        s.searchIndex = [this](const QString& query, const std::optional<QString>& group,
                               std::function<void(const QList<ScannedFile>&)> done) {
            searches << Search{query, group, std::move(done)};
        };
        s.sharedFiles = [this] { return shared; };
        s.cloudModelName = [this] { return cloudModel; };
        // The context and the services are moved in, so nothing may be set on them after this.
        return std::make_unique<StudioState>(std::move(context), std::move(s));
    }

    void SetUp() override { side.setStudio(st.get()); }

    // The ids begin at 100 for every stem, so two such lists share ids and are told apart by their
    // names.
    static QList<ScannedFile> files(const QString& stem, int n)
    {
        QList<ScannedFile> out;
        for (int i = 0; i < n; ++i)
            out << fileAt(QStringLiteral("/docs/%1-%2.txt").arg(stem).arg(i), 100 + i, 10);
        return out;
    }
    QStringList resultNames() const
    {
        QStringList names;
        for (const ScannedFile& f : side.results()->files())
            names << f.name;
        return names;
    }
    // Enters the text letter by letter with 80 ms after each one, the last included. When it
    // returns, 80 ms of the pause after the last letter are already over.
    void type(const QString& text)
    {
        for (qsizetype i = 1; i <= text.size(); ++i) {
            side.setQuery(text.left(i));
            timers.advance(80);
        }
    }
};

TEST_F(StudioSidebarModelTest, StartsOnTheSharedTabWithEmptyFields)
{
    EXPECT_EQ(side.srcTab(), "enabled");
    EXPECT_EQ(side.query(), "");
    EXPECT_EQ(side.filter(), "");
    EXPECT_EQ(side.searchGroup(), "");
    EXPECT_EQ(side.results()->count(), 0);
    EXPECT_TRUE(side.searchIdle());
    // An unknown tab name is ignored, and the tab stays as it was.
    side.setTab("elsewhere");
    EXPECT_EQ(side.srcTab(), "enabled");
}

TEST_F(StudioSidebarModelTest, TypingQuicklyAsksTheIndexOnceAfterThePause)
{
    type("rep");
    EXPECT_TRUE(searches.isEmpty());
    // The last letter was typed at 160 ms, so this step brings the clock to 409, or 249 after it.
    // The timers of the first two letters, due at 250 and 330, have passed by then without a
    // search: each new letter makes the earlier ones void.
    timers.advance(249 - 80);
    EXPECT_TRUE(searches.isEmpty());
    timers.advance(1);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].query, "rep");
    // No chosen group is passed on as no value at all, not as an empty text.
    EXPECT_EQ(searches[0].group, std::nullopt);
    searches[0].done(files("rep", 60));
    EXPECT_EQ(side.results()->count(), 30); // 60 found, 30 shown
    EXPECT_EQ(side.searchesRun(), 1);
}

TEST_F(StudioSidebarModelTest, AStaleAnswerNeverOverwritesANewerOne)
{
    // The answer for "rep" comes back after the query became "report".
    side.setQuery("rep");
    timers.advance(250);
    ASSERT_EQ(searches.size(), 1);
    // The new query has not been asked yet, but it already makes the answer to the old one stale.
    // Waiting for the next search to start would let the three old files appear for a moment.
    side.setQuery("report");
    searches[0].done(files("rep", 3));
    EXPECT_EQ(side.results()->count(), 0);
    EXPECT_EQ(side.staleDropped(), 1);

    timers.advance(250);
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches[1].query, "report");
    // Both in flight, answered newest first, then the older one late.
    side.setQuery("report q");
    timers.advance(250);
    ASSERT_EQ(searches.size(), 3);
    // The newest question is answered first and fills the list. The answer to report then comes
    // second and must be dropped, although it arrives last.
    searches[2].done(files("report-q", 2));
    searches[1].done(files("report", 5));
    EXPECT_EQ(resultNames(), QStringList({"report-q-0.txt", "report-q-1.txt"}));
    EXPECT_EQ(side.staleDropped(), 2);

    // Clearing the query empties the list at once, asks nothing, and a late
    // answer is dropped too.
    side.setQuery("x");
    timers.advance(250);
    ASSERT_EQ(searches.size(), 4);
    // An empty query takes effect without the pause that typing has.
    side.setQuery("");
    EXPECT_EQ(side.results()->count(), 0);
    EXPECT_TRUE(side.searchIdle());
    searches[3].done(files("x", 4));
    EXPECT_EQ(side.results()->count(), 0);
    // Long after the pause there is still no fifth question, so clearing the field left no timer
    // that asks one.
    timers.advance(1000);
    EXPECT_EQ(searches.size(), 4);
}

TEST_F(StudioSidebarModelTest, SpacesAloneAreNoQueryAndAGroupAloneSearchesThatGroup)
{
    // Spaces and tabs count as nothing, so the model stays idle and no search is set up however
    // long the clock runs.
    side.setQuery("  \t ");
    timers.advance(1000);
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_TRUE(side.searchIdle());

    // A group is enough for a search. It goes through the same pause as typing and is asked with
    // an empty query.
    side.setSearchGroup("Images");
    EXPECT_FALSE(side.searchIdle());
    // The text is there before any answer and uses the group's name in small letters.
    EXPECT_EQ(side.noMatchText(), "No images match.");
    timers.advance(250);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].query, "");
    EXPECT_EQ(searches[0].group, std::optional<QString>("Images"));
    searches[0].done({});
    EXPECT_EQ(side.results()->count(), 0);

    // The note about the sources shows only on the search tab with nothing
    // asked and no sources.
    side.setSearchGroup("");
    // Taking the group away has made the search idle again, and there are no sources yet, so the
    // tab is the last condition for the note.
    side.setTab("search");
    EXPECT_TRUE(side.sourcesNote());
    side.setTab("enabled");
    EXPECT_FALSE(side.sourcesNote());
}

TEST_F(StudioSidebarModelTest, SharedTabFiltersAndSaysWhyItIsEmpty)
{
    // With no filter set, the empty list is explained by the missing access; further down, with a
    // filter, by the filter.
    EXPECT_EQ(side.sharedEmptyText(),
              "No files have AI access yet — enable some on the AI access screen, or use Find files.");
    shared = {fileAt("/d/Budget.xlsx", 1), fileAt("/d/notes.md", 2)};
    // The model does not notice by itself that the shared files have changed, so it has to be told
    // to read them again.
    side.refresh();
    EXPECT_EQ(side.shared()->count(), 2);
    // The filter is trimmed and ignores case, so this finds Budget.xlsx. Unlike the search it
    // works at once, without the clock being moved.
    side.setFilter(" BUD\t");
    EXPECT_EQ(side.shared()->count(), 1);
    side.setFilter("zzz");
    EXPECT_EQ(side.shared()->count(), 0);
    EXPECT_EQ(side.sharedEmptyText(), "No MCP-enabled files match that filter.");
}

TEST_F(StudioSidebarModelTest, RowsKnowTheDocumentsFilesByOriginAndClicksTakeThemOut)
{
    // The user's own photo.png goes to the media first; a picked
    // /pics/photo.png is then copied as photo-2.png, its origin recorded.
    st->pushVersion("<p>1</p>", "note 1");
    const QString folder = st->projectFolder();
    // The folder is there once the first version has been pushed. The paths below are built from
    // it, so an empty one has to end the test here.
    ASSERT_FALSE(folder.isEmpty());
    const QString mine = home.root() + "/mine/photo.png";
    const QString picked = home.root() + "/pics/photo.png";
    ASSERT_TRUE(writeFile(mine, "mine"));
    ASSERT_TRUE(writeFile(picked, "copy"));
    // The order matters: the user's own picture has to take the name photo.png first, so that the
    // copy gets another name.
    st->addMedia({QUrl::fromLocalFile(mine)});
    st->addMedia({QUrl::fromLocalFile(picked)});
    ASSERT_EQ(st->media(), QStringList({"media/photo.png", "media/photo-2.png"}));
    st->setSourceFiles({fileAt("/work/q3.pdf", 3)});

    side.setQuery("photo");
    timers.advance(250);
    ASSERT_EQ(searches.size(), 1);
    const ScannedFile copied = fileAt(picked, 1);
    const ScannedFile lookalike = fileAt("/elsewhere/photo.png", 2);
    const ScannedFile source = fileAt("/work/q3.pdf", 3);
    searches[0].done({copied, lookalike, source});
    // Id 1 is marked through its recorded origin and id 3 because it is a source. Id 2 has the
    // same file name as a media file and stays unmarked.
    EXPECT_EQ(side.results()->selectedIds(), QSet<qint64>({1, 3}));

    // The look-alike is added (handed to the media), never removes the
    // user's photo.png.
    side.pick(lookalike);
    // The click went to the addMedia service, which proves that it was taken as an addition.
    EXPECT_EQ(handedToMedia, QList<QUrl>({QUrl::fromLocalFile("/elsewhere/photo.png")}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/media/photo.png"));

    // The copy goes out with its file; the mark follows at once.
    side.pick(copied);
    EXPECT_EQ(st->media(), QStringList({"media/photo.png"}));
    EXPECT_FALSE(QFileInfo::exists(folder + "/media/photo-2.png"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/media/photo.png"));
    // The list of results is still the old one. Its marks follow the document without a new
    // search.
    EXPECT_EQ(side.results()->selectedIds(), QSet<qint64>({3}));

    // A source goes out of the sources.
    side.pick(source);
    EXPECT_TRUE(st->sourceFiles().isEmpty());
    EXPECT_TRUE(side.results()->selectedIds().isEmpty());
}

TEST_F(StudioSidebarModelTest, SendGoesWithAnEngineThatCanWriteOrNotAtAll)
{
    // Only usable engines get a chip; the chosen one is lit.
    usable = {ChatEngine::cloud, ChatEngine::codex};
    cloudModel = "gpt-mini";
    // The chosen engine is the second of the usable ones, so a lit first chip would mean that the
    // choice is ignored.
    st->setEngine(ChatEngine::codex);
    side.refreshEngines();
    ASSERT_EQ(side.engineChips()->count(), 2);
    // The chips keep the order of the usable engines, and the cloud chip carries the name of its
    // model.
    EXPECT_EQ(side.engineChips()->rows()[0].title, "gpt-mini");
    EXPECT_FALSE(side.engineChips()->rows()[0].on);
    EXPECT_TRUE(side.engineChips()->rows()[1].on);
    EXPECT_EQ(side.workingLine(), "Writing the document via Codex CLI…");

    // The chosen engine went away: the message goes with the first usable
    // one, the user is told, and the stored choice stays theirs.
    st->setEngine(ChatEngine::claudeCode);
    // The engines change after the choice was made, and the model is not refreshed: send() has to
    // ask for the usable engines itself.
    usable = {ChatEngine::cloud};
    EXPECT_TRUE(side.send("  a one-page brief  "));
    // The state works with cloud from now on, while the settings still hold claudeCode. Writing
    // the replacement to the settings would lose the user's own choice over a passing failure.
    EXPECT_EQ(st->engine(), ChatEngine::cloud);
    EXPECT_EQ(settings.text("korvane.studioEngine"), std::optional<QString>("claudeCode"));
    EXPECT_EQ(toasts, QStringList({"Claude Code can’t write right now — using gpt-mini for this document."}));
    ASSERT_EQ(st->messageList().size(), 1);
    // The spaces around the draft are taken off before it becomes a message.
    EXPECT_EQ(st->messageList()[0].text, "a one-page brief");
    EXPECT_TRUE(st->thinking());

    // While the turn runs, nothing more goes.
    EXPECT_TRUE(side.sendDisabled("more whitespace"));
    EXPECT_FALSE(side.send("more whitespace"));
    // The turn has to be over before the next part; otherwise the running turn would be the reason
    // for the refusal, not the missing engines.
    st->stop();
    st->setThinking(false);

    // No engine at all: the draft stays, nothing is sent, no chips.
    usable = {};
    side.refreshEngines();
    EXPECT_FALSE(side.anyEngine());
    EXPECT_EQ(side.engineChips()->count(), 0);
    EXPECT_TRUE(side.noEngineHint().startsWith("No AI engine can write yet. ")) << side.noEngineHint().toStdString();
    EXPECT_FALSE(side.send("two columns"));
    // The count is still the one from the first send, so neither of the two refused drafts has
    // become a message.
    EXPECT_EQ(st->messageList().size(), 1);
    // An engine set up: the hint goes.
    usable = {ChatEngine::cloud};
    // The hint follows the refresh, as the chips do.
    side.refreshEngines();
    EXPECT_EQ(side.noEngineHint(), "");
}

TEST_F(StudioSidebarModelTest, PlaceholderAndMediaHintFollowTheDocument)
{
    EXPECT_EQ(side.placeholder(), "Describe the document to build…");
    st->pushVersion("<p>1</p>", "note 1");
    EXPECT_EQ(side.placeholder(), "What should change?");
    // The hint takes its example from the first media file, so the order of the list decides which
    // name it shows.
    st->setMedia({"media/logo.png", "media/chart-a.svg"});
    EXPECT_EQ(side.mediaHint(), "Say where each goes — e.g. “put logo.png in the header”.");
    // Dropped pictures are copied into the media; anything else is refused
    // with a word.
    ASSERT_TRUE(writeFile(home.root() + "/in/b.png", "png"));
    ASSERT_TRUE(writeFile(home.root() + "/in/a.txt", "text"));
    // Nothing in this drop can be used, so the user gets a message.
    side.drop({QUrl::fromLocalFile(home.root() + "/in/a.txt")});
    // value() gives an empty text when there is no message, so a missing one fails the comparison
    // and does not crash the test.
    EXPECT_EQ(toasts.value(0), "Drop image files or folders to add them to the document");
    // In a mixed drop the picture is taken and the text file left out.
    side.drop({QUrl::fromLocalFile(home.root() + "/in/a.txt"), QUrl::fromLocalFile(home.root() + "/in/b.png")});
    // The new picture goes to the end of the list, after the files that were there.
    EXPECT_EQ(st->media(), QStringList({"media/logo.png", "media/chart-a.svg", "media/b.png"}));
    // The origin is stored under the bare file name, without media/, and holds the full path the
    // picture came from. Later clicks on that file are matched against it.
    EXPECT_EQ(st->mediaOrigins().value("b.png"), home.root() + "/in/b.png");
    // Removing a screenshot drops every entry of it and its file.
    const QString folder = st->projectFolder();
    ASSERT_TRUE(writeFile(folder + "/media/shot-1.png", "png"));
    // The same screenshot is entered twice. One removal must take out both entries, because the
    // file behind them goes with it and a leftover entry would point to nothing.
    st->setPendingShots({"media/shot-1.png", "media/shot-1.png"});
    st->removePendingShot("media/shot-1.png");
    EXPECT_TRUE(st->pendingShots().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/media/shot-1.png"));
}

} // namespace
