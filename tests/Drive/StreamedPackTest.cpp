// A unit packed through tar with zstd in process, and read back in process:
// the file is one the zstd and tar tools test, list and unpack byte for byte,
// its read-back lists it as tar does, and damage, a cut or bytes after its end
// make the read-back incomplete.
#include "Model/Drive/StreamedPack.h"

#include "tests/Drive/DriveTree.h"

namespace {

class StreamedPackTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Compressor::Toolbox tools{{QStringLiteral("/usr/bin"), QStringLiteral("/bin")}};

    QString at(const QString& rel) const { return tmp.path() + QLatin1Char('/') + rel; }

    // Varied bytes that zstd can shrink a little, `kib` KiB of them.
    static QByteArray varied(int kib, unsigned seed)
    {
        QByteArray out;
        out.reserve(kib * 1024);
        for (int i = 0; i < kib * 1024; ++i) {
            seed = seed * 1103515245u + 12345u;
            out += char('a' + (seed >> 16) % 20);
        }
        return out;
    }
};

// A small unit is packed on the calling thread; a large one in jobs on
// zstd's threads. Either way the tools and the read-back see the same tar.
TEST_F(StreamedPackTest, TheToolsReadWhatIsPackedAndTheReadBackListsItAsTarDoes)
{
    const struct {
        const char* name;
        int bigKib;
    } cases[] = {{"one thread", 3 * 1024}, {"in jobs", 13 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = at(QString(c.name) + "/src");
        const QString dir = at(QString(c.name));
        DriveTree::mixed(src + "/Photos");
        // A path past tar's 100-byte name field, and more bytes than one read.
        const QString deep = "Photos/deep/" + QString(90, 'd') + "/" + QString(120, 'n') + ".txt";
        DriveTree::put(src + "/" + deep, "far down");
        DriveTree::put(src + "/big.txt", varied(c.bigKib, 7));
        DriveTree::put(src + "/loose.txt", "loose");
        ASSERT_TRUE(QFile::link("notes.txt", src + "/Photos/link"));
        QDir().mkpath(dir + "/out");
        const QString archive = dir + "/out/unit.tar.zst";

        ASSERT_TRUE(StreamedPack::pack(src, {"Photos", "big.txt", "loose.txt"}, archive, tools,
                                       qint64(c.bigKib + 200) * 1024));
        EXPECT_FALSE(StreamedPack::pack(src, {"loose.txt"}, archive, tools)) << "never over an existing file";
        EXPECT_EQ(QDir(dir + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"unit.tar.zst"})
            << "no work folder is left beside it";

        EXPECT_TRUE(KorvaneArchive::verifyArchive(archive, tools)) << "zstd -t";
        const KorvaneArchive::Listing tars = KorvaneArchive::listMembers(archive, tools);
        const KorvaneArchive::Listing mine = StreamedPack::readBack(archive);
        ASSERT_TRUE(tars.complete);
        ASSERT_TRUE(mine.complete);
        ASSERT_EQ(mine.members.size(), tars.members.size());
        for (qsizetype i = 0; i < tars.members.size(); ++i) {
            EXPECT_EQ(mine.members[i].path, tars.members[i].path);
            EXPECT_EQ(mine.members[i].size, tars.members[i].size) << tars.members[i].path.toStdString();
            EXPECT_EQ(mine.members[i].kind, tars.members[i].kind) << tars.members[i].path.toStdString();
        }
        EXPECT_TRUE(KorvaneArchive::missingFiles(mine, {{deep, 8}, {"big.txt", qint64(c.bigKib) * 1024}, {"loose.txt", 5}})
                        .isEmpty());

        const KorvaneArchive::Extraction back = KorvaneArchive::unarchiveDirectory(archive, dir + "/back", tools);
        ASSERT_TRUE(back.ok) << back.error.toStdString();
        int files = 0;
        for (const KorvaneArchive::Member& m : tars.members)
            if (m.kind == KorvaneArchive::Member::Kind::file) {
                EXPECT_EQ(DriveTree::get(dir + "/back/" + m.path), DriveTree::get(src + "/" + m.path))
                    << m.path.toStdString();
                ++files;
            }
        EXPECT_GT(files, 5);
    }
}

TEST_F(StreamedPackTest, DamagedCutOrLengthenedArchivesReadBackIncomplete)
{
    DriveTree::put(at("src/Docs/a.txt"), varied(1024, 1));
    DriveTree::put(at("src/Docs/b.txt"), varied(600, 2));
    const QString archive = at("unit.tar.zst");
    ASSERT_TRUE(StreamedPack::pack(at("src"), {"Docs"}, archive, tools));
    const QByteArray whole = DriveTree::get(archive);
    ASSERT_GT(whole.size(), 1000);
    ASSERT_TRUE(StreamedPack::readBack(archive).complete);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray flipped = whole;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    const std::vector<Case> cases{
        {"a byte changed in the middle", flipped},
        {"cut in half", whole.left(whole.size() / 2)},
        {"its last four bytes (the content checksum) cut off", whole.chopped(4)},
        {"bytes after its end", whole + "trailing"},
        {"a second copy after it", whole + whole.left(100)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString damaged = at("damaged.tar.zst");
        QFile::remove(damaged);
        DriveTree::put(damaged, c.bytes);
        EXPECT_FALSE(StreamedPack::readBack(damaged).complete) << c.what;
    }
    EXPECT_FALSE(StreamedPack::readBack(at("missing.tar.zst")).complete);
}

// The compressor, decompressor and buffers of a thread are kept from unit to
// unit: a unit read back after a cut one, or packed after a larger one or a
// failed one, is still complete and holds only its own files.
TEST_F(StreamedPackTest, UnitsOneAfterAnotherOnAThreadEachReadBackAsTheirOwn)
{
    DriveTree::put(at("src/Big/a.txt"), varied(2 * 1024, 3));
    DriveTree::put(at("src/Small/b.txt"), "small");
    QDir().mkpath(at("out"));
    const QString big = at("out/big.tar.zst");
    const QString small = at("out/small.tar.zst");
    ASSERT_TRUE(StreamedPack::pack(at("src"), {"Big"}, big, tools, 2 * 1024 * 1024));
    EXPECT_FALSE(StreamedPack::pack(at("src"), {"Big", "gone.txt"}, at("out/failed.tar.zst"), tools));
    ASSERT_TRUE(StreamedPack::pack(at("src"), {"Small"}, small, tools, 5));

    // Cut in the middle of its frame: the decoder stops part-way through it.
    const QString cut = at("cut.tar.zst");
    DriveTree::put(cut, DriveTree::get(big).left(DriveTree::get(big).size() / 2));
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(StreamedPack::readBack(cut).complete);
        const KorvaneArchive::Listing mine = StreamedPack::readBack(small);
        ASSERT_TRUE(mine.complete) << "round " << round;
        const KorvaneArchive::Listing tars = KorvaneArchive::listMembers(small, tools);
        ASSERT_EQ(mine.members.size(), tars.members.size());
        for (qsizetype i = 0; i < tars.members.size(); ++i)
            EXPECT_EQ(mine.members[i].path, tars.members[i].path);
        EXPECT_TRUE(StreamedPack::readBack(big).complete);
    }
    const KorvaneArchive::Extraction back = KorvaneArchive::unarchiveDirectory(small, at("back"), tools);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(DriveTree::get(at("back/Small/b.txt")), "small");
    EXPECT_EQ(QDir(at("back")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Small"});
    EXPECT_TRUE(KorvaneArchive::verifyArchive(big, tools));
}

TEST_F(StreamedPackTest, NothingIsPackedWithoutTheZstdToolOrWhenTheStreamFails)
{
    DriveTree::put(at("src/a.txt"), "a");
    QDir().mkpath(at("nozstd"));
    EXPECT_FALSE(StreamedPack::pack(at("src"), {"a.txt"}, at("unit.tar.zst"), Compressor::Toolbox{{at("nozstd")}}));
    EXPECT_FALSE(StreamedPack::pack(at("src"), {}, at("unit.tar.zst"), tools)) << "nothing named";
    EXPECT_FALSE(QFileInfo::exists(at("unit.tar.zst")));
    // A stream that fails part-way leaves nothing behind.
    QDir().mkpath(at("out"));
    EXPECT_FALSE(StreamedPack::pack(at("src"), {"a.txt", "gone.txt"}, at("out/unit.tar.zst"), tools));
    EXPECT_TRUE(QDir(at("out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
