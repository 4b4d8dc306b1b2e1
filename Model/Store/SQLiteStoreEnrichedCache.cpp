// The searchable columns of "analysis JOIN file", kept in memory for the
// content search together with the columns a result carries. The statement
// form has to join every analysis row to its file row (the name is part of
// the filter and the score) and at a million files that is one page read
// after another; the kept rows are matched with LIKE's own rules and ranked
// as the statement would rank them, without reading the database again
// until the analyses or the file rows change (TableMark.h).
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/KeptText.h"
#include "Model/Store/StoreSql.h"
#include "Model/Store/TableMark.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

using namespace KeptText;

namespace {

// The columns of SQLiteStore::selectCols (0 to 8, read as buildFile reads
// them), then the analysis texts. Driven from analysis (CROSS JOIN keeps that
// order): one look-up by path per analysed file, where SQLite's own choice may
// walk every file row instead.
QString keptRowsSql()
{
    return QStringLiteral("SELECT %1, a.entities, a.summary FROM analysis a CROSS JOIN file ON file.path = a.path")
        .arg(QLatin1String(SQLiteStore::selectCols));
}

// Bits of KeptAnalysis::flags.
enum : quint16 {
    kNameNull = 1,
    kEntitiesNull = 2,
    kSummaryNull = 4,
    kExtNull = 8,
    kModifiedNull = 16,
    kSizeNull = 32,
    kPackage = 64,
    kDir = 128,
    kNameAsKept = 256, // the stored name is its folded text: not kept twice
    kPathWhole = 512,  // the path does not end with the name: its prefix is the whole path
};

// Texts looked up by a view of their bytes, without making a string first.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The byte order (BINARY) of the texts a1 + a2 and b1 + b2, without joining them.
int compareJoined(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2)
{
    for (;;) {
        if (a1.empty() && !a2.empty())
            a1 = std::exchange(a2, {});
        if (b1.empty() && !b2.empty())
            b1 = std::exchange(b2, {});
        if (a1.empty() || b1.empty())
            return a1.empty() ? (b1.empty() ? 0 : -1) : 1;
        const size_t n = std::min(a1.size(), b1.size());
        if (const int c = std::memcmp(a1.data(), b1.data(), n))
            return c;
        a1.remove_prefix(n);
        b1.remove_prefix(n);
    }
}

} // namespace

struct SQLiteStore::KeptAnalysis {
    // One text column of every kept row: the texts one after another, each
    // followed by a NUL byte (no kept text holds one, so no match crosses
    // into the next row); row i's text starts at start[i], start[rows] is the end.
    struct Column {
        std::string text;
        std::vector<quint32> start{0};
        std::string_view at(size_t i) const { return {text.data() + start[i], start[i + 1] - start[i] - 1}; }
        void clear()
        {
            text.clear();
            start.assign(1, 0);
        }
    };

    ~KeptAnalysis()
    {
        if (conn)
            sqlite3_close_v2(conn);
    }

    std::mutex mutex; // guards everything below
    sqlite3* conn = nullptr;   // read-only, of the kept rows alone
    bool opened = false;       // an attempt to open conn was made
    std::optional<StoreSql::TableMark> version; // the mark of analysis and file at the read; none: nothing kept
    bool exact = false;        // every kept value is of a form served in memory
    bool numbersExact = false; // every size and modification time is an integer or NULL

    // Row r: file.rowid ids[r], file.size size[r] and file.modified modified[r]
    // (as sqlite3_column_int64 reads them), bits of flags[r], its group.
    std::vector<qint64> ids, modified, size;
    std::vector<quint16> flags;
    std::vector<qint16> group; // index into groups; -1 for NULL
    std::vector<QByteArray> groups;
    Column name, entities, summary; // ASCII letters folded: what LIKE and the name order compare
    Column ext;                     // as stored
    // The stored names of rows without kNameAsKept, one after another: row r's
    // between fileNameStart[r] and fileNameStart[r + 1].
    std::string fileNames;
    std::vector<quint32> fileNameStart{0};
    // The path as a prefix shared by the files of a folder (prefix[r] numbers
    // it in prefixes, between prefixStart[p] and prefixStart[p + 1]) followed
    // by the stored name; with kPathWhole the prefix is the whole path. Most
    // analysed files are in folders of many, so each folder's path is kept once.
    std::vector<quint32> prefix;
    std::string prefixes;
    std::vector<quint32> prefixStart{0};

    size_t rows() const { return ids.size(); }

    // The memory the kept rows hold, reserved room included.
    size_t heldBytes() const
    {
        size_t n = (ids.capacity() + modified.capacity() + size.capacity()) * sizeof(qint64) + flags.capacity() * sizeof(quint16)
                   + group.capacity() * sizeof(qint16) + fileNames.capacity() + prefixes.capacity()
                   + (fileNameStart.capacity() + prefix.capacity() + prefixStart.capacity()) * sizeof(quint32);
        for (const QByteArray& g : groups)
            n += size_t(g.capacity());
        for (const Column* c : {&name, &entities, &summary, &ext})
            n += c->text.capacity() + c->start.capacity() * sizeof(quint32);
        return n;
    }

    std::string_view storedName(size_t r) const { return storedName(r, flags[r]); }
    // The same while row r is being taken, before its flags are kept.
    std::string_view storedName(size_t r, quint16 rowFlags) const
    {
        if (rowFlags & kNameAsKept)
            return name.at(r);
        return {fileNames.data() + fileNameStart[r], fileNameStart[r + 1] - fileNameStart[r]};
    }
    std::string_view pathHead(size_t r) const
    {
        const quint32 p = prefix[r];
        return {prefixes.data() + prefixStart[p], prefixStart[p + 1] - prefixStart[p]};
    }
    std::string_view pathTail(size_t r) const { return flags[r] & kPathWhole ? std::string_view() : storedName(r); }

    void clear()
    {
        version.reset();
        exact = false;
        numbersExact = false;
        ids.clear();
        modified.clear();
        size.clear();
        flags.clear();
        group.clear();
        groups.clear();
        for (Column* c : {&name, &entities, &summary, &ext})
            c->clear();
        fileNames.clear();
        fileNameStart.assign(1, 0);
        prefix.clear();
        prefixes.clear();
        prefixStart.assign(1, 0);
    }

    // Appends column i of the row; false when the value is not TEXT or NULL,
    // is not plain UTF-8 (see plainUtf8), or the column outgrows its offsets.
    static bool take(sqlite3_stmt* stmt, int i, Column& col, bool fold, quint16& rowFlags, quint16 nullBit)
    {
        const int type = sqlite3_column_type(stmt, i);
        if (type == SQLITE_NULL) {
            rowFlags |= nullBit;
        } else if (type == SQLITE_TEXT) {
            const auto* t = sqlite3_column_text(stmt, i);
            const size_t n = size_t(sqlite3_column_bytes(stmt, i));
            if (!t || !plainUtf8(t, n))
                return false;
            const size_t from = col.text.size();
            col.text.append(reinterpret_cast<const char*>(t), n);
            if (fold)
                foldAscii(col.text, from);
        } else {
            return false;
        }
        col.text.push_back('\0');
        if (col.text.size() > 0xFFFFFFFFu)
            return false;
        col.start.push_back(quint32(col.text.size()));
        return true;
    }

    // The stored name of the row just taken into `name`: kept again only when
    // folding changed it (NULL reads as empty, like its kept text).
    bool takeName(sqlite3_stmt* stmt, quint16& rowFlags)
    {
        const size_t r = name.start.size() - 2;
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        const std::string_view stored = t ? std::string_view(t, size_t(sqlite3_column_bytes(stmt, 2))) : std::string_view();
        if (stored == name.at(r))
            rowFlags |= kNameAsKept;
        else
            fileNames.append(stored);
        if (fileNames.size() > 0xFFFFFFFFu)
            return false;
        fileNameStart.push_back(quint32(fileNames.size()));
        return true;
    }

    // The path of the row whose name was just taken: its folder's prefix,
    // numbered the first time it is seen, and the name after it.
    bool takePath(sqlite3_stmt* stmt, quint16& rowFlags,
                  std::unordered_map<std::string, quint32, TextHash, std::equal_to<>>& index)
    {
        const auto* t = sqlite3_column_text(stmt, 1);
        const size_t n = size_t(sqlite3_column_bytes(stmt, 1));
        if (!t || !plainUtf8(t, n))
            return false;
        const std::string_view path(reinterpret_cast<const char*>(t), n);
        const std::string_view stored = storedName(fileNameStart.size() - 2, rowFlags);
        std::string_view head = path;
        if (!stored.empty() && path.size() > stored.size() && path.ends_with(stored))
            head = path.substr(0, path.size() - stored.size());
        else
            rowFlags |= kPathWhole;
        // Rows come mostly folder by folder: the last row's prefix is tried first.
        if (!prefix.empty() && head == pathHead(prefix.size() - 1)) {
            prefix.push_back(prefix.back());
            return true;
        }
        auto it = index.find(head);
        if (it == index.end()) {
            it = index.emplace(std::string(head), quint32(index.size())).first;
            prefixes.append(head);
            if (prefixes.size() > 0xFFFFFFFFu)
                return false;
            prefixStart.push_back(quint32(prefixes.size()));
        }
        prefix.push_back(it->second);
        return true;
    }

    // Reads every row again; false when the read failed (nothing is kept).
    // When a value is not of a form served in memory, nothing is kept either
    // and `exact` stays false: the statement answers until the next change.
    bool load()
    {
        clear();
        sqlite3_stmt* stmt = prepareBound(conn, keptRowsSql(), {});
        if (!stmt)
            return false;
        exact = true;
        numbersExact = true;
        std::unordered_map<std::string, quint32, TextHash, std::equal_to<>> prefixIndex;
        int rc = SQLITE_ROW;
        while (exact && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            quint16 f = 0;
            ids.push_back(sqlite3_column_int64(stmt, 0));
            exact = sqlite3_column_type(stmt, 1) == SQLITE_TEXT && take(stmt, 2, name, true, f, kNameNull)
                    && takeName(stmt, f) && takePath(stmt, f, prefixIndex) && take(stmt, 3, ext, false, f, kExtNull)
                    && take(stmt, 9, entities, true, f, kEntitiesNull) && take(stmt, 10, summary, true, f, kSummaryNull);
            qint16 g = -1;
            if (sqlite3_column_type(stmt, 4) == SQLITE_TEXT) {
                const QByteArray v(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)),
                                   sqlite3_column_bytes(stmt, 4));
                const auto it = std::find(groups.begin(), groups.end(), v);
                if (it != groups.end()) {
                    g = qint16(it - groups.begin());
                } else if (groups.size() < 0x7FFF
                           && plainUtf8(reinterpret_cast<const unsigned char*>(v.constData()), size_t(v.size()))) {
                    g = qint16(groups.size());
                    groups.push_back(v);
                } else {
                    exact = false;
                }
            } else if (sqlite3_column_type(stmt, 4) != SQLITE_NULL) {
                exact = false;
            }
            group.push_back(g);
            for (const auto& [col, bit, out] : {std::tuple{5, kSizeNull, &size}, {6, kModifiedNull, &modified}}) {
                const int type = sqlite3_column_type(stmt, col);
                if (type == SQLITE_NULL)
                    f |= bit;
                else if (type != SQLITE_INTEGER)
                    numbersExact = false;
                out->push_back(sqlite3_column_int64(stmt, col));
            }
            if (sqlite3_column_int64(stmt, 7) != 0)
                f |= kPackage;
            if (sqlite3_column_int64(stmt, 8) != 0)
                f |= kDir;
            flags.push_back(f);
        }
        sqlite3_finalize(stmt);
        if (!exact) {
            clear();
            return true;
        }
        if (rc != SQLITE_DONE) {
            clear();
            return false;
        }
        return true;
    }

    // Reads the rows again when the analyses or the file rows changed since
    // they were read (the connection is opened at the first call); false when
    // they could not be read. The caller holds `mutex`.
    bool refresh(const QString& dbPath)
    {
        if (!opened) {
            opened = true;
            conn = StoreSql::openConnection(dbPath, SQLITE_OPEN_READONLY, 2000);
        }
        if (!conn || !StoreSql::exec(conn, "BEGIN"))
            return false;
        // The mark and the rows read in one read transaction, so the kept
        // rows are those of the state the mark names.
        const std::optional<StoreSql::TableMark> now = StoreSql::tableMark(conn, {"analysis", "file"});
        const bool current = now && (version == now || load());
        StoreSql::endRead(conn);
        if (current)
            version = now;
        return current;
    }

    // Row r as buildFile makes it from the statement's columns; `buffer` is
    // scratch space kept between rows.
    ScannedFile file(size_t r, std::string& buffer) const
    {
        auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
        ScannedFile f;
        f.id = ids[r];
        if (flags[r] & kPathWhole) {
            f.path = text(pathHead(r));
        } else {
            buffer.assign(pathHead(r)).append(pathTail(r));
            f.path = text(buffer);
        }
        f.name = text(storedName(r));
        f.ext = text(ext.at(r));
        if (group[r] >= 0)
            f.group = QString::fromUtf8(groups[size_t(group[r])]);
        f.size = size[r];
        f.modified = double(modified[r]);
        f.isPackage = flags[r] & kPackage;
        f.isDir = flags[r] & kDir;
        return f;
    }

    // Adds `weight` to the score of every row whose text in `col` holds
    // `needle` (ASCII letters folded); an empty needle is in every text that
    // is not NULL, as '%%' matches every text.
    void addMatches(const Column& col, quint16 nullBit, const Needle& needle, int weight,
                    std::vector<int>& score) const
    {
        const size_t n = rows();
        if (needle.text.empty()) {
            for (size_t r = 0; r < n; ++r)
                if (!(flags[r] & nullBit))
                    score[r] += weight;
            return;
        }
        const std::string_view all(col.text);
        size_t pos = 0;
        size_t r = 0;
        while ((pos = needle.find(all, pos)) != std::string_view::npos) {
            while (col.start[r + 1] <= pos)
                ++r;
            score[r] += weight;
            pos = col.start[r + 1]; // the next row
        }
    }

    // Order key of rows a and b, ascending, NULL first as in SQLite.
    int compare(OrderKey key, size_t a, size_t b) const
    {
        auto numbers = [&](const std::vector<qint64>& v, quint16 bit) {
            const bool na = flags[a] & bit;
            const bool nb = flags[b] & bit;
            if (na || nb)
                return int(nb) - int(na);
            return v[a] < v[b] ? -1 : (v[a] > v[b] ? 1 : 0);
        };
        auto texts = [&](const Column& c, quint16 bit, auto&& cmp) {
            const bool na = flags[a] & bit;
            const bool nb = flags[b] & bit;
            if (na || nb)
                return int(nb) - int(na);
            return cmp(c.at(a), c.at(b));
        };
        switch (key) {
        case OrderKey::modified: return numbers(modified, kModifiedNull);
        case OrderKey::size: return numbers(size, kSizeNull);
        case OrderKey::name: return texts(name, kNameNull, compareBytes);
        case OrderKey::ext: return texts(ext, kExtNull, compareNoCase);
        case OrderKey::path: return compareJoined(pathHead(a), pathTail(a), pathHead(b), pathTail(b));
        }
        return 0;
    }
};

std::shared_ptr<SQLiteStore::KeptAnalysis> SQLiteStore::newKeptAnalysis()
{
    return std::make_shared<KeptAnalysis>();
}

std::optional<std::vector<ScannedFile>> SQLiteStore::searchEnrichedKept(const QStringList& terms,
                                                                        const std::optional<QString>& group,
                                                                        const std::optional<QString>& scope,
                                                                        int limit, const QString& order)
{
    const std::optional<KeptOrder> ord = keptOrder(order);
    if (!ord || !readDB)
        return std::nullopt;
    if (limit <= 0 || terms.isEmpty())
        return std::vector<ScannedFile>();
    // The terms as LIKE sees them: a pattern beyond SQLite's length limit is an
    // error of the statement, and the statement shows what that gives.
    std::vector<Needle> needles;
    for (const QString& t : terms) {
        const QByteArray u = t.toUtf8();
        const qsizetype patternBytes = FolderScope::containsPattern(t).toUtf8().size();
        if (!plainUtf8(reinterpret_cast<const unsigned char*>(u.constData()), size_t(u.size()))
            || patternBytes > sqlite3_limit(readDB, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
            return std::nullopt;
        std::string folded(u.constData(), size_t(u.size()));
        foldAscii(folded, 0);
        needles.emplace_back(std::move(folded));
    }
    const QByteArray groupBytes = group ? group->toUtf8() : QByteArray();
    // "path = P OR (path >= P || '/' AND path < P || '0')", byte-wise.
    const std::string scopeFolder = scope ? FolderScope::bindValue(*scope).toStdString() : std::string();
    const std::string scopeLow = scopeFolder + '/';
    const std::string scopeHigh = scopeFolder + '0';

    KeptAnalysis& kept = *keptAnalysis;
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.refresh(m_dbPath))
        return std::nullopt;
    if (!kept.exact
        || (!kept.numbersExact && (ord->key == OrderKey::modified || ord->key == OrderKey::size)))
        return std::nullopt;

    // Score: 3 per term in the entities, 2 in the name, 1 in the summary; a row
    // matches when it scores at all.
    const size_t n = kept.rows();
    std::vector<int> score(n, 0);
    for (const Needle& needle : needles) {
        kept.addMatches(kept.entities, kEntitiesNull, needle, 3, score);
        kept.addMatches(kept.name, kNameNull, needle, 2, score);
        kept.addMatches(kept.summary, kSummaryNull, needle, 1, score);
    }
    qint16 groupIndex = -2; // -2: no group asked; -1: a group no kept row has
    if (group) {
        const auto it = std::find(kept.groups.begin(), kept.groups.end(), groupBytes);
        groupIndex = it == kept.groups.end() ? qint16(-1) : qint16(it - kept.groups.begin());
    }
    std::vector<quint32> hits;
    for (size_t r = 0; r < n; ++r) {
        if (score[r] == 0)
            continue;
        if (group && (groupIndex < 0 || kept.group[r] != groupIndex))
            continue;
        if (scope) {
            const std::string_view head = kept.pathHead(r);
            const std::string_view tail = kept.pathTail(r);
            if (compareJoined(head, tail, scopeFolder, {}) != 0
                && !(compareJoined(head, tail, scopeLow, {}) >= 0 && compareJoined(head, tail, scopeHigh, {}) < 0))
                continue;
        }
        hits.push_back(quint32(r));
    }

    // "ORDER BY score DESC, <order>": every order ends in a unique column.
    const KeptOrder o = *ord;
    auto before = [&](quint32 a, quint32 b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        int c = kept.compare(o.key, a, b);
        if (c == 0)
            c = kept.ids[a] < kept.ids[b] ? -1 : (kept.ids[a] > kept.ids[b] ? 1 : 0);
        return o.descending ? c > 0 : c < 0;
    };
    keepFirst(hits, size_t(limit), before);

    std::vector<ScannedFile> out;
    out.reserve(hits.size());
    std::string buffer;
    for (quint32 r : hits)
        out.push_back(kept.file(r, buffer));
    return out;
}

size_t SQLiteStore::keptAnalysisBytes() const
{
    std::lock_guard<std::mutex> lock(keptAnalysis->mutex);
    return keptAnalysis->heldBytes();
}

void SQLiteStore::closeKeptAnalysis()
{
    std::lock_guard<std::mutex> lock(keptAnalysis->mutex);
    keptAnalysis->clear();
    if (keptAnalysis->conn)
        sqlite3_close_v2(keptAnalysis->conn);
    keptAnalysis->conn = nullptr;
}

void SQLiteStore::refreshKeptRows()
{
    refreshKeptNames();
    {
        std::lock_guard<std::mutex> lock(keptAnalysis->mutex);
        keptAnalysis->refresh(m_dbPath);
    }
    std::lock_guard<std::mutex> lock(vectorMutex);
    if (sqlite3* own = vectorReader())
        storedVectors(own);
}
