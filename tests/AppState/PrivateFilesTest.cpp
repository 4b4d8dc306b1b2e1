// What Korvane writes about the user's files is readable by the user alone:
// the data, settings and cache folders are owner-only, and so are the index
// database with its write-ahead log and shared memory, the settings file, the
// access markers and the thumbnails, whatever the umask and whatever modes an
// earlier version left behind.
#include "AppStateFixture.h"

#include "Model/Thumbnails/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <sys/stat.h>

namespace {

// The permission bits of `path`; -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A umask that takes nothing away, so only the modes asked for count.
struct OpenUmask {
    OpenUmask() : previous(::umask(0)) {}
    ~OpenUmask() { ::umask(previous); }
    mode_t previous;
};

} // namespace

TEST_F(AppStateTest, PrivateFilesAreOwnerOnlyWhateverTheUmask)
{
    OpenUmask umaskZero;
    // An earlier version's folders and files, open to everyone.
    ASSERT_TRUE(QDir().mkpath(Paths::configFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(Paths::configFolder()).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(Paths::dataFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(Paths::dataFolder()).constData(), 0755), 0);
    const QString db = Paths::dataFolder() + "/korvane.sqlite";
    ASSERT_TRUE(writeFile(db + "-wal", ""));
    ASSERT_EQ(::chmod(QFile::encodeName(db + "-wal").constData(), 0644), 0);

    Paths::makePrivateFolders();
    for (const QString& folder : {Paths::dataFolder(), Paths::configFolder(), Paths::cacheFolder()})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();

    addFiles({fileEntry("/data/report.pdf")}); // writes through the log
    AppState& st = start();
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    st.bridge()->setMCPEnabled(false);
    Settings s = settings();
    s.setText("korvane.lastQuery", "tax return");

    ThumbnailCache thumbs(Paths::dataFolder() + "/thumbnails");
    const QString picture = home.root() + "/picture.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    bool answered = false;
    thumbs.request(picture, 1, 1, 32, false, [&](const QImage&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    thumbs.waitForIdle();
    const QStringList written =
        QDir(Paths::dataFolder() + "/thumbnails").entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(written.size(), 1);

    const struct {
        QString path;
        int mode;
    } expected[] = {
        {Paths::dataFolder(), 0700},
        {db, 0600},
        {db + "-wal", 0600},
        {db + "-shm", 0600},
        {BridgeState::mcpSentinel(), 0600},
        {Settings().filePath(), 0600},
        {Paths::dataFolder() + "/thumbnails", 0700},
        {Paths::dataFolder() + "/thumbnails/" + written.first(), 0600},
        {Paths::dataFolder() + "/thumbnails/paths", 0700},
    };
    for (const auto& e : expected)
        EXPECT_EQ(modeOf(e.path), e.mode) << e.path.toStdString();
    const QStringList indexes = QDir(Paths::dataFolder() + "/thumbnails/paths").entryList(QDir::Files);
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(modeOf(Paths::dataFolder() + "/thumbnails/paths/" + indexes.first()), 0600);
}
