// Browse mode on a temporary tree and a real index: entering and climbing
// folders, revealing, the breadcrumb, folder status and totals.
#include "tests/AppState/AppStateFixture.h"

#include "tests/Search/SearchTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {

void touch(const QString& path)
{
    writeTestFile(path, 3);
}

} // namespace

class BrowseState : public AppStateTest {
protected:
    void SetUp() override
    {
        src = home.home() + QStringLiteral("/src");
        touch(src + "/docs/a.pdf");
        touch(src + "/docs/b.txt");
        touch(src + "/docs/c.txt");
        touch(src + "/docs/deep/z.txt");
        addFiles({fileEntry(src + "/docs", 0, true), fileEntry(src + "/docs/a.pdf"), fileEntry(src + "/docs/b.txt")});
        start();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->search()->executor = exec;
        state->find()->suppressFilterRefresh = true;
        SuggestedRoot r;
        r.path = QStringLiteral("/stored/elsewhere");
        r.url = QUrl::fromLocalFile(src);
        r.selected = true;
        state->sources()->setRoots({r});
    }

    QString src;
    std::shared_ptr<ManualExecutor> exec = std::make_shared<ManualExecutor>();
};

TEST_F(BrowseState, EnterClimbAndLeave)
{
    state->find()->browseRoot(src + "/docs");
    exec->drain();
    EXPECT_EQ(state->find()->browsePath(), src + "/docs");
    EXPECT_EQ(namesOf(state->find()->browseEntries()), (QStringList{"deep", "a.pdf", "b.txt", "c.txt"}));
    EXPECT_EQ(state->find()->displayResults().size(), 2); // the indexed children
    EXPECT_EQ(state->find()->selectedFileObj()->name, "a.pdf");

    state->find()->browseUp(); // the parent is the source's root (matched by its URL's path)
    exec->drain();
    EXPECT_EQ(state->find()->browsePath(), src);
    state->find()->browseUp(); // above the root: browse mode ends
    exec->drain();
    EXPECT_FALSE(state->find()->browsePath());
}

TEST_F(BrowseState, LateListingOfAnEarlierFolderIsDropped)
{
    state->find()->browseRoot(src + "/docs");
    state->find()->browseRoot(src + "/docs/deep");
    ASSERT_EQ(exec->jobs.size(), 2u);
    exec->finish(1);
    exec->finish(0);
    ASSERT_EQ(state->find()->browseEntries().size(), 1);
    EXPECT_EQ(state->find()->browseEntries().front().file.name, "z.txt");
}

TEST_F(BrowseState, RevealSelectsTheFileWhenItsFolderArrives)
{
    ScannedFile b = fileEntry(src + "/docs/b.txt");
    state->palette()->setPaletteOpen(true);
    state->fileActions()->revealInKorvane(b);
    exec->drain();
    EXPECT_FALSE(state->palette()->paletteOpen());
    EXPECT_TRUE(state->find()->findBrowse());
    EXPECT_EQ(state->find()->revealedPath(), b.path);
    EXPECT_EQ(state->find()->selectedFileObj()->name, "b.txt");
    EXPECT_FALSE(state->find()->pendingRevealPath());
}

TEST_F(BrowseState, Breadcrumbs)
{
    const QString h = QDir::homePath();
    struct Case {
        QString path;
        QList<std::pair<QString, QString>> crumbs;
    };
    const std::vector<Case> cases = {
        {h, {{"~", h}}},
        {h + "/Documents/Work", {{"~", h}, {"Documents", h + "/Documents"}, {"Work", h + "/Documents/Work"}}},
        {"/media/Disk", {{"media", "/media"}, {"Disk", "/media/Disk"}}},
        {h + "2", {}}, // filled below: a sibling whose name begins with the home folder's
        {"/", {}},
    };
    for (Case c : cases) {
        if (c.path == h + "2") {
            QString base;
            for (const QString& piece : c.path.split('/', Qt::SkipEmptyParts)) {
                base += "/" + piece;
                c.crumbs.append({piece, base});
            }
        }
        state->find()->setBrowsePath(c.path);
        EXPECT_EQ(state->find()->browseCrumbs(), c.crumbs) << c.path.toStdString();
    }
}

TEST_F(BrowseState, DirectoryStatusAndTotals)
{
    state->find()->requestDirStatus(src + "/docs");  // 2 of 4 indexed
    state->find()->requestDirStatus(src + "/docs/deep"); // none indexed
    EXPECT_EQ(state->find()->dirStatus().value(src + "/docs"), AppStateTypes::DirStatus::unknown);
    state->find()->requestDirStatus(src + "/docs"); // known: nothing new
    EXPECT_EQ(exec->jobs.size(), 2u);
    exec->drain();
    EXPECT_EQ(state->find()->dirStatus().value(src + "/docs"), AppStateTypes::DirStatus::partial);
    EXPECT_EQ(state->find()->dirStatus().value(src + "/docs/deep"), AppStateTypes::DirStatus::notStarted);

    // Folders under /tmp are never sized unasked, so these live in /var/tmp (the
    // build, and the clone CI runs in, may themselves be under /tmp).
    QTemporaryDir outside(QStringLiteral("/var/tmp/korvane-browse-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    const QString many = outside.path();
    QList<AppStateTypes::BrowseEntry> entries;
    for (int i = 0; i < 6; ++i) {
        touch(many + QStringLiteral("/f%1/x.bin").arg(i));
        AppStateTypes::BrowseEntry e;
        e.file = FindState::folderStub(many + QStringLiteral("/f%1").arg(i));
        entries << e;
    }
    AppStateTypes::BrowseEntry temp;
    temp.file = FindState::folderStub(src + QStringLiteral("/docs"));
    entries << temp;
    AppStateTypes::BrowseEntry system;
    system.file = FindState::folderStub(QStringLiteral("/usr/share"));
    entries << system;
    state->find()->requestBrowseDirectoryFacts(entries);
    EXPECT_EQ(exec->jobs.size() - exec->next, 4u); // at most four walks at once
    EXPECT_EQ(state->find()->browseDirectoryFactsLoading().size(), 6);
    state->find()->requestBrowseDirectoryFacts(entries); // already loading: nothing new
    EXPECT_EQ(exec->jobs.size() - exec->next, 4u);
    exec->drain();
    EXPECT_TRUE(state->find()->browseDirectoryFactsLoading().isEmpty());
    EXPECT_EQ(state->find()->browseDirectoryFacts().size(), 6);
    EXPECT_EQ(state->find()->browseDirectoryFacts().value(many + "/f0").fileCount, 1);
    EXPECT_FALSE(state->find()->browseDirectoryFacts().contains("/usr/share"));
}

TEST_F(BrowseState, TypePickerTogglesFilters)
{
    state->find()->suppressFilterRefresh = false;
    state->find()->pickType(QStringLiteral("PDF"));
    EXPECT_EQ(state->find()->typeFilter(), QStringLiteral("PDF"));
    state->find()->pickExtension(QStringLiteral("PDF"), QStringLiteral("pdf"));
    EXPECT_EQ(state->find()->extFilter(), QStringLiteral("pdf"));
    state->find()->pickExtension(QStringLiteral("PDF"), QStringLiteral("pdf")); // second click clears
    EXPECT_FALSE(state->find()->extFilter());
    state->find()->pickType(QStringLiteral("PDF")); // second click clears the type
    EXPECT_FALSE(state->find()->typeFilter());
}

namespace {

QStringList rowNames(const BrowseEntryModel& model)
{
    QStringList out;
    for (const auto& e : model.rows())
        out << e.file.name;
    return out;
}

} // namespace

// The layout buttons save the layout's name as text; the next start reads it.
TEST_F(BrowseState, LayoutChoiceIsSavedAsText)
{
    struct Case {
        const char* raw;
        BrowseLayout shown;
        const char* saved;
    };
    const Case cases[] = {{"grid", BrowseLayout::grid, "grid"},
                          {"columns", BrowseLayout::columns, "columns"},
                          {"tiles", BrowseLayout::columns, "columns"}, // unknown: nothing changes
                          {"list", BrowseLayout::list, "list"}};
    for (const Case& c : cases) {
        state->find()->chooseLayout(QString::fromUtf8(c.raw));
        EXPECT_EQ(state->find()->findLayout(), c.shown) << c.raw;
        EXPECT_EQ(settings().text("korvane.findLayout"), QString::fromUtf8(c.saved)) << c.raw;
    }
    state->find()->chooseLayout("grid");
    stop();
    start();
    EXPECT_EQ(state->find()->findLayout(), BrowseLayout::grid);
}

// Plus from 1.0: 1.15, 1.3, 1.45, then the bound 1.6; minus stops at 0.7.
TEST_F(BrowseState, IconScaleStepsAndBounds)
{
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        state->shell()->bumpIconScale(0.15);
        seen.push_back(state->shell()->browseIconScale());
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0], 1.15);
    EXPECT_DOUBLE_EQ(seen[1], 1.3);
    EXPECT_DOUBLE_EQ(seen[2], 1.45);
    EXPECT_DOUBLE_EQ(seen[3], 1.6);
    for (int i = 0; i < 8; ++i)
        state->shell()->bumpIconScale(-0.15);
    EXPECT_DOUBLE_EQ(state->shell()->browseIconScale(), 0.7);
    EXPECT_DOUBLE_EQ(settings().real("korvane.browseIconScale"), 0.7);
}

// At the top of browse mode the rows are the results; inside a folder its
// entries. The arrows and Shift-clicks follow the order the rows are shown in.
TEST_F(BrowseState, RowsArrowsAndRangesFollowTheShownOrder)
{
    BrowseEntryModel& rows = *state->find()->browseRows();
    state->find()->setDisplayResults({fileEntry(src + "/docs/b.txt"), fileEntry(src + "/docs/a.pdf")});
    EXPECT_EQ(rowNames(rows), (QStringList{"a.pdf", "b.txt"}));

    state->find()->browseRoot(src + "/docs");
    exec->drain();
    EXPECT_EQ(rowNames(rows), (QStringList{"a.pdf", "b.txt", "c.txt", "deep"}));
    ASSERT_EQ(state->find()->selectedFileObj()->name, "a.pdf");
    state->find()->moveBrowseSelection(1);
    EXPECT_EQ(state->find()->selectedFileObj()->name, "b.txt");
    state->find()->moveBrowseSelection(5); // stays on the last row
    EXPECT_EQ(state->find()->selectedFileObj()->name, "deep");

    rows.sortBy("name"); // descending: deep, c.txt, b.txt, a.pdf
    state->find()->moveBrowseSelection(1);
    EXPECT_EQ(state->find()->selectedFileObj()->name, "c.txt");
    state->find()->selectBrowseRow(3);
    EXPECT_EQ(state->find()->selectedFileObj()->name, "a.pdf");

    // Only a.pdf and b.txt are indexed; a range spans the shown order.
    const qint64 a = rows.rows().at(3).file.id;
    const qint64 b = rows.rows().at(2).file.id;
    state->find()->tapBrowseRow(b, false);
    state->find()->tapBrowseRow(a, true);
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{a, b}));
    state->find()->startBrowseDrag(a);
    state->find()->dragSelectBrowseRow(a);
    EXPECT_EQ(state->find()->searchSelected(), (QSet<qint64>{a}));

    EXPECT_EQ(state->find()->browseSelectedPaths(), (QStringList{src + "/docs/a.pdf"}));
    state->find()->exitBrowse();
    exec->drain();
    EXPECT_FALSE(state->find()->browsePath());
}

// A file opened from any browse layout goes through the one open path, which
// shows scripts and launchers in the file manager instead of running them.
TEST_F(BrowseState, OpeningAFileGoesThroughTheOpenPath)
{
    QStringList opened;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    writeTestFile(src + "/docs/setup.sh", 3);
    state->find()->browseRoot(src + "/docs");
    exec->drain();
    ScannedFile script = fileEntry(src + "/docs/setup.sh");
    state->find()->browseInto(script);
    EXPECT_EQ(opened, QStringList{script.path});
    EXPECT_EQ(state->find()->browsePath(), src + "/docs") << "a file is not browsed into";
}

// Why the browse list is empty: the type filter first, then the folder, then the query.
TEST_F(BrowseState, EmptyListSaysWhy)
{
    FindState& f = *state->find();
    struct Case {
        std::optional<QString> type, scope, folder;
        QString query, message;
    };
    const Case cases[] = {
        {"Images", "/home/u/Pictures", std::nullopt, "", "No images in Pictures."},
        {"Images", std::nullopt, "/home/u/Pictures", "tax", "No images in the index."},
        {std::nullopt, "/home/u/Pictures", "/home/u/Pictures", "tax", "This folder is empty (or not readable)."},
        {std::nullopt, std::nullopt, std::nullopt, " \t ", "Pick a source on the left to browse it."},
        {std::nullopt, std::nullopt, std::nullopt, "  tax ", "No matches for \u201Ctax\u201D."},
    };
    for (const Case& c : cases) {
        f.setTypeFilter(c.type);
        f.setSourceScope(c.scope);
        f.setBrowsePath(c.folder);
        f.setSearchText(c.query);
        EXPECT_EQ(f.browseEmptyMessage(), c.message) << c.message.toStdString();
    }
}
