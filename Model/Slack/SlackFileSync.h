// Brings the files shared in chosen conversations of one Slack workspace onto
// the local disk:
//
//   <destination>/Korvane Slack/<team>-<team id>/Files/<conversation>/<file id>--<name>
//
// with the workspace folder's ".slack-sync.json" manifest recording what the
// last complete run put where. A run lists every file first (each file once,
// in the first conversation that lists it), then handles them newest first:
// a copy already on disk (at its place, where the manifest last put it, or
// directly in "Files") is kept or moved into place, anything else is
// downloaded. Copies the previous run recorded and this one no longer lists
// go to the Trash, unless they were changed since; then the manifest is
// rewritten. A run that fails or is cancelled leaves the old manifest and
// removes nothing.
//
// One run blocks until it ends; callers run it on a background thread. The
// service holds no state of its own: make a new one for every run.
#pragma once

#include "Model/Slack/SlackAPIClient.h"
#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackDateRange.h"
#include "Model/Slack/SlackRecords.h"
#include "Model/Slack/SlackResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SlackSyncProgress {
    int completed = 0;          // listing: conversations done; files: 1-based position; end: files
    int total = 0;              // listing: conversations; afterwards: files
    QString message;            // the status line
    qint64 downloadedBytes = 0; // downloaded so far in this run
    qint64 totalBytes = 0;      // sizes of all files of the run (0 while listing)

    bool operator==(const SlackSyncProgress&) const = default;
};

struct SlackSyncSummary {
    QString root;               // the workspace folder
    int downloaded = 0;         // files downloaded in this run
    int available = 0;          // files handled (downloaded or already there)
    qint64 downloadedBytes = 0; // sizes of the downloaded files
    int notTrashed = 0;         // copies Slack no longer lists that couldn't go to the Trash and stayed
};

class SlackFileSyncService {
public:
    using Progress = std::function<void(const SlackSyncProgress&)>;

    static constexpr const char* slackFolderName = "Korvane Slack";
    static constexpr const char* filesFolderName = "Files";

    // `client` configures the Web API client of each run (its base address,
    // its waits); its cancel flag, when given, is the one cancel() sets.
    explicit SlackFileSyncService(SlackAPIClient::Options client = {});

    // Ends the running run before its next file (or its current transfer)
    // with a cancellation; any thread.
    void cancel();

    SlackResult<SlackSyncSummary> sync(const SlackConnection& connection, const QList<SlackChannel>& channels,
                                       const QString& destination, const std::optional<SlackDateRange>& dateRange,
                                       const Progress& progress);

    // The rules a run follows, under the names its callers know them by
    // (SlackSafeName and SlackLocalCopies hold them).
    static QString safeComponent(const QString& text);
    static bool localFileMatches(const QString& path, const SlackRemoteFile& remote);
    static bool reuseLocalFile(const QString& destination, const QStringList& candidates,
                               const SlackRemoteFile& remote);

    // The workspace folder a run for `connection` fills.
    static QString workspaceFolder(const QString& destination, const SlackConnection& connection);
    // The name of a file's copy: "<id>--<name>", both made safe.
    static QString fileName(const SlackRemoteFile& file);

private:
    SlackAPIClient::Options m_client;
};
