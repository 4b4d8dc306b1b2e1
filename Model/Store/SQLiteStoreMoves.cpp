// The rows of an item the application itself moved or renamed go with it, so
// search, the lists and the enrichment find it where it now is rather than
// where it was until the next scan.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include "Model/Models/TypeGroups.h"
#include "Platform/FolderScope.h"

#include <algorithm>

namespace {

// The tables whose rows describe an item or what was learnt and kept of it,
// keyed by its path: they follow the item. (Rows at the new place describe
// something no longer there: the move never replaces an item.)
const char* const kFollowingTables[] = {"file",  "dir_index",  "analysis",     "embedding",      "chunk",
                                        "content_text", "image_meta", "user_tags", "content_digest",
                                        "backlog_settled"};
// What was shared with outside assistants was shared where it was: moved
// away, it is no longer shared, as after a scan that found it gone.
const char* const kSharingTables[] = {"mcp_exposure", "mcp_shared_folder"};

} // namespace

bool SQLiteStore::moveRows(const QString& from, const QString& to, const QStringList& roots)
{
    const QString source = FolderScope::bindValue(from), target = FolderScope::bindValue(to);
    // Two absolute places below the root, neither inside the other.
    if (!from.startsWith(QLatin1Char('/')) || !to.startsWith(QLatin1Char('/')) || source.isEmpty()
        || target.isEmpty() || FolderScope::contains(source, target) || FolderScope::contains(target, source))
        return false;
    // Out of every source, the item leaves the library: a later scan of the
    // sources would never reach its rows there.
    const bool kept = std::any_of(roots.cbegin(), roots.cend(),
                                  [&](const QString& root) { return FolderScope::contains(root, target); });
    const QString name = target.section(QLatin1Char('/'), -1);
    // The extension as the scan reads it: none for a name that starts or ends with its only dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot <= 0 || dot == name.size() - 1 ? QString() : name.mid(dot + 1).toLower();
    const std::optional<QString> group = ext.isEmpty() ? std::nullopt : TypeGroups::group(ext);
    const QString atSource = FolderScope::clause(QStringLiteral("path"), 1);
    bool ok = false;
    onQueue(wq, [&](sqlite3* c) {
        ok = inTransaction(c, [&] {
            const QVariantList below = {source};
            for (const char* t : kSharingTables)
                if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t), atSource), below))
                    return false;
            if (!kept) {
                for (const char* t : kFollowingTables)
                    if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t), atSource), below))
                        return false;
                return true;
            }
            const QVariantList both = {source, target};
            for (const char* t : kFollowingTables) {
                const QString table = QLatin1String(t);
                if (!stepBound(c, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, FolderScope::clause(QStringLiteral("path"), 2)),
                               both)
                    || !stepBound(c,
                                  QStringLiteral("UPDATE %1 SET path = ?2 || substr(path, length(?1) + 1) WHERE %2")
                                      .arg(table, atSource),
                                  both))
                    return false;
            }
            // A collection keeps its item of the file, as a relink does: an
            // item already naming the new place gives way to it.
            if (!stepBound(c,
                           QStringLiteral("UPDATE OR REPLACE file_collection_item SET path = ?2 || substr(path, length(?1) + 1) "
                                          "WHERE %1")
                               .arg(atSource),
                           both))
                return false;
            // The item's own row takes its new name; a file's also the type that name gives it.
            const QVariantList named = {target, name, ext, group ? QVariant(*group) : QVariant()};
            return stepBound(c,
                             QStringLiteral("UPDATE file SET name = ?2, ext = CASE WHEN is_dir = 1 THEN ext ELSE ?3 END, "
                                            "grp = CASE WHEN is_dir = 1 THEN grp ELSE ?4 END WHERE path = ?1"),
                             named)
                && stepBound(c, QStringLiteral("UPDATE dir_index SET name = ?2 WHERE path = ?1"), {target, name});
        });
    });
    return ok;
}
