// Slack's Web API for one access token: the workspace's conversations (named
// and sorted for the channel picker), the files of one conversation, and
// file downloads. Knows nothing of workspaces, settings or folders.
//
// Every operation blocks until it is done, answering through the calling
// thread's own event loop, so callers run it from a background task (or,
// in tests, on a thread whose loop also serves a fake Slack).
//
// The token goes only where it belongs: to the Web API base, and to https
// addresses of Slack's own hosts (slack.com and its subdomains). It is never
// sent on across a redirect to another host; such a redirect is followed
// without it. A base other than Slack's is accepted only on the loopback
// interface (the tests' fake Slack).
#pragma once

#include "Model/Slack/SlackDateRange.h"
#include "Model/Slack/SlackRecords.h"
#include "Model/Slack/SlackResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SlackAPIClient {
public:
    // Setting it ends the running operation with a cancellation.
    using CancelFlag = std::shared_ptr<std::atomic_bool>;
    // Sleeps `seconds` before a retry; false when cancelled meanwhile.
    using Wait = std::function<bool(double seconds)>;

    struct Options {
        QUrl base;             // empty: defaultBase()
        Wait wait;             // empty: a real sleep that watches `cancel`
        CancelFlag cancel;
        int timeoutMs = 60000; // the longest silence of a transfer
    };

    static constexpr int retriesAfterRateLimit = 2;

    // "https://slack.com/api/".
    static QUrl slackBase();
    // $KORVANE_SLACK_API_BASE when it names a loopback address, else Slack's.
    static QUrl defaultBase();

    explicit SlackAPIClient(QString token);
    SlackAPIClient(QString token, Options options);

    // Every conversation of the four kinds, archived ones included, sorted:
    // direct messages, group direct messages, public channels, private
    // channels, each by name (locale-aware, case-insensitive).
    SlackResult<QList<SlackChannel>> listChannels();
    // Every file of a conversation in Slack's order, within `range` when given.
    SlackResult<QList<SlackRemoteFile>> listFiles(const QString& channelID,
                                                   const std::optional<SlackDateRange>& range);
    // The file's bytes at `destination` (missing folders made). The body is
    // written to a temporary file beside it that replaces the destination
    // only once it is complete; a failed download leaves it untouched.
    SlackDone download(const SlackRemoteFile& file, const QString& destination);

    // Whether a request to `url` may carry the token.
    bool tokenAllowed(const QUrl& url) const;
    // The pause before a retry for a Retry-After header (absent: 1 second):
    // a decimal number clamped to 1..60 seconds; anything else 1 second.
    static double retryWait(const std::optional<QByteArray>& retryAfter);

    using Query = QList<QPair<QString, QString>>;
    // One Web API call: the answer's body, or why there is none.
    SlackResult<QByteArray> apiData(const QString& method, const Query& query);
    // User id -> display name for every member of the workspace.
    SlackResult<QHash<QString, QString>> listPeople();

private:
    QString m_token;
    Options m_options;
};
