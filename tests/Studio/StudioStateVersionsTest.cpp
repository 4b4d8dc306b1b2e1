// The open document's versions: pushing (with the note of the number the
// version really gets), undo, redo, showing and restoring, a stopped turn's
// draft, emptying the document, and the save after every change read back
// from the project folder.
#include "tests/Studio/StudioStateFixture.h"

#include <QAbstractItemModelTester>

namespace {

// Builds the same strings as pushVersions(), so texts({1, 2, 3}) is the version list after
// pushVersions(3).
QStringList texts(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("<p>%1</p>").arg(n);
    return out;
}

} // namespace

TEST_F(StudioStateTest, AFreshStateHasNoDocumentAndTheDefaultChoices)
{
    EXPECT_EQ(st->engine(), ChatEngine::cloud);
    EXPECT_EQ(st->engineName(), "cloud");
    EXPECT_FALSE(st->brandID().has_value());
    EXPECT_FALSE(st->brand().has_value());
    EXPECT_TRUE(st->brandQml().isNull());
    // An index of -1 means that no version is on show, and html() is then empty.
    EXPECT_EQ(st->versionIx(), -1);
    EXPECT_EQ(st->html(), QString());
    EXPECT_FALSE(st->canRedo());
    // The tag is counted from the index on show and not from the number of versions: -1 gives v1,
    // and index 0 gives v2 even when three versions exist.
    EXPECT_EQ(st->nextVersionTag(), "(v1).");
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_FALSE(st->page().has_value());
    EXPECT_TRUE(st->pageQml().isNull());
}

// Each case starts from N pushed versions, runs one act and compares the whole state, then the
// saved folder, with the same expected row. An act that should do nothing is checked as strictly
// as one that adds a version.
TEST_F(StudioStateTest, VersionOperationsKeepALinearHistory)
{
    struct Case {
        const char* name;
        int start;                            // versions pushed first (v1 … vN, the newest on show)
        std::function<void(StudioState&)> act;
        QStringList versions;
        QStringList notes;
        int ix;
        bool canRedo;
        QString lastMessage; // the newest assistant message after the act
    };
    const QList<Case> cases = {
        {"push onto an older version drops the later ones", 3,
         [](StudioState& s) {
             // With v1 on show out of three, the push drops v2 and v3 and becomes the new v2. Its
             // note must therefore say v2, not v4.
             s.showVersion(0);
             EXPECT_TRUE(s.canRedo());
             EXPECT_EQ(s.nextVersionTag(), "(v2).");
             s.pushVersion("<p>new</p>", "Rebuilt " + s.nextVersionTag());
         },
         texts({1}) << "<p>new</p>", {"note 1", "Rebuilt (v2)."}, 1, false, "Rebuilt (v2)."},
        {"undo on the first version does nothing", 3,
         [](StudioState& s) {
             // Index 0 is the lower end, so undo stays there. The last message is still "note 3",
             // since moving between versions adds nothing to the conversation.
             s.showVersion(0);
             s.undo();
         },
         texts({1, 2, 3}), {"note 1", "note 2", "note 3"}, 0, true, "note 3"},
        {"undo from the newest shows the one before", 3, [](StudioState& s) { s.undo(); }, texts({1, 2, 3}),
         {"note 1", "note 2", "note 3"}, 1, true, "note 3"},
        {"redo steps forward to the newest and no further", 3,
         [](StudioState& s) {
             // The index goes 2, 1, 0, then 1, 2, and the third redo leaves it at 2, the newest of
             // three.
             s.undo();
             s.undo();
             s.redo();
             s.redo();
             s.redo();
         },
         texts({1, 2, 3}), {"note 1", "note 2", "note 3"}, 2, false, "note 3"},
        {"show ignores indices out of range", 3,
         [](StudioState& s) {
             // Three versions allow the indices 0 to 2. The calls with 3 and -1 are dropped and
             // not clamped, so index 1 stays on show.
             s.showVersion(1);
             s.showVersion(3);
             s.showVersion(-1);
         },
         texts({1, 2, 3}), {"note 1", "note 2", "note 3"}, 1, true, "note 3"},
        {"restore copies an older version to the end", 4, [](StudioState& s) { s.restoreVersion(0); },
         texts({1, 2, 3, 4, 1}), {"note 1", "note 2", "note 3", "note 4", "Restored v1 (v5)."}, 4, false,
         "Restored v1 (v5)."},
        {"restore of the newest while it is shown adds nothing", 4, [](StudioState& s) { s.restoreVersion(3); },
         texts({1, 2, 3, 4}), {"note 1", "note 2", "note 3", "note 4"}, 3, false, "note 4"},
        {"restore of the newest while an older one is shown copies it", 4,
         [](StudioState& s) {
             // Index 3 is the newest version but not the one on show, so restoring it is a real
             // change. The copy goes to the end as v5, and the versions after the shown one are
             // kept, unlike with a push.
             s.showVersion(1);
             s.restoreVersion(3);
         },
         texts({1, 2, 3, 4, 4}), {"note 1", "note 2", "note 3", "note 4", "Restored v4 (v5)."}, 4, false,
         "Restored v4 (v5)."},
        {"restore out of range adds nothing", 2,
         [](StudioState& s) {
             // Two versions have the indices 0 and 1, so 2 is just past the end; both calls leave
             // versions, notes and messages alone.
             s.restoreVersion(2);
             s.restoreVersion(-1);
         },
         texts({1, 2}), {"note 1", "note 2"}, 1, false, "note 2"},
        {"a stop keeps every finished version and adds the draft at the end", 3,
         [](StudioState& s) {
             // An older version is put on show to tell the two ways of adding apart: a push here
             // would drop v2 and v3, while the draft is added behind them as v4.
             s.showVersion(0);
             s.keepPartialDraft("<p>partial", {"Model wrote 2,000 chars"});
         },
         texts({1, 2, 3}) << "<p>partial", {"note 1", "note 2", "note 3", "Stopped — kept the partial draft (v4)."},
         3, false, "Stopped — kept the partial draft (v4)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state has no project id, so its first push opens a folder of its own, and
        // openFolder() below points at this case's files.
        st = make();
        pushVersions(c.start);
        c.act(*st);
        EXPECT_EQ(st->versions(), c.versions);
        EXPECT_EQ(st->versionNotes(), c.notes);
        EXPECT_EQ(st->versionIx(), c.ix);
        EXPECT_EQ(st->canRedo(), c.canRedo);
        EXPECT_EQ(st->html(), c.versions.at(c.ix));
        // The checks below read the last message, so the test must stop here if the list is empty.
        ASSERT_FALSE(st->messageList().isEmpty());
        EXPECT_EQ(st->messageList().last().role, ChatMsg::Role::assistant);
        EXPECT_EQ(st->messageList().last().text, c.lastMessage);

        // What is on disk is what is in memory.
        const StudioProjectStore::Contents saved =
            StudioProjectStore::loadContents(*StudioProjectStore::load(openFolder()));
        // The folder is read back through the store and compared with the table, so a change that
        // was made in memory but not saved fails here.
        EXPECT_EQ(saved.versions, c.versions);
        EXPECT_EQ(saved.notes, c.notes);
        EXPECT_EQ(saved.versionIx, c.ix);
    }
}

TEST_F(StudioStateTest, APushAnnouncesTheVersionWithTheTurnsActivityAndFillsMissingNotes)
{
    // Setting the versions directly leaves them without notes, which pushes alone would not do.
    // The index is set to 1 so that the push adds a third version and replaces none.
    st->setVersions(texts({1, 2}));
    st->setVersionIx(1);
    QAbstractItemModelTester tester(st->messages());
    int htmlSignals = 0;
    QObject::connect(st.get(), &StudioState::htmlChanged, [&] { ++htmlSignals; });

    st->pushVersion("<p>3</p>", "", {"Read brief.md", "Model wrote 120 chars"});
    // The missing notes are filled in first so that the new one lands at index 2, beside its
    // version. The empty note that was passed stays empty and does not become "Version 3".
    EXPECT_EQ(st->versionNotes(), QStringList({"Version 1", "Version 2", ""}));
    EXPECT_EQ(st->versionIx(), 2);
    // At least one signal is required; the exact number is left open.
    EXPECT_GE(htmlSignals, 1);
    // The two versions set directly brought no messages, so the single row is the one the push
    // added.
    ASSERT_EQ(st->messages()->rowCount(), 1);
    const ChatMsg& message = st->messageList().first();
    EXPECT_EQ(message.role, ChatMsg::Role::assistant);
    EXPECT_EQ(message.text, "");
    EXPECT_TRUE(message.files.isEmpty());
    EXPECT_EQ(message.activity, QStringList({"Read brief.md", "Model wrote 120 chars"}));
    EXPECT_EQ(st->messages()->data(st->messages()->index(0), ChatMessageModel::ActivityRole).toStringList(),
              message.activity);
}

TEST_F(StudioStateTest, EveryVersionChangeSavesTheProjectFolder)
{
    // Nothing is saved before the first version.
    st->persist();
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_TRUE(QDir(projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    pushVersions(3);
    ASSERT_TRUE(st->projectID().has_value());
    EXPECT_EQ(QFileInfo(openFolder()).path(), home.korvaneData() + "/studio");
    EXPECT_EQ(versionFileNames(), QStringList({"v001.html", "v002.html", "v003.html"}));
    EXPECT_EQ(manifest().value("versionIx").toInt(), 2);
    EXPECT_FALSE(manifest().value("isTemplate").toBool(true));
    ASSERT_EQ(st->projectList().size(), 1);
    EXPECT_EQ(st->projectList().first().id, *st->projectID());
    EXPECT_EQ(st->projectList().first().versionCount, 3);
    EXPECT_EQ(st->projects()->rowCount(), 1);

    // Undo keeps every file and writes the index.
    st->undo();
    // Undo changes only the saved index. The file of v003 has to stay, or redo would have nothing
    // to show after the project is opened again.
    EXPECT_EQ(versionFileNames(), QStringList({"v001.html", "v002.html", "v003.html"}));
    EXPECT_EQ(manifest().value("versionIx").toInt(), 1);

    // A push onto version 1 leaves two files; the old third one is gone.
    st->showVersion(0);
    EXPECT_EQ(manifest().value("versionIx").toInt(), 0);
    // The list shrinks from three versions to two, so the save must overwrite v002.html and also
    // remove v003.html. A leftover file would come back as a version on the next load.
    st->pushVersion("<p>two again</p>", "n");
    EXPECT_EQ(versionFileNames(), QStringList({"v001.html", "v002.html"}));
    EXPECT_EQ(read(openFolder() + "/v002.html"), "<p>two again</p>");
    EXPECT_EQ(manifest().value("versionIx").toInt(), 1);

    // A template stays a template when saved again.
    ASSERT_TRUE(StudioProjectStore::setTemplate(st->projectList().first(), true));
    st->pushVersion("<p>3</p>", "n3");
    EXPECT_TRUE(manifest().value("isTemplate").toBool());
    EXPECT_TRUE(st->projectList().first().isTemplate);
}

TEST_F(StudioStateTest, TheSavedManifestCarriesTheDocument)
{
    // The kit is imported but never chosen with setBrand(), so prepare() has to find it for the
    // manifest to name it.
    const BrandKit acme = kit("Acme");
    st->prepare();
    st->setSourceFiles({file("/p/brief.md"), file("/p/data.csv", 2)});
    st->setPage(StudioPageSpec{1280, 720, "16:9"});
    QList<ChatMsg> messages;
    messages << ChatMsg{QUuid::createUuid(), ChatMsg::Role::user, "Make a deck", {}, {}};
    st->setMessageList(messages);
    // The activity line is passed in to show that it is not saved: the message objects below are
    // compared whole, so an extra key for it would fail.
    st->pushVersion("<html></html>", "Built (v1).", {"not kept"});

    const QJsonObject m = manifest();
    EXPECT_EQ(m.value("brandID").toString(), acme.id); // the fallback brand is recorded
    EXPECT_EQ(m.value("sourcePaths").toVariant().toStringList(), QStringList({"/p/brief.md", "/p/data.csv"}));
    EXPECT_EQ(m.value("pageW").toDouble(), 1280);
    EXPECT_EQ(m.value("pageH").toDouble(), 720);
    EXPECT_EQ(m.value("pageLabel").toString(), "16:9");
    EXPECT_EQ(m.value("versionNotes").toVariant().toStringList(), QStringList{"Built (v1)."});
    const QJsonArray saved = m.value("messages").toArray();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toObject(), QJsonObject({{"role", "user"}, {"text", "Make a deck"}}));
    EXPECT_EQ(saved.at(1).toObject(), QJsonObject({{"role", "assistant"}, {"text", "Built (v1)."}}));
    EXPECT_TRUE(m.value("updatedAt").isDouble());
}

TEST_F(StudioStateTest, TheSavedNameFollowsTheDocumentNameTheListAndTheFirstRequest)
{
    // Sixty characters are more than the limit of 48, and the saved name is the first 48 with no
    // ellipsis added.
    const QString longRequest = QString(60, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString docName;
        QStringList userMessages;
        QString saved;
    };
    // The order of choice is the document's own name, then the first user message, then the fixed
    // title. In the second case the later, longer request is ignored.
    const QList<Case> cases = {
        {"the document's name", "Q3 report", {"Write it"}, "Q3 report"},
        {"the first request, cut to 48 characters", "", {"short later", longRequest}, "short later"},
        {"a long first request", "", {longRequest}, QString(48, QLatin1Char('x'))},
        {"no request at all", "", {}, "Untitled document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        st = make();
        st->setDocName(c.docName);
        QList<ChatMsg> messages;
        for (const QString& text : c.userMessages)
            messages << ChatMsg{QUuid::createUuid(), ChatMsg::Role::user, text, {}, {}};
        st->setMessageList(messages);
        // The push adds the assistant message "n" and saves it too, yet the last case is still
        // named "Untitled document": only what the user wrote can give the name.
        st->pushVersion("<p>1</p>", "n");
        EXPECT_EQ(manifest().value("name").toString(), c.saved);
    }

    // Once listed, an unnamed document keeps its listed name.
    st = make();
    st->pushVersion("<p>1</p>", "n");
    StudioProjectStore::rename(st->projectList().first(), "Renamed in the drawer");
    // The store renamed the folder's project without the state knowing, so the list must be read
    // again. The document's own name is still empty, and the next save takes the listed one.
    st->prepare();
    st->pushVersion("<p>2</p>", "n");
    EXPECT_EQ(manifest().value("name").toString(), "Renamed in the drawer");
}

TEST_F(StudioStateTest, ClearingEmptiesTheDocumentButKeepsSourcesChoicesAndTheFolder)
{
    pushVersions(2);
    // The path is taken before clear(), which drops the project id that openFolder() needs.
    const QString folder = openFolder();
    st->setSourceFiles({file("/p/brief.md")});
    st->setActivity({"line"});
    st->setPlan({"step"});
    st->setPlanDone(1);
    st->setMapStyling(QStringLiteral("media/map-1.png"));
    st->setLiveHTML("<p>live");
    st->setProgress("Writing…");
    st->setMedia({"media/a.png"});
    st->setPendingShots({"media/shot-1.png"});
    st->setDocName("Doc");
    // Even a default page size counts as a value, so the later check that page() is empty proves
    // that clear() reset it.
    st->setPage(StudioPageSpec{});
    st->setEngine(ChatEngine::codex);

    st->clear();
    EXPECT_TRUE(st->versions().isEmpty());
    EXPECT_TRUE(st->versionNotes().isEmpty());
    EXPECT_TRUE(st->messageList().isEmpty());
    EXPECT_EQ(st->versionIx(), -1);
    EXPECT_EQ(st->html(), QString());
    EXPECT_TRUE(st->liveHTML().isEmpty());
    EXPECT_TRUE(st->progress().isEmpty());
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_TRUE(st->media().isEmpty());
    EXPECT_TRUE(st->pendingShots().isEmpty());
    EXPECT_TRUE(st->docName().isEmpty());
    EXPECT_FALSE(st->page().has_value());

    // From here on the values must have survived: clear() drops what belongs to the document and
    // leaves sources, activity, plan, map styling and engine as set.
    EXPECT_EQ(st->sourceFiles().size(), 1);
    EXPECT_EQ(st->activity(), QStringList{"line"});
    EXPECT_EQ(st->plan(), QStringList{"step"});
    EXPECT_EQ(st->planDone(), 1);
    EXPECT_EQ(st->mapStyling(), QStringLiteral("media/map-1.png"));
    EXPECT_EQ(st->engine(), ChatEngine::codex);
    // Both version files are still on disk; clearing lets go of the project without deleting it.
    EXPECT_EQ(StudioProjectStore::versionFiles(folder).size(), 2);
    // Restoring in an empty document changes nothing.
    st->restoreVersion(0);
    EXPECT_EQ(st->versionIx(), -1);
}
