// The tar stream written in process is the one GNU tar writes for the same
// items, byte for byte: long names and link targets, links, pipes, folders
// empty and deep, file sizes around the block size, odd modes and times; and
// a file that shrinks, grows or is touched while it is read fails the stream.
#include "Model/Drive/TarStream.h"

#include "tests/Drive/DriveTree.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarstream_test {

class TarStreamTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;

    QString at(const QString& rel) const { return tmp.path() + QLatin1Char('/') + rel; }

    static QByteArray gnuTar(const QString& parent, const QStringList& names)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("tar"), QStringList{"-cf", "-", "--hard-dereference", "-C", parent, "--"} + names);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }

    static QByteArray ours(const QString& parent, const QStringList& names, TarStream::Result* result = nullptr)
    {
        QByteArray out;
        const TarStream::Result r = TarStream::write(parent, names, [&out](const char* d, size_t n) {
            out.append(d, qsizetype(n));
            return true;
        });
        EXPECT_TRUE(r.ok);
        if (result)
            *result = r;
        return out;
    }

    static void setTime(const QString& path, qint64 seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(TarStreamTest, WritesWhatGnuTarWritesByteForByte)
{
    const QString src = at("src");
    // Sizes around the 512-byte block and the 10 KiB record.
    for (int size : {0, 1, 511, 512, 513, 10240, 70001})
        DriveTree::put(src + "/Docs/size" + QString::number(size), QByteArray(size, char('a' + size % 26)));
    QDir().mkpath(src + "/Docs/empty");
    // Names at and past the 100-byte name field, for a file and a folder
    // ("<99 chars>/" fits, "<100 chars>/" does not).
    DriveTree::put(src + "/Docs/" + QString(95, 'e'), "exactly one hundred with Docs/");
    DriveTree::put(src + "/Docs/" + QString(96, 'f'), "one past");
    DriveTree::put(src + "/Docs/" + QString(94, 'g') + "/in", "folder at 99 + slash");
    DriveTree::put(src + "/Docs/" + QString(95, 'h') + "/in", "folder at 100 + slash");
    DriveTree::put(src + "/Docs/deep/" + QString(120, 'n') + "/" + QString(150, 'm') + ".txt", "far down");
    DriveTree::put(src + "/Docs/ünïcödé ✓.txt", "names in UTF-8");
    ASSERT_TRUE(QFile::link("size1", src + "/Docs/link"));
    ASSERT_TRUE(QFile::link(QString(130, 'q'), src + "/Docs/" + QString(110, 'l')));
    ASSERT_EQ(::link(QFile::encodeName(src + "/Docs/size513").constData(),
                     QFile::encodeName(src + "/Docs/hard").constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/Docs/pipe").constData(), 0640), 0);
    // A socket is left out, as tar leaves it out.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(src + "/Docs/sock");
    ASSERT_LT(size_t(sockPath.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::chmod(QFile::encodeName(src + "/Docs/size1").constData(), 04751);
    ::chmod(QFile::encodeName(src + "/Docs/size0").constData(), 0600);
    setTime(src + "/Docs/size511", 1);
    // Past the 11 octal digits of the time field: base 256.
    setTime(src + "/Docs/size512", qint64(1) << 34);
    DriveTree::put(src + "/loose a.txt", "loose");
    DriveTree::put(src + "/loose b.txt", QByteArray(3000, 'b'));

    struct Case {
        const char* what;
        QStringList names;
    };
    const std::vector<Case> cases{
        {"a folder of everything", {"Docs"}},
        {"loose files", {"loose a.txt", "loose b.txt"}},
        {"a folder and loose files", {"loose b.txt", "Docs"}},
    };
    for (const Case& c : cases) {
        TarStream::Result r;
        const QByteArray mine = ours(src, c.names, &r);
        const QByteArray theirs = gnuTar(src, c.names);
        ASSERT_EQ(mine.size(), theirs.size()) << c.what;
        ASSERT_EQ(mine.size() % 10240, 0) << c.what;
        qsizetype first = 0;
        while (first < mine.size() && mine[first] == theirs[first])
            ++first;
        EXPECT_EQ(first, mine.size()) << c.what << ": first difference in block " << first / 512;
        EXPECT_FALSE(r.files.isEmpty());
    }
    ::close(sock);

    // The files it reports are the regular ones, with their sizes.
    TarStream::Result r;
    ours(src, {"loose a.txt", "loose b.txt"}, &r);
    ASSERT_EQ(r.files.size(), 2);
    EXPECT_EQ(r.files[0].path, "loose a.txt");
    EXPECT_EQ(r.files[0].size, 5);
    EXPECT_EQ(r.files[1].size, 3000);
}

// Streams on one thread share a kept buffer: one after a failed stream, and
// one a sink starts while another is being written, are each still tar's.
TEST_F(TarStreamTest, StreamsOneAfterAnotherOrOneInsideAnotherAreEachGnuTars)
{
    const QString src = at("src");
    // More than one buffer's worth, so the outer stream is flushed part-way.
    DriveTree::put(src + "/big/a.bin", QByteArray(1536 * 1024, 'a'));
    DriveTree::put(src + "/big/b.bin", QByteArray(700 * 1024, 'b'));
    DriveTree::put(src + "/small/c.txt", "small");
    const QByteArray bigTar = gnuTar(src, {"big"});
    const QByteArray smallTar = gnuTar(src, {"small"});

    // A stream that fails part-way leaves its bytes in the thread's buffer.
    EXPECT_FALSE(TarStream::write(src, {"big", "gone.txt"}, [](const char*, size_t) { return true; }).ok);
    EXPECT_EQ(ours(src, {"small"}), smallTar) << "after a failed stream";

    QByteArray outer;
    QList<QByteArray> inner;
    const TarStream::Result r = TarStream::write(src, {"big"}, [&](const char* d, size_t n) {
        inner << ours(src, {"small"});
        outer.append(d, qsizetype(n));
        return true;
    });
    ASSERT_TRUE(r.ok);
    ASSERT_GE(inner.size(), 2) << "the sink ran more than once";
    EXPECT_TRUE(outer == bigTar) << "the outer stream, " << outer.size() << " bytes against " << bigTar.size();
    for (const QByteArray& one : inner)
        EXPECT_TRUE(one == smallTar) << "a stream written inside the sink";
}

TEST_F(TarStreamTest, AFileChangedWhileItIsReadFailsTheStream)
{
    const QString src = at("src");
    // Larger than the writer's buffer, so the sink sees it part-way.
    const QByteArray big(3 << 20, 'x');
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
    };
    const std::vector<Case> cases{
        {"shrank", [](const QString& p) { ::truncate(QFile::encodeName(p).constData(), 1000); }},
        {"grew",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more");
         }},
        {"rewritten in place, same size",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(10);
             f.write("y");
         }},
    };
    for (const Case& c : cases) {
        const QString file = src + "/Unit/big.bin";
        QFile::remove(file);
        DriveTree::put(file, big);
        DriveTree::put(src + "/Unit/after.txt", "after");
        bool changed = false;
        const TarStream::Result r = TarStream::write(src, {"Unit"}, [&](const char*, size_t) {
            if (!changed)
                c.change(file);
            changed = true;
            return true;
        });
        EXPECT_TRUE(changed) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
    }

    // A sink that refuses stops the stream; nothing named writes nothing.
    EXPECT_FALSE(TarStream::write(src, {"Unit"}, [](const char*, size_t) { return false; }).ok);
    EXPECT_FALSE(TarStream::write(src, {}, [](const char*, size_t) { return true; }).ok);
    EXPECT_FALSE(TarStream::write(src, {"missing"}, [](const char*, size_t) { return true; }).ok);
}

} // namespace tarstream_test
