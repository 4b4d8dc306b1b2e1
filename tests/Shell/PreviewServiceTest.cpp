// The quick preview's service: what kind of preview a file gets, how much of
// a text file is read and when it counts as binary, the toggle that opens,
// switches and closes, the preview following the host's selection, and the
// choice between the desktop's previewer and the own window.
#include "Model/Shell/PreviewService.h"

#include "Platform/Desktop/FileOpener.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// GNOME's previewer as the session bus offers it: what it was asked to do.
class FakeNautilusPreviewer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.NautilusPreviewer")

public:
    QStringList calls;

public Q_SLOTS:
    void ShowFile(const QString& uri, int xid, bool closeIfShown)
    {
        calls << QString("ShowFile %1 %2 %3").arg(uri).arg(xid).arg(closeIfShown ? "true" : "false");
    }
    void Close() { calls << "Close"; }
};

namespace {

using Kind = PreviewService::Kind;

class PreviewServiceTest : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.home() + "/Files/" + name;
        EXPECT_TRUE(writeFile(path, bytes)) << name.toStdString();
        return path;
    }

    // A service whose desktop previewer answers when `desktopAnswers` says
    // so, with every call recorded; text is read when the test drains.
    std::unique_ptr<PreviewService> makeService()
    {
        PreviewService::Services s;
        s.desktop.show = [this](const QString& uri) {
            desktopShown << uri;
            return desktopAnswers;
        };
        s.desktop.close = [this] { ++desktopCloses; };
        s.open = [this](const QString& path) { opened << path; };
        s.reveal = [this](const QString& path) { revealed << path; };
        s.executor = executor;
        return std::make_unique<PreviewService>(s);
    }

    TempHome home;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    bool desktopAnswers = false;
    QStringList desktopShown;
    int desktopCloses = 0;
    QStringList opened;
    QStringList revealed;
};

TEST_F(PreviewServiceTest, KindComesFromTheNameAndTheFirstBytes)
{
    const QByteArray png = MediaFixtures::encode(MediaFixtures::blank(40, 30, Qt::red), "PNG");
    const QByteArray pdf = MediaFixtures::pdf({"Quarterly figures"});
    QByteArray binary("plain start");
    binary.append('\0').append("\x01\x02 more", 7);
    const QByteArray mp4 = QByteArray("\x00\x00\x00\x18" "ftypmp42\x00\x00\x00\x00" "mp42isom", 24) + QByteArray(64, '\0');

    QDir().mkpath(home.home() + "/Files/folder.txt");
    struct Case {
        QString name;
        QByteArray bytes;
        Kind kind;
    };
    const QList<Case> cases{
        {"photo.png", png, Kind::image},
        {"photo.JPG", MediaFixtures::encode(MediaFixtures::blank(40, 30), "JPEG"), Kind::image},
        {"paper.pdf", pdf, Kind::pdf},
        // The content decides where the name says nothing or something else.
        {"scan-without-extension", pdf, Kind::pdf},
        {"not-a-picture.png", "just words in a file", Kind::text},
        {"notes.txt", "Meeting notes\n- café budget ✓\n", Kind::text},
        {"readme.md", "# Title\n\nSome *text*.", Kind::text},
        {"data.json", R"({"a": [1, 2, 3]})", Kind::text},
        {"empty.txt", "", Kind::text},
        {"binary.txt", binary, Kind::other},
        {"latin1.txt", "caf\xe9 au lait", Kind::other},
        {"clip.mp4", mp4, Kind::media},
        {"song.mp3", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray(32, '\0'), Kind::media},
        {"archive.zip", MediaFixtures::zip({{"a.txt", "a"}}), Kind::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewService::kindName(PreviewService::classify(put(c.name, c.bytes))),
                  PreviewService::kindName(c.kind))
            << c.name.toStdString();
    EXPECT_EQ(PreviewService::classify(home.home() + "/Files/folder.txt"), Kind::other);
    EXPECT_EQ(PreviewService::classify(home.home() + "/Files/missing.txt"), Kind::other);
}

TEST_F(PreviewServiceTest, TextIsReadUpToTheCapAndCutBetweenCharacters)
{
    // "aé" is three bytes; a cap of four ends inside the second "é".
    const QString accents = put("accents.txt", "aéé");
    auto read = PreviewService::readText(accents, 4);
    EXPECT_TRUE(read.isText);
    EXPECT_EQ(read.text, "aé");
    EXPECT_TRUE(read.cut);
    read = PreviewService::readText(accents, 5);
    EXPECT_EQ(read.text, "aéé");
    EXPECT_FALSE(read.cut);

    // A file that ends inside a character is not UTF-8.
    EXPECT_FALSE(PreviewService::readText(put("broken.txt", "ab\xc3")).isText);
    EXPECT_FALSE(PreviewService::readText(put("nul.txt", QByteArray("ab\0cd", 5))).isText);
    EXPECT_FALSE(PreviewService::readText(home.home() + "/Files/missing.txt").isText);

    const QString big = put("big.log", QByteArray(300 * 1024, 'x'));
    read = PreviewService::readText(big);
    EXPECT_TRUE(read.isText);
    EXPECT_EQ(read.text.size(), PreviewService::textCap);
    EXPECT_TRUE(read.cut);
}

TEST_F(PreviewServiceTest, ToggleOpensSwitchesAndClosesAndThePreviewFollows)
{
    auto service = makeService();
    const QString a = put("a.txt", "first");
    const QString b = put("b.txt", "second");
    const QString c = put("c.txt", "third");

    service->show("");
    EXPECT_FALSE(service->isShown()) << "no file, no preview";

    service->toggle(a);
    EXPECT_TRUE(service->windowShown());
    EXPECT_EQ(service->path(), a);
    EXPECT_EQ(service->fileName(), "a.txt");
    service->toggle(a);
    EXPECT_FALSE(service->isShown()) << "a second toggle of the same file closes";

    service->toggle(a);
    service->toggle(b);
    EXPECT_TRUE(service->windowShown()) << "another file switches";
    EXPECT_EQ(service->path(), b);

    // The host's new selection moves a showing preview along...
    service->follow(c);
    EXPECT_EQ(service->path(), c);
    service->follow("");
    EXPECT_EQ(service->path(), c) << "an empty selection keeps the last file";
    // ...and a closed one stays closed.
    service->close();
    service->follow(a);
    EXPECT_FALSE(service->isShown());
    EXPECT_EQ(service->path(), c);

    QSignalSpy steps(service.get(), &PreviewService::stepRequested);
    service->step(-1);
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0][0].toInt(), -1);
}

TEST_F(PreviewServiceTest, TheDesktopPreviewerIsUsedWhenItAnswers)
{
    auto service = makeService();
    const QString a = put("a b.pdf", MediaFixtures::pdf({"one"}));
    const QString b = put("b.png", MediaFixtures::encode(MediaFixtures::blank(10, 10), "PNG"));

    desktopAnswers = true;
    service->toggle(a);
    EXPECT_TRUE(service->isShown());
    EXPECT_FALSE(service->windowShown()) << "the own window stays closed";
    EXPECT_EQ(desktopShown, QStringList{"file://" + home.home() + "/Files/a%20b.pdf"});
    service->follow(b);
    EXPECT_EQ(desktopShown.size(), 2);
    EXPECT_EQ(service->kindName(), "image");
    service->toggle(b);
    EXPECT_FALSE(service->isShown());
    EXPECT_EQ(desktopCloses, 1);

    // Without an answer the own window shows the file.
    desktopAnswers = false;
    service->toggle(a);
    EXPECT_TRUE(service->windowShown());
    EXPECT_EQ(service->kindName(), "pdf");
    service->close();
    EXPECT_EQ(desktopCloses, 1) << "closing the own window asks nothing of the desktop";
}

TEST_F(PreviewServiceTest, TextIsReadAwayFromTheUiThreadAndTheNewestFileWins)
{
    auto service = makeService();
    const QString first = put("first.md", "# First");
    const QString second = put("second.md", "# Second");
    service->show(first);
    EXPECT_TRUE(service->textLoading());
    EXPECT_EQ(service->text(), "");
    service->show(second);
    executor->drain();
    EXPECT_FALSE(service->textLoading());
    EXPECT_EQ(service->text(), "# Second");
    EXPECT_FALSE(service->textCut());

    // Text at the start, a NUL byte past the sniffed part: binary after all.
    QByteArray late(8000, 'a');
    late.append('\0');
    service->show(put("late.txt", late));
    EXPECT_EQ(service->kindName(), "text");
    executor->drain();
    EXPECT_EQ(service->kindName(), "other");
    EXPECT_EQ(service->text(), "");
}

TEST_F(PreviewServiceTest, LaunchersAndScriptsAreShownAsTextAndNeverRun)
{
    auto service = makeService();
    const QString marker = home.home() + "/ran";
    const QString script = put("tidy.sh", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    const QString launcher = put("Tidy.desktop", "[Desktop Entry]\nType=Application\nName=Tidy\nExec=" +
                                                     script.toUtf8() + "\n");
    for (const QString& path : {script, launcher}) {
        service->show(path);
        executor->drain();
        EXPECT_EQ(service->kindName(), "text") << path.toStdString();
        EXPECT_TRUE(service->text().contains(path == script ? "#!/bin/sh" : "[Desktop Entry]"));
        service->openFile();
        // Opening goes through FileOpener, which shows these in the file manager.
        EXPECT_EQ(FileOpener::decide(path, QFileInfo(path).suffix(), false), FileOpener::Action::reveal);
        service->revealFile();
    }
    EXPECT_EQ(opened, (QStringList{script, launcher}));
    EXPECT_EQ(revealed, (QStringList{script, launcher}));
    EXPECT_FALSE(QFile::exists(marker));
}

// The default previewer seam against a previewer on the session bus (the
// test suite runs in a private session bus; without one there is nothing to ask).
TEST_F(PreviewServiceTest, AsksThePreviewerOnTheSessionBusAndFallsBackWithoutOne)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = "org.gnome.NautilusPreviewer";
    if (bus.interface()->isServiceRegistered(name))
        GTEST_SKIP() << "a real previewer runs on this bus";
    PreviewService::Services s;
    s.executor = executor;
    PreviewService service(s);
    const QString file = put("report 1.txt", "text");

    // No previewer: the own window.
    service.toggle(file);
    EXPECT_TRUE(service.windowShown());
    service.close();

    FakeNautilusPreviewer previewer;
    ASSERT_TRUE(bus.registerObject("/org/gnome/NautilusPreviewer", &previewer, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(name));
    service.toggle(file);
    EXPECT_TRUE(service.isShown());
    EXPECT_FALSE(service.windowShown());
    service.toggle(file);
    EXPECT_FALSE(service.isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewer.calls.size() == 2; }));
    EXPECT_EQ(previewer.calls,
              (QStringList{"ShowFile file://" + home.home() + "/Files/report%201.txt 0 false", "Close"}));
    bus.unregisterService(name);
    bus.unregisterObject("/org/gnome/NautilusPreviewer");
}

} // namespace

#include "PreviewServiceTest.moc"
