#include "Model/Slack/SlackSyncManifest.h"

#include "Model/Slack/SlackReferenceDate.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

QByteArray SlackSyncManifest::toJson() const
{
    QJsonObject records;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        records.insert(it.key(), QJsonObject{{QStringLiteral("path"), it->path},
                                             {QStringLiteral("size"), it->size},
                                             {QStringLiteral("timestamp"), it->timestamp}});
    }
    const QJsonObject root{{QStringLiteral("files"), records},
                           {QStringLiteral("syncedAt"), SlackReferenceDate::toSeconds(syncedAt)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SlackSyncManifest> SlackSyncManifest::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue files = root.value(QLatin1String("files"));
    const QJsonValue syncedAt = root.value(QLatin1String("syncedAt"));
    if (!files.isObject() || !syncedAt.isDouble())
        return std::nullopt;
    const std::optional<QDateTime> when = SlackReferenceDate::fromSeconds(syncedAt.toDouble());
    if (!when)
        return std::nullopt;

    SlackSyncManifest m;
    m.syncedAt = *when;
    const QJsonObject records = files.toObject();
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject r = it->toObject();
        const QJsonValue path = r.value(QLatin1String("path"));
        const QJsonValue size = r.value(QLatin1String("size"));
        const QJsonValue timestamp = r.value(QLatin1String("timestamp"));
        if (!path.isString() || !size.isDouble() || !timestamp.isDouble())
            return std::nullopt;
        // The size is a whole number of bytes.
        const double bytes = size.toDouble();
        if (bytes != std::floor(bytes) || std::fabs(bytes) > 9.0e15)
            return std::nullopt;
        m.files.insert(it.key(), Record{path.toString(), qint64(bytes), timestamp.toDouble()});
    }
    return m;
}

std::optional<SlackSyncManifest> SlackSyncManifest::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromJson(f.readAll());
}

SlackDone SlackSyncManifest::write(const QString& path) const
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return SlackFailure::fileSystem(out.errorString());
    const QByteArray bytes = toJson();
    if (out.write(bytes) != bytes.size())
        return SlackFailure::fileSystem(out.errorString());
    if (!out.commit())
        return SlackFailure::fileSystem(out.errorString());
    return std::monostate{};
}
