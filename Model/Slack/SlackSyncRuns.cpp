// Sync runs: one workspace, all of them, the scheduled ones, and the reload.
#include "Model/Slack/SlackState.h"

void SlackState::saveSlackChannelsAndSync(const QString&) {}
void SlackState::syncSlackFiles(const QString&) {}
void SlackState::syncAllSlackWorkspaces() {}
void SlackState::runDueSlackSyncs() { emit dueSyncsFinished(); }
void SlackState::refreshSlackFileSync() {}
void SlackState::performSlackSync(const QString&, bool, std::function<void(bool)> done)
{
    if (done)
        done(false);
}
void SlackState::recordSlackSyncFailure(const QString&, const QString&, bool) {}
void SlackState::registerSlackRoot(const QString&, const SlackConnection&, std::optional<int>) {}
void SlackState::indexSlackRootAndWait(const QString&, std::function<void()> done)
{
    if (done)
        done();
}
