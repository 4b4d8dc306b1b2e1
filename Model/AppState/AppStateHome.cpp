// The home screen's figures and cards, and what the guide's texts learn of
// the application: whether an external drive is attached and whether anything
// set up sends data off this computer.
#include "Model/AppState/AppState.h"
#include "Model/Models/OnDeviceAvailability.h"

HomeState::Services AppState::homeServices()
{
    HomeState::Services s;
    s.refreshFigures = [this] {
        trace("refreshIndexStats");
        m_statistics->refreshIndexStats();
        run("refreshGlacier", m_compression, &CompressState::refreshGlacier);
        run("refreshExternalDrives", m_drives, &DriveState::refreshExternalDrives);
    };
    s.cloudDriveMounted = [this] { return !m_cloud->cloudMounted().isEmpty(); };
    s.slack = m_slack;
    s.shell = m_shell;
    return s;
}

void AppState::wireHome()
{
    const auto drives = [this] { m_home->setHasExternalDrive(!m_drives->externalDrives().isEmpty()); };
    const auto offComputer = [this] { m_home->recheckOffComputer(); };
    // "Prep for AI" is locked where the on-device model cannot run at all.
    const auto prepLock = [this] {
        m_home->setPrepLockReason(aiCapable() ? QString() : OnDeviceAvailability::message(llmAvailability()));
    };
    bag << connect(m_shell, &ShellState::screenChanged, m_home, prepLock);
    bag << connect(m_drives, &DriveState::externalDrivesChanged, m_home, drives);
    bag << connect(m_cloud, &CloudState::cloudMountedChanged, m_home, offComputer);
    bag << connect(m_slack, &SlackState::connectionsChanged, m_home, offComputer);
    // The engines' configuration has no signal of its own; the guide and the
    // home screen read it afresh when they show.
    bag << connect(m_shell, &ShellState::screenChanged, m_home, offComputer);
    bag << connect(m_shell, &ShellState::showWalkthroughChanged, m_home, offComputer);
    drives();
    offComputer();
    prepLock();
}
