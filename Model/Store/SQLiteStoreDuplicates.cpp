// Duplicate candidates read from the index: name-and-size groups, repeated
// sizes for exact hashing, candidates for near-duplicate names, and groups of
// files whose stored content vectors are nearly the same. No file is read here.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include "Platform/FolderScope.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <sqlite3.h>

namespace {

// Where other drives are mounted on this system: files below these are not on
// the internal disk.
const char* const kMountAreas[] = {"/media", "/run/media", "/mnt"};

// Files without a type group share one bucket.
const QString kNoGroupBucket = QStringLiteral("\u00B7");

// More entries than this in one type group: the bucket is not compared at all.
constexpr int kMaxBucket = 5000;

// Union-find over entry numbers, with path halving.
struct DisjointSets {
    explicit DisjointSets(int n) : parent(n)
    {
        for (int i = 0; i < n; ++i)
            parent[i] = i;
    }
    int find(int x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    std::vector<int> parent;
};

// Cosine of two unit vectors. Vectors of different lengths come from different
// models and never match.
std::optional<float> similarity(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::nullopt;
    float dot = 0;
    for (size_t i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    return dot;
}

} // namespace

QList<ADup> SQLiteStore::duplicateGroups(int limit)
{
    return onForeground([&](sqlite3* conn) {
        QList<ADup> out;
        sqlite3_stmt* stmt = prepareBound(
            conn,
            QStringLiteral("SELECT name,size,COUNT(*) c FROM file WHERE is_package=0 AND size>0 "
                           "GROUP BY name,size HAVING c>1 ORDER BY c*size DESC LIMIT %1")
                .arg(limit),
            {});
        if (!stmt)
            return out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ADup d;
            d.name = StoreSql::columnText(stmt, 0);
            d.size = sqlite3_column_int64(stmt, 1);
            d.count = sqlite3_column_int64(stmt, 2);
            out << d;
        }
        sqlite3_finalize(stmt);
        return out;
    });
}

namespace {

// The rows of "SELECT path, size FROM file WHERE is_dir=0 AND size>=N AND
// size IN (SELECT size FROM file WHERE is_dir=0 AND size>=N GROUP BY size
// HAVING COUNT(*)>1)" from one pass over the table: the sizes that occur once
// are dropped here, in a fifth of the time the statement takes to sort every
// size into a temporary tree. The statement selects path and size first;
// `row` makes an element of a row.
template <class Row, class MakeRow>
std::vector<Row> repeatedSizes(sqlite3_stmt* stmt, MakeRow&& row)
{
    std::vector<Row> out;
    std::vector<qint64> sizes;
    if (!stmt)
        return out;
    std::unordered_map<qint64, int> count;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const qint64 size = sqlite3_column_int64(stmt, 1);
        ++count[size];
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            continue;
        out.push_back(row(stmt));
        sizes.push_back(size);
    }
    sqlite3_finalize(stmt);
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (count[sizes[i]] > 1)
            out[kept++] = std::move(out[i]);
    out.resize(kept);
    return out;
}

} // namespace

std::vector<std::pair<QString, qint64>> SQLiteStore::duplicateSizeCandidates(qint64 minSize)
{
    const QString sql = QStringLiteral("SELECT path, size FROM file WHERE is_dir=0 AND size>=%1").arg(minSize);
    return onQueue(bgq, [&](sqlite3* conn) {
        return repeatedSizes<std::pair<QString, qint64>>(prepareBound(conn, sql, {}), [](sqlite3_stmt* stmt) {
            return std::pair<QString, qint64>(StoreSql::columnText(stmt, 0), sqlite3_column_int64(stmt, 1));
        });
    });
}

void SQLiteStore::forEachFileOfSize(qint64 minSize,
                                    const std::function<void(std::string_view pathUtf8, qint64 size)>& visit)
{
    // One pass over the table: nearly every row is a file, so walking the
    // is_dir index would only add a lookup per row.
    const QString sql = QStringLiteral("SELECT path, size FROM file NOT INDEXED WHERE is_dir=0 AND size>=%1").arg(minSize);
    onQueue(bgq, [&](sqlite3* conn) {
        sqlite3_stmt* stmt = prepareBound(conn, sql, {});
        if (!stmt)
            return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (!text)
                continue;
            visit(std::string_view(text, size_t(sqlite3_column_bytes(stmt, 0))), sqlite3_column_int64(stmt, 1));
        }
        sqlite3_finalize(stmt);
    });
}

std::vector<ScannedFile> SQLiteStore::filesForNameDup(const std::optional<QString>& scope, qint64 minBytes,
                                                      const QStringList& excludePrefixes, bool internalOnly,
                                                      int limit)
{
    QStringList args;
    QString where = QStringLiteral(" WHERE is_dir=0 AND size >= %1").arg(std::max<qint64>(minBytes, 1));
    if (scope)
        where += StoreSql::andScope(QStringLiteral("path"), *scope, args);
    if (internalOnly) {
        for (const char* area : kMountAreas) {
            args << QString::fromLatin1(area);
            where += QStringLiteral(" AND NOT ") + FolderScope::clause(QStringLiteral("path"), int(args.size()));
        }
    }
    // Everything below an excluded folder goes; the folder's own row stays.
    for (const QString& folder : excludePrefixes) {
        args << FolderScope::bindValue(folder);
        const int n = int(args.size());
        where += QStringLiteral(" AND (path = ?%1 OR NOT %2)").arg(n).arg(FolderScope::clause(QStringLiteral("path"), n));
    }
    return rows(QString::fromLatin1(cols) + where + QStringLiteral(" ORDER BY name LIMIT %1").arg(limit), args, limit);
}

QList<std::pair<QList<ScannedFile>, float>> SQLiteStore::duplicateGroups(float threshold)
{
    QList<std::pair<QList<ScannedFile>, float>> groups;

    // 1. Unit vectors by path.
    QHash<QString, std::vector<float>> unit;
    onForeground([&](sqlite3* conn) {
        sqlite3_stmt* stmt = prepareBound(conn, QStringLiteral("SELECT path, vec FROM embedding"), {});
        if (!stmt)
            return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<float> v = StoreSql::columnVector(stmt, 1);
            if (v.empty())
                continue;
            double sum = 0;
            for (float x : v)
                sum += double(x) * double(x);
            if (!(sum > 0))
                continue;
            const float norm = float(std::sqrt(sum));
            for (float& x : v)
                x /= norm;
            unit.insert(StoreSql::columnText(stmt, 0), std::move(v));
        }
        sqlite3_finalize(stmt);
    });
    if (unit.isEmpty())
        return groups;

    // 2. The files that have a vector, numbered in the order read.
    std::vector<ScannedFile> entries;
    std::vector<const std::vector<float>*> vectors;
    const std::vector<ScannedFile> candidates =
        rows(QStringLiteral("SELECT %1 FROM file JOIN embedding e ON e.path = file.path "
                            "WHERE file.is_dir = 0 AND file.size > 0")
                 .arg(QLatin1String(selectCols)),
             {}, 100000);
    for (const ScannedFile& f : candidates) {
        const auto it = unit.constFind(f.path);
        if (it == unit.constEnd())
            continue;
        entries.push_back(f);
        vectors.push_back(&it.value());
    }
    const int n = int(entries.size());
    if (n < 2)
        return groups;

    // 3. Join pairs within each type group at or above the threshold.
    DisjointSets sets(n);
    std::vector<std::optional<float>> best(size_t(n), std::nullopt);
    QHash<QString, std::vector<int>> buckets;
    for (int i = 0; i < n; ++i)
        buckets[entries[size_t(i)].group.value_or(kNoGroupBucket)].push_back(i);
    for (const std::vector<int>& bucket : std::as_const(buckets)) {
        if (int(bucket.size()) > kMaxBucket)
            continue;
        for (size_t x = 0; x < bucket.size(); ++x) {
            for (size_t y = x + 1; y < bucket.size(); ++y) {
                const int a = bucket[x];
                const int b = bucket[y];
                const std::optional<float> sim = similarity(*vectors[size_t(a)], *vectors[size_t(b)]);
                if (!sim || *sim < threshold)
                    continue;
                const int ra = sets.find(a);
                const int rb = sets.find(b);
                if (ra != rb)
                    sets.parent[size_t(ra)] = rb;
                const int r = sets.find(a);
                best[size_t(r)] = std::max(best[size_t(r)].value_or(0.0f), *sim);
            }
        }
    }

    // 4. Collect the sets of two or more, newest file first within each.
    std::vector<int> order; // representatives in order of first appearance
    QHash<int, QList<ScannedFile>> members;
    for (int i = 0; i < n; ++i) {
        const int r = sets.find(i);
        if (!members.contains(r))
            order.push_back(r);
        members[r] << entries[size_t(i)];
    }
    struct Group {
        QList<ScannedFile> files;
        float similarity;
        qint64 wasted;
    };
    std::vector<Group> found;
    for (int r : order) {
        QList<ScannedFile> files = members.value(r);
        if (files.size() < 2)
            continue;
        std::stable_sort(files.begin(), files.end(),
                         [](const ScannedFile& a, const ScannedFile& b) { return a.modified > b.modified; });
        qint64 sum = 0;
        qint64 largest = 0;
        for (const ScannedFile& f : files) {
            sum += f.size;
            largest = std::max(largest, f.size);
        }
        found.push_back({files, best[size_t(r)].value_or(threshold), sum - largest});
    }

    // 5. Most wasted space first.
    std::stable_sort(found.begin(), found.end(), [](const Group& a, const Group& b) { return a.wasted > b.wasted; });
    for (Group& g : found)
        groups.append({std::move(g.files), g.similarity});
    return groups;
}
