// What Slack sync (SlackState) reaches of the rest of the application: the
// keyring, the browser, the folder panel, the systemd timer, the index
// sources and the scanner.
#include "Model/AppState/AppState.h"

#include "Model/Models/Format.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackKeychain.h"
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

    // The connections come when the keyring answers (readInitialState).
    auto* slack = new SlackState(featureContext(), std::move(s), {}, {}, this);
    // The "Stay local" line names Slack sync while a workspace is set up.
    connect(slack, &SlackState::workspacesChanged, m_preferences, &SettingsState::refreshStayLocal);
    return slack;
}
