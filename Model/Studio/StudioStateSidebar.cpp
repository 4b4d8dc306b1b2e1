// What the studio sidebar reaches of the state: the index search and shared
// files of its sources section, the engines it offers, the asset roots and
// media origins its rows read, and the list edits its buttons make.
#include "Model/Studio/StudioState.h"

#include "Platform/TimerSource.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

void StudioState::searchIndex(const QString& query, const std::optional<QString>& group,
                              std::function<void(const QList<ScannedFile>&)> done)
{
    if (m_services.searchIndex) {
        m_services.searchIndex(query, group, std::move(done));
        return;
    }
    if (done)
        done({});
}

QList<ScannedFile> StudioState::sharedFiles() const
{
    return m_services.sharedFiles ? m_services.sharedFiles() : QList<ScannedFile>();
}

QString StudioState::cloudModelName() const
{
    return m_services.cloudModelName ? m_services.cloudModelName().trimmed() : QString();
}

QList<StudioState::ChatEngine> StudioState::usableEngineList() const
{
    return m_services.usableEngines ? m_services.usableEngines() : QList<ChatEngine>();
}

void StudioState::later(int ms, QObject* context, std::function<void()> fn)
{
    if (m_context.timers)
        m_context.timers->singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, context, std::move(fn));
}

QStringList StudioState::assetRoots() const
{
    QStringList roots;
    if (const std::optional<BrandKit> kit = brand(); kit && !kit->folder.isEmpty())
        roots << kit->folder;
    if (m_projectID)
        roots << projectFolder();
    return roots;
}

QHash<QString, QString> StudioState::mediaOrigins() const
{
    if (m_services.mediaOrigins)
        return m_services.mediaOrigins();
    QHash<QString, QString> origins;
    if (!m_projectID)
        return origins;
    QFile f(projectFolder() + QStringLiteral("/manifest.json"));
    if (!f.open(QIODevice::ReadOnly))
        return origins;
    const QJsonObject recorded = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("mediaOrigins")).toObject();
    for (auto it = recorded.begin(); it != recorded.end(); ++it)
        if (it.value().isString())
            origins.insert(it.key(), it.value().toString());
    return origins;
}

void StudioState::removeSourceFile(const ScannedFile& file)
{
    if (m_services.removeSource) {
        m_services.removeSource(file);
        return;
    }
    QList<ScannedFile> kept;
    for (const ScannedFile& f : m_sourceFiles)
        if (f.path != file.path)
            kept << f;
    setSourceFiles(kept);
}

namespace {

// Deletes `path` inside the project folder when it lies there (a failure is
// not reported: the entry leaves the list anyway).
void deleteInside(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return;
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + path);
    if (!target.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
        return;
    QFile::remove(target);
}

} // namespace

void StudioState::removeMediaPath(const QString& path)
{
    if (m_services.removeMedia) {
        m_services.removeMedia(path);
        return;
    }
    QStringList kept = m_media;
    kept.removeAll(path);
    setMedia(kept);
    deleteInside(projectFolder(), path);
}

void StudioState::removeStagedShot(const QString& path)
{
    if (m_services.removePendingShot) {
        m_services.removePendingShot(path);
        return;
    }
    QStringList kept = m_pendingShots;
    kept.removeAll(path);
    setPendingShots(kept);
    deleteInside(projectFolder(), path);
}

void StudioState::addSourceFolder()
{
    if (m_services.addFolder)
        m_services.addFolder();
}

void StudioState::dropFiles(const QList<QUrl>& urls)
{
    if (m_services.addMedia)
        m_services.addMedia(urls);
}
