// A cold-archive run over a Documents folder full of awkward entries, with
// the real tar and zstd: every file ends up either in a verified archive (and
// only then in the Trash) or named in the run's result with its reason, and a
// folder that changes while its archive is written is kept.
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/GlacierSurvey.h"

#include "tests/Drive/DriveTree.h"
#include "tests/Drive/ReadLimits.h"

#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DriveTree;

namespace {

// Every non-folder entry below `root` as raw bytes, relative to it.
QList<QByteArray> filesBelow(const QString& root)
{
    QProcess find;
    find.setWorkingDirectory(root);
    find.start("/usr/bin/find", {".", "-mindepth", "1", "-not", "-type", "d", "-print0"});
    find.waitForFinished();
    QList<QByteArray> out;
    for (const QByteArray& p : find.readAllStandardOutput().split('\0'))
        if (!p.isEmpty())
            out << p.mid(2);
    return out;
}

void putBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

class GlacierLeftOutTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Compressor::Toolbox tools{{QStringLiteral("/usr/bin"), QStringLiteral("/bin")}};
    QStringList trashed;

    QString drive() const { return tmp.path() + "/Backup"; }
    QString at(const QString& rel) const { return drive() + "/" + rel; }
    QByteArray raw(const QString& rel) const { return QFile::encodeName(at(rel)); }

    DriveGlacierRun::Hooks hooks()
    {
        DriveGlacierRun::Hooks h;
        h.trash = DriveTree::trashInto(tmp.path() + "/trash", trashed);
        return h;
    }

    void TearDown() override
    {
        // Closed folders and names Qt's listings skip would keep the
        // temporary folder behind.
        DriveTree::sh("chmod -R u+rwX '" + tmp.path() + "' && rm -rf '" + tmp.path() + "'");
    }
};

TEST_F(GlacierLeftOutTest, EveryFileIsInAVerifiedArchiveOrNamedWithItsReason)
{
    // Documents holds more than 12 entries, so its loose files form a unit
    // and its folders are units of their own.
    for (int i = 0; i < 6; ++i)
        put(at(QStringLiteral("Documents/note%1.txt").arg(i)), QByteArray(2000 + i, char('a' + i)));
    put(at("Documents/line\nbreak.txt"), "a name with a line feed");
    put(at("Documents/-hyphen.txt"), "a leading hyphen");
    put(at("Documents/report.pdf"), "already compressed");
    put(at("Documents/.hidden-note"), "hidden");
    put(at("Documents/.git/config"), "hidden folder");
    put(at("Documents/.git/HEAD"), "hidden folder");
    putBytes(raw("Documents") + "/caf\xe9 menu.txt", "a Latin-1 name");
    put(at("Documents/unreadable.txt"), "no read right");
    ::chmod(raw("Documents/unreadable.txt"), 0);
    ASSERT_EQ(::symlink("note0.txt", raw("Documents/link.txt")), 0);
    ASSERT_EQ(::mkfifo(raw("Documents/pipe"), 0644), 0);
    put(at("Documents/Projects/a.txt"), QByteArray(3000, 'p'));
    put(at("Documents/Projects/.env"), "hidden inside a whole unit");
    ASSERT_EQ(::symlink("a.txt", raw("Documents/Projects/latest")), 0);
    put(at("Documents/Locked/inner.txt"), "kept with its folder");
    put(at("Documents/Locked/private/x.txt"), "behind a closed folder");
    ::chmod(raw("Documents/Locked/private"), 0);
    QDir().mkpath(at("Documents/Named"));
    put(at("Documents/Named/ok.txt"), "kept with its folder");
    putBytes(raw("Documents/Named") + "/\xff\xfe", "an undecodable name");
    put(at(".korvane/notes"), "the drive's own folder");
    const QList<QByteArray> before = filesBelow(drive());

    DriveGlacierRun::Result r;
    ASSERT_TRUE(ReadLimits::withoutReadOverride([&] { r = DriveGlacierRun::run(drive(), tools, hooks()); }));
    ASSERT_TRUE(r.planned);
    EXPECT_EQ(r.done, 2) << "the loose files and Projects";
    EXPECT_EQ(r.failed, 2) << "Locked and Named";

    // What the run names, and why.
    QMap<QString, QString> named;
    for (const GlacierLeftOut& l : r.leftOut) {
        EXPECT_FALSE(named.contains(l.path)) << "named twice: " << l.path.toStdString();
        named.insert(l.path.mid(drive().size() + 1), l.reason);
    }
    const QString denied = GlacierSurvey::unreadableReason(EACCES);
    const QMap<QString, QString> expected{
        {"Documents/report.pdf", GlacierSurvey::compressedReason()},
        {"Documents/.hidden-note", GlacierSurvey::hiddenReason()},
        {"Documents/.git", GlacierSurvey::hiddenReason()},
        {QFile::decodeName("Documents/caf\xe9 menu.txt"), GlacierSurvey::undecodableReason()},
        {"Documents/unreadable.txt", denied},
        {"Documents/link.txt", GlacierSurvey::linkReason()},
        {"Documents/pipe", GlacierSurvey::specialReason(false)},
        {"Documents/Projects/latest", GlacierSurvey::linkInFolderReason()},
        {"Documents/Locked/private", denied},
        {"Documents/Locked", "kept whole: it holds 1 file that can't be archived (named here)"},
        {QFile::decodeName("Documents/Named/\xff\xfe"), GlacierSurvey::undecodableReason()},
        {"Documents/Named", "kept whole: it holds 1 file that can't be archived (named here)"},
    };
    EXPECT_EQ(named, expected);
    // .git's two files, Locked's readable one and Named's readable one count too.
    EXPECT_EQ(r.leftOutFiles(), expected.size() - 2 + 1 + 1 + 1);

    // The archives of the done units (both units lie in Documents), as listed back.
    QMap<QString, qint64> archived;
    for (const DriveManifest::Archive& a : r.manifest.archives) {
        const QString path = at(a.archiveRel);
        EXPECT_TRUE(KorvaneArchive::verifyArchive(path, tools));
        for (const KorvaneArchive::Member& m : KorvaneArchive::listMembers(path, tools).members)
            if (m.kind == KorvaneArchive::Member::Kind::file)
                archived.insert(at("Documents/" + m.path), m.size);
    }
    EXPECT_TRUE(archived.contains(at("Documents/line\nbreak.txt")));
    EXPECT_TRUE(archived.contains(at("Documents/Projects/.env")));

    // Each file that was there: still in place and named (itself or its
    // folder), or gone with its content in an archive, or named going with
    // its folder (a link in an archived folder).
    const auto namedOrUnder = [&](const QString& rel) {
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            if (rel == it.key() || rel.startsWith(it.key() + "/"))
                return true;
        return false;
    };
    for (const QByteArray& rel : before) {
        const QString shown = QFile::decodeName(rel);
        if (shown.startsWith(".korvane/"))
            continue;
        struct stat st;
        const bool there = ::lstat(QFile::encodeName(drive()) + "/" + rel, &st) == 0;
        if (there)
            EXPECT_TRUE(namedOrUnder(shown)) << "left in place without a word: " << shown.toStdString();
        else
            EXPECT_TRUE(archived.contains(at(shown)) || named.contains(shown))
                << "gone without an archive: " << shown.toStdString();
    }
    EXPECT_EQ(trashed.size(), 8 + 1) << "the 8 archived loose files and Projects";
    EXPECT_TRUE(QFileInfo::exists(at("Documents/Locked/inner.txt")));
    EXPECT_TRUE(QFileInfo::exists(at("Documents/Named/ok.txt")));
}

TEST_F(GlacierLeftOutTest, AFolderThatChangesWhileItsArchiveIsWrittenIsKept)
{
    put(at("Docs/a.txt"), QByteArray(4000, 'a'));
    put(at("Docs/b.txt"), QByteArray(4000, 'b'));
    // Once the archive is written a new file lands in the folder, as a
    // program saving into it meanwhile would do.
    DriveGlacierRun::Hooks h = hooks();
    h.packed = [this](const GlacierUnit&, const QString&) { put(at("Docs/late.txt"), "late\n"); };
    const DriveGlacierRun::Result r = DriveGlacierRun::run(drive(), tools, h);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(trashed.isEmpty());
    ASSERT_EQ(r.leftOut.size(), 1);
    EXPECT_EQ(r.leftOut[0].path, at("Docs"));
    EXPECT_EQ(r.leftOut[0].reason, "kept: it changed while it was being archived");
    EXPECT_EQ(r.leftOut[0].files, 2);
    EXPECT_EQ(get(at("Docs/late.txt")), "late\n");
    EXPECT_TRUE(QDir(at("Vesperin Glacier")).isEmpty()) << "the archive is removed again";
}

} // namespace
