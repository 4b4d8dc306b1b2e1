#include "mcp-server/MCPStore.h"
#include "mcp-server/RunOnThreads.h"

#include "Platform/FolderScope.h"
#include "Platform/Paths.h"
#include "Platform/SensitivePaths.h"
#include "Platform/SentenceEmbedding.h"
#include "Platform/SqliteColumn.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The file columns every listing reads, in this order.
constexpr const char* kFileColumns = "f.path, f.name, f.ext, f.grp, f.size, f.modified";

QString columnText(sqlite3_stmt* st, int i) { return SqliteColumn::text(st, i); }

std::vector<float> columnVector(sqlite3_stmt* st, int i)
{
    return SentenceEmbedding::fromBlob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i));
}

qint64 clampLimit(qint64 v, qint64 lo, qint64 hi) { return std::clamp(v, lo, hi); }

// Seconds since 1970 as an ISO 8601 date-time in UTC, e.g. 1970-01-01T00:00:00Z.
QString isoDate(qint64 seconds)
{
    // Days to civil date (proleptic Gregorian), valid for the whole 64-bit range
    // of days this can reach.
    qint64 days = seconds / 86400;
    qint64 rem = seconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const QString year = y < 0 ? QStringLiteral("-%1").arg(-y, 4, 10, QLatin1Char('0'))
                               : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(year)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(rem / 3600, 2, 10, QLatin1Char('0'))
        .arg(rem / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(rem % 60, 2, 10, QLatin1Char('0'));
}

// The rows of file JOIN mcp_exposure a listing may show.
constexpr const char* kListedFiles = "file f JOIN mcp_exposure x ON x.path = f.path WHERE NOT korvane_sensitive(f.path)";

// `path` and every folder above it, the path itself first.
QStringList pathAndFoldersAbove(const QString& path)
{
    QStringList out;
    QString p = QDir::cleanPath(path);
    while (p.startsWith(QLatin1Char('/'))) {
        out << p;
        if (p == QLatin1String("/"))
            break;
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        p = slash == 0 ? QStringLiteral("/") : p.left(slash);
    }
    return out;
}

} // namespace

QString MCPStore::databasePath() { return Paths::dataFolder() + QStringLiteral("/korvane.sqlite"); }

std::unique_ptr<MCPStore> MCPStore::init() { return init(databasePath()); }

std::unique_ptr<MCPStore> MCPStore::init(const QString& dbPath, int busyTimeoutMs)
{
    if (!QFileInfo::exists(dbPath))
        return nullptr;
    const QByteArray p = QFile::encodeName(dbPath);
    std::unique_ptr<MCPStore> store(new MCPStore());
    sqlite3* rdb = nullptr;
    if (sqlite3_open_v2(p.constData(), &rdb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(rdb, "korvane_sensitive", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, store.get(),
                                      &MCPStore::sensitiveFunction, nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        sqlite3_close_v2(rdb);
        return nullptr;
    }
    sqlite3_busy_timeout(rdb, busyTimeoutMs);
    store->m_rdb = rdb;
    store->m_busyTimeoutMs = busyTimeoutMs;
    // The audit connection opens the existing file only: a database removed
    // since the check above is never recreated empty by the helper.
    sqlite3* wdb = nullptr;
    if (sqlite3_open_v2(p.constData(), &wdb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(wdb, busyTimeoutMs);
        store->m_wdb = wdb;
    } else {
        sqlite3_close_v2(wdb);
    }
    return store;
}

MCPStore::~MCPStore()
{
    for (sqlite3* c : m_runConnections)
        sqlite3_close_v2(c);
    sqlite3_close_v2(m_vdb);
    sqlite3_close_v2(m_rdb);
    sqlite3_close_v2(m_wdb);
}

void MCPStore::sensitiveFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* store = static_cast<const MCPStore*>(sqlite3_user_data(ctx));
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QString path = t ? QString::fromUtf8(t, sqlite3_value_bytes(argv[0])) : QString();
    sqlite3_result_int(ctx, store->listedSensitive(path) ? 1 : 0);
}

bool MCPStore::listedSensitive(const QString& path) const
{
    if (SensitivePaths::isSensitiveText(path))
        return true;
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || clean == QLatin1String("/"))
        return SensitivePaths::isSensitive(path);
    const QString folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    QString real;
    {
        // Tool calls run on several threads at once.
        const std::lock_guard<std::mutex> lock(m_folderRealsLock);
        if (m_folderReals.statement != m_statement) {
            m_folderReals.statement = m_statement;
            m_folderReals.reals.clear();
        }
        auto it = m_folderReals.reals.constFind(folder);
        if (it == m_folderReals.reals.constEnd())
            it = m_folderReals.reals.insert(folder, SensitivePaths::resolved(folder));
        real = *it;
    }
    // A place whose real path cannot be read is not known to be safe.
    if (real.isEmpty())
        return true;
    struct stat st {};
    if (::lstat(QFile::encodeName(clean).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return SensitivePaths::isSensitive(clean);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return true;
    }
    // A folder that is its own real path leaves the path as it was, already checked.
    return real != folder && SensitivePaths::isSensitiveText(real + QLatin1Char('/') + clean.mid(slash + 1));
}

template <class RowFn>
bool MCPStore::query(sqlite3* conn, const QString& sql, const QStringList& binds, RowFn&& row) const
{
    if (!conn)
        return false;
    ++m_statement;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray v = binds[i].toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!row(st)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

qint64 MCPStore::scalar(const QString& sql, const QStringList& binds) const
{
    qint64 v = 0;
    query(m_rdb, sql, binds, [&](sqlite3_stmt* st) {
        v = sqlite3_column_int64(st, 0);
        return false;
    });
    return v;
}

std::vector<QStringList> MCPStore::rows(const QString& sql, const QStringList& binds) const
{
    std::vector<QStringList> out;
    query(m_rdb, sql, binds, [&](sqlite3_stmt* st) {
        QStringList row;
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i)
            row << columnText(st, i);
        out.push_back(std::move(row));
        return true;
    });
    return out;
}

std::optional<qint64> MCPStore::decimalInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QJsonObject MCPStore::fileDict(const QStringList& row)
{
    QJsonObject o;
    o.insert(QStringLiteral("path"), row.value(0));
    o.insert(QStringLiteral("name"), row.value(1));
    o.insert(QStringLiteral("ext"), row.value(2));
    if (!row.value(3).isEmpty())
        o.insert(QStringLiteral("type_group"), row.value(3));
    if (const auto size = decimalInteger(row.value(4)))
        o.insert(QStringLiteral("size_bytes"), *size);
    if (const auto modified = decimalInteger(row.value(5)))
        o.insert(QStringLiteral("modified"), isoDate(*modified));
    return o;
}

QJsonArray MCPStore::fileObjects(const QString& sql, const QStringList& binds) const
{
    QJsonArray out;
    for (const QStringList& row : rows(sql, binds)) {
        QJsonObject o = fileDict(row);
        // A second name of a file is listed by its name only: its size and
        // dates are those of a file that may lie outside every share.
        const QString path = row.value(0);
        if (!ReadGate::listedWithSizes(path, [&] { return throughFolder(path); })) {
            o.remove(QStringLiteral("size_bytes"));
            o.remove(QStringLiteral("modified"));
        }
        out.append(o);
    }
    return out;
}

QJsonArray MCPStore::listFiles(qint64 offset, qint64 limit) const
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY f.path LIMIT %3 OFFSET %4")
                            .arg(QLatin1String(kFileColumns), QLatin1String(kListedFiles))
                            .arg(clampLimit(limit, 1, 1000))
                            .arg(std::max<qint64>(offset, 0));
    return fileObjects(sql, {});
}

qint64 MCPStore::listedFileCount() const
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(kListedFiles)));
}

QJsonArray MCPStore::searchFiles(const QString& queryText, qint64 limit) const
{
    const qint64 cap = clampLimit(limit, 1, 500);
    const QString like = FolderScope::containsPattern(queryText);
    const QString tail = QStringLiteral(" ORDER BY f.modified DESC LIMIT %1").arg(cap);
    // A fragment in few names: the trigram name index hands over its
    // candidates at once, where the walk below would pass every listed row to
    // find them. The index folds case beyond ASCII, so its candidates include
    // every name the LIKE below accepts, and that LIKE still decides.
    if (const std::optional<QString> phrase = nameIndexPhrase(queryText)) {
        const qint64 rows = scalar(QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM file"));
        // Past this many candidates, walking the time order reaches the limit sooner.
        const qint64 enough = std::max<qint64>(cap, qint64(std::ceil(std::sqrt(double(cap) * double(rows)))));
        const qint64 candidates = scalar(
            QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM file_fts WHERE file_fts MATCH ?1 LIMIT %1)").arg(enough),
            {*phrase});
        if (candidates < enough) {
            const QString sql =
                QStringLiteral("SELECT %1 FROM %2 AND f.rowid IN (SELECT rowid FROM file_fts WHERE file_fts MATCH ?2) "
                               "AND f.name LIKE ?1 ESCAPE '\\'")
                    .arg(QLatin1String(kFileColumns), QLatin1String(kListedFiles))
                + tail;
            return fileObjects(sql, {like, *phrase});
        }
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 AND f.name LIKE ?1 ESCAPE '\\'")
                            .arg(QLatin1String(kFileColumns), QLatin1String(kListedFiles))
                        + tail;
    return fileObjects(sql, {like});
}

std::optional<QString> MCPStore::nameIndexPhrase(const QString& queryText) const
{
    // Trigrams: a fragment of fewer than three characters is in no phrase.
    if (queryText.toUcs4().size() < 3)
        return std::nullopt;
    // The index is exact only once the application has built it.
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM meta WHERE key='fts_built' AND value='1'")) != 1)
        return std::nullopt;
    QString phrase = queryText;
    phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

std::optional<QJsonObject> MCPStore::metadata(const QString& path) const
{
    std::optional<QJsonObject> out;
    const QString sql = QStringLiteral(
        "SELECT f.path, f.name, f.ext, f.grp, f.size, f.modified, a.summary, a.method FROM file f "
        "JOIN mcp_exposure x ON x.path = f.path LEFT JOIN analysis a ON a.path = f.path "
        "WHERE f.path = ?1 LIMIT 1");
    query(m_rdb, sql, {path}, [&](sqlite3_stmt* st) {
        // Size and time are read as integers here, so both are always present.
        QJsonObject o = fileDict({columnText(st, 0), columnText(st, 1), columnText(st, 2), columnText(st, 3),
                                  QString::number(sqlite3_column_int64(st, 4)),
                                  QString::number(sqlite3_column_int64(st, 5))});
        if (const QString s = columnText(st, 6); !s.isEmpty())
            o.insert(QStringLiteral("summary"), s);
        if (const QString m = columnText(st, 7); !m.isEmpty())
            o.insert(QStringLiteral("extraction_method"), m);
        out = o;
        return false;
    });
    return out;
}

std::optional<QString> MCPStore::firstText(const QString& sql, const QString& bind) const
{
    std::optional<QString> out;
    query(m_rdb, sql, {bind}, [&](sqlite3_stmt* st) {
        out = columnText(st, 0);
        return false;
    });
    return out;
}

std::optional<QString> MCPStore::summary(const QString& path) const
{
    return firstText(QStringLiteral("SELECT a.summary FROM analysis a JOIN mcp_exposure x ON x.path = a.path "
                                    "WHERE a.path = ?1 LIMIT 1"),
                     path);
}

std::optional<QString> MCPStore::librarySummary(const QString& path) const
{
    return firstText(QStringLiteral("SELECT summary FROM analysis WHERE path = ?1 LIMIT 1"), path);
}

QStringList MCPStore::tags(const std::function<bool(const QString& path)>& mayShow) const
{
    QHash<QString, qint64> counts;
    QStringList order; // first occurrence, so equal counts keep a fixed order
    // Entities are made from a file's content: only files shared with it count.
    for (const QStringList& row : rows(QStringLiteral("SELECT a.path, a.entities FROM analysis a "
                                                      "JOIN mcp_exposure x ON x.path = a.path "
                                                      "WHERE x.allow_content = 1 AND NOT korvane_sensitive(a.path) "
                                                      "AND a.entities IS NOT NULL AND a.entities <> ''"))) {
        if (mayShow && !mayShow(row.value(0)))
            continue;
        for (const QString& piece : row.value(1).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (counts[piece]++ == 0)
                order << piece;
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    return order.mid(0, 50);
}

QJsonArray MCPStore::packageMembers(const QString& path, qint64 limit) const
{
    // Everything below the folder at any depth, the folder's own row excluded;
    // paths compare case-sensitively like every folder scope.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 AND %3 AND f.path <> ?1 ORDER BY f.path LIMIT %4")
                            .arg(QLatin1String(kFileColumns), QLatin1String(kListedFiles),
                                 FolderScope::clause(QStringLiteral("f.path"), 1))
                            .arg(clampLimit(limit, 1, 200));
    return fileObjects(sql, {FolderScope::bindValue(path)});
}

QJsonArray MCPStore::searchLibrary(const QString& queryText, qint64 limit) const
{
    const QString sql = QStringLiteral(
                            "SELECT %1, a.summary, (f.name LIKE ?1 ESCAPE '\\') AS by_name FROM file f "
                            "LEFT JOIN analysis a ON a.path = f.path "
                            "WHERE (f.name LIKE ?2 ESCAPE '\\' OR a.summary LIKE ?3 ESCAPE '\\' "
                            "OR a.entities LIKE ?4 ESCAPE '\\') AND NOT korvane_sensitive(f.path) "
                            "ORDER BY by_name DESC, f.modified DESC LIMIT %2")
                            .arg(QLatin1String(kFileColumns))
                            .arg(clampLimit(limit, 1, 500));
    const QString pattern = FolderScope::containsPattern(queryText);
    QJsonArray out;
    for (const QStringList& row : rows(sql, {pattern, pattern, pattern, pattern})) {
        QJsonObject o = fileDict(row);
        if (!row.value(6).isEmpty())
            o.insert(QStringLiteral("summary"), row.value(6));
        out.append(o);
    }
    return out;
}

bool MCPStore::scanEmbeddings(const char* sql, const EmbeddingVisitor& visit) const
{
    return scanEmbeddings(m_rdb, sql, visit);
}

bool MCPStore::scanEmbeddings(sqlite3* conn, const char* sql, const EmbeddingVisitor& visit) const
{
    std::vector<float> vect; // reused row after row
    return query(conn, QString::fromLatin1(sql), {}, [&](sqlite3_stmt* st) {
        if (m_stopReads)
            return false;
        const int bytes = sqlite3_column_bytes(st, 1);
        if (bytes <= 0)
            return true;
        SentenceEmbedding::fromBlob(sqlite3_column_blob(st, 1), bytes, vect);
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        visit(QByteArrayView(path, path ? sqlite3_column_bytes(st, 0) : 0), vect);
        return true;
    }) && !m_stopReads;
}

namespace {

// Driven by the allow-list (usually a small part of the library): only the
// nominated files' vectors are read.
// In the order of their keys (the nominated paths, the embedding rows), so
// that the set can also be read in runs of keys that put together give the
// same order.
constexpr const char* kAllowlistedEmbeddings =
    "SELECT e.path, e.vec FROM mcp_exposure x CROSS JOIN embedding e ON e.path = x.path ORDER BY x.path";
constexpr const char* kLibraryEmbeddings = "SELECT path, vec FROM embedding ORDER BY rowid";
// One run of those rows: keys from ?1 (inclusive) to ?2 (exclusive), and the
// key that starts the run after the first %1 rows.
const MCPStore::Runs kAllowlistedRuns{
    "SELECT e.path, e.vec FROM mcp_exposure x CROSS JOIN embedding e ON e.path = x.path "
    "WHERE x.path < ?2 ORDER BY x.path",
    "SELECT e.path, e.vec FROM mcp_exposure x CROSS JOIN embedding e ON e.path = x.path "
    "WHERE x.path >= ?1 AND x.path < ?2 ORDER BY x.path",
    "SELECT e.path, e.vec FROM mcp_exposure x CROSS JOIN embedding e ON e.path = x.path "
    "WHERE x.path >= ?1 ORDER BY x.path",
    "SELECT path FROM mcp_exposure ORDER BY path LIMIT 1 OFFSET %1"};
const MCPStore::Runs kLibraryRuns{"SELECT path, vec FROM embedding WHERE rowid < ?2 ORDER BY rowid",
                                  "SELECT path, vec FROM embedding WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid",
                                  "SELECT path, vec FROM embedding WHERE rowid >= ?1 ORDER BY rowid",
                                  "SELECT rowid FROM embedding ORDER BY rowid LIMIT 1 OFFSET %1"};
// Sets at least this large are read in runs on several connections at once.
constexpr qint64 kRowsPerRun = 12000;
constexpr int kMostRuns = 6;

} // namespace

bool MCPStore::scanAllowlistedEmbeddings(const EmbeddingVisitor& visit) const
{
    return scanEmbeddings(kAllowlistedEmbeddings, visit);
}

bool MCPStore::scanLibraryEmbeddings(const EmbeddingVisitor& visit) const
{
    return scanEmbeddings(kLibraryEmbeddings, visit);
}

sqlite3* MCPStore::openVectorConnection() const
{
    const char* file = m_rdb ? sqlite3_db_filename(m_rdb, "main") : nullptr;
    sqlite3* conn = nullptr;
    // Each vector connection is used by one thread at a time (under m_vectorLock).
    if (!file || sqlite3_open_v2(file, &conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(conn);
        return nullptr;
    }
    sqlite3_busy_timeout(conn, m_busyTimeoutMs);
    // Pages are read in place rather than copied out one pread at a time.
    sqlite3_exec(conn, kMapWholeFile, nullptr, nullptr, nullptr);
    return conn;
}

sqlite3* MCPStore::vectorConnection() const
{
    if (!m_vdb)
        m_vdb = openVectorConnection();
    return m_vdb;
}

bool MCPStore::readInRuns(const Runs& plan, qint64 rows, VectorSet& set) const
{
    const int runs = int(std::clamp<qint64>(rows / kRowsPerRun, 1, kMostRuns));
    // The key each run after the first starts at.
    QStringList starts{QString()};
    for (int r = 1; r < runs; ++r) {
        QString key;
        query(m_vdb, QString::fromLatin1(plan.boundary).arg(rows * r / runs), {}, [&](sqlite3_stmt* st) {
            key = columnText(st, 0);
            return false;
        });
        starts << key;
    }
    while (m_runConnections.size() < size_t(runs))
        if (sqlite3* c = openVectorConnection())
            m_runConnections.push_back(c);
        else
            return false;
    struct Part {
        std::vector<QString> paths;
        KeptVectors vectors;
        bool complete = false;
    };
    std::vector<Part> parts(static_cast<size_t>(runs));
    const auto readRun = [&](int r) {
        const char* sql = r == 0 ? plan.first : r == runs - 1 ? plan.last : plan.middle;
        const QStringList binds{starts[r], r + 1 < runs ? starts[r + 1] : QString()};
        Part& part = parts[size_t(r)];
        std::vector<float> vect;
        part.complete = query(m_runConnections[size_t(r)], QString::fromLatin1(sql), binds, [&](sqlite3_stmt* st) {
                                  if (m_stopReads)
                                      return false;
                                  const int bytes = sqlite3_column_bytes(st, 1);
                                  if (bytes <= 0)
                                      return true;
                                  SentenceEmbedding::fromBlob(sqlite3_column_blob(st, 1), bytes, vect);
                                  if (part.paths.empty())
                                      part.vectors.reserve(size_t(rows / runs + 1), size_t(rows / runs + 1) * vect.size());
                                  const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                                  part.paths.push_back(QString::fromUtf8(path, path ? sqlite3_column_bytes(st, 0) : 0));
                                  part.vectors.append(vect.data(), vect.size());
                                  return true;
                              })
            && !m_stopReads;
    };
    runOnThreads(size_t(runs), [&readRun](size_t r) { readRun(int(r)); });
    size_t vectors = 0;
    size_t floats = 0;
    for (const Part& part : parts) {
        vectors += part.paths.size();
        floats += part.paths.empty() ? 0 : part.vectors.length(0) * part.paths.size();
    }
    set.vectors.reserve(vectors, floats);
    set.paths.reserve(vectors);
    bool complete = true;
    for (Part& part : parts) {
        complete = complete && part.complete;
        set.paths.insert(set.paths.end(), std::make_move_iterator(part.paths.begin()),
                         std::make_move_iterator(part.paths.end()));
        set.vectors.append(part.vectors);
    }
    return complete;
}

std::optional<MCPStore::ChangeMark> MCPStore::changeMark() const
{
    // Both counts in one statement, so they come from one snapshot.
    std::optional<ChangeMark> mark;
    query(m_vdb ? m_vdb : m_rdb,
          QStringLiteral("SELECT (SELECT n FROM change_count WHERE name = 'embedding'), "
                         "(SELECT n FROM change_count WHERE name = 'mcp_exposure')"),
          {}, [&](sqlite3_stmt* st) {
              if (sqlite3_column_type(st, 0) != SQLITE_NULL && sqlite3_column_type(st, 1) != SQLITE_NULL)
                  mark = ChangeMark{true, sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
              return false;
          });
    if (mark)
        return mark;
    // Without an audit connection nothing of this helper commits, so the read
    // connection's data_version serves.
    query(m_wdb ? m_wdb : m_rdb, QStringLiteral("PRAGMA data_version"), {}, [&](sqlite3_stmt* st) {
        mark = ChangeMark{false, sqlite3_column_int64(st, 0), 0};
        return false;
    });
    return mark;
}

MCPStore::VectorSet& MCPStore::CachedVectors::writable(bool keepRows)
{
    if (set.use_count() > 1) {
        auto fresh = keepRows ? std::make_shared<VectorSet>(*set) : std::make_shared<VectorSet>();
        fresh->reads = set->reads;
        set = std::move(fresh);
    }
    return *set;
}

std::shared_ptr<const MCPStore::VectorSet> MCPStore::cachedVectors(CachedVectors& cache, const char* countSql,
                                                                   const char* scanSql, const Runs& runs,
                                                                   bool smallCopies) const
{
    const std::lock_guard<std::mutex> lock(m_vectorLock);
    sqlite3* conn = vectorConnection();
    // The mark is read before the rows: a change in between makes the next
    // call read again rather than keep rows older than the mark says. The
    // mark, the largest row id and the rows a refresh reads come from one
    // snapshot.
    sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr);
    const std::optional<ChangeMark> mark = changeMark();
    qint64 lastVector = 0;
    query(conn, QStringLiteral("SELECT max(rowid) FROM embedding"), {}, [&](sqlite3_stmt* st) {
        lastVector = sqlite3_column_int64(st, 0);
        return false;
    });
    if (mark && cache.mark == mark) {
        sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
        return cache.set;
    }
    if (smallCopies && mark && cache.mark && cache.set->quantised && refreshSmallCopies(cache, *mark)) {
        sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
        cache.mark = mark;
        cache.lastVector = lastVector;
        return cache.set;
    }
    sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    cache.mark.reset();
    cache.lastVector = lastVector;
    VectorSet& set = cache.writable(false);
    set.paths.clear();
    set.vectors.clear(); // its memory is kept for the new rows
    set.small.clear();
    set.quantised = false;
    ++set.reads;
    qint64 rows = 0;
    query(conn, QString::fromLatin1(countSql), {}, [&](sqlite3_stmt* st) {
        rows = sqlite3_column_int64(st, 0);
        return false;
    });
    if (smallCopies) {
        const SmallRead small = readSmallCopies(rows, set);
        if (small != SmallRead::floatsNeeded) {
            set.quantised = small == SmallRead::done;
            if (set.quantised)
                cache.mark = mark;
            return cache.set;
        }
    }
    // A large set is read in runs on several connections at once: a fresh
    // helper's first meaning search waits for this read.
    const bool complete = rows >= 2 * kRowsPerRun
        ? readInRuns(runs, rows, set)
        : scanEmbeddings(conn, scanSql, [&](QByteArrayView path, const std::vector<float>& vect) {
              if (set.paths.empty() && rows > 0)
                  set.vectors.reserve(size_t(rows), size_t(rows) * vect.size());
              set.paths.push_back(QString::fromUtf8(path));
              set.vectors.append(vect.data(), vect.size());
          });
    // A read cut short by an error serves this call but is not kept.
    if (complete)
        cache.mark = mark;
    return cache.set;
}

std::shared_ptr<const MCPStore::VectorSet> MCPStore::allowlistedVectors() const
{
    return cachedVectors(m_allowlisted, "SELECT COUNT(*) FROM mcp_exposure", kAllowlistedEmbeddings, kAllowlistedRuns,
                         true);
}

std::shared_ptr<const MCPStore::VectorSet> MCPStore::libraryVectors() const
{
    return cachedVectors(m_library, "SELECT COUNT(*) FROM embedding", kLibraryEmbeddings, kLibraryRuns);
}

std::vector<MCPStore::EmbeddingRecord> MCPStore::collect(bool (MCPStore::*scan)(const EmbeddingVisitor&) const) const
{
    std::vector<EmbeddingRecord> out;
    (this->*scan)([&](QByteArrayView path, const std::vector<float>& vect) {
        out.push_back({QString::fromUtf8(path), vect});
    });
    return out;
}

std::vector<MCPStore::EmbeddingRecord> MCPStore::allowlistedEmbeddings() const
{
    return collect(&MCPStore::scanAllowlistedEmbeddings);
}

std::vector<MCPStore::EmbeddingRecord> MCPStore::libraryEmbeddings() const
{
    return collect(&MCPStore::scanLibraryEmbeddings);
}

std::vector<MCPStore::PassageRecord> MCPStore::allowlistedChunks() const
{
    std::vector<PassageRecord> out;
    query(m_rdb,
          QStringLiteral("SELECT c.path, c.ord, c.text, c.vec FROM mcp_exposure x CROSS JOIN chunk c "
                         "ON c.path = x.path WHERE x.allow_content = 1"),
          {}, [&](sqlite3_stmt* st) {
              if (sqlite3_column_bytes(st, 3) > 0)
                  out.push_back({columnText(st, 0), sqlite3_column_int64(st, 1), columnText(st, 2),
                                 columnVector(st, 3)});
              return true;
          });
    return out;
}

std::vector<QStringList> MCPStore::nominationsAbove(const QString& path) const
{
    const QStringList chain = pathAndFoldersAbove(path);
    if (chain.isEmpty())
        return {};
    QStringList params;
    for (qsizetype i = 1; i <= chain.size(); ++i)
        params << QStringLiteral("?%1").arg(i);
    return rows(QStringLiteral("SELECT path, allow_content FROM mcp_exposure WHERE path IN (%1)")
                    .arg(params.join(QLatin1Char(','))),
                chain);
}

ReadGate::Share MCPStore::shareOf(const QString& path) const
{
    ReadGate::Share share;
    const QString clean = QDir::cleanPath(path);
    for (const QStringList& row : nominationsAbove(clean)) {
        if (row.value(0) == clean) {
            share.shared = true;
            share.content = row.value(1) == QLatin1String("1");
        }
        if (share.root.isEmpty() || row.value(0).size() < share.root.size())
            share.root = row.value(0);
    }
    if (!share.shared)
        share.root.clear();
    return share;
}

bool MCPStore::throughFolder(const QString& requested, const QString& real) const
{
    for (const QString& path : {requested, real}) {
        if (path.isEmpty())
            continue;
        const QString own = QDir::cleanPath(path);
        for (const QStringList& row : nominationsAbove(own))
            if (row.value(0) != own)
                return true;
    }
    return false;
}

bool MCPStore::audit(const QString& verb, const QString& object, const QString& result,
                     const QString& severity) const
{
    if (!m_wdb)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_wdb, "INSERT INTO audit_event(ts,verb,object,result,severity) VALUES(?,?,?,?,?)", -1,
                           &st, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_int64(st, 1, qint64(std::time(nullptr)));
    const QByteArray texts[] = {verb.toUtf8(), object.toUtf8(), result.toUtf8(), severity.toUtf8()};
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_text(st, i + 2, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
    // The busy handler waits for the write lock up to the time-out, but SQLite
    // answers some conflicts at once without it (a read snapshot gone stale):
    // those are tried again until the same time-out has passed.
    const QDeadlineTimer deadline(m_busyTimeoutMs);
    int rc = sqlite3_step(st);
    while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
        sqlite3_reset(st);
        sqlite3_sleep(5);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}
