// Opening a web address through the desktop's opener: the answer follows what
// the opener did (its exit status), not merely that it could be started.
#include "Platform/Desktop/AppLauncher.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A stand-in for xdg-open: a script that records its argument and then runs `body`.
QString fakeOpener(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::optional<bool> openWith(const QString& opener, const QUrl& url, int waitMs = 10000)
{
    QObject context;
    std::optional<bool> answer;
    AppLauncher::openWebAddress(url, &context, [&](bool opened) { answer = opened; }, opener, waitMs);
    waitUntil([&] { return answer.has_value(); });
    return answer;
}

} // namespace

TEST(AppLauncher, TheOpenersExitSaysWhetherTheAddressOpened)
{
    QTemporaryDir dir;
    const QUrl claude("https://claude.ai/new?q=a%20b");
    struct Case {
        const char* name;
        QByteArray body;
        bool opened;
    } cases[] = {
        {"ok", "exit 0", true},
        {"no-browser", "exit 3", false}, // xdg-open: no tool found to open it
        {"crash", "kill -SEGV $$", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString opener = fakeOpener(dir, c.name, c.body);
        EXPECT_EQ(openWith(opener, claude), std::optional<bool>(c.opened));
        QFile arg(opener + ".arg");
        ASSERT_TRUE(arg.open(QIODevice::ReadOnly));
        EXPECT_EQ(arg.readAll(), "https://claude.ai/new?q=a%20b") << "the address goes as one encoded argument";
    }
    EXPECT_EQ(openWith(dir.filePath("missing"), claude), std::optional<bool>(false));
    // Only web addresses are opened.
    EXPECT_EQ(openWith(fakeOpener(dir, "file", "exit 0"), QUrl("file:///etc/passwd")), std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(dir.filePath("file.arg")));
}

TEST(AppLauncher, AnOpenerThatKeepsRunningHasStartedABrowser)
{
    QTemporaryDir dir;
    const QString opener = fakeOpener(dir, "foreground", "sleep 2");
    EXPECT_EQ(openWith(opener, QUrl("https://gemini.google.com/"), 0), std::optional<bool>(true));
}
