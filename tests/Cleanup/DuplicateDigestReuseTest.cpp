// The library scan's reading rules: a digest kept from an earlier scan is
// used without opening the file only while it is the same file (size,
// modification time, inode and device); large files alike at both ends are
// still compared whole; a new copy of a file with a kept digest is found.
// Each case runs through both ways in: candidates handed in, and the index's
// own rows as the Duplicates screen starts the scan.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/ExactDuplicates.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int kLargeCopy = 300 * 1024; // large enough to be told apart by its first and last blocks first

enum class DigestScanEntry { candidates, index };

class DigestReuse : public CleanupFixture, public ::testing::WithParamInterface<DigestScanEntry> {
protected:
    std::vector<std::pair<QString, qint64>> candidatesOf(const QStringList& paths)
    {
        std::vector<std::pair<QString, qint64>> out;
        for (const QString& p : paths)
            out.emplace_back(p, QFileInfo(p).size());
        return out;
    }

    ExactDuplicates::Result scanOf(const QStringList& paths)
    {
        std::atomic<bool> cancel{false};
        if (GetParam() == DigestScanEntry::candidates)
            return ExactDuplicates::libraryScan(candidatesOf(paths), cancel, {}, &store);
        // The index holds these files as they are now, and no others.
        QStringList gone;
        for (const QString& p : std::as_const(indexedPaths))
            if (!paths.contains(p))
                gone << p;
        store.deleteByPaths(gone);
        for (const QString& p : paths)
            row(p, QFileInfo(p).size());
        indexedPaths = paths;
        return ExactDuplicates::libraryScan(store, 1, cancel, {});
    }

    QStringList indexedPaths;

    static QStringList sorted(QStringList paths)
    {
        paths.sort();
        return paths;
    }

    // Writes `bytes` at `path` with the given modification time.
    void put(const QString& path, const QByteArray& bytes, qint64 modified)
    {
        ASSERT_TRUE(writeFile(path, bytes)) << path.toStdString();
        setModified(path, modified);
    }
};

// Names of the files in `folder` opened while `work` ran.
QStringList openedDuring(const QString& folder, const std::function<void()>& work)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    work();
    QStringList names;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0)
                names << QString::fromUtf8(e->name);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(fd);
    return names;
}

TEST_P(DigestReuse, AnUnchangedRescanOpensNoFileAndAReplacedFileIsReadAgain)
{
    const QString dir = files() + "/copies";
    const QByteArray same(kLargeCopy, 's');
    QStringList small;
    QStringList large;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        put(dir + "/" + name, "a small copy", 1700000100);
        small << dir + "/" + name;
    }
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        put(dir + "/" + name, same, 1700000200);
        large << dir + "/" + name;
    }
    const QStringList all = small + large;
    const auto first = scanOf(all);
    ASSERT_EQ(first.groups.size(), 2);

    ExactDuplicates::Result again;
    const QStringList opened = openedDuring(dir, [&] { again = scanOf(all); });
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    ASSERT_EQ(again.groups.size(), 2);
    EXPECT_EQ(sorted(again.groups[0].paths), large);
    EXPECT_EQ(sorted(again.groups[1].paths), small);

    // Another file moved in under c's names: same size, same time, other
    // content, another inode.
    for (const QString& path : {small[2], large[2]}) {
        const QString other = files() + "/elsewhere/" + QFileInfo(path).fileName();
        QByteArray bytes = readAll(path);
        bytes[0] = 'x';
        put(other, bytes, path.endsWith(".txt") ? 1700000100 : 1700000200);
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    }
    const auto replaced = scanOf(all);
    ASSERT_EQ(replaced.groups.size(), 2);
    EXPECT_EQ(sorted(replaced.groups[0].paths), large.mid(0, 2));
    EXPECT_EQ(sorted(replaced.groups[1].paths), small.mid(0, 2));

    // b rewritten in place with other content of its size: the same inode,
    // only its time tells.
    for (const QString& path : {small[1], large[1]}) {
        QByteArray bytes = readAll(path);
        bytes[bytes.size() - 1] = 'w';
        put(path, bytes, 1700000300);
    }
    const auto rewritten = scanOf(all);
    EXPECT_TRUE(rewritten.groups.isEmpty());
}

TEST_P(DigestReuse, FilesOfOneNameInSeveralFoldersKeepTheirOwnDigests)
{
    // Folder by folder, then back to the first: each file is looked up in its own folder.
    const QString one = files() + "/one";
    const QString two = files() + "/two";
    const QStringList paths{one + "/a.txt", one + "/b.txt", two + "/a.txt", two + "/b.txt", one + "/c.txt"};
    put(paths[0], "alike", 1700000000);
    put(paths[1], "apart", 1700000010);
    put(paths[2], "alike", 1700000020);
    put(paths[3], "other", 1700000030);
    put(paths[4], "apart", 1700000040);
    const auto first = scanOf(paths);
    ASSERT_EQ(first.groups.size(), 2);

    ExactDuplicates::Result again;
    QStringList openedInTwo;
    const QStringList openedInOne =
        openedDuring(one, [&] { openedInTwo = openedDuring(two, [&] { again = scanOf(paths); }); });
    EXPECT_TRUE(openedInOne.isEmpty()) << openedInOne.join(", ").toStdString();
    EXPECT_TRUE(openedInTwo.isEmpty()) << openedInTwo.join(", ").toStdString();
    ASSERT_EQ(again.groups.size(), 2);
    QList<QStringList> sets;
    for (const DupGroup& g : again.groups)
        sets << sorted(g.paths);
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (QList<QStringList>{{paths[0], paths[2]}, {paths[1], paths[4]}}));
}

TEST_P(DigestReuse, AKeptDigestThatIsNoDigestIsTakenAgainFromTheFile)
{
    const QString dir = files() + "/kept";
    const QStringList paths{dir + "/a.txt", dir + "/b.txt"};
    for (const QString& p : paths)
        put(p, "the same words", 1700000000);
    const auto first = scanOf(paths);
    ASSERT_EQ(first.groups.size(), 1);

    // b's kept row still fits the file, but its text is no digest.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(paths[1]).constData(), &st), 0);
    for (const char* text : {"zz", "0123456789abcdeg"}) {
        SCOPED_TRACE(text);
        QString bad = QString::fromLatin1(text);
        bad = bad.repeated(64 / bad.size()).left(64);
        ASSERT_EQ(bad.size(), 64);
        store.storeDigests({{paths[1], qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                             bad, quint64(st.st_ino), quint64(st.st_dev)}});
        const auto again = scanOf(paths);
        ASSERT_EQ(again.groups.size(), 1);
        EXPECT_EQ(again.groups[0].digest, first.groups[0].digest);
        EXPECT_EQ(sorted(again.groups[0].paths), paths);
    }
}

TEST_P(DigestReuse, LargeFilesAlikeAtBothEndsAreComparedWhole)
{
    const QString dir = files() + "/large";
    QByteArray original(kLargeCopy, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char((i * 7919) % 251);
    struct Variant {
        const char* name;
        int changedAt; // -1: an exact copy
    };
    const std::vector<Variant> variants{
        {"copy.bin", -1}, {"middle.bin", kLargeCopy / 2}, {"head.bin", 0}, {"tail.bin", kLargeCopy - 1},
        {"second copy.bin", -1}};
    QStringList paths{dir + "/original.bin"};
    put(paths[0], original, 1700000000);
    QStringList copies{paths[0]};
    for (const Variant& v : variants) {
        QByteArray bytes = original;
        if (v.changedAt >= 0)
            bytes[v.changedAt] = char(bytes[v.changedAt] ^ 0x5a);
        paths << dir + "/" + v.name;
        put(paths.last(), bytes, 1700000000 + paths.size());
        if (v.changedAt < 0)
            copies << paths.last();
    }
    const auto r = scanOf(paths);
    ASSERT_EQ(r.groups.size(), 1);
    EXPECT_EQ(r.groups[0].paths, copies) << "oldest first";
    EXPECT_EQ(r.groups[0].digest, ExactDuplicates::sha256File(paths[0]));
    EXPECT_EQ(r.reclaimable, 2 * qint64(kLargeCopy));
}

TEST_P(DigestReuse, ANewCopyOfFilesWithKeptDigestsJoinsTheirSet)
{
    const QString dir = files() + "/grow";
    for (const int size : {100, kLargeCopy}) {
        SCOPED_TRACE(size);
        const QString a = dir + QStringLiteral("/a%1").arg(size);
        const QString a2 = dir + QStringLiteral("/a2-%1").arg(size);
        const QString x = dir + QStringLiteral("/x%1").arg(size);
        const QString b = dir + QStringLiteral("/b%1").arg(size);
        put(a, QByteArray(size, 'a'), 1700000000);
        put(a2, QByteArray(size, 'a'), 1700000100);
        put(x, QByteArray(size, 'x'), 1700000000);
        const auto first = scanOf({a, a2, x});
        ASSERT_EQ(first.groups.size(), 1);
        EXPECT_EQ(first.groups[0].paths, (QStringList{a, a2}));

        // a and a2 keep their digests; the new copy b is read and joins them.
        put(b, QByteArray(size, 'a'), 1700000500);
        const auto r = scanOf({a, a2, x, b});
        ASSERT_EQ(r.groups.size(), 1);
        EXPECT_EQ(r.groups[0].paths, (QStringList{a, a2, b}));
        EXPECT_EQ(r.groups[0].mtimes,
                  (QList<qint64>{1700000000LL * 1000000000, 1700000100LL * 1000000000, 1700000500LL * 1000000000}));
    }
}

INSTANTIATE_TEST_SUITE_P(BothEntries, DigestReuse,
                         ::testing::Values(DigestScanEntry::candidates, DigestScanEntry::index),
                         [](const ::testing::TestParamInfo<DigestScanEntry>& info) {
                             return info.param == DigestScanEntry::candidates ? "candidates" : "index";
                         });

} // namespace
