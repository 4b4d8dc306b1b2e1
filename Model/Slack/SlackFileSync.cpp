#include "Model/Slack/SlackFileSync.h"

#include "Model/Slack/SlackLocalCopies.h"
#include "Model/Slack/SlackSafeName.h"
#include "Model/Slack/SlackSyncManifest.h"
#include "Platform/Desktop/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

using namespace SlackLocalCopies;

struct Pending {
    SlackRemoteFile file;
    QString conversation; // the name of the conversation that listed it first
};

QString inFolder(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

qint64 counted(qint64 size)
{
    return std::max<qint64>(size, 0);
}

QString fileLine(const char* verb, int n, int total, const QString& name)
{
    return QStringLiteral("%1 %2 of %3 \u00B7 %4").arg(QLatin1String(verb)).arg(n).arg(total).arg(name);
}

// A link where a conversation folder or a copy belongs would take what is
// written there elsewhere; the link itself goes (never what it points to).
void dropLink(const QString& path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
}

} // namespace

SlackFileSyncService::SlackFileSyncService(SlackAPIClient::Options client) : m_client(std::move(client))
{
    if (!m_client.cancel)
        m_client.cancel = std::make_shared<std::atomic_bool>(false);
}

void SlackFileSyncService::cancel()
{
    m_client.cancel->store(true);
}

QString SlackFileSyncService::safeComponent(const QString& text)
{
    return SlackSafeName::component(text);
}

bool SlackFileSyncService::localFileMatches(const QString& path, const SlackRemoteFile& remote)
{
    return SlackLocalCopies::localFileMatches(path, remote);
}

bool SlackFileSyncService::reuseLocalFile(const QString& destination, const QStringList& candidates,
                                          const SlackRemoteFile& remote)
{
    return SlackLocalCopies::reuseLocalFile(destination, candidates, remote);
}

QString SlackFileSyncService::workspaceFolder(const QString& destination, const SlackConnection& connection)
{
    const QString name = SlackSafeName::joined(SlackSafeName::component(connection.teamName), QStringLiteral("-"),
                                               SlackSafeName::component(connection.teamID));
    return QDir::cleanPath(QDir(destination).absoluteFilePath(QLatin1String(slackFolderName) + QLatin1Char('/') + name));
}

QString SlackFileSyncService::fileName(const SlackRemoteFile& file)
{
    return SlackSafeName::joined(SlackSafeName::component(file.id), QStringLiteral("--"),
                                 SlackSafeName::component(file.name));
}

SlackResult<SlackSyncSummary> SlackFileSyncService::sync(const SlackConnection& connection,
                                                         const QList<SlackChannel>& channels,
                                                         const QString& destination,
                                                         const std::optional<SlackDateRange>& dateRange,
                                                         const Progress& progress)
{
    if (channels.isEmpty())
        return SlackSyncError::noChannels();
    const auto report = [&progress](SlackSyncProgress p) {
        if (progress)
            progress(p);
    };

    SlackAPIClient client(connection.accessToken, m_client);

    const QString workspace = workspaceFolder(destination, connection);
    const QString files = inFolder(workspace, QLatin1String(filesFolderName));
    const QString manifestPath = inFolder(workspace, QLatin1String(SlackSyncManifest::fileName));
    if (!QDir().mkpath(files) || !QFileInfo(files).isDir())
        return SlackFailure::fileSystem(QStringLiteral("Could not create the folder “%1”.").arg(files));
    // Where "Files" really is; paths count as inside it only by their real
    // location.
    const QString realFiles = realFolder(files);

    // Every file of every conversation, each id once.
    QList<Pending> pending;
    QSet<QString> seen;
    for (int i = 0; i < channels.size(); ++i) {
        const SlackChannel& channel = channels.at(i);
        report({i, int(channels.size()), QStringLiteral("Reading #") + channel.name + QStringLiteral("…"), 0, 0});
        const SlackResult<QList<SlackRemoteFile>> listed = client.listFiles(channel.id, dateRange);
        if (!listed)
            return listed.failure();
        for (const SlackRemoteFile& file : listed.value()) {
            if (!file.downloadURL || seen.contains(file.id))
                continue;
            seen.insert(file.id);
            pending << Pending{file, channel.name};
        }
    }

    const std::optional<SlackSyncManifest> old = SlackSyncManifest::read(manifestPath);

    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        return a.file.timestamp > b.file.timestamp;
    });
    qint64 totalBytes = 0;
    for (const Pending& p : pending)
        totalBytes += counted(p.file.size);

    const int total = int(pending.size());
    int downloaded = 0;
    qint64 downloadedBytes = 0;
    SlackSyncManifest manifest;
    for (int n = 1; n <= total; ++n) {
        if (m_client.cancel->load())
            return SlackFailure::cancelled();
        const SlackRemoteFile& file = pending.at(n - 1).file;
        const QString name = fileName(file);
        const QString conversationFolder = inFolder(files, SlackSafeName::component(pending.at(n - 1).conversation));
        const QString target = inFolder(conversationFolder, name);
        dropLink(conversationFolder);
        dropLink(target);

        QStringList candidates;
        if (old) {
            const auto recorded = old->files.constFind(file.id);
            if (recorded != old->files.cend() && liesInside(recorded->path, realFiles))
                candidates << QDir::cleanPath(QFileInfo(recorded->path).absoluteFilePath());
        }
        candidates << inFolder(files, name);

        const bool reused = reuseLocalFile(target, candidates, file);
        report({n, total, fileLine(reused ? "Already downloaded" : "Downloading", n, total, file.name),
                downloadedBytes, totalBytes});
        if (!reused) {
            const SlackDone done = client.download(file, target);
            if (!done)
                return done.failure();
            setModificationTime(target, file.timestamp);
            ++downloaded;
            downloadedBytes += counted(file.size);
            report({n, total, fileLine("Downloaded", n, total, file.name), downloadedBytes, totalBytes});
        }
        manifest.files.insert(file.id, SlackSyncManifest::Record{target, file.size, file.timestamp});
    }

    // What the last run put here and this one no longer lists goes to the
    // Trash, but only while it is still the file as downloaded: a copy the
    // user changed stays, and so does anything outside "Files".
    int notTrashed = 0;
    if (old) {
        QSet<QString> kept;
        for (const SlackSyncManifest::Record& r : std::as_const(manifest.files))
            kept.insert(r.path);
        for (auto it = old->files.cbegin(); it != old->files.cend(); ++it) {
            if (manifest.files.contains(it.key()) || !liesInside(it->path, realFiles)
                || kept.contains(QDir::cleanPath(QFileInfo(it->path).absoluteFilePath())))
                continue;
            SlackRemoteFile recorded;
            recorded.size = it->size;
            recorded.timestamp = it->timestamp;
            // One that cannot go stays where it is and stays on record, so
            // the next run tries again.
            if (localFileMatches(it->path, recorded) && !Trash::moveItem(it->path)) {
                manifest.files.insert(it.key(), *it);
                ++notTrashed;
            }
        }
    }

    manifest.syncedAt = QDateTime::currentDateTimeUtc();
    if (const SlackDone written = manifest.write(manifestPath); !written)
        return written.failure();

    report({total, total, QStringLiteral("Ready to index"), downloadedBytes, totalBytes});
    return SlackSyncSummary{workspace, downloaded, total, downloadedBytes, notTrashed};
}
