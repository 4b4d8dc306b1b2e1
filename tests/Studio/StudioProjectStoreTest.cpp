// Studio projects as folders: reading manifests with their defaults, the
// version files and their order, opening a project's contents, the manifest
// edits, cloning, removal and the writer's rules.
#include "Model/Studio/StudioProjectStore.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Store = StudioProjectStore;

QJsonObject readJson(const QString& path) { return QJsonDocument::fromJson(readAll(path)).object(); }

class StudioProjectStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }

    // A project folder with `manifest` (raw bytes) and versions v001.html … .
    QString project(const QString& id, const QByteArray& manifest, int versions = 0)
    {
        const QString folder = root() + "/" + id;
        EXPECT_TRUE(QDir().mkpath(folder));
        if (!manifest.isNull())
            EXPECT_TRUE(writeFile(folder + "/manifest.json", manifest));
        for (int n = 1; n <= versions; ++n)
            EXPECT_TRUE(writeFile(folder + "/" + Store::versionFileName(n), QString("<p>%1</p>").arg(n).toUtf8()));
        return folder;
    }
    QString project(const QString& id, const QJsonObject& manifest, int versions = 0)
    {
        return project(id, QJsonDocument(manifest).toJson(), versions);
    }
    Store::Contents contents(const QJsonObject& manifest, int versions)
    {
        return Store::loadContents(*Store::load(project("P", manifest, versions)));
    }
};

TEST_F(StudioProjectStoreTest, RootIsTheStudioFolderInTheDataFolderAndPrivate)
{
    TempHome home;
    const QString folder = Store::root();
    EXPECT_EQ(folder, home.korvaneData() + "/studio");
    ASSERT_TRUE(QFileInfo(folder).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StudioProjectStoreTest, LoadsEveryFieldFromTheManifest)
{
    const QString folder = project("A1", QJsonObject{{"name", "Report"},
                                                     {"brandID", "KIT-1"},
                                                     {"sourcePaths", QJsonArray{"/home/u/a.pdf", "/home/u/b.csv"}},
                                                     {"updatedAt", 1700000000.25},
                                                     {"pageLabel", "A4"},
                                                     {"isTemplate", true},
                                                     {"somethingElse", 3}},
                                   2);
    const std::optional<StudioProject> p = Store::load(folder);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "A1");
    EXPECT_EQ(p->name, "Report");
    EXPECT_EQ(p->brandID, QString("KIT-1"));
    EXPECT_EQ(p->sourcePaths, QStringList({"/home/u/a.pdf", "/home/u/b.csv"}));
    EXPECT_EQ(p->versionCount, 2);
    EXPECT_EQ(p->updatedAt.toMSecsSinceEpoch(), 1700000000250);
    EXPECT_EQ(p->folder, QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(p->pageLabel, QString("A4"));
    EXPECT_TRUE(p->isTemplate);
}

TEST_F(StudioProjectStoreTest, FieldsOfAnotherTypeFallBackToTheirDefaults)
{
    const std::optional<StudioProject> p = Store::load(project(
        "A2", QJsonObject{{"name", ""}, {"brandID", QJsonValue::Null}, {"sourcePaths", "/x"}, {"updatedAt", "today"},
                          {"pageLabel", 4}, {"isTemplate", 1}}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(p->brandID, std::nullopt);
    EXPECT_TRUE(p->sourcePaths.isEmpty());
    EXPECT_EQ(p->versionCount, 0);
    EXPECT_EQ(p->updatedAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(p->pageLabel, std::nullopt);
    EXPECT_FALSE(p->isTemplate);
}

TEST_F(StudioProjectStoreTest, AFolderWithoutAStringNameIsNoProjectAndIsLeftAlone)
{
    const struct {
        const char* id;
        QByteArray manifest; // null: no manifest at all
    } cases[] = {
        {"no-manifest", QByteArray()},
        {"not-json", "{\"name\": \"Half"},
        {"an-array", "[{\"name\": \"A\"}]"},
        {"number-name", "{\"name\": 5}"},
        {"no-name", "{\"versionIx\": 0}"},
    };
    for (const auto& c : cases) {
        const QString folder = project(c.id, c.manifest, 1);
        EXPECT_EQ(Store::load(folder), std::nullopt) << c.id;
    }
    EXPECT_TRUE(Store::list(root()).isEmpty());
    for (const auto& c : cases)
        EXPECT_TRUE(QFileInfo::exists(root() + "/" + c.id + "/v001.html")) << c.id;
}

TEST_F(StudioProjectStoreTest, ListsNewestFirstAndKeepsFolderOrderForEqualTimes)
{
    project("B", QJsonObject{{"name", "b"}, {"updatedAt", 10}});
    project("A", QJsonObject{{"name", "a"}, {"updatedAt", 10}});
    project("C", QJsonObject{{"name", "c"}, {"updatedAt", 30.5}});
    project("D", QJsonObject{{"name", "d"}});
    project("broken", QByteArray("nope"));
    writeFile(root() + "/stray.json", R"({"name":"x"})");

    QStringList ids;
    for (const StudioProject& p : Store::list(root()))
        ids << p.id;
    EXPECT_EQ(ids, QStringList({"C", "A", "B", "D"}));
    EXPECT_TRUE(Store::list(root() + "/missing").isEmpty());
}

TEST_F(StudioProjectStoreTest, VersionFilesAreVersionNamesWithTheExactExtensionInNumberOrder)
{
    const QString folder = project("V", QJsonObject{{"name", "v"}});
    for (const char* name : {"v010.html", "v002.html", "v7.html", "v1000.html", "v999.html", "v001.html",
                             "vdraft.html", "v002.HTML", "notes.html", "v003.htm", "x001.html"})
        writeFile(folder + "/" + name, name);
    QDir(folder).mkdir("media");

    QStringList names;
    for (const QString& path : Store::versionFiles(folder))
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, QStringList({"v001.html", "v002.html", "v7.html", "v010.html", "v999.html", "v1000.html",
                                  "vdraft.html"}));
    EXPECT_EQ(Store::load(folder)->versionCount, 7);
    EXPECT_EQ(Store::versionFileName(1), "v001.html");
    EXPECT_EQ(Store::versionFileName(1000), "v1000.html");
}

TEST_F(StudioProjectStoreTest, VersionIndexIsClampedToTheVersionsRead)
{
    const struct {
        QJsonValue stored;
        int versions;
        int expected;
    } cases[] = {
        {7, 3, 2},  {-1, 3, 2},   {1, 3, 1},          {0, 3, 0}, {QJsonValue::Undefined, 3, 2},
        {"1", 3, 2}, {1.5, 3, 2}, {QJsonValue::Undefined, 0, -1}, {0, 0, -1},
    };
    for (const auto& c : cases) {
        QJsonObject manifest{{"name", "p"}};
        if (!c.stored.isUndefined())
            manifest.insert("versionIx", c.stored);
        const QString id = QString("ix-%1").arg(&c - cases);
        const Store::Contents read = Store::loadContents(*Store::load(project(id, manifest, c.versions)));
        EXPECT_EQ(read.versionIx, c.expected) << id.toStdString();
        EXPECT_EQ(read.versions.size(), c.versions);
    }
}

TEST_F(StudioProjectStoreTest, MessagesAreTakenWholeOrNotAtAll)
{
    using M = Store::Message;
    const struct {
        const char* what;
        QJsonValue stored;
        QList<M> expected;
    } cases[] = {
        {"pairs in order",
         QJsonArray{QJsonObject{{"role", "user"}, {"text", "Hi"}}, QJsonObject{{"role", "assistant"}, {"text", "Yo"}}},
         {{"user", "Hi"}, {"assistant", "Yo"}}},
        {"a number member spoils all",
         QJsonArray{QJsonObject{{"role", "user"}, {"text", "Hi"}},
                    QJsonObject{{"role", "user"}, {"text", "x"}, {"at", 3}}},
         {}},
        {"a message without text is skipped",
         QJsonArray{QJsonObject{{"role", "user"}}, QJsonObject{{"role", "assistant"}, {"text", "ok"}, {"id", "m2"}}},
         {{"assistant", "ok"}}},
        {"not all objects", QJsonArray{QJsonObject{{"role", "user"}, {"text", "Hi"}}, "stray"}, {}},
        {"not an array", QJsonObject{{"role", "user"}, {"text", "Hi"}}, {}},
    };
    for (const auto& c : cases) {
        const QString id = QString("m-%1").arg(&c - cases);
        const Store::Contents read =
            Store::loadContents(*Store::load(project(id, QJsonObject{{"name", "p"}, {"messages", c.stored}}, 1)));
        EXPECT_EQ(read.messages, c.expected) << c.what;
    }
}

TEST_F(StudioProjectStoreTest, PageNeedsTwoPositiveNumbersAndDefaultsItsLabel)
{
    const struct {
        const char* what;
        QJsonObject keys;
        std::optional<StudioPageSpec> expected;
    } cases[] = {
        {"zero width", {{"pageW", 0}, {"pageH", 1123}}, std::nullopt},
        {"no height", {{"pageW", 794}}, std::nullopt},
        {"width as text", {{"pageW", "794"}, {"pageH", 1123}}, std::nullopt},
        {"no label", {{"pageW", 794}, {"pageH", 1123}}, StudioPageSpec{794, 1123, "Custom"}},
        {"label and fractions",
         {{"pageW", 1280.5}, {"pageH", 720}, {"pageLabel", "Slides 16:9"}},
         StudioPageSpec{1280.5, 720, "Slides 16:9"}},
    };
    for (const auto& c : cases) {
        QJsonObject manifest = c.keys;
        manifest.insert("name", "p");
        const QString id = QString("pg-%1").arg(&c - cases);
        EXPECT_EQ(Store::loadContents(*Store::load(project(id, manifest, 1))).page, c.expected) << c.what;
    }
}

TEST_F(StudioProjectStoreTest, NotesArePaddedAndCutToTheVersions)
{
    const struct {
        QJsonValue stored;
        int versions;
        QStringList expected;
    } cases[] = {
        {QJsonArray{"First", "Tighter"}, 4, {"First", "Tighter", "Version 3", "Version 4"}},
        {QJsonArray{"a", "b", "c", "d", "e"}, 2, {"a", "b"}},
        {QJsonArray{"a", 2}, 2, {"Version 1", "Version 2"}},
        {QJsonArray{"a"}, 0, {}},
    };
    for (const auto& c : cases) {
        const QString id = QString("n-%1").arg(&c - cases);
        const Store::Contents read = Store::loadContents(
            *Store::load(project(id, QJsonObject{{"name", "p"}, {"versionNotes", c.stored}}, c.versions)));
        EXPECT_EQ(read.notes, c.expected) << id.toStdString();
    }
}

TEST_F(StudioProjectStoreTest, AnUnreadableVersionIsLeftOutAndABrokenManifestReadsEmpty)
{
    const QString folder = project("U", QJsonObject{{"name", "u"}, {"versionIx", 2}}, 3);
    QFile::remove(folder + "/v002.html");
    ASSERT_TRUE(QFile::link(folder + "/gone.html", folder + "/v002.html"));
    const std::optional<StudioProject> p = Store::load(folder);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->versionCount, 3);

    Store::Contents read = Store::loadContents(*p);
    EXPECT_EQ(read.versions, QStringList({"<p>1</p>", "<p>3</p>"}));
    EXPECT_EQ(read.versionIx, 1);
    EXPECT_EQ(read.notes, QStringList({"Version 1", "Version 2"}));

    writeFile(folder + "/manifest.json", "{ broken");
    read = Store::loadContents(*p);
    EXPECT_EQ(read.versionIx, 1);
    EXPECT_TRUE(read.messages.isEmpty());
    EXPECT_EQ(read.page, std::nullopt);
}

TEST_F(StudioProjectStoreTest, EditsChangeOneKeyAndKeepEveryOther)
{
    const QString folder = project("E", QJsonObject{{"name", "Report"},
                                                    {"isTemplate", false},
                                                    {"futureKey", QJsonObject{{"nested", QJsonArray{1, "two"}}}},
                                                    {"updatedAt", 12.5}});
    StudioProject p = *Store::load(folder);
    EXPECT_TRUE(Store::rename(p, "  Q3 review "));
    EXPECT_TRUE(Store::setTemplate(p, true));

    const QJsonObject after = readJson(folder + "/manifest.json");
    EXPECT_EQ(after, (QJsonObject{{"name", "  Q3 review "},
                                  {"isTemplate", true},
                                  {"futureKey", QJsonObject{{"nested", QJsonArray{1, "two"}}}},
                                  {"updatedAt", 12.5}}));
    EXPECT_TRUE(readAll(folder + "/manifest.json").contains("\n    ")); // pretty printed
    p = *Store::load(folder);
    EXPECT_EQ(p.name, "  Q3 review ");
    EXPECT_TRUE(p.isTemplate);
}

TEST_F(StudioProjectStoreTest, AnEditThatCannotParseLeavesTheManifestAsItWas)
{
    for (const QByteArray& bad : {QByteArray("{\"name\": \"cut off"), QByteArray("[\"name\"]")}) {
        const QString folder = project("F", bad);
        StudioProject p;
        p.id = "F";
        p.folder = folder;
        EXPECT_FALSE(Store::rename(p, "New"));
        EXPECT_FALSE(Store::setTemplate(p, true));
        EXPECT_EQ(readAll(folder + "/manifest.json"), bad);
    }
    StudioProject missing;
    missing.folder = root() + "/nowhere";
    EXPECT_FALSE(Store::rename(missing, "x"));
    EXPECT_FALSE(QFileInfo::exists(missing.folder));
}

// A manifest is replaced in one step rather than rewritten in place: a reader
// (or a crash) never meets half a manifest. A second name for the old file
// still shows the old bytes whole.
TEST_F(StudioProjectStoreTest, ManifestEditsReplaceTheFileInOneStep)
{
    const QString folder = project("G", QJsonObject{{"name", "Before"}});
    const QByteArray before = readAll(folder + "/manifest.json");
    ASSERT_EQ(::link(QFile::encodeName(folder + "/manifest.json").constData(),
                     QFile::encodeName(folder + "/old-manifest").constData()),
              0);
    ASSERT_TRUE(Store::rename(*Store::load(folder), "After"));
    EXPECT_EQ(readAll(folder + "/old-manifest"), before);
    EXPECT_EQ(Store::load(folder)->name, "After");
    EXPECT_FALSE(QDir(folder).entryList(QDir::Files).join(",").contains("manifest.json."));
}

TEST_F(StudioProjectStoreTest, CloneCopiesTheWholeFolderUnderANewIdAndName)
{
    const QString folder = project("SRC", QJsonObject{{"name", "Report"},
                                                      {"updatedAt", 100},
                                                      {"isTemplate", true},
                                                      {"brandID", "KIT"},
                                                      {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", "Hi"}}}}},
                                   2);
    writeFile(folder + "/media/chart-fig01.png", "png");
    const QByteArray sourceManifest = readAll(folder + "/manifest.json");
    const StudioProject source = *Store::load(folder);

    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const std::optional<StudioProject> copy = Store::clone(source, root());
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(copy->id)
                    .hasMatch())
        << copy->id.toStdString();
    EXPECT_EQ(copy->folder, root() + "/" + copy->id);
    EXPECT_EQ(copy->name, "Report copy");
    const double updated = copy->updatedAt.toMSecsSinceEpoch() / 1000.0;
    EXPECT_GE(updated, before - 0.001);
    EXPECT_LE(updated, after + 0.001);
    EXPECT_TRUE(copy->isTemplate);
    EXPECT_EQ(copy->versionCount, 2);
    EXPECT_EQ(readAll(copy->folder + "/media/chart-fig01.png"), "png");
    EXPECT_EQ(Store::loadContents(*copy).messages.size(), 1);
    EXPECT_EQ(readAll(folder + "/manifest.json"), sourceManifest);
    EXPECT_EQ(Store::list(root()).first().id, copy->id);

    StudioProject gone = source;
    gone.folder = root() + "/missing";
    EXPECT_EQ(Store::clone(gone, root()), std::nullopt);
    EXPECT_EQ(Store::list(root()).size(), 2);
}

TEST_F(StudioProjectStoreTest, CloneDoesNotFollowLinksOutOfTheProject)
{
    QTemporaryDir outside;
    writeFile(outside.path() + "/secret.txt", "private");
    const QString folder = project("L", QJsonObject{{"name", "Linked"}}, 1);
    QDir().mkpath(folder + "/media");
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.txt", folder + "/media/leak.png"));
    const std::optional<StudioProject> copy = Store::clone(*Store::load(folder), root());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(QFileInfo::exists(copy->folder + "/media/leak.png"));
    EXPECT_TRUE(QFileInfo::exists(copy->folder + "/v001.html"));
}

TEST_F(StudioProjectStoreTest, ABaseCopyStartsAFreshConversationAndIsNoTemplate)
{
    const QString folder = project(
        "T", QJsonObject{{"name", "Report"},
                         {"isTemplate", true},
                         {"brandID", "KIT"},
                         {"sourcePaths", QJsonArray{"/data/q3.csv"}},
                         {"versionIx", 0},
                         {"versionNotes", QJsonArray{"Draft", "Charts"}},
                         {"pageW", 1280},
                         {"pageH", 720},
                         {"pageLabel", "Presentation"},
                         {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"text", "Make it blue"}}}}},
        2);
    const std::optional<StudioProject> base = Store::cloneAsBase(*Store::load(folder), root());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->name, QString::fromUtf8("Report \u2014 new"));
    EXPECT_FALSE(base->isTemplate);
    EXPECT_EQ(base->brandID, QString("KIT"));
    EXPECT_EQ(base->sourcePaths, QStringList{"/data/q3.csv"});
    const Store::Contents read = Store::loadContents(*base);
    EXPECT_TRUE(read.messages.isEmpty());
    EXPECT_EQ(readJson(base->folder + "/manifest.json").value("messages"), QJsonArray());
    EXPECT_EQ(read.versions, QStringList({"<p>1</p>", "<p>2</p>"}));
    EXPECT_EQ(read.versionIx, 0);
    EXPECT_EQ(read.notes, QStringList({"Draft", "Charts"}));
    EXPECT_EQ(read.page, (StudioPageSpec{1280, 720, "Presentation"}));
    EXPECT_TRUE(Store::load(folder)->isTemplate); // the template itself is untouched
}

// A copy that does not read back as a project (its manifest went bad after
// the list was read) is not left behind as an invisible folder.
TEST_F(StudioProjectStoreTest, ACopyThatDoesNotReadBackIsTakenAway)
{
    const QString folder = project("H", QJsonObject{{"name", "Report"}}, 1);
    const StudioProject p = *Store::load(folder);
    writeFile(folder + "/manifest.json", "not json");
    EXPECT_EQ(Store::clone(p, root()), std::nullopt);
    EXPECT_EQ(Store::cloneAsBase(p, root()), std::nullopt);
    EXPECT_EQ(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"H"});
}

TEST_F(StudioProjectStoreTest, RemoveDeletesTheProjectFolderOnly)
{
    const QString folder = project("R", QJsonObject{{"name", "r"}}, 2);
    writeFile(folder + "/media/a.png", "a");
    StudioProject p = *Store::load(folder);

    StudioProject mismatched = p;
    mismatched.id = "other";
    EXPECT_FALSE(Store::remove(mismatched));
    EXPECT_TRUE(QFileInfo::exists(folder));

    EXPECT_TRUE(Store::remove(p));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(root()).isDir());
}

Store::Draft draft(int versions)
{
    Store::Draft d;
    d.name = "Quarterly";
    for (int n = 1; n <= versions; ++n)
        d.versions << QString("<h1>v%1 \u00e9</h1>").arg(n);
    d.versionIx = versions - 1;
    return d;
}

TEST_F(StudioProjectStoreTest, SavingWritesWhatTheStoreReadsBack)
{
    Store::Draft d = draft(2);
    d.brandID = "KIT";
    d.sourcePaths = {"/home/u/q3.xlsx"};
    d.messages = {{"user", "Make a report"}, {"tool", "ran"}, {"assistant", "Done"}};
    d.notes = {"First draft", "Added chart"};
    d.page = StudioPageSpec{794, 1123, "A4"};

    const std::optional<StudioProject> saved = Store::save(d, root());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, saved->id.toUpper());
    EXPECT_EQ(saved->name, "Quarterly");
    EXPECT_EQ(saved->versionCount, 2);
    EXPECT_FALSE(saved->isTemplate);
    const Store::Contents read = Store::loadContents(*saved);
    EXPECT_EQ(read, (Store::Contents{d.versions,
                                     1,
                                     {{"user", "Make a report"}, {"assistant", "ran"}, {"assistant", "Done"}},
                                     StudioPageSpec{794, 1123, "A4"},
                                     d.notes}));

    // Without a page or a brand: null brand, no page keys.
    Store::Draft plain = draft(1);
    const std::optional<StudioProject> second = Store::save(plain, root());
    ASSERT_TRUE(second);
    const QJsonObject manifest = readJson(second->folder + "/manifest.json");
    EXPECT_TRUE(manifest.value("brandID").isNull());
    EXPECT_FALSE(manifest.contains("pageW") || manifest.contains("pageH") || manifest.contains("pageLabel"));
    EXPECT_EQ(Store::loadContents(*second).page, std::nullopt);

    EXPECT_EQ(Store::save(draft(0), root()), std::nullopt);
    EXPECT_EQ(Store::list(root()).size(), 2);
}

TEST_F(StudioProjectStoreTest, SavingFewerVersionsRemovesTheRestAndKeepsTheTemplateFlag)
{
    const QString folder = project("S", QJsonObject{{"name", "Old"}, {"isTemplate", true}}, 5);
    writeFile(folder + "/v7.html", "stray");
    writeFile(folder + "/media/a.png", "a");
    Store::Draft d = draft(2);
    d.id = "S";

    const std::optional<StudioProject> saved = Store::save(d, root());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folder, folder);
    EXPECT_TRUE(saved->isTemplate);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"manifest.json", "v001.html", "v002.html"}));
    EXPECT_EQ(Store::loadContents(*saved).versions, d.versions);
    EXPECT_EQ(readAll(folder + "/media/a.png"), "a");
}

// Past version 999 the names outgrow three digits; order stays by number, so
// v1000.html is the newest and a shorter save keeps exactly its own versions.
TEST_F(StudioProjectStoreTest, ThousandsOfVersionsStayInNumberOrder)
{
    Store::Draft d = draft(1001);
    d.id = "BIG";
    const std::optional<StudioProject> saved = Store::save(d, root());
    ASSERT_TRUE(saved);
    Store::Contents read = Store::loadContents(*saved);
    ASSERT_EQ(read.versions.size(), 1001);
    EXPECT_EQ(read.versions, d.versions);
    EXPECT_EQ(read.versionIx, 1000);

    Store::Draft shorter = draft(1000);
    shorter.id = "BIG";
    ASSERT_TRUE(Store::save(shorter, root()));
    read = Store::loadContents(*Store::load(saved->folder));
    EXPECT_EQ(read.versions, shorter.versions);
    EXPECT_FALSE(QFileInfo::exists(saved->folder + "/v1001.html"));
    EXPECT_TRUE(QFileInfo::exists(saved->folder + "/v1000.html"));
}

TEST_F(StudioProjectStoreTest, SavingRefusesAnIdThatLeavesTheProjectsFolder)
{
    for (const char* id : {"..", ".", "a/b"}) {
        Store::Draft d = draft(1);
        d.id = id;
        EXPECT_EQ(Store::save(d, root()), std::nullopt) << id;
    }
    EXPECT_TRUE(QDir(root()).isEmpty());
}

} // namespace
