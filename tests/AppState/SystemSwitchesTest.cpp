// System integration switches: appearance, the global shortcut with the
// Super+Space hand-off, launch at login (a real autostart entry), the AI
// switch and the folder-access probe.
#include "AppStateFixture.h"

#include "Model/LoginItem/AutostartLoginItem.h"
#include "Model/Models/Vesperin.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <iostream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A folder nobody can add a file to while it lives: read-only for a user,
// immutable for root (who writes past permissions). False when this file
// system offers neither.
class ClosedFolder {
public:
    explicit ClosedFolder(QString path)
        : m_path(std::move(path))
    {
        if (::geteuid() != 0) {
            m_closed = QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            int flags = 0;
            m_immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            ::close(fd);
            m_closed = m_immutable;
        }
        // Proof: a file cannot be made there.
        if (m_closed) {
            QFile probe(m_path + QStringLiteral("/probe"));
            m_closed = !probe.open(QIODevice::WriteOnly);
        }
    }
    ~ClosedFolder()
    {
        if (m_immutable) {
            if (const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
                int flags = 0;
                if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                    flags &= ~FS_IMMUTABLE_FL;
                    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
                }
                ::close(fd);
            }
        } else {
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    bool closed() const { return m_closed; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_closed = false;
};

QByteArray autostartEntry(const QString& exec, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=Korvane\nComment=Private local index of your files\nExec="
        + exec.toUtf8() + "\nIcon=korvane\nTerminal=false\nX-GNOME-Autostart-enabled=true\n" + extra;
}

} // namespace

TEST_F(AppStateTest, AppearanceIsSavedAndApplied)
{
    AppState& st = start();
    st.shell()->setAppearance(QStringLiteral("dark"));
    EXPECT_EQ(st.shell()->appearance(), AppStateTypes::Appearance::dark);
    EXPECT_EQ(settings().text(SettingsKeys::appearance), QString("dark"));
    EXPECT_EQ(Vesperin::instance()->appearance(), "dark");
    st.shell()->setAppearance(QStringLiteral("system"));
    EXPECT_EQ(Vesperin::instance()->appearance(), "system");
    st.shell()->setAppearance(QStringLiteral("sepia")); // not a case: ignored
    EXPECT_EQ(st.shell()->appearance(), AppStateTypes::Appearance::system);
}

TEST_F(AppStateTest, SuperSpaceHeldByTheDesktopFallsBackToCtrlAltSpaceUntilItIsFree)
{
    AppState& st = start();
    QList<GlobalHotKey::Choice> registered;
    bool desktopHoldsIt = true;
    st.hotkeys()->registerHotkey = [&](GlobalHotKey::Choice c) {
        registered << c;
        return true;
    };
    st.hotkeys()->superSpaceTaken = [&] { return desktopHoldsIt; };
    st.shell()->setToastMsg(std::nullopt);

    st.hotkeys()->setHotkey(GlobalHotKey::Choice::commandSpace);
    EXPECT_TRUE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(registered, QList<GlobalHotKey::Choice>{GlobalHotKey::Choice::optionSpace});
    EXPECT_FALSE(st.shell()->toastMsg().has_value()); // the settings screen explains the conflict
    EXPECT_EQ(settings().text(SettingsKeys::globalHotkey), QString("commandSpace"));

    timers->advance(2000);
    EXPECT_TRUE(st.hotkeys()->hotkeyConflict());
    desktopHoldsIt = false;
    timers->advance(2000);
    EXPECT_FALSE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(registered.last(), GlobalHotKey::Choice::commandSpace);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Super+Space now opens Korvane"));
    const qsizetype calls = registered.size();
    timers->advance(10000); // the poll ended
    EXPECT_EQ(registered.size(), calls);
}

TEST_F(AppStateTest, ChoosingAnotherShortcutDuringAConflictEndsThePoll)
{
    AppState& st = start();
    int checks = 0;
    st.hotkeys()->registerHotkey = [](GlobalHotKey::Choice) { return true; };
    st.hotkeys()->superSpaceTaken = [&] {
        ++checks;
        return true;
    };
    st.hotkeys()->setHotkey(GlobalHotKey::Choice::commandSpace);
    ASSERT_TRUE(st.hotkeys()->hotkeyConflict());
    st.hotkeys()->setHotkey(GlobalHotKey::Choice::optionSpace);
    EXPECT_FALSE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(st.shell()->toastMsg(), QString("Ctrl+Alt+Space opens Korvane from anywhere"));
    const int before = checks;
    timers->advance(6000);
    EXPECT_EQ(checks, before);
    st.hotkeys()->setHotkey(QStringLiteral("off"));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Global shortcut turned off"));
}

TEST_F(AppStateTest, TheAutostartEntryFollowsLaunchAtLogin)
{
    auto autostart = std::make_shared<AutostartLoginItem>(home.configHome() + "/autostart", "/usr/bin/Korvane");
    AppServices sv = services();
    sv.loginItem = autostart;
    state = std::make_unique<AppState>(sv);
    AppState& st = *state;
    const QString entry = home.configHome() + "/autostart/korvane.desktop";

    st.shell()->setLaunchAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(st.shell()->launchAtLogin());
    EXPECT_EQ(settings().flag(SettingsKeys::loginDisabledByUser), true);
    st.shell()->setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(st.shell()->launchAtLogin());
    EXPECT_EQ(settings().flag(SettingsKeys::loginDisabledByUser), false);
    EXPECT_FALSE(st.shell()->toastFailure());

    // Another program's entry of that name is left alone: the switch stays
    // off and says why where it was asked, not only on the log.
    const QByteArray other = "[Desktop Entry]\nExec=/usr/bin/syncthing serve\n";
    ASSERT_TRUE(writeFile(entry, other));
    st.shell()->setLaunchAtLogin(true);
    EXPECT_FALSE(st.shell()->launchAtLogin());
    EXPECT_TRUE(st.shell()->toastFailure());
    const QString said = st.shell()->toastMsg().value_or(QString());
    EXPECT_TRUE(said.startsWith(QString::fromUtf8("Couldn’t turn on launch at login: ")) && said.contains("not Korvane"))
        << said.toStdString();
    EXPECT_EQ(readAll(entry), other);
}

// Every start points an enabled entry of Korvane's at the program that runs
// now, in one step and only when it names another; what the user turned
// off, and what another program made, stays as it is.
TEST_F(AppStateTest, EachStartKeepsTheAutostartEntryOnTheRunningProgram)
{
    // The running copy: a real file (a path with a space is quoted), and a
    // link to it that a user might have written instead.
    const QString program = home.root() + "/new build/bin/Korvane";
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\n"));
    const QString link = home.root() + "/bin/Korvane";
    ASSERT_TRUE(QDir().mkpath(home.root() + "/bin"));
    ASSERT_TRUE(QFile::link(program, link));
    const QString exec = "\"" + program + "\"";
    const QString old = "/home/me/old-build/bin/Korvane";
    const QString folder = home.configHome() + "/autostart";
    const QString entry = folder + "/korvane.desktop";
    // A user's own keys and the arguments stay when only the program changes.
    const QByteArray delay = "X-GNOME-Autostart-Delay=5\n[Desktop Action Ask]\nExec=/elsewhere/Korvane --ask\n";

    enum class Folder { writable, closed, failsBeforeRename };
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // the entry at start, none without
        bool turnedOffInKorvane;
        Folder folder;
        std::optional<QByteArray> after;
        bool launchAtLogin;
        const char* logged; // a log line holding this, or none when empty
    } cases[] = {
        { "no entry", std::nullopt, false, Folder::writable, autostartEntry(exec), true, "" },
        { "another copy's entry", autostartEntry(old, delay), false, Folder::writable, autostartEntry(exec, delay),
            true, "" },
        { "another copy's entry with arguments", "[Desktop Entry]\nExec=" + old.toUtf8() + " --hidden %U\n", false,
            Folder::writable, "[Desktop Entry]\nExec=" + exec.toUtf8() + " --hidden %U\n", true, "" },
        { "this program's entry", autostartEntry(exec, delay), false, Folder::writable, autostartEntry(exec, delay),
            true, "" },
        { "a link to this program", autostartEntry(link), false, Folder::writable, autostartEntry(link), true, "" },
        { "hidden on the desktop", autostartEntry(old, "Hidden=true\n"), false, Folder::writable,
            autostartEntry(old, "Hidden=true\n"), false, "" },
        { "switched off on the desktop",
            "[Desktop Entry]\nExec=" + old.toUtf8() + "\nX-GNOME-Autostart-enabled=false\n", false, Folder::writable,
            "[Desktop Entry]\nExec=" + old.toUtf8() + "\nX-GNOME-Autostart-enabled=false\n", false, "" },
        { "turned off in Korvane", std::nullopt, true, Folder::writable, std::nullopt, false, "" },
        { "turned off in Korvane, an entry left over", autostartEntry(old), true, Folder::writable, autostartEntry(old),
            true, "" },
        { "another program's entry", "[Desktop Entry]\nName=Sync\nExec=/usr/bin/syncthing serve\n", false,
            Folder::writable, "[Desktop Entry]\nName=Sync\nExec=/usr/bin/syncthing serve\n", false,
            "starts /usr/bin/syncthing, not Korvane" },
        { "a folder that cannot be written", autostartEntry(old), false, Folder::closed, autostartEntry(old), true,
            "could not be written" },
        { "a write that fails before it replaces the entry", autostartEntry(old), false, Folder::failsBeforeRename,
            autostartEntry(old), true, "it still starts /home/me/old-build/bin/Korvane" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.before)
            ASSERT_TRUE(writeFile(entry, *c.before));
        Settings().setBool(SettingsKeys::loginDisabledByUser, c.turnedOffInKorvane);
        std::optional<ClosedFolder> closed;
        if (c.folder == Folder::closed && !closed.emplace(folder).closed()) {
            // (A file system with neither permissions that hold for this user
            // nor the immutable flag; the failed write below still stands
            // for a folder that refuses the entry.)
            std::cout << "[     NOTE ] " << c.name << ": no way to close a folder here, the row is left out\n";
            continue;
        }
        int replaced = 0;
        AtomicFile::Options writes;
        writes.beforeCommit = [&](QSaveFile&) {
            ++replaced;
            return c.folder != Folder::failsBeforeRename;
        };
        AppServices sv = services();
        sv.loginItem = std::make_shared<AutostartLoginItem>(folder, program, writes);
        LogCapture log;
        state = std::make_unique<AppState>(sv);

        if (c.after)
            EXPECT_EQ(readAll(entry).toStdString(), c.after->toStdString());
        else
            EXPECT_FALSE(QFileInfo::exists(entry));
        // Rewritten only when it said something else.
        if (c.folder == Folder::writable)
            EXPECT_EQ(replaced, c.before != c.after ? 1 : 0);
        EXPECT_EQ(state->shell()->launchAtLogin(), c.launchAtLogin);
        const QStringList lines = log.lines().filter("LoginItem: ");
        if (*c.logged) {
            EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
            const QString line = lines.value(0);
            EXPECT_TRUE(line.contains(entry) && line.contains(c.logged)) << line.toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        }
        closed.reset();
        // No half-written temporary is left beside the entry.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QFileInfo::exists(entry) ? QStringList { "korvane.desktop" } : QStringList {})
            << left.join(", ").toStdString();
    }
}

TEST_F(AppStateTest, AiSwitchAndFolderAccessProbe)
{
    AppState& st = start();
    st.enrichment()->setAIFeatures(false);
    EXPECT_FALSE(st.enrichment()->aiFeaturesEnabled());
    EXPECT_EQ(settings().flag(SettingsKeys::aiFeatures), false);
    EXPECT_EQ(st.shell()->toastMsg(), QString("On-device model features off"));
    st.enrichment()->setAIFeatures(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString("On-device model features on"));

    EnrichmentState::setCloudDownloadAllowed(true);
    EXPECT_TRUE(EnrichmentState::cloudDownloadAllowed());
    EnrichmentState::setCloudDownloadAllowed(false);
    EXPECT_FALSE(EnrichmentState::cloudDownloadAllowed());
}

// What the bar and Home read of the on-device model: whether it can run here
// at all, and its state, asked afresh on every call.
TEST_F(AppStateTest, TheOnDeviceModelsStateFollowsTheSwitchAndTheModel)
{
    AppState& st = start();
    EXPECT_TRUE(st.aiCapable());
    struct Case {
        bool featuresOn;
        bool modelReady;
        const char* state;
    } cases[] = {{true, true, "available"}, {true, false, "modelNotReady"}, {false, true, "turnedOff"},
                 {false, false, "turnedOff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        st.enrichment()->setAIFeatures(c.featuresOn);
        llm->isAvailable = c.modelReady;
        EXPECT_EQ(st.llmAvailability(), c.state);
    }
    stop();

    adjustServices = [](AppServices& s) { s.onDeviceCapable = false; };
    AppState& off = start();
    llm->isAvailable = true;
    EXPECT_FALSE(off.aiCapable());
    EXPECT_EQ(off.llmAvailability(), "deviceNotEligible") << "whatever is installed";
}
