// A Slack state over a temporary home: connections in an in-memory keyring,
// settings in the home's settings file, a fake Slack on loopback, a scripted
// folder panel, recorded browser links, timer registrations, wake locks and
// toasts, manual timers, and index sources kept in memory (indexing one
// records the path and "scans" while `scanning` is set).
#pragma once

#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackState.h"
#include "Model/Slack/SlackStoredAccounts.h"
#include "Model/Slack/SlackTokenProvider.h"
#include "Model/Slack/SlackWorkspaceStore.h"
#include "Platform/Settings.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/Slack/FakeSlackServer.h"
#include "tests/Slack/MemoryKeyring.h"
#include "tests/Slack/SlackSamples.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

class SlackStateTest : public ::testing::Test {
protected:
    // A connection to the fake Slack's workspace `teamID`, with a token that
    // does not expire.
    static SlackConnection connection(const QString& teamID, const QString& teamName)
    {
        return SlackSamples::connection(teamID, teamName);
    }

    // Stores connections (keyring) and settings (settings file) as an earlier
    // run left them.
    void store(const QList<SlackConnection>& connections, const QList<SlackWorkspaceSettings>& settingsList = {})
    {
        SlackKeychain keychain(keyring, settings);
        for (const SlackConnection& c : connections)
            keychain.save(c);
        SlackWorkspaceStore::Workspaces all;
        for (const SlackWorkspaceSettings& w : settingsList)
            all.insert(w.teamID, w);
        if (!all.isEmpty())
            SlackWorkspaceStore::save(all, settings);
    }

    // The state as the application makes it: what the keyring and the
    // settings file hold at start.
    SlackState& make()
    {
        keychain = std::make_shared<SlackKeychain>(keyring, settings);
        accounts = std::make_shared<SlackStoredAccounts>(keychain);
        SlackOAuth::Options oauth;
        oauth.apiBase = server.apiBase();
        oauth.now = [this] { return now; };
        tokens = std::make_shared<SlackTokenProvider>(*keychain, oauth);

        FeatureContext context;
        context.settings = &settings;
        context.timers = timers.get();
        context.clock = [this] { return now; };
        context.toast = [this](const QString& m) { toasts << m; };

        SlackState::Services s;
        s.keychain = keychain;
        s.accounts = accounts;
        s.tokens = tokens;
        s.api.base = server.apiBase();
        s.api.wait = [](double) { return true; };
        s.oauth = oauth;
        s.authorizePage = server.url(QStringLiteral("/oauth/v2/authorize"));
        s.openURL = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        s.prompter = &prompter;
        s.updateSchedule = [this](bool on) { schedules << on; };
        s.holdAwake = [this](const QString& reason) -> std::function<void()> {
            awake << reason;
            return [this] { ++released; };
        };
        s.abbreviate = [this](const QString& path) {
            const QString h = home.home();
            return path.startsWith(h) ? QStringLiteral("~") + path.mid(h.size()) : path;
        };
        s.sources.roots = [this] { return roots; };
        s.sources.setRoots = [this](const QList<SuggestedRoot>& r) { roots = r; };
        s.sources.saveRoots = [this] { ++rootSaves; };
        s.sources.indexFolder = [this](const QString& path) {
            indexed << path;
            indexing = path;
            if (scanOnIndex)
                scanning = true;
        };
        s.sources.scanning = [this] { return scanning; };
        s.sources.indexingFolder = [this] { return indexing; };

        const QVariantMap stored = accounts->loadConnections();
        state = std::make_unique<SlackState>(
            context, s, SlackMapEdits::typedValues<SlackConnection>(stored),
            SlackMapEdits::typedValues<SlackWorkspaceSettings>(accounts->loadWorkspaces(stored, settings)));
        return *state;
    }

    // Waits for the next toast (after those seen so far).
    bool nextToast(int ms = 20000)
    {
        const qsizetype seen = toasts.size();
        return waitUntil([&] { return toasts.size() > seen; }, ms);
    }

    // The reload as the Sources screen asks for it (the keyring is asked
    // without waiting), until it has taken the answer.
    bool reloadAndWait(SlackState& st)
    {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(&st, &SlackState::reloaded, [&done] { done = true; });
        st.refreshSlackFileSync();
        const bool ok = waitUntil([&] { return done; }, 5000);
        QObject::disconnect(c);
        return ok;
    }

    TempHome home;
    Settings settings;
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    std::shared_ptr<SlackKeychain> keychain;
    std::shared_ptr<SlackStoredAccounts> accounts;
    std::shared_ptr<SlackTokenProvider> tokens;
    FakeSlackServer server;
    ScriptedPrompter prompter;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(9, 30));

    QStringList toasts;
    QList<QUrl> opened;
    QList<bool> schedules;
    QStringList awake;
    int released = 0;
    QList<SuggestedRoot> roots;
    int rootSaves = 0;
    QStringList indexed;
    bool scanning = false;
    // Indexing a folder starts a scan (until the test ends it).
    bool scanOnIndex = false;
    std::optional<QString> indexing;

    std::unique_ptr<SlackState> state;
};
