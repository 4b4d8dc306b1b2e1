// The sensitive-path list: which places are never shared, judged on the path
// as written and on where its links lead.
#include "Platform/SensitivePaths.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SensitivePaths, KnownPlacesAreSensitiveAndLookAlikesAreNot)
{
    TempHome home;
    const QString h = home.home();
    struct Case {
        QString path;
        bool sensitive;
    };
    const Case cases[] = {
        {h + "/.ssh/id_rsa", true},
        {h + "/.gnupg/private-keys-v1.d/x.key", true},
        {h + "/.aws/credentials", true},
        {h + "/.kube/config", true},
        {h + "/.docker/config.json", true},
        {h + "/.netrc", true},
        {h + "/.pgpass", true},
        {h + "/.git-credentials", true},
        {h + "/.password-store/mail.gpg", true},
        {h + "/.local/share/keyrings/login.keyring", true},
        {h + "/.mozilla/firefox/abcd.default/logins.json", true},
        {h + "/.config/google-chrome/Default/Login Data", true},
        {h + "/.config/chromium/Default/Cookies", true},
        {h + "/project/.env", true},
        {h + "/project/.env.local", true},
        {"/etc/shadow", true},
        {home.korvaneData() + "/korvane.sqlite", true},
        {"/other/home/.ssh/known_hosts", true},
        {h + "/Documents/ssh-notes.txt", false},
        {h + "/Documents/.sshkeys-notes", false},
        {h + "/.docker/other.json", false},
        {h + "/project/.envrc", false},
        {h + "/Documents/lease.pdf", false},
        {h + "/.local/share/Korvane-notes/x.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(SensitivePaths::isSensitive(c.path), c.sensitive);
    }
}

TEST(SensitivePaths, ALinkIsJudgedByWhereItLeads)
{
    TempHome home;
    const QString h = home.home();
    ASSERT_TRUE(writeFile(h + "/.ssh/id_rsa", "KEY"));
    ASSERT_TRUE(writeFile(h + "/Documents/real.txt", "ok"));
    ASSERT_TRUE(QFile::link(h + "/.ssh/id_rsa", h + "/Documents/notes.txt"));
    ASSERT_TRUE(QFile::link(h + "/.ssh", h + "/Documents/keys"));
    ASSERT_TRUE(QFile::link(h + "/Documents/real.txt", h + "/Documents/alias.txt"));

    EXPECT_TRUE(SensitivePaths::isSensitive(h + "/Documents/notes.txt"));
    EXPECT_TRUE(SensitivePaths::isSensitive(h + "/Documents/keys/id_rsa"));
    EXPECT_TRUE(SensitivePaths::isSensitive(h + "/Documents/keys/not-yet-there"));
    EXPECT_FALSE(SensitivePaths::isSensitive(h + "/Documents/alias.txt"));
    EXPECT_FALSE(SensitivePaths::isSensitiveText(h + "/Documents/notes.txt"));
    EXPECT_EQ(SensitivePaths::resolved(h + "/Documents/keys/missing/x"), h + "/.ssh/missing/x");
}
