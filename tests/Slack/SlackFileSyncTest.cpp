#include "Model/Slack/SlackFileSync.h"
#include "Model/Slack/SlackLocalCopies.h"
#include "Model/Slack/SlackReferenceDate.h"
#include "Model/Slack/SlackSafeName.h"
#include "Model/Slack/SlackSyncManifest.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Answer = FakeSlackServer::Answer;

qint64 mtime(const QString& path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// A file as files.list gives it; its bytes are "<id>" repeated to `size`.
struct Listed {
    QString id;
    QString name;
    qint64 size;
    double timestamp;
    bool downloadable = true;
};

QByteArray bytesOf(const Listed& f)
{
    QByteArray b;
    while (b.size() < f.size)
        b += f.id.toUtf8();
    return b.left(f.size);
}

class SlackFileSyncTest : public ::testing::Test {
protected:
    TempHome home;
    FakeSlackServer slack;
    QString destination = home.root() + "/dest";
    QString workspace = destination + "/Korvane Slack/Acme-T01";
    QString files = workspace + "/Files";
    QString manifestPath = workspace + "/.slack-sync.json";
    SlackConnection connection{"xoxp-test", std::nullopt, std::nullopt, "T01", "Acme", "U1"};
    SlackChannel general{"C1", "general"};
    SlackChannel random{"C2", "random"};
    QList<SlackSyncProgress> reports;
    std::function<void(const SlackSyncProgress&, SlackFileSyncService&)> onReport;

    SlackAPIClient::Options options()
    {
        SlackAPIClient::Options o;
        o.base = slack.apiBase();
        o.wait = [](double) { return true; };
        return o;
    }

    // One files.list answer (the next listing takes it) and the downloads of
    // its files.
    void listing(const QList<Listed>& listed)
    {
        QJsonArray items;
        for (const Listed& f : listed) {
            QJsonObject o{{"id", f.id}, {"name", f.name}, {"size", f.size}, {"timestamp", f.timestamp}};
            if (f.downloadable) {
                o.insert("url_private_download", slack.url("/files/" + f.id).toString());
                slack.script("/files/" + f.id, {{200, bytesOf(f), {}}});
            }
            items << o;
        }
        slack.script("/api/files.list", {FakeSlackServer::json({{"ok", true}, {"files", items}})});
    }

    SlackResult<SlackSyncSummary> run(const QList<SlackChannel>& channels,
                                      const std::optional<SlackDateRange>& range = std::nullopt)
    {
        reports.clear();
        SlackFileSyncService service(options());
        return service.sync(connection, channels, destination, range, [&](const SlackSyncProgress& p) {
            reports << p;
            if (onReport)
                onReport(p, service);
        });
    }

    QStringList messages() const
    {
        QStringList out;
        for (const SlackSyncProgress& p : reports)
            out << p.message;
        return out;
    }

    QStringList trashed() const
    {
        return QDir(home.dataHome() + "/Trash/files").entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    int downloads() const
    {
        int n = 0;
        for (const auto& r : slack.requests)
            n += r.path.startsWith("/files/");
        return n;
    }
};

const Listed plan{"F1", "Q3 plan.pdf", 12, 1700000300};
const Listed notes{"F2", "notes.txt", 5, 1700000100};
const Listed photo{"F3", "photo.jpg", 7, 1700000200};

} // namespace

// ---- names -----------------------------------------------------------------

TEST(SlackSafeNameTest, UnsafeCharactersDotsAndBlanks)
{
    const QString longName = QString(200, QChar('a'));
    struct Case {
        QString in, out;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"Acme/Design: EU", "Acme_Design_ EU"},
        {"a/:\\?%*|\"<>b", "a_b"},                 // a run of unsafe characters is one "_"
        {"//a?", "a"},                              // unsafe ends vanish
        {"tab\there\nline", "tab_here_line"},      // control characters
        {"zero\u200Bwidth\u202Erlo", "zero_width_rlo"}, // format characters
        {"  spaced out  ", "spaced out"},
        {"?  ", "Slack file"},                      // only unsafe and blanks
        {"", "Slack file"},
        {".", "Slack file"},
        {"..", "Slack file"},
        {"/../", "Slack file"},
        {"...", "..."},
        {longName, QString(180, QChar('a'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlackFileSyncService::safeComponent(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(SlackFileSyncService::workspaceFolder("/d", {"x", std::nullopt, std::nullopt, "T01", "Acme/Design: EU", "U"}),
              "/d/Korvane Slack/Acme_Design_ EU-T01");
    EXPECT_EQ(SlackFileSyncService::fileName({"F9", "..", 1, 0, "u"}), "F9--Slack file");
    EXPECT_EQ(SlackFileSyncService::fileName({"F9", longName, 1, 0, "u"}), "F9--" + QString(180, QChar('a')));
}

// Non-ASCII names are cut by their UTF-8 length (ext4 allows 255 bytes) and
// only between user-perceived characters.
TEST(SlackSafeNameTest, LongNonAsciiNamesFitInOneComponent)
{
    const QString e = QStringLiteral("e\u0301");          // é as letter + accent: 3 bytes, one character
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one flag: 8 bytes
    for (const QString& unit : {e, flag, QStringLiteral("日")}) {
        QString name;
        for (int i = 0; i < 200; ++i)
            name += unit;
        const QString file = SlackFileSyncService::fileName({"F1", name + ".pdf", 1, 0, "u"});
        const QByteArray bytes = file.toUtf8();
        EXPECT_LE(bytes.size(), 240) << name.toStdString();
        EXPECT_GT(bytes.size(), 240 - unit.toUtf8().size());
        EXPECT_TRUE(file.endsWith(unit)) << "cut inside a character";
        EXPECT_TRUE(file.startsWith("F1--" + unit));
    }
}

// ---- matching a local copy -------------------------------------------------

TEST(SlackLocalCopiesTest, SizeAndTimeDecideWhatMatches)
{
    TempHome home;
    const QString path = home.root() + "/f.bin";
    ASSERT_TRUE(writeFile(path, "12345"));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(path, 1700000000.0));
    struct Case {
        const char* what;
        qint64 size;
        double timestamp;
        bool matches;
    } cases[] = {
        {"same size and time", 5, 1700000000.0, true},
        {"1.9 s off", 5, 1700000001.9, true},
        {"2.0 s off", 5, 1700000002.0, false},
        {"2.0 s off the other way", 5, 1699999998.0, false},
        {"other size", 6, 1700000000.0, false},
        {"size 0 skips the size test", 0, 1700000000.0, true},
        {"timestamp 0 skips the time test", 5, 0, true},
        {"neither", 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlackFileSyncService::localFileMatches(path, {"F", "f", c.size, c.timestamp, "u"}), c.matches) << c.what;

    EXPECT_FALSE(SlackFileSyncService::localFileMatches(home.root() + "/missing", {"F", "f", 0, 0, "u"}));
    const QString link = home.root() + "/link.bin";
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(SlackFileSyncService::localFileMatches(link, {"F", "f", 0, 0, "u"})) << "a link is no copy";
}

// ---- whole runs --------------------------------------------------------------

TEST_F(SlackFileSyncTest, RunLaysOutFilesWritesManifestAndReportsEachStep)
{
    const SlackDateRange range{QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(1700086400, Qt::UTC)};
    listing({notes, plan, {"F4", "no link.txt", 3, 1700000400, false}});
    listing({{plan.id, "shared again.pdf", 99, 1800000000}, photo}); // F1 again: #general keeps it

    const auto result = run({general, random}, range);
    ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();

    const auto listed = slack.requestsTo("/api/files.list");
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].item("channel"), "C1");
    EXPECT_EQ(listed[1].item("channel"), "C2");
    EXPECT_EQ(listed[0].item("ts_from"), "1700000000");
    EXPECT_EQ(listed[1].item("ts_to"), "1700086399");

    EXPECT_EQ(messages(), (QStringList{
                              "Reading #general…",
                              "Reading #random…",
                              "Downloading 1 of 3 · Q3 plan.pdf", // newest first
                              "Downloaded 1 of 3 · Q3 plan.pdf",
                              "Downloading 2 of 3 · photo.jpg",
                              "Downloaded 2 of 3 · photo.jpg",
                              "Downloading 3 of 3 · notes.txt",
                              "Downloaded 3 of 3 · notes.txt",
                              "Ready to index",
                          }));
    EXPECT_EQ(reports[1], (SlackSyncProgress{1, 2, "Reading #random…", 0, 0}));
    EXPECT_EQ(reports[3], (SlackSyncProgress{1, 3, "Downloaded 1 of 3 · Q3 plan.pdf", 12, 24}));
    EXPECT_EQ(reports.last(), (SlackSyncProgress{3, 3, "Ready to index", 24, 24}));

    EXPECT_EQ(result->root, workspace);
    EXPECT_EQ(result->downloaded, 3);
    EXPECT_EQ(result->available, 3);
    EXPECT_EQ(result->downloadedBytes, 24);

    const QString planPath = files + "/general/F1--Q3 plan.pdf";
    EXPECT_EQ(readAll(planPath), bytesOf(plan));
    EXPECT_EQ(mtime(planPath), 1700000300);
    EXPECT_EQ(readAll(files + "/random/F3--photo.jpg"), bytesOf(photo));
    EXPECT_EQ(readAll(files + "/general/F2--notes.txt"), bytesOf(notes));
    EXPECT_FALSE(QFileInfo::exists(files + "/random/F1--shared again.pdf"));
    EXPECT_EQ(slack.requestsTo("/files/F1").size(), 1);

    const QByteArray raw = readAll(manifestPath);
    EXPECT_FALSE(raw.contains('\n')) << "compact";
    const auto manifest = SlackSyncManifest::fromJson(raw);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->files.keys().size(), 3);
    EXPECT_EQ(manifest->files.value("F1"), (SlackSyncManifest::Record{planPath, 12, 1700000300}));
    EXPECT_EQ(manifest->files.value("F3").path, files + "/random/F3--photo.jpg");
    // syncedAt counts from 2001.
    const double syncedAt = QJsonDocument::fromJson(raw).object().value("syncedAt").toDouble();
    EXPECT_NEAR(syncedAt, SlackReferenceDate::toSeconds(QDateTime::currentDateTimeUtc()), 120);
    EXPECT_TRUE(QDir(workspace).entryList({"*.tmp", ".*.tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SlackFileSyncTest, SecondRunFindsEverythingAlreadyDownloaded)
{
    listing({plan, notes});
    ASSERT_TRUE(run({general}).ok());
    const int before = downloads();

    listing({plan, notes});
    const auto again = run({general});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(downloads(), before) << "no file transferred";
    EXPECT_EQ(messages(), (QStringList{"Reading #general…", "Already downloaded 1 of 2 · Q3 plan.pdf",
                                       "Already downloaded 2 of 2 · notes.txt", "Ready to index"}));
    EXPECT_EQ(again->downloaded, 0);
    EXPECT_EQ(again->available, 2);
    EXPECT_EQ(again->downloadedBytes, 0);
}

// Copies found where the manifest last put them, or directly in "Files", are
// moved into their conversation's folder instead of fetched again.
TEST_F(SlackFileSyncTest, EarlierCopiesMoveIntoPlace)
{
    const QString recorded = files + "/old-name/F1--Q3 plan.pdf";
    const QString flat = files + "/F2--notes.txt";
    ASSERT_TRUE(writeFile(recorded, bytesOf(plan)));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(recorded, plan.timestamp + 1.5));
    ASSERT_TRUE(writeFile(flat, bytesOf(notes)));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(flat, notes.timestamp));
    const QString duplicate = files + "/F1--Q3 plan.pdf"; // a second matching copy of F1
    ASSERT_TRUE(writeFile(duplicate, bytesOf(plan)));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(duplicate, plan.timestamp));
    SlackSyncManifest old;
    old.files.insert("F1", {recorded, plan.size, plan.timestamp});
    old.syncedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(old.write(manifestPath).ok());

    listing({plan, notes});
    const auto result = run({general});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(result->downloaded, 0);
    EXPECT_TRUE(messages().contains("Already downloaded 1 of 2 · Q3 plan.pdf"));
    EXPECT_FALSE(QFileInfo::exists(recorded));
    EXPECT_FALSE(QFileInfo::exists(flat));
    EXPECT_FALSE(QFileInfo::exists(duplicate)) << "the manifest's copy is taken, the duplicate goes";
    EXPECT_EQ(readAll(files + "/general/F1--Q3 plan.pdf"), bytesOf(plan));
    EXPECT_EQ(readAll(files + "/general/F2--notes.txt"), bytesOf(notes));
    EXPECT_EQ(SlackSyncManifest::read(manifestPath)->files.value("F1").path, files + "/general/F1--Q3 plan.pdf");
}

// Files Slack no longer lists go to the Trash while they are still as
// downloaded; a copy the user changed stays, and so does anything the
// manifest names outside "Files".
TEST_F(SlackFileSyncTest, PruningTrashesUnchangedCopiesAndKeepsEditedOnes)
{
    listing({plan, notes, photo});
    ASSERT_TRUE(run({general}).ok());
    const QString notesPath = files + "/general/F2--notes.txt";
    const QString photoPath = files + "/general/F3--photo.jpg";
    {
        QFile f(notesPath);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(" and my own words");
    }
    // A record pointing outside "Files" (a hand-edited or foreign manifest).
    const QString outside = home.root() + "/precious.txt";
    ASSERT_TRUE(writeFile(outside, "keep"));
    auto manifest = *SlackSyncManifest::read(manifestPath);
    manifest.files.insert("F7", {outside, 4, 0});
    manifest.files.insert("F8", {files + "/general/../../.slack-sync.json", 0, 0});
    ASSERT_TRUE(manifest.write(manifestPath).ok());

    listing({plan});
    ASSERT_TRUE(run({general}).ok());

    EXPECT_FALSE(QFileInfo::exists(photoPath));
    EXPECT_EQ(trashed(), QStringList{"F3--photo.jpg"});
    EXPECT_EQ(readAll(notesPath), "F2F2F and my own words");
    EXPECT_EQ(readAll(outside), "keep");
    EXPECT_TRUE(QFileInfo(files + "/general").isDir()) << "folders stay";
    EXPECT_EQ(SlackSyncManifest::read(manifestPath)->files.keys(), QStringList{"F1"});
}

// A copy Slack no longer lists that cannot go to the Trash (here the Trash
// is a plain file) stays where it is and on record for the next run, and
// the summary counts it.
TEST_F(SlackFileSyncTest, APrunedCopyThatCannotGoToTheTrashStaysOnRecord)
{
    listing({plan, photo});
    ASSERT_TRUE(run({general}).ok());
    const QString photoPath = files + "/general/F3--photo.jpg";
    ASSERT_TRUE(QFileInfo::exists(photoPath));
    ASSERT_TRUE(writeFile(home.dataHome() + "/Trash", "not a folder"));

    listing({plan});
    const auto result = run({general});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->notTrashed, 1);
    EXPECT_EQ(readAll(photoPath), bytesOf(photo));
    QStringList kept = SlackSyncManifest::read(manifestPath)->files.keys();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"F1", "F3"}));

    // Once the Trash can be had, the next run moves it.
    ASSERT_TRUE(QFile::remove(home.dataHome() + "/Trash"));
    listing({plan});
    const auto again = run({general});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->notTrashed, 0);
    EXPECT_FALSE(QFileInfo::exists(photoPath));
    EXPECT_EQ(trashed(), QStringList{"F3--photo.jpg"});
    EXPECT_EQ(SlackSyncManifest::read(manifestPath)->files.keys(), QStringList{"F1"});
}

// A link planted in "Files" leads neither a move nor a removal outside it,
// and nothing is written through it.
TEST_F(SlackFileSyncTest, LinksInFilesAreNotFollowed)
{
    const QString elsewhere = home.root() + "/elsewhere";
    ASSERT_TRUE(writeFile(elsewhere + "/F1--Q3 plan.pdf", bytesOf(plan)));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(elsewhere + "/F1--Q3 plan.pdf", plan.timestamp));
    ASSERT_TRUE(writeFile(elsewhere + "/F9--gone.txt", "gone"));
    ASSERT_TRUE(writeFile(elsewhere + "/F2--notes.txt", bytesOf(notes)));
    ASSERT_TRUE(SlackLocalCopies::setModificationTime(elsewhere + "/F2--notes.txt", notes.timestamp));
    ASSERT_TRUE(QDir().mkpath(files));
    ASSERT_TRUE(QFile::link(elsewhere, files + "/general")); // where a conversation's files go
    ASSERT_TRUE(QFile::link(elsewhere, files + "/old"));     // a folder of the last run
    ASSERT_TRUE(QFile::link(elsewhere + "/F2--notes.txt", files + "/F2--notes.txt")); // a flat copy
    SlackSyncManifest old;
    old.files.insert("F1", {files + "/old/F1--Q3 plan.pdf", plan.size, plan.timestamp});
    old.files.insert("F9", {files + "/old/F9--gone.txt", 0, 0});
    old.syncedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(old.write(manifestPath).ok());

    listing({plan, notes});
    const auto result = run({general});
    ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();

    EXPECT_EQ(result->downloaded, 2) << "copies behind links are not taken";
    EXPECT_EQ(readAll(elsewhere + "/F1--Q3 plan.pdf"), bytesOf(plan));
    EXPECT_EQ(readAll(elsewhere + "/F9--gone.txt"), "gone");
    EXPECT_EQ(readAll(elsewhere + "/F2--notes.txt"), bytesOf(notes));
    EXPECT_TRUE(trashed().isEmpty());
    const QFileInfo folder(files + "/general");
    EXPECT_TRUE(folder.isDir() && !folder.isSymLink());
    EXPECT_EQ(readAll(files + "/general/F1--Q3 plan.pdf"), bytesOf(plan));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 3) << "nothing written through the link";
}

TEST_F(SlackFileSyncTest, LongNonAsciiNameIsWritten)
{
    QString name;
    for (int i = 0; i < 200; ++i)
        name += QStringLiteral("ü");
    const Listed longOne{"F5", name + ".pdf", 4, 1700000000};
    listing({longOne});
    const auto result = run({general});
    ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();
    const QString path = SlackSyncManifest::read(manifestPath)->files.value("F5").path;
    EXPECT_EQ(readAll(path), bytesOf(longOne));
    EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 240);
    EXPECT_TRUE(messages().contains("Downloaded 1 of 1 · " + name + ".pdf")) << "messages show the listed name";
}

// A cancelled run keeps what it finished, leaves the old manifest and
// removes nothing; the next run picks the finished files up.
TEST_F(SlackFileSyncTest, CancelledRunLeavesOldManifestAndPrunesNothing)
{
    const QString stale = files + "/general/F0--stale.txt";
    ASSERT_TRUE(writeFile(stale, "old"));
    SlackSyncManifest old;
    old.files.insert("F0", {stale, 3, 0});
    old.syncedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(old.write(manifestPath).ok());
    const QByteArray oldBytes = readAll(manifestPath);

    const QList<Listed> four{{"F1", "a", 1, 400}, {"F2", "b", 1, 300}, {"F3", "c", 1, 200}, {"F4", "d", 1, 100}};
    listing(four);
    onReport = [](const SlackSyncProgress& p, SlackFileSyncService& service) {
        if (p.message.startsWith("Downloaded 3 of"))
            service.cancel();
    };
    const auto cancelled = run({general});
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.failure().isCancellation());
    EXPECT_EQ(readAll(manifestPath), oldBytes);
    EXPECT_EQ(readAll(stale), "old");
    EXPECT_EQ(QDir(files + "/general").entryList(QDir::Files).size(), 4); // three new, the stale one

    onReport = nullptr;
    listing(four);
    const auto next = run({general});
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(messages().mid(1, 4), (QStringList{"Already downloaded 1 of 4 · a", "Already downloaded 2 of 4 · b",
                                                 "Already downloaded 3 of 4 · c", "Downloading 4 of 4 · d"}));
    EXPECT_EQ(next->downloaded, 1);
    EXPECT_FALSE(QFileInfo::exists(stale)) << "pruned once a run completes";
}

TEST_F(SlackFileSyncTest, FailuresLeaveTheOldManifest)
{
    // No conversations: nothing is created.
    const auto none = run({});
    ASSERT_FALSE(none.ok());
    ASSERT_TRUE(none.failure().slack());
    EXPECT_EQ(none.failure().slack()->kind(), SlackSyncError::Kind::noChannels);
    EXPECT_FALSE(QFileInfo::exists(destination));

    SlackSyncManifest old;
    old.files.insert("F0", {files + "/general/F0--x", 0, 0});
    old.syncedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(writeFile(files + "/general/F0--x", "x"));
    ASSERT_TRUE(old.write(manifestPath).ok());
    const QByteArray oldBytes = readAll(manifestPath);

    // A listing refused by Slack.
    slack.script("/api/files.list", {{500, "{}", {}}});
    const auto refused = run({general});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().slack()->payload(), "request_failed_500");

    // A download answered 404 after one file came through.
    listing({plan});
    QJsonArray items{QJsonObject{{"id", "F2"}, {"name", "n"}, {"size", 1}, {"timestamp", 1},
                                 {"url_private_download", slack.url("/files/none").toString()}}};
    slack.script("/api/files.list", {FakeSlackServer::json({{"ok", true}, {"files", items}})});
    const auto broken = run({general, random});
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.failure().slack()->payload(), "file_download_failed");
    EXPECT_EQ(readAll(files + "/general/F1--Q3 plan.pdf"), bytesOf(plan)) << "finished files stay";

    EXPECT_EQ(readAll(manifestPath), oldBytes);
    EXPECT_EQ(readAll(files + "/general/F0--x"), "x");
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(SlackFileSyncTest, FilesFolderThatCannotBeMadeFailsTheRun)
{
    ASSERT_TRUE(writeFile(workspace + "/Files", "a file where the folder goes"));
    const auto result = run({general});
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.failure().platform());
    EXPECT_EQ(result.failure().platform()->domain, SlackPlatformError::Domain::fileSystem);
    EXPECT_TRUE(slack.requests.isEmpty());
}

// Nothing listed in range: every recorded copy leaves, the manifest is empty.
TEST_F(SlackFileSyncTest, EmptyListingPrunesEverythingRecorded)
{
    listing({plan, notes});
    ASSERT_TRUE(run({general}).ok());

    listing({});
    const auto result = run({general});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->available, 0);
    EXPECT_EQ(reports.last(), (SlackSyncProgress{0, 0, "Ready to index", 0, 0}));
    EXPECT_EQ(trashed(), (QStringList{"F1--Q3 plan.pdf", "F2--notes.txt"}));
    const auto manifest = SlackSyncManifest::read(manifestPath);
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->files.isEmpty());
}

TEST(SlackSyncManifestTest, EveryKeyIsRequired)
{
    const QByteArray good = R"({"files":{"F1":{"path":"/p","size":3,"timestamp":1.5}},"syncedAt":10})";
    const auto m = SlackSyncManifest::fromJson(good);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->files.value("F1"), (SlackSyncManifest::Record{"/p", 3, 1.5}));
    EXPECT_EQ(m->syncedAt, QDateTime::fromSecsSinceEpoch(978307210, Qt::UTC));
    for (const char* bad : {R"({"files":{}})", R"({"syncedAt":1})", R"({"files":{"F1":{"path":"/p","size":3}},"syncedAt":1})",
                            R"({"files":{"F1":{"path":"/p","size":"3","timestamp":1}},"syncedAt":1})",
                            R"({"files":{"F1":{"path":"/p","size":3.5,"timestamp":1}},"syncedAt":1})", "[]", "not json"})
        EXPECT_FALSE(SlackSyncManifest::fromJson(bad)) << bad;
}
