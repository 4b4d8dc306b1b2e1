// What Slack sync (SlackState) reaches of the rest of the application: the
// keyring, the browser, the folder panel, the systemd timer, the index
// sources and the scanner.
#include "Model/AppState/AppState.h"

#include "Model/Models/Format.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackSyncSchedule.h"
#include "Model/Slack/SlackTokenProvider.h"
#include "Platform/Desktop/SleepInhibitor.h"

#include <QDesktopServices>
#include <QtConcurrent/QtConcurrentRun>

SlackState* AppState::makeSlack()
{
    SlackState::Services s;
    s.keychain = m_services.slackKeychain;
    s.accounts = m_services.slack;
    s.tokens = std::make_shared<SlackTokenProvider>(*s.keychain);
    s.openURL = [this](const QUrl& url) {
        return m_fileActions->openExternalURL ? m_fileActions->openExternalURL(url) : QDesktopServices::openUrl(url);
    };
    s.prompter = m_prompts;
    s.updateSchedule = [](bool enabled) {
        // systemctl is a child process: never on the main thread.
        (void)QtConcurrent::run([enabled] { SlackScheduleLauncher().updateRegistration(enabled); });
    };
    s.holdAwake = [](const QString& reason) { return SleepInhibitor().hold(reason); };
    s.abbreviate = [](const QString& path) { return abbreviatedPath(path); };
    s.sources.roots = [this] { return m_sources->roots(); };
    s.sources.setRoots = [this](const QList<SuggestedRoot>& roots) { m_sources->setRoots(roots); };
    s.sources.saveRoots = [this] { m_sources->saveRoots(); };
    s.sources.indexFolder = [this](const QString& path) { m_sources->indexFolder(path, false); };
    s.sources.scanning = [this] { return m_sources->scanning(); };
    s.sources.indexingFolder = [this] { return m_sources->indexingFolder(); };

    using SlackMapEdits::typedValues;
    auto* slack = new SlackState(featureContext(), std::move(s), typedValues<SlackConnection>(m_slackConnections),
                                 typedValues<SlackWorkspaceSettings>(m_slackWorkspaces), this);
    // AppState's own maps (the Home card and the "Stay local" line read
    // them) follow the Slack state.
    connect(slack, &SlackState::connectionsChanged, this,
            [this, slack] { setSlackConnections(SlackMapEdits::variantValues(slack->connections())); });
    connect(slack, &SlackState::workspacesChanged, this,
            [this, slack] { setSlackWorkspaces(SlackMapEdits::variantValues(slack->workspaces())); });
    return slack;
}
