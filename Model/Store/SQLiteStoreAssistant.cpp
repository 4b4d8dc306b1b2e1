// Structured reads for the file assistant and the insight tools: the filtered
// assistant search, a folder's sub-folders with their sizes, figures under a
// folder, scoped largest / stale / probable-duplicate lists, photo places and
// the library's extremes. All reads; every folder scope is case-sensitive.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreOrderings.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

namespace {

// The standard file selection, qualified for statements that join other tables.
const QString kAssistantSelect = QStringLiteral("SELECT file.rowid,file.path,file.name,file.ext,file.grp,file.size,"
                                                "file.modified,file.is_package,file.is_dir,file.accessed");

// Plain files and folders with content at or below the folder bound to ?1.
const QString kScopedFiles = QStringLiteral(" WHERE is_dir=0 AND is_package=0 AND size > 0 AND ");

// Each case gives fixed SQL text, so the result can be joined straight into a statement. The
// columns carry the "file." prefix because assistantSearch joins other tables whose column names
// could clash.
QString orderBy(AssistantSearchSort sort)
{
    switch (sort) {
    case AssistantSearchSort::newest:
        return QStringLiteral("file.modified DESC");
    case AssistantSearchSort::oldest:
        return QStringLiteral("file.modified ASC");
    case AssistantSearchSort::largest:
        return QStringLiteral("file.size DESC");
    case AssistantSearchSort::smallest:
        return QStringLiteral("file.size ASC");
    case AssistantSearchSort::name:
        return QStringLiteral("file.name COLLATE NOCASE");
    // A file with no access time, stored as 0 or NULL, is ranked by its modified time instead.
    // With accessed 0 and modified 500 it sorts as 500; with accessed 900 it sorts as 900.
    case AssistantSearchSort::leastUsed:
        return QStringLiteral("COALESCE(NULLIF(file.accessed,0), file.modified) ASC");
    }
    // Reached only for a value outside the listed cases; it keeps the ORDER BY clause complete.
    return QStringLiteral("file.modified DESC");
}

// Whole seconds since 1970, the fraction dropped, as decimal text.
QString seconds(const QDateTime& t) { return QString::number(t.toSecsSinceEpoch()); }

// "(LOWER(<column>) LIKE ? ESCAPE '\' OR ...)" over `terms`, each term's
// contains-pattern appended to `args`.
QString placeMatch(const QString& column, const QStringList& terms, QStringList& args)
{
    // The placeholders are plain "?", so the order of `args` has to follow the order of the text.
    // The caller must place this fragment after every condition whose arguments are already in the
    // list.
    QStringList parts;
    for (const QString& t : terms) {
        args << FolderScope::containsPattern(t.toLower());
        parts << QStringLiteral("LOWER(%1) LIKE ? ESCAPE '\\'").arg(column);
    }
    // The OR chain comes back bare. A caller that combines it with AND has to put parentheses
    // round it, since AND binds tighter than OR.
    return parts.join(QStringLiteral(" OR "));
}

} // namespace

// Grows a list of conditions and a list of arguments side by side, then joins the conditions with
// AND. SQLite gives a plain "?" the number after the highest one used so far, so each argument has
// to be appended in the same order as its condition. Moving one without the other would bind
// values to the wrong tests.
std::vector<ScannedFile> SQLiteStore::assistantSearch(const AssistantSearchFilters& filters, int limit)
{
    // LEFT JOIN keeps files that have no analysis row. Their summary and entities are NULL, which
    // the keyword test turns into empty text.
    QString from = QStringLiteral(" FROM file LEFT JOIN analysis a ON a.path=file.path");
    // A photo condition keeps only files with a photo metadata row.
    if (!filters.places.isEmpty() || filters.photoTakenAfter || filters.photoTakenBefore)
        from += QStringLiteral(" JOIN image_meta im ON im.path=file.path");

    QStringList args;
    // This condition is there from the start, so the WHERE clause is valid even when no filter is
    // set.
    QStringList conditions = {QStringLiteral("file.is_dir=0")};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Each word has to match, but different words may match in different columns. "tax 2023" gives
    // two conditions and ten arguments. Blank keywords give no words and so no condition.
    for (const QString& word : filters.keywords.toLower().split(space, Qt::SkipEmptyParts)) {
        const QString pattern = FolderScope::containsPattern(word);
        // One copy of the pattern for each of the five placeholders in the condition below.
        for (int i = 0; i < 5; ++i)
            args << pattern;
        conditions << QStringLiteral(
            "(LOWER(file.name) LIKE ? ESCAPE '\\' OR LOWER(file.ext) LIKE ? ESCAPE '\\' OR "
            "LOWER(COALESCE(file.grp,'')) LIKE ? ESCAPE '\\' OR LOWER(COALESCE(a.entities,'')) LIKE ? ESCAPE '\\' "
            "OR LOWER(COALESCE(a.summary,'')) LIKE ? ESCAPE '\\')");
    }
    // The group is compared as given, while cleanupListSql lowers both sides.
    if (filters.group) {
        conditions << QStringLiteral("file.grp=?");
        args << *filters.group;
    }
    // An empty list means any extension. It has to be skipped, because IN with an empty list
    // matches no row.
    if (!filters.extensions.isEmpty())
        conditions << QStringLiteral("LOWER(file.ext) IN (%1)")
                          .arg(StoreSql::placeholders(filters.extensions, args, true));
    // An unset or empty prefix means the whole library.
    if (filters.sourcePrefix && !filters.sourcePrefix->isEmpty()) {
        // The argument goes in first, so the new size of the list is its 1-based number. After one
        // keyword (five arguments) and a group (one), the folder is number 7 and the next plain
        // "?" becomes 8.
        args << FolderScope::bindValue(*filters.sourcePrefix);
        conditions << FolderScope::clause(QStringLiteral("file.path"), int(args.size()));
    }
    // Lower bounds are inclusive and upper bounds exclusive, so two ranges that meet at one moment
    // share no file. The im.taken_at tests depend on the image_meta join, which is added above
    // whenever either photo bound is set. The accessed bounds do not fall back to the modified
    // time as the leastUsed sort does.
    const std::pair<const char*, const std::optional<QDateTime>*> bounds[] = {
        {"file.modified>=?", &filters.modifiedAfter},    {"file.modified<?", &filters.modifiedBefore},
        {"file.accessed>=?", &filters.accessedAfter},    {"file.accessed<?", &filters.accessedBefore},
        {"im.taken_at>=?", &filters.photoTakenAfter},    {"im.taken_at<?", &filters.photoTakenBefore},
    };
    for (const auto& [condition, bound] : bounds) {
        if (!*bound)
            continue;
        conditions << QString::fromLatin1(condition);
        args << seconds(**bound);
    }
    // Both size limits are inclusive: 100 and 200 keep files of exactly 100 and exactly 200 bytes.
    if (filters.minBytes) {
        conditions << QStringLiteral("file.size>=?");
        args << QString::number(*filters.minBytes);
    }
    if (filters.maxBytes) {
        conditions << QStringLiteral("file.size<=?");
        args << QString::number(*filters.maxBytes);
    }
    // The matching file may lie anywhere in the index. It need not meet the other filters, so a
    // file inside the chosen folder is listed even when its only twin is outside it.
    if (filters.probableDuplicatesOnly)
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM file f2 WHERE f2.rowid<>file.rowid AND f2.is_dir=0 "
                                     "AND f2.size=file.size AND LOWER(f2.name)=LOWER(file.name))");
    // Last of the conditions with arguments, so the place patterns end the list.
    if (!filters.places.isEmpty())
        conditions << QLatin1Char('(') + placeMatch(QStringLiteral("im.place"), filters.places, args)
                          + QLatin1Char(')');

    // Zero and negative limits become 1, and 9000 becomes 5000. SQLite reads a negative LIMIT as
    // no limit at all, so the lower end matters.
    const int clamped = std::clamp(limit, 1, 5000);
    const QString sql = kAssistantSelect + from + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
                        + QStringLiteral(" ORDER BY ") + orderBy(filters.sort) + QStringLiteral(" LIMIT ")
                        + QString::number(clamped);
    return rows(sql, args, clamped);
}

// Runs through assistantSearch, so its rules hold here: an empty prefix covers the whole library,
// and a twin outside the folder still counts. Sorting by size brings files of equal size next to
// each other.
std::vector<ScannedFile> SQLiteStore::scopedProbableDuplicateFiles(const QString& prefix, int limit)
{
    AssistantSearchFilters filters;
    filters.sourcePrefix = prefix;
    filters.probableDuplicatesOnly = true;
    filters.sort = AssistantSearchSort::largest;
    return assistantSearch(filters, limit);
}

std::vector<ScannedFile> SQLiteStore::scopedLargestFiles(const QString& prefix, int limit)
{
    const int clamped = std::clamp(limit, 1, 5000);
    // kScopedFiles ends in "AND", so the folder clause has to follow it directly. Its number 1 is
    // the single argument bound below.
    return rows(QLatin1String(cols) + kScopedFiles + FolderScope::clause(QStringLiteral("path"), 1)
                    + QStringLiteral(" AND size >= 1 ORDER BY size DESC LIMIT ") + QString::number(clamped),
                {FolderScope::bindValue(prefix)}, clamped);
}

// Lists the files unused for longest first, taking the modified time where no access time is
// known. With a cut-off of 1000, a file with accessed 0 and modified 900 is listed; one with
// accessed 1200 and modified 900 is not.
std::vector<ScannedFile> SQLiteStore::scopedStaleFiles(const QString& prefix, const QDateTime& notOpenedSince,
                                                       int limit)
{
    const int clamped = std::clamp(limit, 1, 5000);
    // The cut-off is written into the statement as a number. COALESCE has no column affinity, so a
    // value bound as text would not be converted, and SQLite sorts every number before any text.
    return rows(QLatin1String(cols) + kScopedFiles + FolderScope::clause(QStringLiteral("path"), 1)
                    + QStringLiteral(" AND size >= 1 AND COALESCE(NULLIF(accessed,0), modified) <= ")
                    + seconds(notOpenedSince)
                    + QStringLiteral(" ORDER BY COALESCE(NULLIF(accessed,0), modified) ASC LIMIT ")
                    + QString::number(clamped),
                {FolderScope::bindValue(prefix)}, clamped);
}

std::vector<ScannedFile> SQLiteStore::recentEmbeddedFiles(int limit)
{
    const int clamped = std::clamp(limit, 1, 5000);
    // IN lists a file once, however many embedding rows its path has. The rowid settles ties
    // between equal modified times, so the cut at the limit is repeatable.
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE path IN (SELECT path FROM embedding) ORDER BY modified DESC, rowid LIMIT ")
                    + QString::number(clamped),
                {}, clamped);
}

SQLiteStore::FolderInventory SQLiteStore::folderInventory(const QString& prefix)
{
    // Both counts use this clause with the same single argument. In the folder count, ?1 serves
    // the clause and the path comparison alike.
    const QString scope = FolderScope::clause(QStringLiteral("path"), 1);
    const QStringList folder = {FolderScope::bindValue(prefix)};
    FolderInventory inv;
    inv.files = scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE is_dir=0 AND ") + scope, folder);
    // The folder's own row is not one of its folders.
    inv.folders = scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE is_dir=1 AND path != ?1 AND ") + scope, folder);
    inv.bytes = bytesUnder(prefix);
    return inv;
}

// Combines two reads: childDirectories decides which folders are listed, and directoryChildren
// supplies the sized entries. A folder missing from the second is still listed.
QList<DirChild> SQLiteStore::assistantFolderListing(const QString& of, int limit)
{
    const int clamped = std::clamp(limit, 1, 2000);
    // Keyed by path, so both reads have to spell a folder's path the same way for its sized entry
    // to be found.
    QHash<QString, DirChild> sized;
    for (const DirChild& c : directoryChildren(of, 2000, 0))
        if (c.isDir)
            sized.insert(c.path, c);

    QList<DirChild> out;
    for (const ScannedFile& row : childDirectories(of, clamped)) {
        const auto it = sized.constFind(row.path);
        if (it != sized.constEnd()) {
            out << *it;
            continue;
        }
        // No files below it, or beyond the 2000 largest children.
        DirChild c;
        c.name = row.name;
        c.path = row.path;
        c.isDir = true;
        out << c;
    }
    // Sorting comes after the limit has been applied, so it arranges the chosen folders and does
    // not decide which ones are chosen.
    StoreOrderings::sortFolderListing(out);
    return out;
}

std::vector<ScannedFile> SQLiteStore::photosAt(const QStringList& terms, int limit)
{
    // Empty terms are dropped because empty text is contained in every place, and OR would then
    // let every photo with a place through.
    QStringList kept;
    for (const QString& t : terms)
        if (!t.isEmpty())
            kept << t;
    // Without terms the subquery's WHERE would have nothing after it and the statement would not
    // parse.
    if (kept.isEmpty())
        return {};
    QStringList args;
    const QString match = placeMatch(QStringLiteral("place"), kept, args);
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE path IN (SELECT path FROM image_meta WHERE ") + match
                    + QStringLiteral(") ORDER BY modified DESC LIMIT ") + QString::number(limit),
                args, limit);
}

SQLiteStore::PhotoLocations SQLiteStore::photoLocations(int limit)
{
    // All three reads run on the one connection handed to this call.
    return onForeground([&](sqlite3* conn) {
        PhotoLocations out;
        out.total = scalarOn(conn, QStringLiteral("SELECT COUNT(*) FROM image_meta"));
        out.geotagged =
            scalarOn(conn, QStringLiteral("SELECT COUNT(*) FROM image_meta WHERE place IS NOT NULL AND place != ''"));
        // Prepared without arguments; the limit, its only placeholder, is bound as an integer
        // below.
        sqlite3_stmt* stmt = prepareBound(conn,
                                          QStringLiteral("SELECT place, COUNT(*) c FROM image_meta WHERE place IS NOT "
                                                         "NULL AND place != '' GROUP BY place ORDER BY c DESC LIMIT ?"),
                                          {});
        // If the statement can't be prepared, the two counts are still returned, with an empty
        // list of places.
        if (!stmt)
            return out;
        sqlite3_bind_int(stmt, 1, limit);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.places.emplace_back(StoreSql::columnText(stmt, 0), sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        return out;
    });
}

// ---- the library's extremes ------------------------------------------------------------

std::vector<ScannedFile> SQLiteStore::metaList(const std::optional<QString>& group, const char* tail, int limit)
{
    // The tails passed in begin with " AND ", so metaWhere has to return a clause with at least
    // one condition even when no group is given. They end in "LIMIT " so that the number can
    // follow.
    const Clause where = metaWhere(group);
    return rows(QLatin1String(cols) + where.first + QLatin1String(tail) + QString::number(limit), where.second, limit);
}

std::vector<ScannedFile> SQLiteStore::largestFiles(const std::optional<QString>& group, int limit)
{
    return metaList(group, " AND size>0 ORDER BY size DESC LIMIT ", limit);
}

std::vector<ScannedFile> SQLiteStore::smallestFiles(const std::optional<QString>& group, int limit)
{
    // Size 0 has to be ruled out here, or empty files would fill the head of an ascending list.
    return metaList(group, " AND size>0 ORDER BY size ASC LIMIT ", limit);
}

std::vector<ScannedFile> SQLiteStore::oldestFiles(const std::optional<QString>& group, int limit)
{
    // A modified time of 0 would otherwise sort as the oldest of all.
    return metaList(group, " AND modified>0 ORDER BY modified ASC LIMIT ", limit);
}

std::vector<ScannedFile> SQLiteStore::newestFiles(const std::optional<QString>& group, int limit)
{
    return metaList(group, " AND modified>0 ORDER BY modified DESC LIMIT ", limit);
}

std::vector<ScannedFile> SQLiteStore::largestFiles(int limit)
{
    // Writes its own conditions instead of calling metaWhere. Only packages and rows without a
    // size are left out.
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE is_package=0 AND size>0 ORDER BY size DESC LIMIT ")
                    + QString::number(limit),
                {}, limit);
}

std::vector<ScannedFile> SQLiteStore::oldestFiles(int limit)
{
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE modified>0 ORDER BY modified ASC LIMIT ")
                    + QString::number(limit),
                {}, limit);
}
