// Signing in, disconnecting, conversation lists and settings edits.
//
// The code exchange, the token renewal and the conversation listing block
// their thread, so they run on the thread pool; their results come back to
// the main thread through postBack, where every published value changes.
#include "Model/Slack/SlackState.h"

#include "Model/Models/PostBack.h"
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackSyncSchedule.h"
#include "Model/Slack/SlackTokenProvider.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace SlackMapEdits;

// ---- Signing in ----

void SlackState::connectSlack()
{
    // A sign-in still waiting for the browser gives way to this one, silently.
    if (oauthWaiter) {
        // The waiter is taken out of the member before it is called, so nothing it sets off can
        // find it there and call it twice. It runs while `m_oauthAttemptID` still names the old
        // attempt: its `endSignIn` turns the connecting state off, and the new attempt turns it on
        // again below.
        auto waiting = std::move(oauthWaiter);
        oauthWaiter = nullptr;
        waiting(std::nullopt);
    }
    // This id says which attempt owns the connecting state. `endSignIn` and `finishSignIn` compare
    // their own id with it, so a late result of an earlier attempt does not switch the state off
    // under a newer one.
    const QUuid attempt = QUuid::createUuid();
    m_oauthAttemptID = attempt;
    // One flag per attempt, shared by the waiter, the exchange on the pool and the result posted
    // back. The member holds the newest one, which is the flag `cancelSlackConnect` sets.
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_oauthCancel = cancel;
    setConnecting(true);

    // The random value goes out in the link and is kept in the waiter, where
    // `SlackOAuth::callback` gets it again along with the address that came back. That ties the
    // browser's answer to this attempt.
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Only the challenge goes into the browser's link. The verifier stays in the waiter until the
    // exchange, which presents it together with the code.
    const SlackResult<SlackOAuth::PKCE> pkce = SlackOAuth::makePKCE();
    if (!pkce) {
        endSignIn(attempt, pkce.failure());
        return;
    }
    const QUrl page = m_services.authorizePage.isEmpty() ? SlackOAuth::defaultAuthorizePage()
                                                         : m_services.authorizePage;
    const SlackResult<QUrl> link = SlackOAuth::authorizeURL(state, pkce->challenge, std::nullopt, page);
    if (!link) {
        endSignIn(attempt, link.failure());
        return;
    }
    if (m_services.openURL)
        m_services.openURL(link.value());
    m_context.flashToast(QStringLiteral("Finish connecting Slack in your browser"));

    const QString verifier = pkce->verifier;
    // The second half of the sign-in, run when the browser's answer arrives. An empty `callback`
    // means the attempt was given up, and ends it without a toast. Every path leads to `endSignIn`
    // or, through the exchange, to one of `endSignIn` and `finishSignIn`.
    oauthWaiter = [this, attempt, state, verifier, cancel](std::optional<QUrl> callback) {
        if (!callback || cancel->load()) {
            endSignIn(attempt, std::nullopt);
            return;
        }
        const SlackResult<QString> code = SlackOAuth::callback(*callback, state);
        if (!code) {
            endSignIn(attempt, code.failure());
            return;
        }
        SlackOAuth::Options options = m_services.oauth;
        options.cancel = cancel;
        (void)QtConcurrent::run([self = QPointer<SlackState>(this), attempt, cancel, options,
                                 code = code.value(), verifier] {
            // On a pool thread from here: the work uses only the values it captured. `self` is not
            // followed here but handed to `postBack`, because the state object may be gone before
            // Slack answers.
            SlackResult<SlackConnection> connection = SlackOAuth::exchange(code, verifier, options);
            postBack<SlackState>(self, [attempt, cancel, connection = std::move(connection)](SlackState& st) {
                // Cancelled while Slack answered: the sign-in ends without a trace.
                if (cancel->load() || (!connection && connection.failure().isCancellation()))
                    st.endSignIn(attempt, std::nullopt);
                else if (!connection)
                    st.endSignIn(attempt, connection.failure());
                else
                    st.finishSignIn(attempt, connection.value());
            });
        });
    };
}

// Ends an attempt that stored nothing: silently when it was cancelled
// (no failure), else with the failure's sentence.
void SlackState::endSignIn(const QUuid& attempt, const std::optional<SlackFailure>& failure)
{
    // A superseded attempt still reports its failure below, but leaves the connecting state to the
    // attempt that replaced it.
    if (m_oauthAttemptID == attempt)
        setConnecting(false);
    if (failure)
        m_context.flashFailure(failure->description());
}

// Stores a connection that has just been granted, on the main thread: keyring, published
// connections, workspace settings, token provider, and last the conversation list. An attempt that
// has been superseded meanwhile is stored as well; only the connecting state depends on the id.
void SlackState::finishSignIn(const QUuid& attempt, const SlackConnection& connection)
{
    const QString team = connection.teamID;
    // The keyring may refuse (locked, absent): the connection still works
    // until Korvane quits, and the user learns that it will not last.
    const bool kept = !m_services.keychain || m_services.keychain->save(connection).ok;
    setConnections(with(m_connections, team, connection));

    Workspaces all = m_workspaces;
    const auto existing = all.constFind(team);
    if (existing == all.constEnd()) {
        all.insert(team, SlackWorkspaceSettings::make(connection, nullptr, m_context.now()));
    } else {
        // A reconnect keeps the choices and takes the new name and user.
        SlackWorkspaceSettings w = *existing;
        w.teamName = connection.teamName;
        w.userID = connection.userID;
        w.scopeVersion = SlackWorkspaceSettings::currentScopeVersion;
        all.insert(team, w);
    }
    setWorkspaces(all);
    saveWorkspaces();
    // Told before the fetch at the end, which asks the same provider for a valid token.
    if (m_services.tokens)
        m_services.tokens->remember(connection);

    if (m_oauthAttemptID == attempt)
        setConnecting(false);
    QString message = QStringLiteral("Connected to ") + connection.teamName;
    if (!kept)
        message += QStringLiteral(
            " — the login keyring did not keep the sign-in, so connect again after Korvane restarts");
    m_context.flashToast(message, kept ? ToastKind::note : ToastKind::failure);
    // Called directly, not through `loadSlackChannels`, so a list already loading for this team
    // does not stop it; `true` opens the channel picker once the list is there.
    fetchSlackChannels(team, true);
}

// Covers both stages of a sign-in. While the browser is awaited, the waiter is called empty and
// ends the attempt; once the exchange runs there is no waiter, and the flag makes the posted
// result end silently. The flag is set first, so it holds in either case.
void SlackState::cancelSlackConnect()
{
    if (m_oauthCancel)
        m_oauthCancel->store(true);
    if (oauthWaiter) {
        auto waiting = std::move(oauthWaiter);
        oauthWaiter = nullptr;
        waiting(std::nullopt);
    }
    setConnecting(false);
}

// ---- Disconnecting ----

void SlackState::disconnectSlack(const QString& teamID)
{
    // The name is read before the settings are removed, since the closing toast needs it.
    const auto settings = m_workspaces.constFind(teamID);
    const QString name = settings != m_workspaces.constEnd() ? settings->teamName : QStringLiteral("Slack");

    if (m_services.keychain)
        m_services.keychain->clear(teamID);

    // Taking the connection out also settles work still running: a token check or conversation
    // list that comes back later looks for the team here and, not finding it, stores nothing.
    setConnections(without(m_connections, teamID));
    setWorkspaces(without(m_workspaces, teamID));
    setChannelsByTeam(without(m_channelsByTeam, teamID));
    setLoadingTeams(without(m_loadingTeams, teamID));
    setSyncingTeams(without(m_syncingTeams, teamID));
    setSyncProgressByTeam(without(m_syncProgressByTeam, teamID));
    setSyncErrorsByTeam(without(m_syncErrorsByTeam, teamID));
    if (m_pickerTeamID == teamID)
        setPickerTeamID(QString());

    saveWorkspaces();
    // Asked after the workspace is gone, so its schedule no longer counts.
    if (m_services.updateSchedule)
        m_services.updateSchedule(hasEnabledSchedules());
    if (m_services.tokens)
        m_services.tokens->forget(teamID);
    m_context.flashToast(name + QStringLiteral(" disconnected — downloaded files remain on this computer"));
}

// ---- Conversation lists ----

void SlackState::loadSlackChannels(const QString& teamID)
{
    if (!m_connections.contains(teamID) || m_loadingTeams.contains(teamID))
        return;
    fetchSlackChannels(teamID, false);
}

// Works in two background steps, the token check and then the listing, with the team marked as
// loading throughout. Both a failure of the first and any outcome of the second end in `finish`,
// which clears the mark.
void SlackState::fetchSlackChannels(const QString& teamID, bool openPicker)
{
    setLoadingTeams(withItem(m_loadingTeams, teamID));
    setSyncErrorsByTeam(without(m_syncErrorsByTeam, teamID));

    // Takes the state as a parameter instead of capturing `this`, because it is carried through
    // the pool and may run only if the object is still there.
    auto finish = [teamID, openPicker](SlackState& st, const SlackResult<QList<SlackChannel>>& listed) {
        // Cleared before the early return below, so a dropped result does not leave the team
        // marked as loading, which would make `loadSlackChannels` refuse it.
        st.setLoadingTeams(without(st.m_loadingTeams, teamID));
        // Disconnected while the list came: nothing of it is kept. (A
        // refused token also removes the connection, but keeps the settings
        // and wants its error shown.)
        if (listed ? !st.m_connections.contains(teamID)
                   : !st.m_connections.contains(teamID) && !st.m_workspaces.contains(teamID))
            return;
        if (listed) {
            st.setChannelsByTeam(with(st.m_channelsByTeam, teamID, listed.value()));
            if (openPicker)
                st.setPickerTeamID(teamID);
        } else {
            st.setSyncErrorsByTeam(with(st.m_syncErrorsByTeam, teamID, listed.failure().description()));
        }
    };

    validSlackConnection(teamID, [this, finish](const SlackResult<SlackConnection>& connection) {
        if (!connection) {
            finish(*this, connection.failure());
            return;
        }
        SlackAPIClient::Options options = m_services.api;
        // The listing gets a flag of its own in its copy of the options, apart from any the shared
        // ones hold. Nothing here sets it: a disconnect is handled by `finish` dropping the list.
        options.cancel = std::make_shared<std::atomic_bool>(false);
        (void)QtConcurrent::run([self = QPointer<SlackState>(this), finish, options,
                                 token = connection->accessToken] {
            SlackResult<QList<SlackChannel>> listed = SlackAPIClient(token, options).listChannels();
            postBack<SlackState>(self, [finish, listed = std::move(listed)](SlackState& st) { finish(st, listed); });
        });
    });
}

// Hands `done` a connection whose token has been checked, renewed if need be, or the reason there
// is none. `done` runs before this returns when there is no connection or no token provider,
// otherwise later on the main thread, so callers must cope with both.
void SlackState::validSlackConnection(const QString& teamID,
                                      std::function<void(const SlackResult<SlackConnection>&)> done)
{
    const auto stored = m_connections.constFind(teamID);
    if (stored == m_connections.constEnd() || !m_services.tokens) {
        done(SlackSyncError::notConnected());
        return;
    }
    (void)QtConcurrent::run([self = QPointer<SlackState>(this), tokens = m_services.tokens, teamID,
                             connection = *stored, done = std::move(done)] {
        SlackResult<SlackConnection> valid = tokens->valid(connection);
        postBack<SlackState>(self, [teamID, done, valid = std::move(valid)](SlackState& st) {
            if (!valid) {
                // Only Slack's refusal of the token ends the connection; a busy
                // or unreachable Slack leaves it for the next try.
                const SlackSyncError* e = valid.failure().slack();
                // `slack()` gives null for a failure of another sort, hence the test before
                // `kind()`. The workspace settings are left in place, which is what lets `finish`
                // show the error.
                if (e && e->kind() == SlackSyncError::Kind::reconnectRequired) {
                    if (st.m_services.keychain)
                        st.m_services.keychain->clear(teamID);
                    st.setConnections(without(st.m_connections, teamID));
                    st.setChannelsByTeam(without(st.m_channelsByTeam, teamID));
                }
                done(valid.failure());
                return;
            }
            // Disconnected while the token was checked: it stays disconnected.
            const auto current = st.m_connections.constFind(teamID);
            if (current == st.m_connections.constEnd()) {
                done(SlackSyncError::notConnected());
                return;
            }
            // Differs only when the check brought back something new, such as a renewed token; an
            // unchanged connection costs no keyring write and no change of the published map.
            if (!(*current == valid.value())) {
                if (st.m_services.keychain)
                    st.m_services.keychain->save(valid.value());
                st.setConnections(with(st.m_connections, teamID, valid.value()));
            }
            done(valid.value());
        });
    });
}

// ---- Settings edits ----

void SlackState::toggleSlackChannel(const QString& channelID, const QString& teamID)
{
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) {
        // `remove` tells whether the id was there, so one lookup decides: with A and B selected,
        // toggling A leaves B, and toggling it again inserts A.
        if (!w.selectedChannelIDs.remove(channelID))
            w.selectedChannelIDs.insert(channelID);
    });
}

void SlackState::setSlackChannelSelection(const QStringList& channelIDs, bool selected, const QString& teamID)
{
    // Unlike the toggle, repeating this changes nothing: selecting A and B when A is already
    // selected gives A and B.
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) {
        for (const QString& id : channelIDs) {
            if (selected)
                w.selectedChannelIDs.insert(id);
            else
                w.selectedChannelIDs.remove(id);
        }
    });
}

void SlackState::chooseSlackDownloadDestination(const QString& teamID)
{
    if (!m_services.prompter)
        return;
    Prompt panel = Prompt::open(QStringLiteral("Choose where Slack files will be downloaded"),
                                QStringLiteral("Korvane will create a “Korvane Slack” folder inside this location."),
                                Prompt::Pick::folders, false);
    panel.createFolders = true;
    const auto settings = m_workspaces.constFind(teamID);
    if (settings != m_workspaces.constEnd() && settings->downloadDestinationPath)
        panel.folder = *settings->downloadDestinationPath;
    // The answer may come after the state object is gone, hence the guarded pointer. A dismissed
    // prompt or an empty answer keeps the present folder.
    m_services.prompter->ask(panel, [self = QPointer<SlackState>(this), teamID](const PromptAnswer& answer) {
        if (self && answer.confirmed() && !answer.paths.isEmpty())
            self->setSlackDownloadDestination(answer.paths.first(), teamID);
    });
}

void SlackState::setSlackDownloadDestination(const QString& path, const QString& teamID)
{
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) { w.downloadDestinationPath = path; });
}

void SlackState::setSlackDatePrecision(SlackDatePrecision precision, const QString& teamID)
{
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) { w.datePrecision = precision; });
}

void SlackState::setSlackDateStart(const QDateTime& date, const QString& teamID)
{
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) { w.dateStart = date; });
}

void SlackState::setSlackDateEnd(const QDateTime& date, const QString& teamID)
{
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) { w.dateEnd = date; });
}

void SlackState::setSlackAutoSyncFrequency(SlackAutoSyncFrequency frequency, const QString& teamID)
{
    const QDateTime now = m_context.now();
    editWorkspace(teamID, [&](SlackWorkspaceSettings& w) {
        w.autoSyncFrequency = frequency;
        // Counted from the moment of the choice, not from the last sync, so picking a frequency
        // again starts its interval anew.
        w.nextSyncAt = slackAutoSyncNextDate(frequency, now);
        if (frequency == SlackAutoSyncFrequency::off)
            w.lastAutoSyncError.reset();
    });
    // Also without settings: the timer follows whatever is stored now.
    if (m_services.updateSchedule)
        m_services.updateSchedule(hasEnabledSchedules());
}

void SlackState::setSlackDatePrecisionText(const QString& precision, const QString& teamID)
{
    // Text that names no known precision changes nothing.
    if (const std::optional<SlackDatePrecision> p = slackDatePrecisionFromText(precision))
        setSlackDatePrecision(*p, teamID);
}

void SlackState::setSlackAutoSyncFrequencyText(const QString& frequency, const QString& teamID)
{
    // Unknown text is ignored here too, and then the schedule is not updated either.
    if (const std::optional<SlackAutoSyncFrequency> f = slackAutoSyncFrequencyFromText(frequency))
        setSlackAutoSyncFrequency(*f, teamID);
}
