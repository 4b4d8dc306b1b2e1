// The studio's project commands: a new document (with hand-off files), opening
// a saved project, clone and use-as-base, the template flag, renaming, and
// deleting to the Trash; new, open, clone and use as base are refused while a
// turn runs.
#include "tests/Studio/StudioStateFixture.h"

#include <QAbstractItemModelTester>

namespace {

// A saved project folder written the way another run left it.
QString writeProject(const QString& root, const QString& id, const QJsonObject& manifest, const QStringList& versions)
{
    // The folder name serves as the project's id: the manifests written here hold no id, and the
    // tests open the project by this name, such as "P1".
    const QString folder = root + QLatin1Char('/') + id;
    writeFile(folder + "/manifest.json", QJsonDocument(manifest).toJson());
    // File numbers start at 1 and the list at 0, so versions.at(0) goes into the file of number 1,
    // which the store names v001.html.
    for (int n = 1; n <= versions.size(); ++n)
        writeFile(folder + QLatin1Char('/') + StudioProjectStore::versionFileName(n), versions.at(n - 1).toUtf8());
    return folder;
}

} // namespace

// The state is first filled with a different brand, pending files and shots, live text and a
// progress line, so anything the open fails to replace or drop shows up in the checks after it.
TEST_F(StudioStateTest, OpeningAProjectReplacesTheDocument)
{
    const BrandKit acme = kit("Acme");
    const BrandKit zeta = kit("Zeta");
    // The ids 7 and 8 differ from the default of 1 in file(), so finding them among the sources
    // later proves that the rows came from the index. "/p/gone.pdf" gets no row on purpose.
    index.insert("/p/brief.md", file("/p/brief.md", 7));
    index.insert("/p/data.csv", file("/p/data.csv", 8));
    // The manifest is uneven by design: one note for two versions, a page width of zero, a source
    // that is not indexed, and a version index that puts the older version on show.
    const QString folder = writeProject(projectsRoot(), "P1",
                                        {{"name", "Quarterly"},
                                         {"brandID", zeta.id},
                                         {"sourcePaths", QJsonArray{"/p/data.csv", "/p/gone.pdf", "/p/brief.md"}},
                                         {"versionIx", 0},
                                         {"updatedAt", 1000},
                                         {"pageW", 0},
                                         {"pageH", 1123},
                                         {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", "Make it"}},
                                                                 QJsonObject{{"role", "system"}, {"text", "Built"}}}},
                                         {"versionNotes", QJsonArray{"Built (v1)."}}},
                                        {"<p>1</p>", "<p>2</p>"});
    // Five files go into the media folder, but only A.jpg and b.png are expected in the list: the
    // screenshot, the text file and the .mined file are left out. They are written in another
    // order than the sorted one expected.
    writeFile(folder + "/media/b.png", "x");
    writeFile(folder + "/media/A.jpg", "x");
    writeFile(folder + "/media/shot-123.png", "x");
    writeFile(folder + "/media/notes.txt", "x");
    writeFile(folder + "/media/report.mined", "");

    // The folder was written behind the state's back, so prepare() has to read it into the project
    // list before the project is opened by its id.
    st->prepare();
    ASSERT_EQ(st->projectList().size(), 1);
    st->pendingHandoffFiles = {file("/p/handed.pdf")};
    st->setPendingShots({"media/shot-9.png"});
    st->setLiveHTML("<p>live");
    st->setProgress("Writing…");
    st->setBrand(acme);

    st->openProject(QStringLiteral("P1"));
    EXPECT_EQ(st->projectID(), QStringLiteral("P1"));
    EXPECT_EQ(st->versions(), QStringList({"<p>1</p>", "<p>2</p>"}));
    // The second version has no saved note, so it gets one made from its number counted from 1.
    EXPECT_EQ(st->versionNotes(), QStringList({"Built (v1).", "Version 2"}));
    EXPECT_EQ(st->versionIx(), 0);
    EXPECT_TRUE(st->canRedo());
    ASSERT_EQ(st->messageList().size(), 2);
    EXPECT_EQ(st->messageList().at(0).role, ChatMsg::Role::user);
    // The manifest's "system" role is read as the assistant's; a saved message also comes back
    // without activity lines.
    EXPECT_EQ(st->messageList().at(1).role, ChatMsg::Role::assistant);
    EXPECT_TRUE(st->messageList().at(1).activity.isEmpty());
    EXPECT_EQ(st->docName(), "Quarterly");
    EXPECT_FALSE(st->page().has_value()); // a zero width is no page size
    // Three paths were saved and two have an index row. They keep the manifest's order, data.csv
    // (8) before brief.md (7), although the index sorts brief.md first.
    ASSERT_EQ(st->sourceFiles().size(), 2);
    EXPECT_EQ(st->sourceFiles().at(0).id, 8);
    EXPECT_EQ(st->sourceFiles().at(1).id, 7);
    EXPECT_EQ(st->sources()->rowCount(), 2);
    EXPECT_EQ(st->brandID(), zeta.id);
    // Opening also writes the project's brand to the settings, replacing the choice of Acme made
    // just before.
    EXPECT_EQ(settings.text("korvane.studio.brand"), zeta.id);
    EXPECT_EQ(st->media(), QStringList({"media/A.jpg", "media/b.png"}));
    EXPECT_TRUE(st->pendingShots().isEmpty());
    EXPECT_TRUE(st->liveHTML().isEmpty());
    EXPECT_TRUE(st->progress().isEmpty());
    EXPECT_TRUE(st->pendingHandoffFiles.isEmpty());
    EXPECT_EQ(toasts.last(), "Opened “Quarterly”");
    // Opening does not save.
    EXPECT_EQ(StudioProjectStore::load(folder)->updatedAt.toSecsSinceEpoch(), 1000);

    // A brand that no longer exists leaves the choice as it was.
    writeProject(projectsRoot(), "P2", {{"name", "Other"}, {"brandID", "GONE"}}, {"<p>x</p>"});
    st->prepare();
    st->openProject(QStringLiteral("P2"));
    EXPECT_EQ(st->brandID(), zeta.id);
    EXPECT_TRUE(st->media().isEmpty());
}

TEST_F(StudioStateTest, NewAndOpenAreRefusedWhileATurnRuns)
{
    // P1 is a complete project that could be opened or copied, so a refusal below comes from the
    // running turn and not from a missing project.
    writeProject(projectsRoot(), "P1", {{"name", "Saved"}}, {"<p>saved</p>"});
    struct Case {
        const char* name;
        std::function<void(StudioState&)> act;
    };
    const QList<Case> cases = {
        {"new document", [](StudioState& s) { s.startNewDocument("Next", 794, 1123, "A4"); }},
        {"open", [](StudioState& s) { s.openProject(QStringLiteral("P1")); }},
        {"clone", [](StudioState& s) { s.cloneProject(QStringLiteral("P1")); }},
        {"use as base", [](StudioState& s) { s.useProjectAsBase(QStringLiteral("P1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is new for each case but the home is shared, so every round leaves one more
        // folder: the first case starts with two, the fourth with five. That is why the checks
        // compare with a snapshot and not with fixed numbers.
        st = make();
        st->prepare();
        // Pushing saves the document, which gives it the project id read below and puts its folder
        // into the snapshot.
        pushVersions(2);
        st->setDocName("Current");
        st->pendingHandoffFiles = {file("/p/x.pdf")};
        const QString id = *st->projectID();
        const QStringList folders = QDir(projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const int listed = int(st->projectList().size());
        // This flag alone stands for a running turn; no engine is started. It is set last, once
        // the document is in place.
        st->setThinking(true);
        toasts.clear();

        c.act(*st);
        // Refused before anything is copied: no stray project folder.
        EXPECT_EQ(QDir(projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        EXPECT_EQ(st->projectList().size(), listed);
        EXPECT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.last(), "Wait for the current generation to finish (or stop it) first.");
        EXPECT_EQ(st->projectID(), id);
        EXPECT_EQ(st->versions(), QStringList({"<p>1</p>", "<p>2</p>"}));
        EXPECT_EQ(st->docName(), "Current");
        // A new document would have taken the handed-over file, so it must still be waiting after
        // the refusal.
        EXPECT_EQ(st->pendingHandoffFiles.size(), 1);
    }
}

TEST_F(StudioStateTest, ANewDocumentTakesTheHandedOverFiles)
{
    pushVersions(1);
    const QString oldFolder = openFolder();
    st->setSourceFiles({file("/p/kept.md")});
    // Each of the three files takes its own path: the image goes to the media hand-off, the report
    // joins the sources, and kept.md is already a source and must not appear twice.
    st->pendingHandoffFiles = {file("/p/photo.JPG"), file("/p/report.pdf"), file("/p/kept.md")};

    st->startNewDocument("  Annual report \n", 794, 1123, "A4");
    EXPECT_TRUE(st->versions().isEmpty());
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_EQ(st->docName(), "Annual report");
    ASSERT_TRUE(st->page().has_value());
    EXPECT_EQ(*st->page(), (StudioPageSpec{794, 1123, "A4"}));
    // The extension is compared without regard to case: file() keeps "JPG" as written, and the
    // photo is still treated as an image.
    EXPECT_EQ(media, QList<QUrl>{QUrl::fromLocalFile("/p/photo.JPG")});
    // One source was there and three files came; less the image and the duplicate that makes two,
    // with the older source first.
    ASSERT_EQ(st->sourceFiles().size(), 2);
    EXPECT_EQ(st->sourceFiles().at(0).path, "/p/kept.md");
    EXPECT_EQ(st->sourceFiles().at(1).path, "/p/report.pdf");
    EXPECT_TRUE(st->pendingHandoffFiles.isEmpty());
    // The old document stays saved; the new one is not saved before a version.
    EXPECT_EQ(StudioProjectStore::versionFiles(oldFolder).size(), 1);
    EXPECT_EQ(QDir(projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(StudioStateTest, CloneAndUseAsBaseOpenTheirCopies)
{
    writeProject(projectsRoot(), "T",
                 {{"name", "Deck"},
                  {"isTemplate", true},
                  {"updatedAt", 1000},
                  {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", "Make it"}}}},
                  {"versionNotes", QJsonArray{"a", "b"}}},
                 {"<p>1</p>", "<p>2</p>"});
    st->prepare();
    // The tester is attached before the copies are made, so it checks the model's signals and
    // indices while rows are added.
    QAbstractItemModelTester tester(st->projects());

    st->cloneProject(QStringLiteral("T"));
    ASSERT_EQ(st->projectList().size(), 2);
    // This is a copy by value, because the list changes with the next command and the entry is
    // needed again at the end of the test.
    const StudioProject copy = st->projectList().first();
    EXPECT_EQ(copy.name, "Deck copy");
    EXPECT_TRUE(copy.isTemplate);
    EXPECT_EQ(st->projectID(), copy.id);
    EXPECT_EQ(st->messageList().size(), 1);
    EXPECT_EQ(toasts.last(), "Opened “Deck copy”");

    // The base is made from the original T, not from the clone that is now open. It keeps versions
    // and notes but drops the conversation and the template flag, both of which the clone kept.
    st->useProjectAsBase(QStringLiteral("T"));
    ASSERT_EQ(st->projectList().size(), 3);
    const StudioProject base = st->projectList().first();
    EXPECT_EQ(base.name, "Deck — new");
    EXPECT_FALSE(base.isTemplate);
    EXPECT_EQ(st->projectID(), base.id);
    EXPECT_TRUE(st->messageList().isEmpty());
    EXPECT_EQ(st->versions(), QStringList({"<p>1</p>", "<p>2</p>"}));
    EXPECT_EQ(st->versionNotes(), QStringList({"a", "b"}));

    // A project whose folder is gone can be neither.
    StudioProject gone = copy;
    // Only the folder path is changed, so the failure comes from the missing folder and not from
    // an unknown id or name.
    gone.folder = projectsRoot() + "/missing";
    toasts.clear();
    st->cloneProject(gone);
    st->useProjectAsBase(gone);
    EXPECT_EQ(toasts, QStringList({"Couldn't clone the project", "Couldn't start from that template"}));
    EXPECT_EQ(st->projectList().size(), 3);
    EXPECT_EQ(st->projectID(), base.id);
}

TEST_F(StudioStateTest, TemplateFlagAndRenames)
{
    pushVersions(1);
    const QString id = *st->projectID();
    st->setDocName(QString());
    // The save time is noted first, because switching the template flag must not count as an edit
    // of the document.
    const double savedAt = manifest().value("updatedAt").toDouble();

    st->toggleTemplate(id);
    EXPECT_TRUE(manifest().value("isTemplate").toBool());
    EXPECT_EQ(manifest().value("updatedAt").toDouble(), savedAt);
    EXPECT_TRUE(st->projectList().first().isTemplate);
    EXPECT_EQ(toasts.last(), "“Untitled document” saved as a template");
    st->toggleTemplate(id);
    // The default of true makes the check fail if the key is missing: the flag has to be written
    // as false, not just removed.
    EXPECT_FALSE(manifest().value("isTemplate").toBool(true));
    EXPECT_EQ(toasts.last(), "“Untitled document” is no longer a template");

    // From the drawer: trimmed; blank names are ignored; the open one's title follows.
    st->renameProject(id, " \n ");
    EXPECT_EQ(manifest().value("name").toString(), "Untitled document");
    st->renameProject(id, "  Board pack ");
    EXPECT_EQ(manifest().value("name").toString(), "Board pack");
    EXPECT_EQ(st->projectList().first().name, "Board pack");
    EXPECT_EQ(st->docName(), "Board pack");

    // From the title: the same name does nothing; a new one renames the folder's project.
    int nameSignals = 0;
    QObject::connect(st.get(), &StudioState::docNameChanged, [&] { ++nameSignals; });
    st->renameDocument(" Board pack ");
    // The name is trimmed before it is compared, so " Board pack " equals the current title and no
    // signal is sent.
    EXPECT_EQ(nameSignals, 0);
    st->renameDocument("Final pack");
    EXPECT_EQ(st->docName(), "Final pack");
    EXPECT_EQ(manifest().value("name").toString(), "Final pack");
    EXPECT_EQ(st->projectList().first().name, "Final pack");

    // A document never saved takes the name with its first save.
    st->startNewDocument("", 794, 1123, "A4");
    // There is no project id yet, so the name lives only in the state until the push below creates
    // a folder. manifest() then reads that new folder.
    st->renameDocument("Fresh");
    EXPECT_EQ(st->docName(), "Fresh");
    st->pushVersion("<p>1</p>", "n");
    EXPECT_EQ(manifest().value("name").toString(), "Fresh");
}

TEST_F(StudioStateTest, DeletingAProjectMovesItsFolderToTheTrash)
{
    pushVersions(2);
    const QString openID = *st->projectID();
    // The path is kept now because openFolder() builds it from the project id, which is gone once
    // the open project is deleted.
    const QString openFolderPath = openFolder();
    writeProject(projectsRoot(), "OTHER", {{"name", "Other"}}, {"<p>o</p>"});
    st->prepare();
    st->setSourceFiles({file("/p/brief.md")});
    ASSERT_EQ(st->projectList().size(), 2);

    // Another project: the open document stays.
    st->deleteProject(QStringLiteral("OTHER"));
    EXPECT_FALSE(QFileInfo::exists(projectsRoot() + "/OTHER"));
    EXPECT_TRUE(QFileInfo(trashed("OTHER")).isDir());
    EXPECT_EQ(st->projectList().size(), 1);
    EXPECT_EQ(st->projectID(), openID);

    // When the Trash refuses, nothing is lost and the user hears why.
    trash = [](const QString&) { return false; };
    // The service looks at `trash` on each call, so the refusing function reaches the studio that
    // already exists.
    st->deleteProject(openID);
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't move “%1” to the Trash").arg(st->projectList().first().name));
    EXPECT_TRUE(QFileInfo(openFolderPath).isDir());
    EXPECT_EQ(st->projectID(), openID);
    EXPECT_EQ(st->projectList().size(), 1);

    // The open project: to the Trash, the document emptied, its sources kept.
    trash = nullptr;
    // With `trash` empty again, the service falls back to the real Trash inside the temporary
    // home.
    st->deleteProject(openID);
    EXPECT_FALSE(QFileInfo::exists(openFolderPath));
    EXPECT_TRUE(QFileInfo::exists(trashed(openID) + "/v002.html"));
    EXPECT_TRUE(st->projectList().isEmpty());
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_TRUE(st->versions().isEmpty());
    EXPECT_EQ(st->sourceFiles().size(), 1);

    // A listed project whose folder is already gone just leaves the list.
    writeProject(projectsRoot(), "LATE", {{"name", "Late"}}, {"<p>l</p>"});
    st->prepare();
    // The folder goes after prepare() has listed it, so the list still names a project that is no
    // longer on disk.
    QDir(projectsRoot() + "/LATE").removeRecursively();
    st->deleteProject(QStringLiteral("LATE"));
    EXPECT_TRUE(st->projectList().isEmpty());
}
