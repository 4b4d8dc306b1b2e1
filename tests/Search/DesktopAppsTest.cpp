#include "Model/Search/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/Search/SearchTestSupport.h"

namespace {

void writeEntry(const QString& path, const QString& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body.toUtf8());
}

QString app(const QString& name, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/usr/bin/%1 %U\n%2").arg(name, extra);
}

QStringList names(const QList<ScannedFile>& files)
{
    return namesOf(files);
}

} // namespace

TEST(DesktopApps, LoadsShownApplicationsInNameOrder)
{
    QTemporaryDir user, system;
    writeEntry(user.filePath("firefox.desktop"), app("Firefox Private"));
    writeEntry(system.filePath("firefox.desktop"), app("Firefox")); // shadowed by the user's entry
    writeEntry(system.filePath("preview.desktop"), app("Preview"));
    writeEntry(system.filePath("texteditor.desktop"), app("TextEdit"));
    writeEntry(system.filePath("hidden.desktop"), app("Hidden", "NoDisplay=true\n"));
    writeEntry(system.filePath("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\n");
    writeEntry(system.filePath("a/b/c/deep.desktop"), app("Deep"));       // three levels: found
    writeEntry(system.filePath("a/b/c/d/deeper.desktop"), app("Deeper")); // four levels: not
    writeEntry(system.filePath("other/Dup.desktop"), app("Preview"));     // same name, other id: both

    const auto apps = DesktopApps::load({user.path(), system.path() + "/", "/nonexistent/folder"});
    EXPECT_EQ(names(apps), (QStringList{"Deep", "Firefox Private", "Preview", "Preview", "TextEdit"}));
    for (int i = 0; i < apps.size(); ++i) {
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
    const std::vector<Case> cases = {
        {"safari", 6, {"Safari"}},
        {"text edit", 6, {"TextEdit"}},
        {"pre", 6, {"Preview", "Apre", "Compress", "Xpre"}},
        {"   ", 6, {}},
        {"b", 6, {"B1", "B2", "B3", "B4", "B5", "B6"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(DesktopApps::matches(apps, c.query, c.limit)), c.expected) << c.query.toStdString();
}

TEST(DesktopApps, ExecLineBecomesArgumentList)
{
    struct Case {
        QString exec;
        QStringList args;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/firefox %u", {"/usr/bin/firefox"}},
        {"gimp-2.10 %U", {"gimp-2.10"}},
        {"\"/opt/My App/run\" --flag %F", {"/opt/My App/run", "--flag"}},
        {"sh -c \"rm -rf ~; echo \\\"x\\\"\"", {"sh", "-c", "rm -rf ~; echo \"x\""}}, // stays one argument
        {"app --percent=100%%", {"app", "--percent=100%"}},
        {"app --name=%c --icon %i", {"app", "--name=", "--icon"}},
        {"app $(touch /tmp/x) `id` ; ls", {"app", "$(touch", "/tmp/x)", "`id`", ";", "ls"}},
        {"\"unterminated", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopApps::execArguments(c.exec), c.args) << c.exec.toStdString();
}
