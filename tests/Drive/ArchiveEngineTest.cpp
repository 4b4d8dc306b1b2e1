// The archive engine over real tar, zstd, zip and unzip: byte-exact round
// trips, free names, the zip fallback, the contents check, and unpacking of
// hostile archives (".." and absolute members, links, oversize) that must
// never write outside the destination or over an existing file.
#include "Model/Drive/KorvaneArchive.h"

#include "tests/Drive/DriveTree.h"

using namespace DriveTree;
namespace KA = KorvaneArchive;

namespace {

// Each test gets a fresh temporary folder, removed with the fixture, and builds its input trees
// and archives below it. The checks mostly compare whole tree listings, so a stray file or
// leftover work folder fails a test just as a missing or altered file does.
class ArchiveEngineTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Compressor::Toolbox tools{{QStringLiteral("/usr/bin"), QStringLiteral("/bin")}};

    // Only joins strings: nothing is created or checked, so a test can also name paths that must
    // not exist. Pass the relative part without a leading slash.
    QString at(const QString& rel) const { return tmp.path() + QLatin1Char('/') + rel; }

    // tools without zstd (tar, zip and unzip still come from /usr/bin).
    Compressor::Toolbox noZstd()
    {
        // The folder stays empty, so a lookup there finds no zstd. mkpath also succeeds on an
        // existing folder, which lets one test call this helper repeatedly.
        QDir().mkpath(at("nozstd"));
        return Compressor::Toolbox{{at("nozstd")}};
    }

    // Writes a .tar.zst whose members a small Python script makes.
    QString hostile(const QString& name, const QString& members)
    {
        const QString tar = at(name + ".tar");
        // The members text is pasted in as top-level Python statements, so several calls need a
        // newline between them and no indentation. tarfile stores the names given to f and l as
        // they are, including ".." and a leading slash, which is why the archive is not made with
        // the tar program. Paths go between single quotes, so they must not contain one.
        const QString script = QStringLiteral(
                                   "import tarfile, io\n"
                                   "t = tarfile.open('%1', 'w')\n"
                                   "def f(n, data=b'evil'):\n"
                                   "    i = tarfile.TarInfo(n); i.size = len(data); t.addfile(i, io.BytesIO(data))\n"
                                   "def l(n, target, kind=tarfile.SYMTYPE):\n"
                                   "    i = tarfile.TarInfo(n); i.type = kind; i.linkname = target; t.addfile(i)\n"
                                   "%2\n"
                                   "t.close()\n")
                                   .arg(tar, members);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // need a void function. After a failure here the path is still returned, and the caller's
        // own checks fail too.
        EXPECT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}), 0);
        EXPECT_TRUE(sh(QStringLiteral("zstd -q --long=27 -o '%1.zst' '%1' && rm '%1'").arg(tar)));
        return tar + QStringLiteral(".zst");
    }
};

TEST_F(ArchiveEngineTest, FolderArchiveRoundTripIsExactAndNamesAreFree)
{
    mixed(at("src/Photos"));
    // Lists the parent, not Photos itself: the archive holds the top folder, so unpacking into
    // "back" gives paths that also start with "Photos/".
    const QStringList before = listing(at("src"));

    // The same call twice: the first result takes the plain name, so the second has to count up to
    // "-1", placed before the whole ".tar.zst".
    const auto first = KA::archiveDirectory(at("src/Photos"), at("out"), tools);
    const auto second = KA::archiveDirectory(at("src/Photos"), at("out"), tools);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, at("out/Photos.tar.zst"));
    EXPECT_EQ(*second, at("out/Photos-1.tar.zst"));
    // Hidden entries are included so that a leftover work folder with a leading dot would show up
    // too.
    EXPECT_EQ(QDir(at("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Photos-1.tar.zst", "Photos.tar.zst"}))
        << "no work folder is left beside the archives";

    // Other tools read it: the standard format, long window.
    EXPECT_TRUE(sh("zstd -t -q --long=27 '" + *second + "' && zstd -dc -q --long=27 '" + *second
                   + "' | tar -tf - | grep -qx 'Photos/img/-x'"));
    EXPECT_TRUE(KA::verifyArchive(*second, tools));
    // Entries are files only, named by their full path in the archive. Folders are left out, even
    // empty ones, although unpacking restores them.
    const QStringList entries = KA::listEntries(*second, tools);
    EXPECT_TRUE(entries.contains("Photos/img/photo one.jpg"));
    EXPECT_TRUE(entries.contains("Photos/empty.dat"));
    for (const QString& e : entries)
        EXPECT_FALSE(e.endsWith('/') || e == "Photos/hollow") << e.toStdString();

    const KA::Extraction all = KA::unarchiveDirectory(*second, at("back"), tools);
    EXPECT_TRUE(all.ok) << all.error.toStdString();
    EXPECT_EQ(listing(at("back")), before) << "files byte for byte, and the empty folders";
    EXPECT_TRUE(all.conflicts.isEmpty());

    // A single member is asked for by its full archive path, and its parent folders are recreated
    // below the destination. Nothing else from the archive may appear there.
    const KA::Extraction one = KA::extractEntry(*first, "Photos/deep/a/b/c.csv", at("F"), tools);
    EXPECT_TRUE(one.ok) << one.error.toStdString();
    EXPECT_EQ(listing(at("F")), QStringList({"Photos/", "Photos/deep/", "Photos/deep/a/", "Photos/deep/a/b/",
                                             "Photos/deep/a/b/c.csv\t612c620a312c320a 8"}));
}

TEST_F(ArchiveEngineTest, NamedItemsWithAHyphenAndNeverOverAnExistingFile)
{
    // A name with a leading hyphen could be read as an option by the tar command line, so it has
    // to arrive as a plain file name.
    put(at("p/-x"), "dash");
    put(at("p/keep.txt"), "k");
    EXPECT_FALSE(KA::archiveItems(at("p"), {}, at("none.tar.zst"), tools));
    EXPECT_FALSE(QFileInfo::exists(at("none.tar.zst")));

    put(at("taken.tar.zst"), "the user's own file");
    // Here the caller fixes the archive's exact path, so a taken name is a failure;
    // archiveDirectory picks the next free name instead.
    EXPECT_FALSE(KA::archiveItems(at("p"), {"-x"}, at("taken.tar.zst"), tools));
    EXPECT_EQ(get(at("taken.tar.zst")), "the user's own file");

    ASSERT_TRUE(KA::archiveItems(at("p"), {"-x"}, at("a.tar.zst"), tools));
    EXPECT_EQ(KA::listEntries(at("a.tar.zst"), tools), QStringList({"-x"}));
    EXPECT_FALSE(KA::archiveItems(at("p"), {"-x"}, at("a.tar.zst"), noZstd()));
}

TEST_F(ArchiveEngineTest, WithoutZstdAFolderBecomesAZipHoldingTheFolder)
{
    mixed(at("src/Photos"));
    const auto zip = KA::archiveDirectory(at("src/Photos"), at("out"), noZstd());
    ASSERT_TRUE(zip);
    EXPECT_EQ(*zip, at("out/Photos.zip"));
    EXPECT_TRUE(KA::verifyArchive(*zip, noZstd()));
    // Listing and single extraction work on .tar.zst only. The full toolbox is passed, so the
    // refusal comes from the format and not from a missing program.
    EXPECT_TRUE(KA::listEntries(*zip, tools).isEmpty());
    EXPECT_FALSE(KA::extractEntry(*zip, "Photos/notes.txt", at("F"), tools).ok);
    const KA::Extraction all = KA::unarchiveDirectory(*zip, at("back"), noZstd());
    EXPECT_TRUE(all.ok) << all.error.toStdString();
    EXPECT_EQ(listing(at("back")), listing(at("src")));
}

TEST_F(ArchiveEngineTest, ZipContainersPackAtTheRootAndUnpack)
{
    mixed(at("kit"));
    ASSERT_TRUE(KA::pack(at("kit"), at("kit.zip"), tools));
    EXPECT_FALSE(KA::pack(at("kit"), at("kit.zip"), tools)) << "an existing zip is never replaced";
    // pack stores the folder's contents without the folder itself: grep -x needs the whole line to
    // be "notes.txt", not "kit/notes.txt". That is why the unpacked tree is compared with kit and
    // not with its parent.
    EXPECT_TRUE(sh("unzip -Z1 '" + at("kit.zip") + "' | grep -qx notes.txt"));
    const KA::Extraction out = KA::unpack(at("kit.zip"), at("unpacked"), tools);
    EXPECT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(listing(at("unpacked")), listing(at("kit")));
}

TEST_F(ArchiveEngineTest, VerifyRefusesEmptyMissingForeignAndDamagedArchives)
{
    mixed(at("src/P"));
    const auto good = KA::archiveDirectory(at("src/P"), at("out"), tools);
    ASSERT_TRUE(good);
    put(at("empty.tar.zst"), "");
    // The bytes of the good archive under another suffix: only the name can be the cause of the
    // refusal.
    put(at("x.tar.gz"), get(*good));
    put(at("cut.tar.zst"), get(*good).left(QFileInfo(*good).size() / 2));
    put(at("noise.zip"), "not a zip at all");
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& c : {Case{"out/P.tar.zst", true}, Case{"empty.tar.zst", false}, Case{"missing.tar.zst", false},
                          Case{"x.tar.gz", false}, Case{"cut.tar.zst", false}, Case{"noise.zip", false}})
        EXPECT_EQ(KA::verifyArchive(at(c.name), tools), c.ok) << c.name;
}

TEST_F(ArchiveEngineTest, ContentsCheckFindsMissingAndWrongSizedFiles)
{
    put(at("p/u/a.txt"), "12345");
    // An empty file has a size of 0 but is present, so the check must tell it apart from one that
    // is absent.
    put(at("p/u/b.txt"), "");
    ASSERT_TRUE(KA::archiveItems(at("p"), {"u"}, at("u.tar.zst"), tools));
    EXPECT_TRUE(KA::missingFiles(at("u.tar.zst"), {{"u/a.txt", 5}, {"u/b.txt", 0}}, tools).isEmpty());
    // a.txt holds 5 bytes but 4 are expected, and c.txt was never packed, so both are reported;
    // b.txt matches at 0 and is not.
    EXPECT_EQ(KA::missingFiles(at("u.tar.zst"), {{"u/a.txt", 4}, {"u/c.txt", 1}, {"u/b.txt", 0}}, tools),
              QStringList({"u/a.txt", "u/c.txt"}));
    // An archive that cannot be read to its end must report the expected file as missing, even one
    // of size 0, instead of passing it.
    put(at("cut.tar.zst"), get(at("u.tar.zst")).left(20));
    EXPECT_EQ(KA::missingFiles(at("cut.tar.zst"), {{"u/b.txt", 0}}, tools), QStringList({"u/b.txt"}));
}

TEST_F(ArchiveEngineTest, HostileArchivesNeverWriteOutsideOrOverwrite)
{
    struct Case {
        const char* name;
        const char* members;
        bool ok;
        QStringList placed; // below the destination, sorted listing
    };
    // Bad names and links are treated differently. One name that leaves the destination refuses
    // the whole archive, so even the earlier ok.txt is not placed; "a/../../evil.txt" enters a,
    // returns to the destination and then climbs one above it. Links are merely skipped and the
    // other members still land.
    const QList<Case> cases{
        {"dotdot", "f('ok.txt', b'fine')\nf('../evil.txt')", false, {}},
        {"inner-dotdot", "f('a/../../evil.txt')", false, {}},
        {"absolute", "f('/tmp/korvane-evil-abs.txt')", false, {}},
        {"symlink", "l('lnk', '/etc')\nf('ok.txt', b'fine')", true, {"ok.txt\t66696e65 4"}},
        // The link is left out, so the file lands in a real folder of that name.
        {"link-then-file", "l('lnk', '..')\nf('lnk/evil.txt')", true, {"lnk/", "lnk/evil.txt\t6576696c 4"}},
        {"hardlink", "f('ok.txt', b'fine')\nl('hard', '/etc/passwd', tarfile.LNKTYPE)", true, {"ok.txt\t66696e65 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = hostile(c.name, c.members);
        // The destination sits one level down, so a file written to ".." would land in the dest
        // folder of this case, where the listing below can see it.
        const QString dest = at(QStringLiteral("dest-%1/in").arg(c.name));
        QDir().mkpath(dest);
        const KA::Extraction out = KA::unarchiveDirectory(archive, dest, tools);
        EXPECT_EQ(out.ok, c.ok) << out.error.toStdString();
        EXPECT_EQ(listing(dest), c.placed);
        // The parent's listing holds "in/" plus what was placed: 1 entry for dotdot, 2 for
        // symlink. One escaped file raises the count.
        EXPECT_EQ(listing(at(QStringLiteral("dest-%1").arg(c.name))).size(), c.placed.size() + 1)
            << "nothing beside the destination";
        EXPECT_FALSE(QFileInfo::exists("/tmp/korvane-evil-abs.txt"));
    }

    // A zip with a link member is refused whole.
    QDir().mkpath(at("z"));
    put(at("z/ok.txt"), "fine");
    QFile::link("/etc", at("z/lnk"));
    // -y stores the link itself instead of following it, and the cd keeps the member names
    // relative.
    ASSERT_TRUE(sh("cd '" + at("z") + "' && zip -q -y '" + at("l.zip") + "' ok.txt lnk"));
    const KA::Extraction zipped = KA::unpack(at("l.zip"), at("zdest"), tools);
    EXPECT_FALSE(zipped.ok);
    EXPECT_TRUE(listing(at("zdest")).isEmpty());
}

TEST_F(ArchiveEngineTest, SizeCapAndExistingFilesAreRespected)
{
    put(at("p/T/notes.txt"), "archived text");
    put(at("p/T/other.txt"), "other");
    ASSERT_TRUE(KA::archiveItems(at("p"), {"T"}, at("t.tar.zst"), tools));

    // The cap of 10 is below the 13 bytes of notes.txt alone, and the two files make 18. Going
    // over it leaves nothing behind, not even other.txt, which would fit by itself.
    const KA::Extraction capped = KA::unarchiveDirectory(at("t.tar.zst"), at("capped"), tools, {10});
    EXPECT_FALSE(capped.ok);
    EXPECT_TRUE(listing(at("capped")).isEmpty());

    // A newer file already at the destination stays; the archived one lands beside it.
    put(at("dest/T/notes.txt"), "newer, the user's");
    const KA::Extraction out = KA::unarchiveDirectory(at("t.tar.zst"), at("dest"), tools);
    EXPECT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(get(at("dest/T/notes.txt")), "newer, the user's");
    EXPECT_EQ(get(at("dest/T/notes 2.txt")), "archived text");
    EXPECT_EQ(get(at("dest/T/other.txt")), "other");
    EXPECT_EQ(out.conflicts, QStringList({at("dest/T/notes.txt") + " → " + at("dest/T/notes 2.txt")}));
    // The four are T/, notes.txt, "notes 2.txt" and other.txt.
    EXPECT_EQ(listing(at("dest")).size(), 4) << "no work folder left behind";
}

TEST_F(ArchiveEngineTest, UniqueNamesKeepTheDoubleSuffix)
{
    put(at("Photos.tar.zst"), "x");
    put(at("Photos-1.tar.zst"), "x");
    put(at("Photos.zip"), "x");
    // The number goes before the full double suffix, and each suffix counts for itself:
    // Photos-1.tar.zst being taken does not stop the zip from getting "-1".
    EXPECT_EQ(KA::uniqueURL(tmp.path(), "Photos.tar.zst"), at("Photos-2.tar.zst"));
    EXPECT_EQ(KA::uniqueURL(tmp.path(), "Photos.zip"), at("Photos-1.zip"));
    EXPECT_EQ(KA::uniqueURL(tmp.path(), "New.tar.zst"), at("New.tar.zst"));
}

TEST_F(ArchiveEngineTest, SingleFileCodecsRoundTripByteExact)
{
    QByteArray bytes;
    // 251 is prime and does not divide 7919, so the values run through all of 0 to 250 before
    // repeating, zero bytes and non-text bytes included.
    for (int i = 0; i < 20000; ++i)
        bytes += char((i * 7919) % 251);
    // The length is needed: without it the constructor would stop at the zero byte and keep only
    // the newline.
    bytes += QByteArray("\n\0tail", 6);
    for (const Compressor::Codec codec : {Compressor::Codec::zstd, Compressor::Codec::zip}) {
        SCOPED_TRACE(Compressor::rawValue(codec).toStdString());
        const QString dir = at(Compressor::rawValue(codec));
        put(dir + "/report.csv", bytes);
        const auto copy = Compressor::compress(dir + "/report.csv", codec, tools);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(Compressor::verify(*copy, codec, tools));
        EXPECT_TRUE(Compressor::decompress(*copy, codec, dir + "/back/report.csv", tools));
        EXPECT_EQ(get(dir + "/back/report.csv"), bytes);
        put(dir + "/taken.csv", "mine");
        EXPECT_FALSE(Compressor::decompress(*copy, codec, dir + "/taken.csv", tools));
        EXPECT_EQ(get(dir + "/taken.csv"), "mine");
        EXPECT_EQ(listing(dir + "/back").size(), 1) << "no work folder left behind";
    }
}

// A stand-in duckdb notes every statement it gets. Parquet is a conversion
// beside the original; a path with a pattern character never reaches it.
TEST_F(ArchiveEngineTest, ParquetConvertKeepsTheOriginalAndNeverTakesPatternPaths)
{
    const QString bin = at("bin");
    const QString log = at("duckdb.log");
    put(bin + "/duckdb", QStringLiteral(R"(#!/usr/bin/python3
import re, sys
open('%1', 'a').write(sys.argv[2] + '\n')
m = re.search(r"\) TO '(.*)' \(FORMAT", sys.argv[2])
if m:
    open(m.group(1).replace("''", "'"), 'w').write('PAR1')
)").arg(log).toUtf8());
    QFile::setPermissions(bin + "/duckdb", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Compressor::Toolbox withDuck{{bin, "/usr/bin", "/bin"}};

    put(at("t/data.csv"), "a,b\n1,2\n");
    const auto converted = Compressor::compress(at("t/data.csv"), Compressor::Codec::parquet, withDuck);
    ASSERT_TRUE(converted);
    EXPECT_EQ(*converted, at("t/data.parquet"));
    EXPECT_EQ(get(at("t/data.csv")), "a,b\n1,2\n") << "the original stays";
    EXPECT_TRUE(get(log).startsWith("COPY (SELECT * FROM read_csv_auto('"));

    // DuckDB reads these characters in a file name as a glob, so "a[1].csv" would stand for a1.csv
    // and "any*.csv" could pull in several files.
    for (const char* name : {"t/a[1].csv", "t/any*.csv", "t/what?.csv"}) {
        SCOPED_TRACE(name);
        put(at(name), "a,b\n");
        const QByteArray before = get(log);
        EXPECT_FALSE(Compressor::compress(at(name), Compressor::Codec::parquet, withDuck));
        EXPECT_EQ(get(log), before) << "duckdb was not started";
    }
    put(at("t/notes.json"), "{}");
    EXPECT_FALSE(Compressor::compress(at("t/notes.json"), Compressor::Codec::parquet, withDuck));
}

} // namespace
