// Bundles end to end over real index files, real files and the real archive
// tools: the package (folders walked, repeats and sensitive places dropped),
// a transfer bundle built on one data folder and imported into a second one
// (files, rows, analyses and embeddings arrive; shares do not), a migration
// with its consent questions, hostile bundles imported safely, and a second
// build refused while one runs.
#include "Model/Bundles/BundleJobs.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Stands in for the user. Each prompt is recorded and answered at once, inside ask(), with the
// oldest queued answer, so a test queues its answers in the order the prompts will come and before
// it starts the import. The record is not cleared between imports on the same Machine.
class ScriptedPrompter : public Prompter {
public:
    QList<Prompt> asked;
    std::deque<PromptAnswer> answers; // none left: the prompt is cancelled
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        PromptAnswer a;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        answered(a);
    }
    // A path chooser is answered with button 0 and the paths; press() answers a question with a
    // button alone.
    void choose(const QStringList& paths) { answers.push_back(PromptAnswer{0, {}, -1, paths}); }
    void press(int button) { answers.push_back(PromptAnswer{button, {}, -1, {}}); }
    QStringList titles() const
    {
        QStringList t;
        for (const Prompt& p : asked)
            t << p.title;
        return t;
    }
};

// Creates the parent folders first and replaces a file that is already there. A short write counts
// as failure.
bool put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList zipNames(const QString& zip)
{
    QProcess p;
    // "-Z1" makes unzip list bare member names, one to a line, folders included with a trailing
    // "/". Sorting them afterwards frees the tests from the order in which the archive was
    // written.
    p.start("unzip", {"-Z1", zip});
    p.waitForFinished(20000);
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// Only describes a file: nothing is looked up on disk, so a test may index a path that does not
// exist or give it another size.
ScannedFile row(const QString& path, qint64 size)
{
    ScannedFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.ext = QFileInfo(path).suffix();
    f.size = size;
    f.modified = 1700000000;
    return f;
}

// One machine: a data folder with its index and settings, and a bundles state over them.
struct Machine {
    // The state holds pointers to the store, the settings and the prompter, and callbacks into
    // this object. It is declared last so that it is destroyed first, while all of those still
    // live.
    std::unique_ptr<SQLiteStore> store;
    std::unique_ptr<Settings> settings;
    ScriptedPrompter prompter;
    QStringList toasts;
    int refreshed = 0;
    QList<ScannedFile> findResults; // what the Find screen shows
    std::unique_ptr<BundlesState> state;

    Machine(const QString& folder, const QString& temp)
    {
        store = std::make_unique<SQLiteStore>(folder);
        settings = std::make_unique<Settings>(folder + "/settings.json");
        FeatureContext context;
        context.openStore = [this] { return store.get(); };
        context.settings = settings.get();
        context.toast = [this](const QString& m) { toasts << m; };
        // A fixed time makes the names of bundles predictable: 14 March 2025, 9:32 becomes
        // "20250314-0932".
        context.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 32)); };
        BundlesState::Services s;
        s.prompter = &prompter;
        s.hostName = [] { return QStringLiteral("ann-laptop"); };
        s.afterImport = [this] { ++refreshed; };
        s.findResults = [this] { return findResults; };
        s.tools = Compressor::Toolbox{{"/usr/bin", "/bin"}};
        // Staging and unpacking happen in the test's own folder, where leftovers() can see what
        // was not cleaned up.
        s.tempFolder = temp;
        state = std::make_unique<BundlesState>(context, s);
    }

    // Asks the database file directly, so a check on what was imported does not rest on the
    // store's own lookups.
    qint64 count(const QString& sql) { return SqliteFile::queryText(store->dbPath(), sql).toLongLong(); }
};

class BundleFlowTest : public ::testing::Test {
protected:
    TempHome home;
    QString src() const { return home.root() + "/src/ann"; }
    QString temp() const { return home.root() + "/tmp"; }
    QString out() const { return home.root() + "/out"; }

    void SetUp() override
    {
        QDir().mkpath(temp());
        QDir().mkpath(out());
    }

    // Leftovers of staging or unpacking in the temporary folder.
    QStringList leftovers() const { return QDir(temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Builds and imports go on after the call that starts them has returned, so status, result and
    // files are read only after this. A timeout of 60 seconds records a failure, but ASSERT leaves
    // just this function and the test continues.
    static void waitIdle(BundlesState& s)
    {
        ASSERT_TRUE(waitUntil([&] { return !s.packaging() && !s.importing(); }, 60000));
    }
};

} // namespace

TEST_F(BundleFlowTest, PackageTakesFolderFilesOnceAndNeverSensitivePlaces)
{
    Machine m(home.root() + "/a", temp());
    put(src() + "/Docs/a.txt", "alpha");
    put(src() + "/Docs/sub/b.txt", "beta");
    put(src() + "/Docs/.hidden/c.txt", "hidden");
    put(src() + "/Docs/.notes", "hidden file");
    put(home.home() + "/.ssh/id_ed25519", "secret");
    // Only a.txt gets an index row and an analysis. b.txt stays unknown to the index, so the
    // package holds one file of each sort.
    m.store->indexSingle(row(src() + "/Docs/a.txt", 5));
    m.store->saveAnalysis(src() + "/Docs/a.txt", "first letter", {"alpha"}, "Text");
    BundlesState& s = *m.state;

    s.addPackagePaths({src() + "/Docs", src() + "/missing.txt"});
    // The folder is walked in the background, hence the wait. Of the five paths in play, a.txt and
    // sub/b.txt remain: the file in .hidden and .notes are passed over by the walk, and
    // missing.txt does not exist.
    ASSERT_TRUE(waitUntil([&] { return s.packageCount() == 2; }));
    EXPECT_EQ(s.items()[0].path, src() + "/Docs/a.txt");
    EXPECT_TRUE(s.items()[0].fileId.has_value());
    EXPECT_TRUE(s.items()[0].enriched);
    EXPECT_EQ(s.packageEnrichedCount(), 1);
    EXPECT_EQ(s.packageRawCount(), 1);
    // "alpha" is 5 bytes and "beta" 4. For b.txt, which has no row, the size can only come from
    // the disk.
    EXPECT_EQ(s.packageBytes(), 9);

    // Again with the folder, a hidden file chosen directly and a key in ~/.ssh.
    s.addPackagePaths({src() + "/Docs", src() + "/Docs/.notes", home.home() + "/.ssh/id_ed25519"});
    // The walk leaves hidden files out, but one named directly is taken, so the count goes from 2
    // to 3. The key is refused even when named directly.
    ASSERT_TRUE(waitUntil([&] { return s.packageCount() == 3; }));
    // The count may reach 3 before the walk has ended. The pause gives repeats from the folder, or
    // the key, time to show up as a fourth item.
    QTest::qWait(100);
    EXPECT_EQ(s.packageCount(), 3);
    EXPECT_EQ(s.items()[2].path, src() + "/Docs/.notes");
    EXPECT_EQ(s.items()[2].ext, "") << "a leading dot starts no extension";

    s.removePackageItem(src() + "/Docs/.notes");
    EXPECT_EQ(s.packageCount(), 2);
    s.clearPackage();
    EXPECT_EQ(s.packageCount(), 0);
}

TEST_F(BundleFlowTest, TransferBundleCarriesFilesAndIndexButNoShares)
{
    Machine a(home.root() + "/a", temp());
    put(src() + "/Docs/a.txt", "alpha");
    put(src() + "/Docs/sub/b.txt", "beta");
    a.store->indexSingle(row(src() + "/Docs/a.txt", 5));
    a.store->indexSingle(row(src() + "/Docs/sub/b.txt", 4));
    // Indexed but never put in the package, so that the import can show that rows of other files
    // stay behind.
    a.store->indexSingle(row(src() + "/Other/not-packaged.txt", 4));
    a.store->saveAnalysis(src() + "/Docs/a.txt", "first letter", {"alpha"}, "Text");
    a.store->saveEmbedding(src() + "/Docs/a.txt", std::vector<float>(8, 0.25f));
    // The share and the two settings below are there to be left out: the second machine is checked
    // for each of them after the import.
    a.store->setExposure(src() + "/Docs/a.txt", true);
    a.settings->setBool(SettingsKeys::httpEnabled, true);
    a.settings->setTextList(SettingsKeys::selectedRoots, {src()});

    BundlesState& s = *a.state;
    s.setPackageEnrichFirst(false);
    s.addPackagePaths({src() + "/Docs/a.txt", src() + "/Docs/sub/b.txt", src() + "/vanished.txt"});
    ASSERT_TRUE(waitUntil([&] { return s.packageCount() == 2; }));
    // Connected before the build starts, so that no step is missed.
    QList<qint64> done;
    QObject::connect(&s, &BundlesState::packageDoneChanged, [&] { done << s.packageDone(); });
    // True means only that the build has started; how it went is told by packageStatus().
    ASSERT_TRUE(s.buildPackage(out()));
    EXPECT_TRUE(s.packaging());
    waitIdle(s);
    // The middle of the text is a size that depends on compression, so only the start and the end
    // are compared.
    EXPECT_TRUE(s.packageStatus().startsWith("Done — 2 files + index · ")) << s.packageStatus().toStdString();
    EXPECT_TRUE(s.packageStatus().endsWith(" .korvane"));
    const QString bundle = out() + "/Korvane-20250314-0932.korvane";
    EXPECT_EQ(s.packageResultPath(), bundle);
    // The list is in sorted order, where "-" comes before "/", which puts files-root.txt ahead of
    // the files folder. Members under files/ keep their path from below src(), so /Docs/a.txt
    // there becomes files/Docs/a.txt. vanished.txt never entered the package.
    EXPECT_EQ(zipNames(bundle), QStringList({"README.txt", "files-root.txt", "files/", "files/Docs/", "files/Docs/a.txt",
                                             "files/Docs/sub/", "files/Docs/sub/b.txt", "korvane.sqlite",
                                             "manifest.json", "settings.plist"}));
    EXPECT_TRUE(done.contains(2));
    EXPECT_TRUE(leftovers().isEmpty()) << "staging is removed: " << leftovers().join(", ").toStdString();

    // Into a second data folder, placed under "Imported" (chosen with a trailing "/").
    Machine b(home.root() + "/b", temp());
    const QString imported = home.root() + "/bob/Imported";
    QDir().mkpath(imported);
    b.prompter.choose({imported + "/"});
    ASSERT_TRUE(b.state->importBundle(bundle));
    waitIdle(*b.state);
    EXPECT_EQ(b.state->importResult(), "Imported 2 files into your index.");
    // The destination is the one thing asked. A transfer raises no question about sharing or the
    // bridge, although both were on where it was built.
    EXPECT_EQ(b.prompter.titles(), QStringList({"Place files here"}));
    QFile copied(imported + "/Docs/sub/b.txt");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "beta");
    // The part of the path up to src() is replaced by the chosen folder: src()/Docs/a.txt becomes
    // bob/Imported/Docs/a.txt. The slash at the end of the choice must not be doubled, or these
    // lookups would find nothing.
    EXPECT_TRUE(b.store->fileRow(imported + "/Docs/a.txt").has_value());
    EXPECT_TRUE(b.store->fileRow(imported + "/Docs/sub/b.txt").has_value());
    EXPECT_FALSE(b.store->fileRow(src() + "/Docs/a.txt").has_value()) << "paths are rebased";
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM file"), 2) << "only the package's slice travels";
    ASSERT_TRUE(b.store->analysis(imported + "/Docs/a.txt").has_value());
    EXPECT_EQ(b.store->analysis(imported + "/Docs/a.txt")->summary, "first letter");
    // Matched by the end of the path, so the embedding must have been rebased along with its file
    // row.
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM embedding WHERE path LIKE '%/Imported/Docs/a.txt'"), 1);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM mcp_exposure"), 0) << "a bundle never shares anything";
    EXPECT_FALSE(b.settings->contains(SettingsKeys::httpEnabled)) << "a transfer leaves the settings alone";
    EXPECT_FALSE(b.settings->contains(SettingsKeys::selectedRoots));
    // The callback after an import ran once for the whole import, not once for each file.
    EXPECT_EQ(b.refreshed, 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();

    // The same bundle again: nothing copied over, rows kept, the same count.
    put(imported + "/Docs/a.txt", "changed here");
    b.prompter.choose({imported});
    ASSERT_TRUE(b.state->importBundle(bundle));
    waitIdle(*b.state);
    EXPECT_EQ(b.state->importResult(), "Imported 2 files into your index.");
    QFile kept(imported + "/Docs/a.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "changed here");

    // Cancelling the destination ends the import without a trace.
    ASSERT_TRUE(b.state->importBundle(bundle));
    waitIdle(*b.state);
    // No answer was queued for this third import, so the prompter gave back its default one, which
    // counts as cancelling.
    EXPECT_EQ(b.state->importResult(), "Import cancelled.");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BundleFlowTest, BuildReportsSkippedFilesAndRefusesASecondStart)
{
    Machine a(home.root() + "/a", temp());
    for (int i = 0; i < 25; ++i)
        put(src() + QString("/Many/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), QByteArray(2000, char('a' + i % 26)));
    BundlesState& s = *a.state;
    // Without the index the status reads "24 files" and not "24 files + index", and the manifest
    // says so too.
    s.setPackageIncludeDB(false);
    s.setPackageEnrichFirst(false);
    s.addPackagePaths({src() + "/Many"});
    ASSERT_TRUE(waitUntil([&] { return s.packageCount() == 25; }));
    QFile::remove(src() + "/Many/f03.bin"); // vanishes before the build

    QList<qint64> done;
    QObject::connect(&s, &BundlesState::packageDoneChanged, [&] { done << s.packageDone(); });
    ASSERT_TRUE(s.buildPackage(out()));
    // Both calls are made before waitIdle, while the first build is still under way. Each refusal
    // shows its own toast, which makes 2.
    EXPECT_FALSE(s.buildPackage(out())) << "a second build while one runs is refused";
    EXPECT_FALSE(s.exportMigration(out())) << "and so is an export";
    EXPECT_EQ(a.toasts.size(), 2);
    waitIdle(s);
    // The first three values count files dealt with, the vanished one included: 10, 20, then 25 at
    // the end. The last value drops to 25 - 1 = 24, the files really copied.
    EXPECT_EQ(done, QList<qint64>({10, 20, 25, 24})) << "every 10, after the last, then the copied count";
    EXPECT_TRUE(s.packageStatus().startsWith("Done — 24 files · ")) << s.packageStatus().toStdString();
    EXPECT_TRUE(s.packageStatus().endsWith(" .korvane · 1 skipped"));
    EXPECT_DOUBLE_EQ(s.packageCompressFrac(), 1.0);
    EXPECT_FALSE(s.packageCompressing());

    // The manifest lists the skipped file; the counts leave it out.
    QProcess unzip;
    // "-p" writes the member to standard output, so nothing is unpacked to disk.
    unzip.start("unzip", {"-p", s.packageResultPath(), "manifest.json"});
    unzip.waitForFinished(20000);
    const QJsonObject manifest = QJsonDocument::fromJson(unzip.readAllStandardOutput()).object();
    EXPECT_EQ(manifest.value("files").toArray().size(), 25);
    EXPECT_EQ(manifest.value("meta").toObject().value("failed").toInt(), 1);
    EXPECT_EQ(manifest.value("meta").toObject().value("fileCount").toInt(), 24);
    // 24 copied files of 2000 bytes each; the skipped one adds nothing.
    EXPECT_EQ(manifest.value("meta").toObject().value("bytes").toInt(), 48000);
    // The default is true, so a manifest without this key fails the check instead of passing as
    // false.
    EXPECT_FALSE(manifest.value("meta").toObject().value("includesEnrichedDB").toBool(true));

    // An empty package says so and starts nothing.
    s.clearPackage();
    // The two ways to start a build each have their own words for an empty package: buildPackage()
    // here, and the one that picks a destination first below.
    EXPECT_FALSE(s.buildPackage(out()));
    EXPECT_EQ(s.packageStatus(), "Nothing to package.");
    s.pickPackageDestinationAndBuild();
    EXPECT_EQ(s.packageStatus(), "Add files to the package first.");
    EXPECT_TRUE(leftovers().isEmpty());
}

// Rows of the index as a scan writes them, a folder's own row with its files'
// (the shared files of a shared folder, or search results): the folder is its
// files, each packaged once, and the bundle says all of them were copied.
TEST_F(BundleFlowTest, AFolderRowPackagesItsFilesOnce)
{
    Machine a(home.root() + "/a", temp());
    QList<ScannedFile> rows;
    ScannedFile folder = row(src() + "/Tax", 0);
    folder.isDir = true;
    rows << folder;
    for (int i = 1; i <= 7; ++i) {
        // Receipts 1 to 4 go under 2024 and 5 to 7 under 2025, so the files lie one level below
        // the folder whose row is passed. The space in the names has to survive the trip into the
        // archive.
        const QString path = src() + QString("/Tax/%1/receipt %2.txt").arg(i <= 4 ? "2024" : "2025").arg(i);
        put(path, "12345");
        rows << row(path, 5);
    }
    for (const ScannedFile& r : rows)
        a.store->indexSingle(r);
    BundlesState& s = *a.state;
    s.setPackageIncludeDB(false);
    s.setPackageEnrichFirst(false);
    s.addPackageScannedFiles(rows);
    // The folder's walk lands later; it brings nothing new.
    QTest::qWait(200);
    // Taking the folder row as a file would give 8, and counting the walk's finds again would give
    // 14.
    EXPECT_EQ(s.packageCount(), 7);
    for (const auto& item : s.items())
        EXPECT_NE(item.path, src() + "/Tax");

    ASSERT_TRUE(s.buildPackage(out()));
    waitIdle(s);
    EXPECT_TRUE(s.packageStatus().startsWith("Done — 7 files · ")) << s.packageStatus().toStdString();
    EXPECT_FALSE(s.packageStatus().contains("skipped")) << s.packageStatus().toStdString();
    QProcess unzip;
    unzip.start("unzip", {"-p", s.packageResultPath(), "README.txt"});
    unzip.waitForFinished(20000);
    const QString readme = QString::fromUtf8(unzip.readAllStandardOutput());
    // The newline in front ties the match to the start of a line in the README.
    EXPECT_TRUE(readme.contains("\nFiles: 7 copied  ·  ")) << readme.toStdString();
    QStringList files;
    // Names that end in "/" are folder entries of the archive, so they are left out of the count.
    for (const QString& n : zipNames(s.packageResultPath()))
        if (n.startsWith("files/") && !n.endsWith('/'))
            files << n;
    EXPECT_EQ(files.size(), 7) << files.join(", ").toStdString();

    // A folder row alone brings the files on disk in it.
    s.clearPackage();
    // After clearPackage() the count starts from 0, so the 7 can only come from walking the folder
    // on disk.
    s.addPackageScannedFiles({folder});
    ASSERT_TRUE(waitUntil([&] { return s.packageCount() == 7; }));
}

// The sheet's "From search" takes the Find results as they are shown, and
// adds nothing when none are.
TEST_F(BundleFlowTest, FromSearchTakesTheShownResults)
{
    Machine a(home.root() + "/a", temp());
    BundlesState& s = *a.state;
    // Nothing has been found yet, so the package must stay empty.
    s.addSearchResultsToPackage();
    EXPECT_EQ(s.packageCount(), 0);
    for (const char* name : {"one.txt", "two.txt"}) {
        const QString path = src() + "/" + name;
        put(path, "12345");
        a.findResults << row(path, 5);
    }
    s.addSearchResultsToPackage();
    // Checked without waiting: results that are plain files are in the package by the time the
    // call returns.
    ASSERT_EQ(s.packageCount(), 2);
    QStringList paths;
    for (const auto& item : s.items())
        paths << item.path;
    // Sorted first, because the order of the items is not what is tested here.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{src() + "/one.txt", src() + "/two.txt"}));
}

TEST_F(BundleFlowTest, MigrationAsksBeforeSharingAndBeforeTheBridge)
{
    Machine a(home.root() + "/a", temp());
    const QString report = home.home() + "/Documents/report.pdf";
    const QString key = home.home() + "/.ssh/id_ed25519";
    // Both are rows only; neither file is on disk. A migration carries the index and settings, so
    // it has no need of the files.
    a.store->indexSingle(row(report, 100));
    a.store->indexSingle(row(key, 10));
    a.store->saveAnalysis(report, "quarterly report", {"report"}, "Text");
    a.store->setExposure(report, true);
    // Shared on the old machine on purpose, so that the import has to drop it by its place under
    // .ssh.
    a.store->setExposure(key, true); // shared once, by whatever means
    a.settings->setTextList(SettingsKeys::selectedRoots, {home.home() + "/Documents"});
    a.settings->setBool(SettingsKeys::backgroundEnrich, true);
    a.settings->setBool(SettingsKeys::httpEnabled, true);
    // Set so that the import can show it was not carried over.
    a.settings->setText(SettingsKeys::cloudLLMBaseURL, "http://127.0.0.1:9/v1");

    BundlesState& s = *a.state;
    ASSERT_TRUE(s.exportMigration(out()));
    waitIdle(s);
    EXPECT_EQ(s.packageStatus(), "Migration .korvane exported.");
    const QString bundle = out() + "/Korvane-Migration-20250314-0932.korvane";
    EXPECT_EQ(s.packageResultPath(), bundle);
    // Unlike a transfer, there is no files folder, no files-root.txt and no manifest.json.
    EXPECT_EQ(zipNames(bundle), QStringList({"README.txt", "korvane.sqlite", "settings.plist"}));
    EXPECT_TRUE(leftovers().isEmpty());

    // The new computer: leave the bridge off, agree to share.
    Machine b(home.root() + "/b", temp());
    // Button 0 agrees and button 1 declines. The bridge question comes first, so the 1 answers
    // that and the 0 answers the one about sharing.
    b.prompter.press(1);
    b.prompter.press(0);
    ASSERT_TRUE(b.state->importBundle(bundle));
    waitIdle(*b.state);
    // Counts index rows, the key's included: its row is imported like the other, and only its
    // share is dropped.
    EXPECT_EQ(b.state->importResult(), "Imported 2 files + settings into your index.");
    ASSERT_EQ(b.prompter.asked.size(), 2);
    EXPECT_EQ(b.prompter.asked[0].title, "Switch on the assistant bridge?");
    // Two files were shared on the old machine, but the question counts 1, because the key is
    // taken out before the user is asked.
    EXPECT_EQ(b.prompter.asked[1].title, "Share 1 file with assistants again?");
    EXPECT_TRUE(b.prompter.asked[1].message.contains(report));
    EXPECT_FALSE(b.prompter.asked[1].message.contains(".ssh")) << "the sensitive list applies";
    EXPECT_TRUE(b.store->fileRow(report).has_value()) << "paths stay as they are";
    EXPECT_EQ(b.store->exposure(report), std::optional<bool>(true));
    // There is no exposure entry at all for the key, which is different from an entry that says
    // false.
    EXPECT_FALSE(b.store->exposure(key).has_value());
    EXPECT_FALSE(b.settings->boolValue(SettingsKeys::httpEnabled, false)) << "the bridge stays off";
    EXPECT_EQ(b.settings->textList(SettingsKeys::selectedRoots), std::optional<QStringList>(QStringList{home.home() + "/Documents"}));
    EXPECT_EQ(b.settings->flag(SettingsKeys::backgroundEnrich), std::optional<bool>(true));
    EXPECT_FALSE(b.settings->contains(SettingsKeys::cloudLLMBaseURL)) << "only the five settings travel";

    // Declining to share leaves nothing shared; agreeing to the bridge switches it on.
    Machine c(home.root() + "/c", temp());
    // The same two questions with the answers swapped, which shows that each one is obeyed on its
    // own.
    c.prompter.press(0);
    c.prompter.press(1);
    ASSERT_TRUE(c.state->importBundle(bundle));
    waitIdle(*c.state);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM mcp_exposure"), 0);
    EXPECT_TRUE(c.settings->boolValue(SettingsKeys::httpEnabled, false));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BundleFlowTest, HostileBundlesAreImportedSafely)
{
    Machine b(home.root() + "/b", temp());
    const QString dest = home.root() + "/bob/Imported";
    QDir().mkpath(dest);

    // 1. A zip whose members climb out of the unpacking folder.
    const QString climbing = out() + "/climb.korvane";
    QProcess py;
    // Python's zipfile stores member names just as they are given, so "../" and a leading "/"
    // really end up in the archive.
    py.start("python3", {"-c", "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                               "z.writestr('../../escaped.txt','x')\n"
                               "z.writestr('/abs/escaped.txt','x')\n"
                               "z.writestr('korvane.sqlite','')\n"
                               "z.close()",
                         climbing});
    ASSERT_TRUE(py.waitForFinished(20000) && py.exitCode() == 0) << py.readAllStandardError().constData();
    // True here as well, because it only says the import has begun. That the bundle is refused
    // shows later, in importResult().
    ASSERT_TRUE(b.state->importBundle(climbing));
    waitIdle(*b.state);
    // The whole bundle is turned down, not just the two bad members, although it does have a
    // korvane.sqlite. It fails before a destination is asked for: no answer is queued, so asking
    // would have ended in "Import cancelled."
    EXPECT_EQ(b.state->importResult(), "Could not open the .korvane file.");
    // Two steps up from a folder directly inside temp() is root(), and from one a level deeper it
    // is temp() itself, so both places are checked.
    EXPECT_FALSE(QFile::exists(home.root() + "/escaped.txt"));
    EXPECT_FALSE(QFile::exists(temp() + "/escaped.txt"));
    EXPECT_TRUE(leftovers().isEmpty());

    // 2. An unpacked bundle folder whose index has rows outside its files
    //    root, a view standing in for a table, and shares of its own.
    const QString folder = home.root() + "/received";
    put(folder + "/files/Docs/x.txt", "x");
    // The file ends in a newline, which must not become part of the root path.
    put(folder + "/files-root.txt", "/src/ann\n");
    // Only x.txt lies under the root. "/src/annex/evil.txt" also starts with the letters
    // "/src/ann", so a plain prefix comparison would let it in; the match has to end at a "/".
    // "/etc/passwd" is outside altogether. The view would add a made-up summary for every row if
    // it were read like a table, and the share belongs to the one file that is imported, so it
    // cannot go just because its file did.
    ASSERT_TRUE(SqliteFile::exec(
        folder + "/korvane.sqlite",
        {"CREATE TABLE file(path TEXT, name TEXT, ext TEXT, grp TEXT, size INTEGER, modified REAL, is_package INTEGER,"
         " is_dir INTEGER, indexed_at REAL, scan_id INTEGER)",
         "INSERT INTO file VALUES('/src/ann/Docs/x.txt','x.txt','txt',NULL,1,0,0,0,0,0)",
         "INSERT INTO file VALUES('/src/annex/evil.txt','evil.txt','txt',NULL,1,0,0,0,0,0)",
         "INSERT INTO file VALUES('/etc/passwd','passwd','',NULL,1,0,0,0,0,0)",
         "CREATE VIEW analysis AS SELECT path, 'injected' AS summary, '' AS entities, 'Text' AS method,"
         " 0 AS analyzed_at FROM file",
         "CREATE TABLE mcp_exposure(path TEXT, allow_content INTEGER, created_at REAL)",
         "INSERT INTO mcp_exposure VALUES('/src/ann/Docs/x.txt',1,0)"}));
    b.prompter.choose({dest});
    ASSERT_TRUE(b.state->importBundle(folder));
    waitIdle(*b.state);
    // Three rows went in and one is counted, so the rows outside the root are dropped without
    // failing the import.
    EXPECT_EQ(b.state->importResult(), "Imported 1 file into your index.");
    EXPECT_EQ(SqliteFile::queryColumn(b.store->dbPath(), "SELECT path FROM file"), QStringList({dest + "/Docs/x.txt"}));
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM analysis"), 0) << "a view is not a table";
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM mcp_exposure"), 0);
    EXPECT_TRUE(QFile::exists(dest + "/Docs/x.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/korvane.sqlite")) << "a chosen folder is read where it lies";

    // 3. A package made by the assistant shares the extension, not the layout.
    const QString assistant = home.root() + "/assistant-package";
    put(assistant + "/manifest.json", R"({"format":"korvane-assistant-package","formatVersion":1,"files":[]})");
    put(assistant + "/files/report.pdf", "%PDF");
    // With an index file in place, the refusal cannot be put down to a lack of one; it has to come
    // from the format named in the manifest.
    ASSERT_TRUE(SqliteFile::exec(assistant + "/korvane.sqlite", {"CREATE TABLE file(path TEXT)"}));
    ASSERT_TRUE(b.state->importBundle(assistant));
    waitIdle(*b.state);
    EXPECT_EQ(b.state->importResult(), "This .korvane is an assistant package, not a transfer bundle.");

    // 4. A zip that is no bundle at all.
    const QString plain = out() + "/plain.korvane";
    put(home.root() + "/plain/readme.md", "hello");
    QProcess zip;
    // Zipping "." from inside the folder stores the member as readme.md, without the path that
    // leads to it.
    zip.setWorkingDirectory(home.root() + "/plain");
    zip.start("zip", {"-q", "-r", plain, "."});
    ASSERT_TRUE(zip.waitForFinished(20000) && zip.exitCode() == 0);
    ASSERT_TRUE(b.state->importBundle(plain));
    waitIdle(*b.state);
    // The archive itself opens well, so the message differs from that of the first case.
    EXPECT_EQ(b.state->importResult(), "No korvane.sqlite inside the bundle.");
    EXPECT_TRUE(leftovers().isEmpty());

    // 5. A folder named like a bundle file is not a bundle folder.
    QDir().mkpath(home.root() + "/folder.korvane");
    // The folder is empty and its name ends in .korvane. The one in the second case had a plain
    // name and held an index, and was read in place.
    ASSERT_TRUE(b.state->importBundle(home.root() + "/folder.korvane"));
    waitIdle(*b.state);
    EXPECT_EQ(b.state->importResult(), "Could not open the .korvane file.");
}
