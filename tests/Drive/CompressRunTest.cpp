// The compression run over real files with the real zstd and zip: in place
// and into the Glacier store, taken names, files that vanish or do not shrink,
// the fallback from a failing codec, and what the run publishes.
#include "tests/Drive/CompressFixture.h"

#include "Model/Drive/CompressText.h"
#include "tests/support/Noise.h"

namespace {

// Compresses real files in a temporary home and compares three records of the outcome: the files
// on disk, the rows in the index and the Glacier register, and the values the state publishes. A
// test first creates and indexes its files and sets up settings and tools, then calls make(),
// because the toolbox is copied into the state at that point. runCompress returns while the work
// is still going, so finish() waits for the summary before results are checked. The clock and
// timers are manual, so the finished card goes away only when a test advances them.
TEST_F(CompressTest, InPlaceLeavesAVerifiedCopyBesideAndTrashesTheOriginal)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.txt", 3000);
    // Read before the run: afterwards nothing is left at this path, and the Trash copy and the
    // unpacked .zst are both compared with these bytes.
    const QByteArray original = read(a.path);
    CompressState& c = make();
    QStringList names;
    QList<qint64> dones;
    // Connected before the run starts so that the first file's signal is not missed. Each slot
    // reads the getter as the signal arrives, so the lists show the order in which values were
    // published.
    QObject::connect(&c, &CompressState::compressCurrentChanged, [&] { names << c.compressCurrent(); });
    QObject::connect(&c, &CompressState::compressDoneChanged, [&] { dones << c.compressDone(); });

    c.runCompress({a, b}, Compressor::Codec::zstd);
    // Both values hold as soon as the call returns, before any waiting.
    EXPECT_TRUE(c.compressing());
    EXPECT_EQ(c.compressTotal(), 2);
    finish();

    EXPECT_EQ(names, QStringList({"a.csv", "b.txt"}));
    EXPECT_EQ(dones, QList<qint64>({1, 2}));
    // The last file stays the current one after the summary, so this is the size of b.
    EXPECT_EQ(c.compressCurrentSize(), b.size);
    ASSERT_TRUE(c.compressFileStart().has_value());
    // The test never moves the fixture's clock, so the start time equals it exactly.
    EXPECT_EQ(*c.compressFileStart(), now);
    EXPECT_EQ(unzstd(a.path + ".zst"), original);
    EXPECT_TRUE(QFileInfo::exists(b.path + ".zst"));
    EXPECT_FALSE(QFileInfo::exists(a.path));
    EXPECT_EQ(read(trashed("a.csv")), original);
    EXPECT_TRUE(workFolders().isEmpty());

    // What was saved is the sum of the indexed sizes less the real sizes of the copies on disk.
    const qint64 saved = a.size + b.size - QFileInfo(a.path + ".zst").size() - QFileInfo(b.path + ".zst").size();
    EXPECT_EQ(c.compressSaved(), saved);
    EXPECT_EQ(c.compressStatus(), CompressText::runStatus(2, saved, 0, 0));
    // The line above builds its expected text with runStatus itself, so this one pins the wording
    // independently.
    EXPECT_TRUE(c.compressStatus().startsWith("Compressed 2 files · saved "));
    // The originals leave the index and their copies take their places at
    // once, found by name; nothing joins the Glacier register.
    EXPECT_FALSE(openStore().fileRow(a.path).has_value());
    EXPECT_FALSE(openStore().fileRow(b.path).has_value());
    for (const ScannedFile& f : {a, b}) {
        const std::optional<ScannedFile> copy = openStore().fileRow(f.path + ".zst");
        ASSERT_TRUE(copy.has_value()) << f.name.toStdString();
        EXPECT_EQ(copy->name, f.name + ".zst");
        EXPECT_EQ(copy->size, QFileInfo(f.path + ".zst").size());
        EXPECT_FALSE(copy->isDir);
    }
    EXPECT_TRUE(openStore().glacierItems().isEmpty());
    EXPECT_EQ(resultRefreshes, 1) << "the open results are searched again";
    EXPECT_EQ(libraryRefreshes, 1);
    // The register is read on the thread pool, so its signal can come after the summary and has to
    // be waited for. The next line then checks that it came once.
    EXPECT_TRUE(waitUntil([&] { return glacierRefreshes > 0; })) << "the Glacier register is read again";
    EXPECT_EQ(glacierRefreshes, 1);

    // The finished card stays 1.5 seconds, then the run is over.
    timers->advance(1499);
    EXPECT_TRUE(c.compressing());
    // 1499 + 1 = 1500 ms: on this tick the run stops being both active and finished.
    timers->advance(1);
    EXPECT_FALSE(c.compressing());
    EXPECT_FALSE(c.compressFinished());
}

TEST_F(CompressTest, GlacierTakesTheNextFreeNameAndRegistersEachMovedFile)
{
    const ScannedFile report = textFile("report.csv");
    const QByteArray original = read(report.path);
    // A copy of another report.csv is already in the store.
    ASSERT_TRUE(writeFile(glacierRoot() + "/report.csv.zst", "earlier copy"));
    // Set before make(), and confirmed through the state below, so a failure further down is not a
    // setting that went unread.
    settings.setBool("korvane.compressToGlacier", true);
    CompressState& c = make();
    ASSERT_TRUE(c.compressToGlacier());

    c.runCompress({report}, Compressor::Codec::zstd);
    finish();

    // The number goes between the full original name and the codec's extension: with
    // report.csv.zst taken, the next name is report.csv-1.zst.
    const QString stored = glacierRoot() + "/report.csv-1.zst";
    EXPECT_EQ(read(glacierRoot() + "/report.csv.zst"), "earlier copy");
    EXPECT_EQ(unzstd(stored), original);
    EXPECT_FALSE(QFileInfo::exists(report.path + ".zst"));
    EXPECT_FALSE(QFileInfo::exists(report.path));
    const QList<GlacierItem> items = openStore().glacierItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].origPath, report.path);
    EXPECT_EQ(items[0].glacierPath, stored);
    EXPECT_EQ(items[0].codec, "Zstd");
    // Name and extension are those of the original file, without the -1 that only the stored copy
    // carries.
    EXPECT_EQ(items[0].name, "report.csv");
    EXPECT_EQ(items[0].ext, "csv");
    EXPECT_EQ(items[0].origSize, report.size);
    EXPECT_EQ(items[0].compSize, QFileInfo(stored).size());
    // A skipped count would follow the Glacier part, so ending here also means that nothing was
    // skipped.
    EXPECT_TRUE(c.compressStatus().endsWith(" · 1 sent to Glacier")) << c.compressStatus().toStdString();
    EXPECT_FALSE(openStore().fileRow(stored).has_value()) << "the Glacier register holds it, not the index";
    EXPECT_FALSE(openStore().fileRow(report.path + ".zst").has_value());
}

TEST_F(CompressTest, FilesOnAnExternalDriveStayOnThatDriveUnlessTheSettingIsOff)
{
    drives = {home.root() + "/media/Backup"};
    CompressState& c = make();
    const QString onDrive = home.root() + "/media/Backup/sheets/t.csv";
    EXPECT_EQ(c.glacierDir(onDrive), home.root() + "/media/Backup/Vesperin Glacier");
    // The path begins with the same characters as the drive but is not inside it, so the match has
    // to end at a folder boundary: media/Backup must not claim media/BackupOther.
    EXPECT_EQ(c.glacierDir(home.root() + "/media/BackupOther/t.csv"), glacierRoot());
    EXPECT_EQ(c.glacierDir(folder() + "/t.csv"), glacierRoot());
    settings.setBool("korvane.keepGlacierOnSourceDrive", false);
    // make() replaces the state and destroys the earlier one, so c must not be used from here on.
    EXPECT_EQ(make().glacierDir(onDrive), glacierRoot());
}

TEST_F(CompressTest, VanishedAndUnshrinkableFilesAreSkippedAndLeftAsTheyWere)
{
    const ScannedFile good = textFile("good.csv");
    const ScannedFile gone = textFile("gone.csv");
    // Removed only after indexing, so the run is handed an entry whose file no longer exists.
    ASSERT_TRUE(QFile::remove(gone.path));
    // Three bytes cannot shrink: the magic number that opens a zstd frame takes four on its own.
    const ScannedFile tiny = indexed(folder() + "/tiny.txt", "abc");
    CompressState& c = make();

    c.runCompress({good, gone, tiny}, Compressor::Codec::zstd);
    finish();

    // Done counts the files dealt with, not those compressed: 1 compressed + 2 skipped = 3.
    EXPECT_EQ(c.compressDone(), 3);
    EXPECT_TRUE(c.compressStatus().startsWith("Compressed 1 file · saved ")) << c.compressStatus().toStdString();
    EXPECT_TRUE(c.compressStatus().endsWith(" · 2 skipped"))
        << c.compressStatus().toStdString();
    EXPECT_EQ(read(tiny.path), "abc");
    EXPECT_FALSE(QFileInfo::exists(tiny.path + ".zst"));
    EXPECT_FALSE(QFileInfo::exists(gone.path + ".zst"));
    // Only the compressed file leaves the index.
    EXPECT_TRUE(openStore().fileRow(tiny.path).has_value());
    // Even the vanished file keeps its row, as the run removes rows only for files it has
    // compressed.
    EXPECT_TRUE(openStore().fileRow(gone.path).has_value());
    EXPECT_FALSE(openStore().fileRow(good.path).has_value());
    EXPECT_TRUE(workFolders().isEmpty());
}

// The finished card shows the summary for a moment only: the toast keeps it,
// as a failure when nothing was compressed (noise does not get smaller).
TEST_F(CompressTest, TheSummaryStaysOnTheToastAndAFailureWhenNothingWasCompressed)
{
    const QByteArray noise = noiseBytes(64 * 1024, 2463534242u);
    struct Case {
        const char* name;
        bool toGlacier;
        bool compressible;
        const char* starts;
        bool failure;
    };
    // Covers both destinations with both kinds of content. All cases share one home, so each has
    // its own file name; a repeated one could meet a copy left by an earlier case and be given a
    // number.
    const Case cases[] = {
        {"noise.bin", true, false, "Compressed 0 files · saved — · 1 skipped", true},
        {"noise-here.bin", false, false, "Compressed 0 files · saved — · 1 skipped", true},
        {"ledger.csv", true, true, "Compressed 1 file · saved ", false},
        {"ledger-here.csv", false, true, "Compressed 1 file · saved ", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ScannedFile f = k.compressible ? textFile(k.name) : indexed(folder() + "/" + k.name, noise);
        settings.setBool("korvane.compressToGlacier", k.toGlacier);
        CompressState& c = make();
        // The lists belong to the fixture and outlive each state, so they are emptied for the
        // exact comparisons below.
        toasts.clear();
        failures.clear();
        c.runCompress({f}, Compressor::Codec::zstd);
        finish();
        EXPECT_TRUE(c.compressStatus().startsWith(QString::fromUtf8(k.starts))) << c.compressStatus().toStdString();
        if (k.compressible && k.toGlacier)
            EXPECT_TRUE(c.compressStatus().endsWith(" · 1 sent to Glacier")) << c.compressStatus().toStdString();
        // The failure toast is recorded in both lists, so this list holds one entry whichever kind
        // was shown.
        ASSERT_EQ(toasts, QStringList{c.compressStatus()});
        EXPECT_EQ(failures, k.failure ? QStringList{c.compressStatus()} : QStringList());
        // A skipped file stays as it was, with no copy anywhere.
        if (!k.compressible) {
            EXPECT_EQ(read(f.path), noise);
            EXPECT_FALSE(QFileInfo::exists(f.path + ".zst"));
            EXPECT_FALSE(QFileInfo::exists(glacierRoot() + "/" + k.name + ".zst"));
        }
        // Ends the finished hold, so the run is over before the next case replaces the state.
        timers->advance(CompressState::finishedHoldMs);
        EXPECT_FALSE(c.compressing());
    }
}

TEST_F(CompressTest, AnExistingFileAtTheCopysNameIsNeverReplaced)
{
    const ScannedFile notes = textFile("notes.txt");
    const QByteArray original = read(notes.path);
    ASSERT_TRUE(writeFile(notes.path + ".zst", "mine"));
    ASSERT_TRUE(writeFile(notes.path + ".zip", "mine too"));

    // Called directly, without a run, this leaves the original in place, and the run below can
    // compress the same file. The zip copy's -1 does not use up the number for zstd, which gets
    // notes.txt-1.zst.
    EXPECT_EQ(*Compressor::compress(notes.path, Compressor::Codec::zip, tools), folder() + "/notes.txt-1.zip");
    EXPECT_EQ(read(notes.path + ".zip"), "mine too");

    CompressState& c = make();
    c.runCompress({notes}, Compressor::Codec::zstd);
    finish();
    EXPECT_EQ(read(notes.path + ".zst"), "mine");
    EXPECT_EQ(unzstd(folder() + "/notes.txt-1.zst"), original);
}

TEST_F(CompressTest, ZipCopiesHoldTheFileUnderItsOwnName)
{
    // A name with a leading dash would be taken for an option if it reached the command line bare.
    const ScannedFile dash = textFile("-x.csv");
    CompressState& c = make();
    c.runCompress({dash}, Compressor::Codec::zip);
    finish();
    const QString zip = dash.path + ".zip";
    ASSERT_TRUE(QFileInfo::exists(zip));
    QProcess p;
    // -Z1 lists the bare entry names, one per line, so a stored folder or a "./" prefix would show
    // up in the comparison.
    p.start("/usr/bin/unzip", {"-Z1", zip});
    p.waitForFinished();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "-x.csv");
}

// duckdb is not installed here; a stand-in that would succeed (and leaves a
// mark when called) plays its part. The originals of a run go to the Trash,
// so the run never uses the lossy Parquet conversion: every copy is zstd.
TEST_F(CompressTest, ARunAskedForParquetKeepsOnlyLosslessCopies)
{
    const QString bin = home.root() + "/bin";
    const QString mark = home.root() + "/duckdb-called";
    ASSERT_TRUE(writeFile(bin + "/duckdb", ("#!/bin/sh\ntouch '" + mark + "'\nexit 0\n").toUtf8()));
    QFile::setPermissions(bin + "/duckdb", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Must come before make(), which copies the toolbox.
    tools.folders.prepend(bin);
    EXPECT_EQ(Compressor::bestTabular(tools), Compressor::Codec::parquet);
    EXPECT_EQ(Compressor::bestLossless(tools), Compressor::Codec::zstd);

    settings.setBool("korvane.compressToGlacier", true);
    // A .tsv is a file Parquet applies to, so the codec is not passed over merely because of the
    // file's type.
    const ScannedFile table = textFile("table.tsv");
    const QByteArray original = read(table.path);
    CompressState& c = make();
    c.runCompress({table}, Compressor::Codec::parquet);
    finish();

    EXPECT_FALSE(QFileInfo::exists(mark));
    const QList<GlacierItem> items = openStore().glacierItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].codec, "Zstd");
    EXPECT_EQ(items[0].glacierPath, glacierRoot() + "/table.tsv.zst");
    EXPECT_EQ(unzstd(items[0].glacierPath), original);
}

TEST_F(CompressTest, CodecChoiceFollowsTheToolsFound)
{
    const QString empty = home.root() + "/none";
    QDir().mkpath(empty);
    // With no tool found at all, the answer is still zip.
    EXPECT_EQ(Compressor::bestTabular({{empty}}), Compressor::Codec::zip);
    EXPECT_EQ(Compressor::bestTabular({{empty, "/usr/bin"}}), Compressor::Codec::zstd);
    EXPECT_EQ(Compressor::rawValue(Compressor::Codec::parquet), QString::fromUtf8("Parquet \xC2\xB7 ZSTD"));
    // Parquet replaces the extension, while zip is added after it.
    EXPECT_EQ(Compressor::outputName("report.csv", Compressor::Codec::parquet), "report.parquet");
    EXPECT_EQ(Compressor::outputName("report.csv", Compressor::Codec::zip), "report.csv.zip");
    // The extension is matched without regard to case.
    EXPECT_TRUE(Compressor::applies(Compressor::Codec::parquet, "TSV"));
    EXPECT_FALSE(Compressor::applies(Compressor::Codec::parquet, "json"));
}

TEST_F(CompressTest, TheOutputSizeIsReadEveryHalfSecondWhileAFileIsWritten)
{
    // A stand-in zstd that writes part of its output and then waits for a
    // go-ahead file, so the poll can be watched mid-file.
    const QString bin = home.root() + "/slowbin";
    const QString go = home.root() + "/go";
    // The script takes the argument after -o as the output path, writes 8 bytes there, waits, and
    // then hands the same arguments to the real zstd, so the run still ends with a valid copy.
    ASSERT_TRUE(writeFile(bin + "/zstd",
                          "#!/bin/sh\n"
                          "out=; prev=\n"
                          "for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                          "[ -n \"$out\" ] && printf 'partial!' > \"$out\"\n"
                          "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.05; done\n"
                          "exec /usr/bin/zstd \"$@\"\n"));
    QFile::setPermissions(bin + "/zstd", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    tools.folders.prepend(bin);
    const ScannedFile big = textFile("big.csv");
    CompressState& c = make();
    c.runCompress({big}, Compressor::Codec::zstd);
    // The script starts in its own time, so the timers are advanced on each try until a poll sees
    // the 8 bytes of "partial!".
    ASSERT_TRUE(waitUntil([&] {
        timers->advance(CompressState::outputPollMs);
        return c.compressOutBytes() == 8;
    }));
    EXPECT_EQ(c.compressCurrent(), "big.csv");
    EXPECT_EQ(c.compressDone(), 0);
    EXPECT_EQ(c.statsLine(), "8 bytes written · — saved · 0s");
    // Elapsed seconds come from the clock, not the timers: moving it by 12 s changes only that
    // figure.
    now = now.addSecs(12);
    EXPECT_EQ(c.statsLine(), "8 bytes written · — saved · 12s");
    // Releases the script; without this file finish() would time out.
    ASSERT_TRUE(writeFile(go, ""));
    finish();
    EXPECT_EQ(c.compressDone(), 1);
}

TEST_F(CompressTest, ASecondRunWhileOneIsGoingStartsNothing)
{
    const ScannedFile a = textFile("a.csv");
    const ScannedFile b = textFile("b.csv");
    CompressState& c = make();
    c.runCompress({a}, Compressor::Codec::zstd);
    c.runCompress({a, b}, Compressor::Codec::zstd);
    // Still the first run's total. The timers are never advanced here, so that run cannot leave
    // its finished hold and let a later call start.
    EXPECT_EQ(c.compressTotal(), 1);
    // An empty list does not disturb the run in progress either.
    c.runCompress({}, Compressor::Codec::zstd);
    finish();
    EXPECT_TRUE(QFileInfo::exists(b.path));
    EXPECT_FALSE(QFileInfo::exists(b.path + ".zst"));
}

} // namespace
