#include "Model/Assistant/InsightsScope.h"

#include <algorithm>

namespace InsightsScope {

Files sharedByName(const Files& shared)
{
    Files files;
    for (const ScannedFile& f : shared)
        if (!f.isDir)
            files << f;
    std::stable_sort(files.begin(), files.end(),
                     [](const ScannedFile& a, const ScannedFile& b) { return a.name < b.name; });
    return files;
}

Files scope(const IdSet& picked, const Files& shared, const Files& prepared)
{
    if (!picked.isEmpty()) {
        Files files;
        for (const ScannedFile& f : shared)
            if (picked.contains(f.id) && !f.isDir)
                files << f;
        return files;
    }
    Files byName = sharedByName(shared);
    return byName.isEmpty() ? prepared : byName;
}

IdSet keepShared(const IdSet& picked, const IdSet& shared)
{
    IdSet kept;
    for (qint64 id : picked)
        if (shared.contains(id))
            kept.insert(id);
    return kept;
}

bool withManifest(qsizetype scopeSize, bool anythingPicked)
{
    return scopeSize > 0 && (scopeSize <= manifestUpTo || anythingPicked);
}

QList<AppStateTypes::ShareGroup> withoutPath(const QList<AppStateTypes::ShareGroup>& groups, const QString& path)
{
    QList<AppStateTypes::ShareGroup> kept;
    for (AppStateTypes::ShareGroup g : groups) {
        g.paths.removeAll(path);
        if (!g.paths.isEmpty())
            kept << g;
    }
    return kept;
}

} // namespace InsightsScope
