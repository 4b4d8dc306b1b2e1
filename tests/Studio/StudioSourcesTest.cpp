// Sources: media stems, records of unindexed files, the folder walk and the
// removal of a source with exactly what was mined from it.
#include "tests/Studio/StudioSourcesFixture.h"

using namespace PdfFixtures;

// The first two tests call StudioSources functions on plain values, and the others drive a
// StudioState from the fixture with files written under the test's home folder. A path becomes a
// ScannedFile record, joins the state's sources, and ingestion then copies pictures out of it into
// the project's media folder. StudioMediaOrigins links each mined file name to its source path,
// which lets a removal tell mined pictures from the user's own. Results are read from the state,
// the toasts and the disk.
TEST(StudioSources, MediaStemFromTheFileName)
{
    struct Case {
        const char* name;
        const char* ext;
        QString stem;
    };
    // A run of spaces and punctuation becomes one hyphen, with none left at either end, and the
    // extension is dropped whatever its case. Letters outside ASCII stay. A name of punctuation
    // alone gives an empty stem. The last case shows the cap of 40 characters: three groups of
    // eleven with their hyphens make 33, and seven more letters fit.
    const Case cases[] = {
        {"Annual report (final) rev3.pdf", "pdf", "Annual-report-final-rev3"},
        {"Q3.Report.PDF", "pdf", "Q3-Report"},
        {"Q3 Report.pdf", "PDF", "Q3-Report"},
        {"Überblick 2024 — Zahlen.pdf", "pdf", "Überblick-2024-Zahlen"},
        {"(--).pdf", "pdf", ""},
        {"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij.pdf", "pdf",
         "abcdefghij-abcdefghij-abcdefghij-abcdefg"},
    };
    for (const Case& c : cases) {
        ScannedFile f;
        f.name = c.name;
        f.ext = c.ext;
        EXPECT_EQ(StudioSources::mediaBase(f), c.stem) << c.name;
    }
}

TEST(StudioSources, FolderToastTexts)
{
    // Each count picks its own plural. The image part disappears at zero, but the source part
    // stays even as "0 source files" when there are images. Two zeros give a different sentence.
    EXPECT_EQ(StudioSources::folderToast(12, 1, "Reports"), "Added 12 source files and 1 image from Reports");
    EXPECT_EQ(StudioSources::folderToast(1, 0, "Reports"), "Added 1 source file from Reports");
    EXPECT_EQ(StudioSources::folderToast(0, 3, "Shots"), "Added 0 source files and 3 images from Shots");
    EXPECT_EQ(StudioSources::folderToast(0, 0, "Empty"), "No supported documents found in Empty");
}

TEST_F(StudioSourcesTest, AFileOutsideTheIndexGetsARecordOfItsOwn)
{
    const QString path = put("Notes/brief.MD", "twelve bytes");
    const ScannedFile f = StudioSources::recordFor(path);
    // A negative id marks a record that did not come from the index. The extension is lower-cased
    // for matching, while the name keeps its case.
    EXPECT_LT(f.id, 0);
    EXPECT_EQ(f.name, "brief.MD");
    EXPECT_EQ(f.ext, "md");
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.modified, double(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(f.accessed, 0);
    EXPECT_FALSE(f.group.has_value());
}

TEST_F(StudioSourcesTest, AFolderWalkAddsDocumentsAndCopiesPictures)
{
    const QString folder = home.root() + "/files/Reports";
    put("Reports/notes.MD");
    put("Reports/sub/DATA.CSV");
    // Hidden files are skipped, and so is everything inside a hidden folder, even when the
    // extension is a supported one.
    put("Reports/.hidden.md");
    put("Reports/.cache/inside.txt");
    put("Reports/tool.exe");
    put("Reports/logo.png", noisyJpeg(20, 20)); // any bytes: copied as they are
    const QString indexed = put("Reports/report.pdf");
    // The walk must take this record, with id 42, from the index instead of making a new one.
    index.insert(indexed, file(indexed, 42));
    QFile big(folder + "/huge.png");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(25'000'000)); // sparse: skipped
    big.close();

    st->addFolderPath(folder);
    QStringList paths = sourcePaths();
    // Sorted because the order in which the walk finds files is not part of what is tested.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{folder + "/notes.MD", folder + "/report.pdf", folder + "/sub/DATA.CSV"}));
    // Compares two truth values: the id is negative exactly when the path is not the indexed one.
    for (const ScannedFile& f : st->sourceFiles())
        EXPECT_EQ(f.id < 0, f.path != indexed) << f.path.toStdString();
    EXPECT_EQ(st->media(), QStringList{"media/logo.png"});
    EXPECT_EQ(toasts.last(), "Added 3 source files and 1 image from Reports"); // over the media toast

    // Again: the documents are there already and are not counted.
    st->addFolderPath(folder);
    EXPECT_EQ(st->sourceFiles().size(), 3);
    EXPECT_EQ(toasts.last(), "Added 0 source files and 1 image from Reports");
    // Documents are recognised by path, but a picture is copied again on each walk and gets a
    // numbered name, so the first copy is not overwritten.
    EXPECT_EQ(st->media(), (QStringList{"media/logo.png", "media/logo-2.png"}));

    // A folder of nothing usable, and one that cannot be read.
    put("Empty/readme");
    st->addFolderPath(home.root() + "/files/Empty");
    EXPECT_EQ(toasts.last(), "No supported documents found in Empty");
    // A folder that cannot be read shows no toast at all, unlike an empty one, so the count must
    // stay the same.
    const qsizetype shown = toasts.size();
    st->addFolderPath(home.root() + "/files/missing");
    EXPECT_EQ(toasts.size(), shown);
}

TEST_F(StudioSourcesTest, AFolderWalkStopsAfterSixtyDocuments)
{
    for (int k = 0; k < 65; ++k)
        put(QString("Many/doc%1.txt").arg(k, 3, 10, QLatin1Char('0')));
    st->addFolderPath(home.root() + "/files/Many");
    EXPECT_EQ(st->sourceFiles().size(), 60);
    EXPECT_EQ(toasts.last(), "Added 60 source files from Many");
    // Documents already present do not use up the limit of 60, so a second walk reaches the
    // remaining 65 - 60 = 5.
    st->addFolderPath(home.root() + "/files/Many");
    EXPECT_EQ(st->sourceFiles().size(), 65);
    EXPECT_EQ(toasts.last(), "Added 5 source files from Many");
}

TEST_F(StudioSourcesTest, TheFolderPanelAddsTheChosenFolder)
{
    put("Picked/a.md");
    st->addFolder(); // cancelled
    EXPECT_TRUE(st->sourceFiles().isEmpty());
    prompter.folder = home.root() + "/files/Picked";
    st->addFolder();
    EXPECT_EQ(st->sourceFiles().size(), 1);
    // The cancelled request is recorded too, which makes two.
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked.last().title, "Add a folder of source files");
    EXPECT_EQ(prompter.asked.last().pick, Prompt::Pick::folders);
}

TEST_F(StudioSourcesTest, RemovingASourceTakesOnlyWhatWasMinedFromIt)
{
    const QString report = pdf("Q3 Report.pdf", {noisyJpeg(150, 150, 5)});
    st->addSource(StudioSources::recordFor(report));
    st->addSource(StudioSources::recordFor(put("plan.md")));
    st->addMedia({QUrl::fromLocalFile(put("logo.png", "png bytes"))});
    // Ingestion has to run before the user's picture is added, so that the plain stem Q3-Report is
    // still free for the mined figure.
    ingest();
    // The user's own picture, named like a page render of the report.
    st->addMedia({QUrl::fromLocalFile(put("mine/Q3-Report-p01.jpg", "user bytes"))});
    EXPECT_EQ(st->media(), (QStringList{"media/logo.png", "media/Q3-Report-fig01.jpg", "media/Q3-Report-p01.jpg"}));

    // The record is made afresh from the path, so removal cannot depend on being given the same
    // object that was added.
    st->removeSource(StudioSources::recordFor(report));
    EXPECT_EQ(sourcePaths(), QStringList{home.root() + "/files/plan.md"});
    EXPECT_EQ(st->media(), (QStringList{"media/logo.png", "media/Q3-Report-p01.jpg"}));
    // The listing includes hidden files, so leftovers of any name would show. Upper case sorts
    // first here, unlike the order of adding in media().
    EXPECT_EQ(mediaFiles(), (QStringList{"Q3-Report-p01.jpg", "logo.png"}));
    EXPECT_TRUE(StudioMediaOrigins::read(openFolder()).isEmpty());

    // Added back, it is mined again, under a stem of its own now that the
    // user's picture holds the plain one.
    st->addSource(StudioSources::recordFor(report));
    ingest();
    // The distinct stem depends on the full path, which lies under the test's home folder, so the
    // test computes it instead of spelling it out.
    const QString own = StudioSources::distinctBase("Q3-Report", report);
    EXPECT_EQ(st->media().last(), "media/" + own + "-fig01.jpg");
    EXPECT_EQ(read(openFolder() + "/media/Q3-Report-p01.jpg"), "user bytes");
}

TEST_F(StudioSourcesTest, TheOriginsSurviveSavesOfTheProject)
{
    st->addSource(StudioSources::recordFor(pdf("Deck.pdf", {noisyJpeg(90, 90, 3)})));
    ingest();
    pushVersions(2); // saves the manifest twice
    EXPECT_EQ(manifest().value("name").toString().isEmpty(), false);
    // The origin was recorded before the two saves, so a save that dropped it would make this
    // lookup return an empty string.
    EXPECT_EQ(StudioMediaOrigins::read(openFolder()).value("Deck-fig01.jpg"), home.root() + "/files/Deck.pdf");
}
