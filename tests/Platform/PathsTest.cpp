// Where the data folder is when the helper's client dropped XDG_DATA_HOME:
// the user's session setting (environment.d), else the default.
#include "Platform/Paths.h"
#include "tests/support/TempHome.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(Paths, WithoutTheVariableTheSessionsSettingSaysWhereTheDataLives)
{
    TempHome home;
    const QString h = home.home();
    EXPECT_EQ(Paths::userDataRoot(), home.dataHome()); // the variable, as TempHome sets it

    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Paths::userDataRoot(), h + "/.local/share"); // no session setting: the default

    struct Case {
        const char* label;
        QByteArray files; // the one file's text
        QString root;
    };
    const Case cases[] = {
        {"plain", "XDG_DATA_HOME=/srv/data\n", "/srv/data"},
        {"$HOME", "# data elsewhere\nXDG_DATA_HOME=$HOME/Data\n", h + "/Data"},
        {"${VAR} of an earlier line", "BASE=\"${HOME}/base\"\nXDG_DATA_HOME=${BASE}/share\n", h + "/base/share"},
        {"relative is no place", "XDG_DATA_HOME=data\n", h + "/.local/share"},
        {"other variables only", "EDITOR=vi\n", h + "/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case, so each is read anew.
        const QString config = h + "/config-" + QString::fromLatin1(c.label).replace(' ', '-').replace('$', 'S');
        ASSERT_TRUE(writeFile(config + "/environment.d/50-data.conf", c.files));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        EXPECT_EQ(Paths::userDataRoot(), c.root);
        EXPECT_EQ(Paths::dataFolder(), c.root + "/Korvane");
    }

    // A later file overrides an earlier one; the variable itself wins over both.
    const QString config = h + "/config-order";
    ASSERT_TRUE(writeFile(config + "/environment.d/10-a.conf", "XDG_DATA_HOME=/first\n"));
    ASSERT_TRUE(writeFile(config + "/environment.d/20-b.conf", "XDG_DATA_HOME=/second\n"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    EXPECT_EQ(Paths::userDataRoot(), "/second");
    qputenv("XDG_DATA_HOME", "/the/variable");
    EXPECT_EQ(Paths::userDataRoot(), "/the/variable");
}
