/*
 * Checks how installed applications are read from desktop entry files, found by a typed query and
 * started. Entries are written to temporary folders; load() turns them into a sorted list of
 * ScannedFile, and matches() filters and ranks such a list. The last test goes the whole way
 * through AppState: it loads a folder, searches, opens the hit and reads back the arguments the
 * started program received.
 */
#include "Model/Search/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/Search/SearchTestSupport.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/Names.h"

namespace {

// Creates missing parent folders first. An ASSERT in a helper only leaves the helper, so after a
// failed open the calling test still goes on. The file is closed when f goes out of scope, before
// the caller reads it.
void writeEntry(const QString& path, const QString& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body.toUtf8());
}

// arg() replaces only numbered markers, so the %U of the Exec line stays as it is.
QString desktopEntry(const QString& name, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/usr/bin/%1 %U\n%2").arg(name, extra);
}

} // namespace

TEST(DesktopApps, LoadsShownApplicationsInNameOrder)
{
    QTemporaryDir user, system;
    writeEntry(user.filePath("firefox.desktop"), desktopEntry("Firefox Private"));
    writeEntry(system.filePath("firefox.desktop"), desktopEntry("Firefox")); // shadowed by the user's entry
    writeEntry(system.filePath("preview.desktop"), desktopEntry("Preview"));
    writeEntry(system.filePath("texteditor.desktop"), desktopEntry("TextEdit"));
    writeEntry(system.filePath("hidden.desktop"), desktopEntry("Hidden", "NoDisplay=true\n"));
    writeEntry(system.filePath("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\n");
    writeEntry(system.filePath("a/b/c/deep.desktop"), desktopEntry("Deep"));       // three levels: found
    writeEntry(system.filePath("a/b/c/d/deeper.desktop"), desktopEntry("Deeper")); // four levels: not
    writeEntry(system.filePath("other/Dup.desktop"), desktopEntry("Preview"));     // same name, other id: both

    // Earlier folders win when two hold the same entry id, so the user's folder comes first. The
    // trailing slash and the missing folder must make no difference.
    const auto apps = DesktopApps::load({user.path(), system.path() + "/", "/nonexistent/folder"});
    EXPECT_EQ(namesOf(apps), (QStringList{"Deep", "Firefox Private", "Preview", "Preview", "TextEdit"}));
    for (int i = 0; i < apps.size(); ++i) {
        // The ids count down from -1 in the sorted order, here -1 for Deep to -5 for TextEdit.
        EXPECT_EQ(apps[i].id, -(i + 1));
        EXPECT_EQ(apps[i].ext, "app");
        EXPECT_EQ(apps[i].group, QStringLiteral("Applications"));
        EXPECT_TRUE(apps[i].isPackage);
        EXPECT_FALSE(apps[i].isDir);
    }
}

TEST(DesktopApps, Matching)
{
    QList<ScannedFile> apps;
    qint64 id = 0;
    for (const char* n : {"Compress", "Preview", "Safari", "TextEdit", "Xpre", "Apre", "B1", "B2", "B3", "B4", "B5",
                          "B6", "B7"}) {
        ScannedFile f;
        f.id = --id;
        f.name = QString::fromUtf8(n);
        apps << f;
    }
    struct Case {
        QString query;
        int limit;
        QStringList expected;
    };
    // Names that begin with the query come first, then those that contain it, in name order and
    // without regard to case: "pre" puts Preview ahead of Apre, Compress and Xpre. Spaces do not
    // keep "text edit" from finding TextEdit, and a blank query finds nothing. Seven names start
    // with B, so the limit of 6 drops B7.
    const std::vector<Case> cases = {
        {"safari", 6, {"Safari"}},
        {"text edit", 6, {"TextEdit"}},
        {"pre", 6, {"Preview", "Apre", "Compress", "Xpre"}},
        {"   ", 6, {}},
        {"b", 6, {"B1", "B2", "B3", "B4", "B5", "B6"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(DesktopApps::matches(apps, c.query, c.limit)), c.expected) << c.query.toStdString();
}

// The path the app takes for an application found by search: its entry is
// opened and the Exec line runs with its arguments (quoting kept, field codes
// dropped, "%%" as "%"), never through a shell.
TEST_F(AppStateTest, AnApplicationFoundBySearchStartsWithItsExecArguments)
{
    const QString out = home.root() + "/args.txt";
    const QString script = home.root() + "/bin/print args.sh";
    // The script writes to a side file and renames it at the end, so the wait for args.txt below
    // cannot see a half-written one. The space in the script's own name makes the quotes in the
    // Exec line necessary.
    writeEntry(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" \"" + out + "\"\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    const QString apps = home.dataHome() + "/applications";
    writeEntry(apps + "/korvane-args.desktop",
               "[Desktop Entry]\nType=Application\nName=Argument Printer\nExec=\"" + script +
                   "\" \"two words\" --level=100%% $(touch " + home.root() + "/pwned) ; %U\n");

    AppState& st = start();
    st.apps()->folders = {apps};
    st.apps()->load();
    // The list is not ready as soon as load() returns, so the search is repeated until the entry
    // turns up.
    ASSERT_TRUE(waitUntil([&] { return st.apps()->matches("argument printer", 5).size() == 1; }));
    const QList<ScannedFile> hits = st.apps()->matches("argument printer", 5);
    st.fileActions()->open(hits.first());

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "$(touch", the path after it and ";" arrive as ordinary words, split at the spaces.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"two words", "--level=100%", "$(touch", home.root() + "/pwned)", ";"}));
    EXPECT_FALSE(QFile::exists(home.root() + "/pwned"));
}
