/*
 * Decides which files a question covers, putting picks ahead of shared files and those ahead of
 * the prepared list, using only the values passed in.
 */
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
    // Shared rows that are all folders leave `byName` empty, so the prepared list is used then
    // too.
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
    // 30 files carry the manifest only when something is picked.
    return scopeSize > 0 && (scopeSize <= manifestUpTo || anythingPicked);
}

} // namespace InsightsScope
