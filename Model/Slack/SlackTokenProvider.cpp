/*
 * Holds the newest connection of each workspace and lets one caller at a time renew it. The first
 * caller to find the token expiring enters a Renewal in m_refreshes, runs the refresh without the
 * lock and publishes the outcome through the promise; later callers find that entry and wait on
 * its future. Forgetting a workspace takes the entry away, which is how the renewing caller learns
 * that its result must be dropped.
 */
#include "Model/Slack/SlackTokenProvider.h"

#include "Model/Slack/SlackKeychain.h"

#include <QLoggingCategory>

#include <atomic>
#include <future>

namespace {
Q_LOGGING_CATEGORY(lcSlackTokens, "korvane.slack.tokens")
} // namespace

// Shared ownership keeps this alive for the starter and the waiters after forget has taken it out
// of the table. The promise must be fulfilled exactly once, or the waiters never get an outcome.
struct SlackTokenProvider::Renewal {
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    std::promise<SlackResult<SlackConnection>> promise;
    std::shared_future<SlackResult<SlackConnection>> outcome = promise.get_future().share();
    int waiting = 1; // the caller that started it
};

SlackTokenProvider::SlackTokenProvider(SlackKeychain& keychain, SlackOAuth::Options oauth)
    : m_keychain(keychain), m_oauth(std::move(oauth))
{
}

SlackTokenProvider::~SlackTokenProvider()
{
    QMutexLocker lock(&m_lock);
    for (const auto& renewal : std::as_const(m_refreshes))
        renewal->cancel->store(true);
}

SlackTokenProvider& SlackTokenProvider::shared()
{
    static SlackTokenProvider provider(SlackKeychain::shared());
    return provider;
}

bool SlackTokenProvider::expiring(const SlackConnection& connection) const
{
    if (!connection.expiresAt)
        return false;
    const QDateTime now = m_oauth.now ? m_oauth.now() : QDateTime::currentDateTimeUtc();
    // With 299,999 ms left the token is renewed; with exactly 300,000 ms it is not. A token
    // already past its expiry gives a negative number and is renewed too.
    return now.msecsTo(*connection.expiresAt) < qint64(minimumLifetime) * 1000;
}

SlackResult<SlackConnection> SlackTokenProvider::valid(const SlackConnection& connection)
{
    const QString team = connection.teamID;
    QMutexLocker lock(&m_lock);
    // A newer connection the provider already holds wins over the caller's.
    const SlackConnection current = m_latest.value(team, connection);
    if (!expiring(current)) {
        m_latest.insert(team, current);
        return current;
    }

    if (const std::shared_ptr<Renewal> running = m_refreshes.value(team)) {
        ++running->waiting;
        // The renewing caller needs this lock to finish, so waiting while holding it would
        // deadlock.
        lock.unlock();
        SlackResult<SlackConnection> shared = running->outcome.get();
        lock.relock();
        --running->waiting;
        return shared;
    }

    const auto renewal = std::make_shared<Renewal>();
    m_refreshes.insert(team, renewal);
    // The entry is in the table before the lock is released, so no second caller can start a
    // renewal for this team. Other workspaces and forget can proceed during the network request.
    lock.unlock();

    SlackOAuth::Options options = m_oauth;
    options.cancel = renewal->cancel;
    SlackResult<SlackConnection> renewed = SlackOAuth::refresh(current, options);

    lock.relock();
    // Compares the pointer, not mere presence: after a forget another caller may have started a
    // new renewal for the same team, and that entry must stay.
    const bool forgotten = m_refreshes.value(team) != renewal;
    if (!forgotten)
        m_refreshes.remove(team);
    // A failed refresh takes neither branch: m_latest keeps the old connection, and the next call
    // starts a new renewal.
    if (renewed && forgotten) {
        // Disconnected meanwhile: the new pair must not bring the workspace
        // back into the keyring.
        renewed = SlackFailure::cancelled();
    } else if (renewed) {
        m_latest.insert(team, renewed.value());
        // Written under the lock, so a disconnect that forgets the
        // workspace cannot be overtaken by this write.
        const auto saved = m_keychain.save(renewed.value());
        if (!saved.ok)
            qCWarning(lcSlackTokens) << "The renewed Slack connection of" << team
                                     << "could not be stored:" << saved.error;
    }
    --renewal->waiting;
    renewal->promise.set_value(renewed);
    return renewed;
}

void SlackTokenProvider::remember(const SlackConnection& connection)
{
    QMutexLocker lock(&m_lock);
    m_latest.insert(connection.teamID, connection);
}

void SlackTokenProvider::forget(const std::optional<QString>& teamID)
{
    if (!teamID)
        return;
    QMutexLocker lock(&m_lock);
    m_latest.remove(*teamID);
    if (const std::shared_ptr<Renewal> renewal = m_refreshes.take(*teamID))
        renewal->cancel->store(true);
}

std::optional<SlackConnection> SlackTokenProvider::latest(const QString& teamID) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_latest.constFind(teamID);
    return it == m_latest.cend() ? std::nullopt : std::optional<SlackConnection>(*it);
}

int SlackTokenProvider::waiting(const QString& teamID) const
{
    QMutexLocker lock(&m_lock);
    const std::shared_ptr<Renewal> renewal = m_refreshes.value(teamID);
    return renewal ? renewal->waiting : 0;
}
