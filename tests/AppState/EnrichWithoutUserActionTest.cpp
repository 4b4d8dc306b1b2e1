// End to end in the running state object: a folder is added and walked by the
// real scanner; with the schedule allowing it, the next tick's background pass
// enriches every enrichable file through the real readers, with no request.
#include "tests/AppState/AppStateFixture.h"

#include "tests/support/MediaFixtures.h"
#include "Model/Search/FindState.h"
#include "Platform/Desktop/FileOpener.h"

#include <QDir>
#include <QFile>

namespace {

bool writeFixture(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class EnrichWithoutUserAction : public AppStateTest {};

} // namespace

TEST_F(EnrichWithoutUserAction, AnAddedFolderBecomesSearchableAtTheNextTick)
{
    const QString folder = home.root() + "/Fixture";
    const QList<QPair<QString, QByteArray>> files = {
        {"notes.txt", "The harbour ferry leaves for the island at seven every morning."},
        {"report.pdf", MediaFixtures::pdf({"Annual report of the Lisbon office"})},
        {"letter.docx", MediaFixtures::docx({"Dear Grace Hopper,", "the review is on Friday."})},
        {"deep/inner/todo.md", "# Todo\n\nBook the ferry tickets for the island trip."},
        {"scan.png", MediaFixtures::encode(MediaFixtures::renderedText({"RECEIPT 2291"}), "PNG")},
        {"blob.bin", QByteArray(64, '\1')},
    };
    for (const auto& f : files)
        ASSERT_TRUE(writeFixture(folder + "/" + f.first, f.second));

    // The schedule allows it: a window around now, and the user away.
    settings().setValue(SettingsKeys::enrichSchedule, QJsonObject{{"enabled", true}, {"start", 8}, {"end", 18}});
    now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    idleProbe->idle = 900;
    AppState& s = start();
    waitUntil([&] { return !s.enrichment()->bgRunning(); });

    s.sources()->indexFolder(folder, false);
    ASSERT_TRUE(waitUntil([&] {
        timers->advance(500); // the run ends half a second after the walk
        return !s.sources()->scanning();
    }, 60000));
    EXPECT_EQ(dbText("SELECT count(*) FROM analysis"), "0"); // a folder run enriches nothing itself

    timers->advance(20000); // the schedule tick
    ASSERT_TRUE(waitUntil([&] { return !s.enrichment()->bgRunning() && dbText("SELECT count(*) FROM analysis") == "5"; }, 120000))
        << dbText("SELECT group_concat(path) FROM analysis").toStdString();
    EXPECT_EQ(dbText("SELECT count(*) FROM analysis WHERE path LIKE '%blob.bin'"), "0");
    EXPECT_EQ(dbText("SELECT method FROM analysis WHERE path LIKE '%/report.pdf'"), "Poppler");
    EXPECT_EQ(s.enrichment()->bgRemaining(), 0);
    EXPECT_GE(s.facts()->analyzedIds().size(), 5);

    // A word that stands only inside the PDF finds it in Find, and Return opens it.
    QStringList opened;
    s.fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    s.find()->setSearchText("lisbon");
    s.find()->submitSearch();
    ASSERT_TRUE(waitUntil([&] { return s.find()->submittedQuery() == "lisbon" && s.find()->resultCount() >= 1; }));
    EXPECT_EQ(s.find()->displayResults().front().name, "report.pdf");
    s.find()->selectRow(0);
    s.find()->openSelected();
    EXPECT_EQ(opened, QStringList{folder + "/report.pdf"});
    EXPECT_EQ(FileOpener::decide(folder + "/report.pdf", "pdf", false), FileOpener::Action::open);
}
