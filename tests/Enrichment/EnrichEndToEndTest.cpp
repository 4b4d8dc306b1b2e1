// A folder of generated files enriched end to end through the real readers
// and the real store, and the stored vectors compared with korvane-mcp's.
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SentenceEmbedding.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Shared by the fixture, which writes it as the whole of notes.txt, and the embedding test, which
// embeds it directly. The byte comparison there holds only while both use exactly this text, with
// no newline added to the file.
const QString kSentence = QStringLiteral("The harbour ferry leaves for the island at seven every morning");

class EnrichEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = home.root() + "/Library";
        QDir().mkpath(folder);
        MediaFixtures::Exif exif;
        exif.make = "Apple";
        exif.model = "iPhone 15";
        exif.dateTimeOriginal = "2024:01:02 10:00:00";
        exif.latitude = -8.52;
        exif.longitude = -179.95; // across the 180° meridian from Funafuti
        const QList<QPair<QString, QByteArray>> files = {
            {"notes.txt", kSentence.toUtf8()},
            {"report.pdf", MediaFixtures::pdf({"Annual report of the Lisbon office", "Revenue grew in Porto"})},
            {"letter.docx", MediaFixtures::docx({"Dear Grace Hopper,", "the compiler review is on Friday."})},
            {"deck.pptx", MediaFixtures::pptx({"Roadmap", "Launch in Berlin"}, {"Mention the budget"})},
            {"sheet.xlsx", MediaFixtures::xlsx({"Region", "Revenue", "Oslo"}, {"Summary"})},
            {"scan.png", MediaFixtures::encode(MediaFixtures::renderedText({"RECEIPT 2291", "THANK YOU"}), "PNG")},
            {"portrait.jpg", MediaFixtures::jpegWithExif(MediaFixtures::drawnFace(), exif)},
            {"minutes.odt", MediaFixtures::zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                {"content.xml", "<office:text><text:p>The ferry timetable for "
                                                                "Stavanger changes in May.</text:p></office:text>"}})},
            {"README", "Build the harbour simulator with cmake and run it from the build folder.\n"},
        };
        for (const auto& f : files)
            ASSERT_TRUE(writeFile(folder + "/" + f.first, f.second));
        ASSERT_TRUE(writeFile(folder + "/blob.bin", QByteArray(64, '\1')));
        ASSERT_TRUE(writeFile(folder + "/core", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0", 12)));

        indexFolder(1);
    }

    // Indexes the folder as a scan does.
    void indexFolder(qint64 scanId)
    {
        store.beginScan({folder}, scanId);
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            ScannedFile f;
            f.path = info.absoluteFilePath();
            f.name = info.fileName();
            f.ext = info.suffix();
            f.group = TypeGroups::group(f.ext);
            f.size = info.size();
            f.modified = double(info.lastModified().toSecsSinceEpoch());
            store.write(f);
        }
        store.finishScan(false);
    }

    // Queries the database file by its path instead of asking the store, so the tests see what was
    // really saved. Callers paste paths between single quotes, so the folder's path must not
    // contain one.
    QString text(const QString& sql) { return SqliteFile::queryText(store.dbPath(), sql); }

    // Must stay above store: members are built in this order, and store's initialiser calls
    // home.dataHome(). They are destroyed in reverse, so the store goes before the home it lives
    // in.
    TempHome home;
    QString folder;
    SQLiteStore store{home.dataHome()};
};

} // namespace

TEST_F(EnrichEndToEnd, EveryFileGetsItsMethodAndVector)
{
    // The condition is appended directly to cols, which therefore has to end where a WHERE clause
    // can follow.
    const std::vector<ScannedFile> rows = StoreTestPeer::rows(
        store, QString::fromLatin1(SQLiteStore::cols) + " WHERE is_dir=0 ORDER BY path", {}, 100);
    // Nine readable files plus blob.bin and core. Stops here if the index is wrong, as later
    // failures would only mislead.
    ASSERT_EQ(rows.size(), 11u);
    // Results are looked up by path or name below, not by position, so the order in which files
    // finish does not matter.
    const QList<EnrichRun::EnrichOutcome> outcomes = EnrichRun::enrichConcurrently(
        QList<ScannedFile>(rows.begin(), rows.end()), store, false, 4, EnrichRun::Services::device());
    ASSERT_EQ(outcomes.size(), 11);

    const QMap<QString, QString> methods = {
        {"notes.txt", "text"},          {"report.pdf", "Poppler"},    {"letter.docx", "Office XML"},
        {"deck.pptx", "Office XML"},    {"sheet.xlsx", "Office XML"}, {"scan.png", "Tesseract OCR"},
        {"portrait.jpg", "Vision scene"}, {"minutes.odt", "Office XML"}, {"README", "text"},
    };
    for (auto it = methods.begin(); it != methods.end(); ++it) {
        const QString path = folder + "/" + it.key();
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(text("SELECT method FROM analysis WHERE path='" + path + "'"), it.value());
        // Compared as strings because the query helper returns text; a missing row fails too.
        EXPECT_EQ(text("SELECT dim FROM embedding WHERE path='" + path + "'"),
                  QString::number(SentenceEmbedding::kDimension));
    }
    // No reader for it: analysed with an empty method, but no vector.
    EXPECT_EQ(text("SELECT COUNT(*) FROM analysis WHERE path='" + folder + "/blob.bin' AND method=''"), "1");
    // Counting makes a missing row an explicit "0" rather than an empty answer.
    EXPECT_EQ(text("SELECT COUNT(*) FROM embedding WHERE path='" + folder + "/blob.bin'"), "0");
    // Without an extension, only text is read: the binary gets no method.
    EXPECT_EQ(text("SELECT COUNT(*) FROM analysis WHERE path='" + folder + "/core' AND method=''"), "1");
    // Their words are kept for search: in the summary, the passages or the short-file text.
    const auto kept = [&](const QString& name) {
        // Includes the SQL quotes, as it goes into three subqueries.
        const QString p = "'" + folder + "/" + name + "'";
        // Each part needs its COALESCE: in SQL, joining anything to NULL gives NULL, so one
        // missing row would blank out the words found in the other two. The spaces keep the last
        // word of one part from running into the next.
        return text("SELECT COALESCE((SELECT summary FROM analysis WHERE path=" + p + "),'') || ' ' || "
                    "COALESCE((SELECT group_concat(text, ' ') FROM chunk WHERE path=" + p + "),'') || ' ' || "
                    "COALESCE((SELECT body FROM content_text WHERE path=" + p + "),'')");
    };
    EXPECT_TRUE(kept("minutes.odt").contains("Stavanger")) << kept("minutes.odt").toStdString();
    EXPECT_TRUE(kept("README").contains("simulator")) << kept("README").toStdString();

    EXPECT_TRUE(text("SELECT entities FROM analysis WHERE path='" + folder + "/letter.docx'").contains("Grace Hopper"));
    // Across the 180° meridian from the photo: a town of Tuvalu, not one half a world away.
    EXPECT_TRUE(text("SELECT place FROM image_meta WHERE path='" + folder + "/portrait.jpg'").endsWith(", Tuvalu"));
    EXPECT_EQ(text("SELECT make || ' ' || model FROM image_meta WHERE path='" + folder + "/portrait.jpg'"),
              "Apple iPhone 15");
    // Tags are checked on the returned outcome, not in the database.
    for (const auto& o : outcomes)
        if (o.file.name == "portrait.jpg")
            EXPECT_TRUE(o.computed.tags.contains("portrait")) << o.computed.tags.join(",").toStdString();
}

TEST_F(EnrichEndToEnd, AppAndMcpEmbedTheSameSentenceIdentically)
{
    // Without the model there is no vector to compare, so the test is skipped rather than failed.
    if (!SentenceEmbedding::shared().isInstalled())
        GTEST_SKIP() << "wordnet-base is not installed";
    const QString path = folder + "/notes.txt";
    const auto row = store.fileRow(path);
    ASSERT_TRUE(row);
    // Only this file is enriched, so in this fresh store it is the only one to get a vector here.
    EnrichRun::enrichConcurrently({*row}, store, false, 1, EnrichRun::Services::device());

    // The bytes the app stored, and the bytes korvane-mcp's query code makes.
    const QString stored = text("SELECT hex(vec) FROM embedding WHERE path='" + path + "'");
    const QByteArray mcpSide = SentenceEmbedding::toBlob(SentenceEmbedding::shared().vector(kSentence));
    // Two empty values would compare as equal, so make sure something was stored.
    ASSERT_FALSE(stored.isEmpty());
    // SQLite's hex() writes capitals and toHex() small letters: byte 0xAB is "AB" in one and "ab"
    // in the other, hence toUpper().
    EXPECT_EQ(stored.toLatin1(), mcpSide.toHex().toUpper());

    // And the real korvane-mcp, asked for the same sentence, finds the file as identical.
    const QString mcp = QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp");
    // The byte comparison has already run by now; only the part that needs the program is skipped.
    if (!QFileInfo::exists(mcp))
        GTEST_SKIP() << "korvane-mcp is not built";
    store.setExposure(path, true);
    QProcess process;
    // The program gets no arguments, so the environment it inherits from the test has to lead it
    // to this store.
    process.start(mcp, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const QJsonObject call{{"jsonrpc", "2.0"},
                           {"id", 1},
                           {"method", "tools/call"},
                           {"params", QJsonObject{{"name", "semantic_search"},
                                                  {"arguments", QJsonObject{{"query", kSentence}, {"limit", 1}}}}}};
    // One request per line: the compact form has no line breaks of its own, so the newline marks
    // the end.
    process.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');
    // Ends the program's input. It has to exit on that, or the wait below runs out after 60
    // seconds and fails.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QJsonObject reply = QJsonDocument::fromJson(process.readAllStandardOutput().split('\n').first()).object();
    // The tool's answer is JSON held in a string inside the JSON reply, so it is parsed a second
    // time. Missing keys give empty values in Qt, so an error reply ends up at the isEmpty check
    // below instead of crashing.
    const QString answer =
        reply.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    // Accepts a bare array as well as an object with a "results" array.
    const QJsonArray results = doc.isArray() ? doc.array() : doc.object().value("results").toArray();
    ASSERT_FALSE(results.isEmpty()) << answer.toStdString();
    EXPECT_EQ(results.at(0).toObject().value("path").toString(), path);
    // Slightly under 1 to leave room for floating-point rounding.
    EXPECT_GE(results.at(0).toObject().value("similarity").toDouble(), 0.99999);
}

// A file edited after it was read is read again, and what its analysis made
// of the old content (words, passages, vectors, summary) goes; a file dated
// ahead of the clock waits for its time; and once read, none is taken again.
TEST_F(EnrichEndToEnd, AFileChangedSinceItsAnalysisIsReadAgainAndLosesItsOldWords)
{
    const auto enrich = [&](const std::vector<ScannedFile>& files) {
        EnrichRun::enrichConcurrently(QList<ScannedFile>(files.begin(), files.end()), store, false, 2,
                                      EnrichRun::Services::device());
    };
    const auto waiting = [&] {
        QStringList names;
        for (const ScannedFile& f : store.enrichBatch(std::nullopt, std::nullopt, {}, std::nullopt, folder, {}, 100))
            names << f.name;
        names.sort();
        return names.join(',');
    };
    const auto found = [&](const QString& word) {
        QStringList names;
        for (const ScannedFile& f : store.searchContent({word}, {}, std::nullopt, folder, 20, "file.path ASC"))
            names << f.name;
        names.sort();
        return names.join(',');
    };
    const auto count = [&](const QString& table, const QString& name) {
        return text("SELECT COUNT(*) FROM " + table + " WHERE path='" + folder + "/" + name + "'");
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto dateAt = [&](const QString& name, qint64 at) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(at), QFileDevice::FileModificationTime));
    };
    // Files written twenty minutes ago and read ten minutes ago; one has a summary.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        dateAt(name, now - 1200);
    indexFolder(2);
    enrich(store.enrichBatch(std::nullopt, std::nullopt, {}, std::nullopt, folder, {}, 100));
    ASSERT_EQ(waiting(), "");
    ASSERT_EQ(found("harbour"), "README,notes.txt");
    const QString notesVector = text("SELECT hex(vec) FROM embedding WHERE path='" + folder + "/notes.txt'");
    ASSERT_FALSE(notesVector.isEmpty());
    ASSERT_TRUE(SqliteFile::exec(store.dbPath(), {"UPDATE analysis SET analyzed_at = " + QString::number(now - 600)}));
    ASSERT_TRUE(SqliteFile::exec(store.dbPath(), {"UPDATE analysis SET summary = 'Ferry times' WHERE path = '" +
                                                      folder + "/notes.txt'"}));
    ASSERT_TRUE(writeFile(folder + "/notes.txt", "The mountain railway climbs to the glacier twice a day"));
    ASSERT_TRUE(writeFile(folder + "/README", "")); // emptied
    dateAt("notes.txt", now - 60);
    dateAt("README", now - 60);
    dateAt("minutes.odt", now + 3600); // unchanged, but dated an hour ahead
    indexFolder(3);
    EXPECT_EQ(waiting(), "README,notes.txt");
    EXPECT_EQ(store.enrichRemaining({}, std::nullopt, folder, {}), 2);

    enrich(store.enrichBatch(std::nullopt, std::nullopt, {}, std::nullopt, folder, {}, 100));
    EXPECT_EQ(waiting(), "") << "a file read again is taken again";
    EXPECT_EQ(found("glacier"), "notes.txt");
    EXPECT_EQ(found("harbour"), "") << "an edited file is still found by its old words";
    EXPECT_EQ(count("content_text", "README"), "0");
    EXPECT_EQ(count("chunk", "README"), "0");
    EXPECT_EQ(count("embedding", "README"), "0");
    EXPECT_NE(text("SELECT hex(vec) FROM embedding WHERE path='" + folder + "/notes.txt'"), notesVector);
    EXPECT_EQ(text("SELECT summary FROM analysis WHERE path='" + folder + "/notes.txt'"), "");
    EXPECT_EQ(text("SELECT analyzed_at >= " + QString::number(now - 60) + " FROM analysis WHERE path='" + folder +
                   "/notes.txt'"),
              "1");
}
