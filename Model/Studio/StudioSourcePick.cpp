#include "Model/Studio/StudioSourcePick.h"

namespace StudioSourcePick {

QString mediaFrom(const QString& path, const QStringList& media, const Origins& origins)
{
    if (path.isEmpty())
        return {};
    for (const QString& entry : media) {
        const QString name = entry.section(QLatin1Char('/'), -1);
        const auto it = origins.constFind(name);
        if (it != origins.constEnd() && *it == path)
            return entry;
    }
    return {};
}

Pick pickFor(const ScannedFile& file, const QList<ScannedFile>& sources, const QStringList& media,
             const Origins& origins)
{
    Pick pick;
    // A source first: the pictures mined from a PDF source record that
    // source as their origin, and taking the source out takes them too.
    for (const ScannedFile& source : sources)
        if (source.path == file.path) {
            pick.action = Action::removeSource;
            return pick;
        }
    pick.mediaPath = mediaFrom(file.path, media, origins);
    if (!pick.mediaPath.isEmpty())
        pick.action = Action::removeMedia;
    return pick;
}

} // namespace StudioSourcePick
