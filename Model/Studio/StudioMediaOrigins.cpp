// The media origins record inside manifest.json, rewritten in one step.
#include "Model/Studio/StudioMediaOrigins.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>

#include <algorithm>

namespace StudioMediaOrigins {

namespace {

const QLatin1String kKey("mediaOrigins");

QString manifestPath(const QString& folder) { return folder + QStringLiteral("/manifest.json"); }

// A manifest that is absent, cannot be opened or does not parse gives an empty object, so callers
// need no separate error path.
QJsonObject readManifest(const QString& folder)
{
    QFile f(manifestPath(folder));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool rewrite(const QString& folder, const std::function<void(QJsonObject&)>& change)
{
    QJsonObject manifest = readManifest(folder);
    QJsonObject origins = manifest.value(kKey).toObject();
    // The change works on a copy of the nested object, so it has to be inserted again below. The
    // other keys of the manifest are carried over as read.
    change(origins);
    manifest.insert(kKey, origins);
    // QSaveFile writes to a temporary file and replaces the manifest only in commit(). A failed
    // write makes commit() return false and leaves the old file in place.
    QSaveFile f(manifestPath(folder));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return f.commit();
}

} // namespace

Map read(const QString& projectFolder)
{
    Map out;
    const QJsonObject origins = readManifest(projectFolder).value(kKey).toObject();
    // Entries whose value is not a string are skipped.
    for (auto it = origins.begin(); it != origins.end(); ++it)
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    return out;
}

bool record(const QString& projectFolder, const Map& entries)
{
    // Returns before rewrite(), so an empty record does not create a manifest.
    if (entries.isEmpty())
        return true;
    return rewrite(projectFolder, [&](QJsonObject& origins) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            origins.insert(it.key(), it.value());
    });
}

bool forget(const QString& projectFolder, const QStringList& names)
{
    const QJsonObject origins = readManifest(projectFolder).value(kKey).toObject();
    // When none of the names is recorded there is nothing to drop, and the manifest is left
    // unwritten.
    if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return origins.contains(n); }))
        return true;
    return rewrite(projectFolder, [&](QJsonObject& o) {
        for (const QString& name : names)
            o.remove(name);
    });
}

QStringList filesOf(const Map& origins, const QString& sourcePath)
{
    QStringList names;
    for (auto it = origins.begin(); it != origins.end(); ++it)
        if (it.value() == sourcePath)
            names << it.key();
    // QHash iterates in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace StudioMediaOrigins
