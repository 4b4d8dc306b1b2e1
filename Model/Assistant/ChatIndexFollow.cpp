#include "Model/Assistant/ChatIndexFollow.h"

#include "Model/Store/SQLiteStore.h"

#include <vector>

namespace ChatIndexFollow {

namespace {

// The store reads at most this many rows by id at a time.
constexpr qsizetype readBatch = 5000;

// `files` with the dropped ones left out and the changed ones replaced;
// true when that changed the list.
bool followList(QList<ScannedFile>& files, const QHash<qint64, ScannedFile>& now)
{
    bool changed = false;
    QList<ScannedFile> kept;
    kept.reserve(files.size());
    for (const ScannedFile& f : std::as_const(files)) {
        const auto it = now.constFind(f.id);
        if (it == now.cend()) {
            changed = true;
            continue;
        }
        if (!(*it == f))
            changed = true;
        kept << *it;
    }
    if (changed)
        files = std::move(kept);
    return changed;
}

bool dropMissing(QSet<qint64>& ids, const QHash<qint64, ScannedFile>& now)
{
    bool changed = false;
    for (auto it = ids.begin(); it != ids.end();) {
        if (now.contains(*it)) {
            ++it;
        } else {
            it = ids.erase(it);
            changed = true;
        }
    }
    return changed;
}

} // namespace

QSet<qint64> shownIds(const AssistantChat& chat)
{
    QSet<qint64> ids;
    if (chat.resultSet) {
        for (const ScannedFile& f : chat.resultSet->files)
            ids.insert(f.id);
        // Picks may name files of other messages' grids too.
        ids.unite(chat.resultSet->selectedIDs);
        ids.unite(chat.resultSet->excludedIDs);
    }
    for (const ScannedFile& f : chat.resultFiles)
        ids.insert(f.id);
    for (const ChatMsg& m : chat.messages)
        for (const ScannedFile& f : m.files)
            ids.insert(f.id);
    return ids;
}

QHash<qint64, ScannedFile> rowsNow(SQLiteStore& store, const QSet<qint64>& ids)
{
    QHash<qint64, ScannedFile> now;
    std::vector<qint64> batch;
    batch.reserve(size_t(std::min(ids.size(), readBatch)));
    const auto read = [&] {
        for (ScannedFile& f : store.files(batch))
            now.insert(f.id, std::move(f));
        batch.clear();
    };
    for (const qint64 id : ids) {
        batch.push_back(id);
        if (qsizetype(batch.size()) == readBatch)
            read();
    }
    if (!batch.empty())
        read();
    return now;
}

bool follow(AssistantChat& chat, const QHash<qint64, ScannedFile>& now)
{
    bool changed = false;
    if (chat.resultSet) {
        AssistantResultSet& set = *chat.resultSet;
        changed |= followList(set.files, now);
        // A picked file that went is no longer picked: an action never reaches
        // it. With every picked file gone the selection is empty, as after
        // excluding the last picked one.
        changed |= dropMissing(set.selectedIDs, now);
        changed |= dropMissing(set.excludedIDs, now);
    }
    changed |= followList(chat.resultFiles, now);
    for (ChatMsg& m : chat.messages)
        if (!m.files.isEmpty())
            changed |= followList(m.files, now);
    return changed;
}

} // namespace ChatIndexFollow
