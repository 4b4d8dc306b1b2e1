// File names kept in memory for the name search. The trigram index finds the
// rows holding a fragment quickly, but a frequent fragment is in tens of
// thousands of names, and every one of them has to be fetched to be sorted
// into the caller's order; several frequent terms also mean intersecting long
// position lists. Kept in memory, every name is searched on all cores in a
// few milliseconds. The columns a search shows are kept beside the names, so
// the rows shown are made from memory too: fetched by id they cost about 2 µs
// each (a descent to a random leaf of a table larger than the caches).
//
// The kept text of a name is what the trigram index compares: the name folded
// by the index's own tokenizer, so a term is found in it exactly when the
// index matches the term's phrase. The names are read again in the background
// when the file rows have changed (TableMark.h); until then the index answers.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/KeptText.h"
#include "Model/Store/StoreSql.h"
#include "Model/Store/TableMark.h"
#include "Platform/SplitWork.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

using namespace KeptText;

namespace {

// Bits of KeptNames::flags.
enum : quint8 {
    kModifiedNull = 1,
    kSizeNull = 2,
    kPackage = 4,
    kDir = 8,
    kNameAsKept = 16, // the name's bytes are its kept (folded) text: not stored again
    kPathWhole = 32,  // the path does not end with the name: its prefix is the whole path
};

// Names this long or more are searched on several threads.
constexpr size_t kRowsPerThread = 65536;
// A search of a large library (SQLiteStore::keptIndexedFromRows kept names or
// more) first asks the trigram index for the rows holding every term, and
// makes its answer from those when there are at most kIndexedMatches of them.
// A rare fragment is then answered on the calling thread alone: a pass on
// every core waits for the slowest of its threads, and with each core busy
// elsewhere that is a time slice or more (a million names, a thread busy on
// every core: 5–8 ms, against about 1 ms this way). Past that many matches
// the pass, which costs the same whatever it finds, answers; the bound keeps
// what a frequent fragment pays for asking the index first small (about
// 0.15 ms).
constexpr int kIndexedMatches = 128;

// The ids of the rows whose names hold every term, as the trigram index finds
// them on `conn`; nothing when there are more than kIndexedMatches or the
// index could not be asked.
std::optional<std::vector<qint64>> indexedMatches(sqlite3* conn, const QStringList& terms)
{
    // Each term one phrase (inner quotes doubled), as the index's own search asks.
    QStringList phrases;
    for (QString t : terms)
        phrases << QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QByteArray match = phrases.join(QLatin1Char(' ')).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, "SELECT rowid FROM file_fts WHERE file_fts MATCH ?1 LIMIT ?2", -1, &stmt, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    sqlite3_bind_text(stmt, 1, match.constData(), int(match.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, kIndexedMatches + 1);
    std::vector<qint64> ids;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE || ids.size() > size_t(kIndexedMatches))
        return std::nullopt;
    return ids;
}

// The trigram tokenizer of the name index, as FTS5 lends it to a connection.
class TrigramFolder {
public:
    TrigramFolder() = default;
    TrigramFolder(const TrigramFolder&) = delete;
    TrigramFolder& operator=(const TrigramFolder&) = delete;
    ~TrigramFolder()
    {
        if (m_tokenizer)
            m_api.xDelete(m_tokenizer);
    }

    // Takes the tokenizer from `conn` with the index's options (none: case folded).
    bool open(sqlite3* conn)
    {
        fts5_api* fts = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&fts), "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (!fts || fts->iVersion < 2)
            return false;
        void* context = nullptr;
        if (fts->xFindTokenizer(fts, "trigram", &context, &m_api) != SQLITE_OK)
            return false;
        return m_api.xCreate(context, nullptr, 0, &m_tokenizer) == SQLITE_OK && m_tokenizer;
    }

    // The text as the index reads it: its characters folded, put together from
    // the trigrams the tokenizer gives (the first whole, then the last
    // character of each next one). Empty when it has fewer than three
    // characters, so no term is found in it; nothing when tokenizing failed.
    std::optional<std::string> fold(const char* text, size_t bytes) const
    {
        struct Collected {
            std::string text;
            bool any = false;
        } collected;
        auto token = [](void* ctx, int, const char* t, int n, int, int) -> int {
            auto* c = static_cast<Collected*>(ctx);
            if (n <= 0)
                return SQLITE_OK;
            if (!c->any) {
                c->text.assign(t, size_t(n));
                c->any = true;
                return SQLITE_OK;
            }
            int k = n - 1;
            while (k > 0 && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80)
                --k;
            c->text.append(t + k, size_t(n - k));
            return SQLITE_OK;
        };
        if (m_api.xTokenize(m_tokenizer, &collected, FTS5_TOKENIZE_DOCUMENT, text, int(bytes), token) != SQLITE_OK)
            return std::nullopt;
        return std::move(collected.text);
    }

private:
    fts5_tokenizer m_api{};
    Fts5Tokenizer* m_tokenizer = nullptr;
};

// Where the file rows stood: the names, groups, numbers and row ids kept all come from them.
std::optional<StoreSql::TableMark> fileMark(sqlite3* conn) { return StoreSql::tableMark(conn, {"file"}); }

// Texts looked up by a view of their bytes, without making a string first.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextIndex = std::unordered_map<std::string, quint32, TextHash, std::equal_to<>>;

// The number of `text` in `index` (numbered in the order first seen); a new
// text gets the next number and is handed to `added`.
template<typename Added>
quint32 numberOf(TextIndex& index, std::string_view text, Added&& added)
{
    auto it = index.find(text);
    if (it == index.end()) {
        it = index.emplace(std::string(text), quint32(index.size())).first;
        added(text);
    }
    return it->second;
}

bool ascii(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

struct SQLiteStore::KeptNames {
    ~KeptNames()
    {
        cancel = true;
        {
            std::lock_guard<std::mutex> lock(loaderMutex);
            if (loader.joinable())
                loader.join();
        }
        folder.reset();
        if (conn)
            sqlite3_close_v2(conn);
    }

    // The names of one state of the database: row r has the id ids[r], its
    // folded name in text between start[r] and start[r + 1] - 1 (each name is
    // followed by a NUL byte; no kept name holds one, so no match crosses into
    // the next), its group, size and modification time as the index's row reader
    // reads them, and the NULL bits. Beside them, what the row reader makes of
    // the rest of the row (SQLiteStore::buildFile): the name as stored (unless
    // it is its folded text), the path as a shared prefix followed by the name,
    // the extension, and the package and folder bits.
    struct Rows {
        std::optional<StoreSql::TableMark> version; // the file rows' mark at the read
        bool numbersExact = true;      // every size and modification time is an integer or NULL
        std::vector<qint64> ids, modified, size;
        std::vector<quint8> flags;
        std::vector<qint16> group; // index into groups; -1 for NULL
        std::vector<QByteArray> groups;
        std::vector<QString> groupTexts; // groups as the row reader gives them
        std::string text;
        std::vector<quint32> start{0};
        bool idsAscending = true; // ids[] rises row by row: a row is found by its id

        std::string names; // the stored names of rows without kNameAsKept, one after another
        std::vector<quint32> nameStart{0};
        std::vector<quint32> prefix; // index into prefixStart
        std::string prefixes;
        std::vector<quint32> prefixStart{0};
        std::vector<quint32> ext; // index into exts
        std::vector<QString> exts;

        size_t count() const { return ids.size(); }
        std::string_view at(size_t r) const { return {text.data() + start[r], start[r + 1] - start[r] - 1}; }
        std::string_view storedName(size_t r) const
        {
            if (flags[r] & kNameAsKept)
                return at(r);
            return {names.data() + nameStart[r], nameStart[r + 1] - nameStart[r]};
        }
        std::string_view pathPrefix(size_t r) const
        {
            const quint32 p = prefix[r];
            return {prefixes.data() + prefixStart[p], prefixStart[p + 1] - prefixStart[p]};
        }

        // Row r as SQLiteStore::buildFile reads it from the table; `buffer` is
        // scratch space kept between rows.
        ScannedFile file(size_t r, std::string& buffer) const
        {
            ScannedFile f;
            f.id = ids[r];
            const std::string_view name = storedName(r);
            f.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
            const std::string_view head = pathPrefix(r);
            if (flags[r] & kPathWhole) {
                f.path = QString::fromUtf8(head.data(), qsizetype(head.size()));
            } else {
                // Converted as one text, as the column is: the prefix may end
                // inside a character the name completes.
                buffer.assign(head).append(name);
                f.path = QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
            }
            f.ext = exts[ext[r]];
            if (group[r] >= 0)
                f.group = groupTexts[size_t(group[r])];
            f.size = size[r];
            f.modified = double(modified[r]);
            f.isPackage = flags[r] & kPackage;
            f.isDir = flags[r] & kDir;
            return f;
        }
    };

    // Folds a text as the index does; nothing when it cannot.
    std::optional<std::string> fold(const char* s, size_t n) const
    {
        if (ascii(s, n)) {
            std::string out(s, n);
            foldAscii(out, 0);
            return out;
        }
        return folder ? folder->fold(s, n) : std::nullopt;
    }

    // Opens the connection and takes the tokenizer once; false when either failed.
    bool ready(const QString& dbPath)
    {
        if (!opened) {
            opened = true;
            // Used under connMutex only, so SQLite's own locking is left out.
            conn = StoreSql::openConnection(dbPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, 2000);
            if (conn) {
                auto f = std::make_unique<TrigramFolder>();
                if (f->open(conn))
                    folder = std::move(f);
            }
        }
        return conn && folder;
    }

    // How a read of the names ended: `refused` when a stored value is of a
    // form the kept names do not serve (the library keeps being answered by
    // the index until it changes), `failed` for anything else.
    enum class ReadEnd { kept, refused, failed };

    // Reads every name on conn (the caller holds connMutex and has begun a
    // read transaction) into `rows`.
    ReadEnd read(std::optional<StoreSql::TableMark> version, Rows& rows)
    {
        rows.version = version;
        const qint64 expected = SQLiteStore::scalarOnBound(conn, QStringLiteral("SELECT COUNT(*) FROM file"), {});
        if (expected > 0) {
            const auto n = size_t(expected);
            rows.ids.reserve(n);
            rows.modified.reserve(n);
            rows.size.reserve(n);
            rows.flags.reserve(n);
            rows.group.reserve(n);
            rows.start.reserve(n + 1);
            rows.text.reserve(n * 24);
            rows.prefix.reserve(n);
            rows.ext.reserve(n);
            rows.nameStart.reserve(n + 1);
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT rowid, name, grp, size, modified, path, ext, is_package, is_dir FROM file",
                               -1, &stmt, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return ReadEnd::failed;
        }
        bool ok = true;
        bool refused = false;
        int rc = SQLITE_ROW;
        QHash<QByteArray, qint16> groupIndex;
        TextIndex prefixIndex;
        TextIndex extIndex;
        std::string lastExt; // the last row's
        while (ok && !refused && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if ((rows.count() & 4095) == 0 && cancel)
                ok = false; // failed: nothing is recorded
            const qint64 id = sqlite3_column_int64(stmt, 0);
            if (!rows.ids.empty() && id <= rows.ids.back())
                rows.idsAscending = false;
            rows.ids.push_back(id);
            // NULL or empty: in no match. A name of another type is read by the
            // index as its text; the statement answers for such a library.
            const int nameType = sqlite3_column_type(stmt, 1);
            std::string_view name;
            quint8 f = 0;
            if (nameType == SQLITE_TEXT) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
                const size_t n = size_t(sqlite3_column_bytes(stmt, 1));
                if (t)
                    name = std::string_view(t, n);
                std::optional<std::string> folded = t ? fold(t, n) : std::string();
                if (!folded || folded->find('\0') != std::string::npos) {
                    refused = true;
                } else {
                    rows.text += *folded;
                    if (*folded == name)
                        f |= kNameAsKept;
                }
            } else if (nameType == SQLITE_NULL) {
                f |= kNameAsKept; // read as empty, like its empty kept text
            } else {
                refused = true;
            }
            if (!(f & kNameAsKept))
                rows.names.append(name);
            if (rows.names.size() > 0xFFFFFFFFu)
                refused = true;
            rows.nameStart.push_back(quint32(rows.names.size()));
            rows.text.push_back('\0');
            if (rows.text.size() > 0xFFFFFFFFu)
                refused = true;
            rows.start.push_back(quint32(rows.text.size()));
            qint16 g = -1;
            const int groupType = sqlite3_column_type(stmt, 2);
            if (groupType == SQLITE_TEXT) {
                const QByteArray v(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                   sqlite3_column_bytes(stmt, 2));
                const auto it = groupIndex.constFind(v);
                if (it != groupIndex.constEnd()) {
                    g = *it;
                } else if (rows.groups.size() < 0x7FFF) {
                    g = qint16(rows.groups.size());
                    rows.groups.push_back(v);
                    groupIndex.insert(v, g);
                } else {
                    refused = true;
                }
            } else if (groupType != SQLITE_NULL) {
                refused = true;
            }
            rows.group.push_back(g);

            // The path and the extension as text, whatever their type, as the
            // row reader takes them.
            auto columnBytes = [&](int col) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                return t ? std::string_view(t, size_t(sqlite3_column_bytes(stmt, col))) : std::string_view();
            };
            // The path: a prefix shared by the files of a folder, then the name.
            {
                const std::string_view path = columnBytes(5);
                std::string_view head = path;
                if (!name.empty() && path.size() > name.size() && path.ends_with(name))
                    head = path.substr(0, path.size() - name.size());
                else
                    f |= kPathWhole;
                // Rows come mostly folder by folder: the last row's prefix is tried first.
                if (!rows.prefix.empty() && head == rows.pathPrefix(rows.prefix.size() - 1))
                    rows.prefix.push_back(rows.prefix.back());
                else
                    rows.prefix.push_back(numberOf(prefixIndex, head, [&](std::string_view added) {
                        rows.prefixes.append(added);
                        if (rows.prefixes.size() > 0xFFFFFFFFu)
                            refused = true;
                        rows.prefixStart.push_back(quint32(rows.prefixes.size()));
                    }));
            }
            // The extension, from a short list.
            {
                const std::string_view e = columnBytes(6);
                if (!rows.ext.empty() && e == lastExt) {
                    rows.ext.push_back(rows.ext.back());
                } else {
                    rows.ext.push_back(numberOf(extIndex, e, [&](std::string_view added) {
                        rows.exts.push_back(QString::fromUtf8(added.data(), qsizetype(added.size())));
                    }));
                    lastExt.assign(e);
                }
            }
            if (sqlite3_column_int64(stmt, 7) != 0)
                f |= kPackage;
            if (sqlite3_column_int64(stmt, 8) != 0)
                f |= kDir;
            for (const auto& [col, bit, out] : {std::tuple{3, kSizeNull, &rows.size}, {4, kModifiedNull, &rows.modified}}) {
                const int type = sqlite3_column_type(stmt, col);
                if (type == SQLITE_NULL)
                    f |= bit;
                else if (type != SQLITE_INTEGER)
                    rows.numbersExact = false;
                out->push_back(sqlite3_column_int64(stmt, col));
            }
            rows.flags.push_back(f);
        }
        sqlite3_finalize(stmt);
        if (refused)
            return ReadEnd::refused;
        if (!ok || rc != SQLITE_DONE)
            return ReadEnd::failed;
        rows.groupTexts.reserve(rows.groups.size());
        for (const QByteArray& g : rows.groups)
            rows.groupTexts.push_back(QString::fromUtf8(g));
        return ReadEnd::kept;
    }

    // Reads the names again on conn when the file rows' mark moved since the
    // last read that kept them or refused them. The caller holds connMutex.
    void refreshLocked()
    {
        // Every row is read here after each change of the file rows. Mapped,
        // the table's pages are read where the system keeps them, without a
        // copy into SQLite's cache; that cache keeps its default size, as
        // nothing here reads a page twice. The mapping lasts for the read
        // only: kept, its pages would count as this process's memory until
        // the next read, though the searches between read a page or two.
        StoreSql::exec(conn, "PRAGMA mmap_size=1073741824;");
        struct Unmap {
            sqlite3* conn;
            ~Unmap() { StoreSql::exec(conn, "PRAGMA mmap_size=0;"); }
        } unmap{conn};
        if (!StoreSql::exec(conn, "BEGIN"))
            return;
        const std::optional<StoreSql::TableMark> version = fileMark(conn);
        bool current = false;
        {
            std::lock_guard<std::mutex> lock(keptMutex);
            current = version && keptVersionTried == version;
        }
        auto fresh = std::make_shared<Rows>();
        ReadEnd end = ReadEnd::failed;
        if (version && !current)
            end = read(version, *fresh);
        StoreSql::endRead(conn);
        if (current)
            return;
        std::lock_guard<std::mutex> lock(keptMutex);
        if (end == ReadEnd::kept)
            kept = std::move(fresh);
        else
            kept.reset(); // the index answers meanwhile
        // A refused read is not repeated for the same state; a failed one is,
        // at the next search after the pause between reads.
        keptVersionTried = end == ReadEnd::failed ? std::nullopt : version;
    }

    // Starts a background read unless one runs or the last one ended lately
    // (during a scan the database changes every few seconds; the names are
    // read at most every other read-time).
    void startRead()
    {
        if (loading.exchange(true))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextReadAllowed || cancel) {
            loading = false;
            return;
        }
        std::lock_guard<std::mutex> lock(loaderMutex);
        if (loader.joinable())
            loader.join();
        try {
            loader = std::thread([this] {
                const auto began = std::chrono::steady_clock::now();
                {
                    std::lock_guard<std::timed_mutex> lock(connMutex);
                    refreshLocked();
                }
                const auto ended = std::chrono::steady_clock::now();
                nextReadAllowed = ended + (ended - began) * 2;
                loading = false;
            });
        } catch (const std::system_error&) {
            loading = false;
        }
    }

    // The kept names, and the version of the last read (kept or not).
    std::pair<std::shared_ptr<const Rows>, std::optional<StoreSql::TableMark>> current()
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        return {kept, keptVersionTried};
    }

    std::timed_mutex connMutex; // guards conn, opened and folder
    sqlite3* conn = nullptr;
    bool opened = false;
    std::unique_ptr<TrigramFolder> folder;

    std::mutex keptMutex; // guards kept and keptVersionTried
    std::shared_ptr<const Rows> kept;
    std::optional<StoreSql::TableMark> keptVersionTried; // the state last read, when it was kept or refused

    std::atomic<bool> loading{false}; // a background read is started or runs
    std::atomic<int> waitedReads{0};  // reads a caller waits for (refreshKeptNames)
    std::atomic<bool> cancel{false};
    std::mutex loaderMutex; // guards `loader` (never taken by the loader itself)
    std::thread loader;
    std::chrono::steady_clock::time_point nextReadAllowed{}; // written by the loader before it clears `loading`
};

void SQLiteStore::KeptNamesCloser::operator()(KeptNames* k) const
{
    delete k;
}

SQLiteStore::KeptNames& SQLiteStore::namesKept()
{
    std::call_once(keptNamesOnce, [&] { keptNames.reset(new KeptNames); });
    return *keptNames;
}

void SQLiteStore::refreshKeptNames()
{
    KeptNames& k = namesKept();
    // Searches meanwhile go to the index at once instead of waiting for the connection.
    ++k.waitedReads;
    {
        std::lock_guard<std::timed_mutex> lock(k.connMutex);
        if (k.ready(m_dbPath))
            k.refreshLocked();
    }
    --k.waitedReads;
}

std::optional<std::vector<ScannedFile>> SQLiteStore::searchFTSKept(const QStringList& terms,
                                                                   const std::optional<QString>& group,
                                                                   const std::optional<QString>& scopePrefix,
                                                                   int limit, const QString& order)
{
    // The orders Find builds on the two number columns.
    const std::optional<KeptOrder> ord = keptOrder(order);
    if (!ord || (ord->key != OrderKey::modified && ord->key != OrderKey::size) || scopePrefix || terms.isEmpty() || limit <= 0)
        return std::nullopt;
    KeptNames& k = namesKept();
    if (k.loading || k.waitedReads > 0)
        return std::nullopt;
    // Another search holds the connection for a few milliseconds; a read of the
    // names holds it for longer, and then the index answers.
    std::unique_lock<std::timed_mutex> connLock(k.connMutex, std::chrono::milliseconds(20));
    if (!connLock.owns_lock() || !k.ready(m_dbPath))
        return std::nullopt;

    // The terms as the index reads its phrases: folded, three characters at least.
    std::vector<std::string> needles;
    for (const QString& t : terms) {
        const QByteArray u = t.toUtf8();
        std::optional<std::string> folded = k.fold(u.constData(), size_t(u.size()));
        if (!folded || folded->find('\0') != std::string::npos)
            return std::nullopt;
        // Fewer than three characters make no trigram: the index's own rules apply.
        const auto characters = std::count_if(folded->begin(), folded->end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        if (characters < 3)
            return std::nullopt;
        needles.push_back(std::move(*folded));
    }
    // The longest term is searched for in every name; the others only in the names holding it.
    std::stable_sort(needles.begin(), needles.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });

    if (!StoreSql::exec(k.conn, "BEGIN"))
        return std::nullopt;
    // The version and the index's mark in one read transaction: the kept rows
    // are those of the state the search would read.
    struct EndRead {
        explicit EndRead(sqlite3* c) : conn(c) {}
        EndRead(const EndRead&) = delete;
        EndRead& operator=(const EndRead&) = delete;
        ~EndRead() { StoreSql::endRead(conn); }
        sqlite3* conn;
    };
    std::optional<EndRead> reading;
    reading.emplace(k.conn);
    const std::optional<StoreSql::TableMark> version = fileMark(k.conn);
    const auto [kept, tried] = k.current();
    if (!version || !kept || kept->version != version) {
        reading.reset();
        connLock.unlock();
        // A read of this very state that kept nothing is not repeated.
        if (!version || tried != version)
            k.startRead();
        return std::nullopt;
    }
    if (!kept->numbersExact)
        return std::nullopt;
    // Answer for the index only while it is marked built: an index whose upkeep
    // failed is not in step with the names, and its own answer is the one due.
    if (scalarOnBound(k.conn, QStringLiteral("SELECT COUNT(*) FROM meta WHERE key='fts_built' AND value='1'"), {}) != 1)
        return std::nullopt;
    // In the same read: the index's rows are those of the kept state.
    std::optional<std::vector<qint64>> indexed;
    if (kept->count() >= keptIndexedFromRows && kept->idsAscending)
        indexed = indexedMatches(k.conn, terms);
    reading.reset();
    connLock.unlock();
    const KeptNames::Rows& rows = *kept;

    qint16 groupIndex = -1; // a group no kept row has
    if (group) {
        const QByteArray g = group->toUtf8();
        const auto it = std::find(rows.groups.begin(), rows.groups.end(), g);
        if (it == rows.groups.end())
            return std::vector<ScannedFile>();
        groupIndex = qint16(it - rows.groups.begin());
    }

    // Rows [begin, end) holding every term.
    auto matchRun = [&](size_t begin, size_t end, std::vector<quint32>& out) {
        const std::string_view all(rows.text.data(), rows.start[end]);
        size_t pos = rows.start[begin];
        size_t r = begin;
        while ((pos = findFrom(all, pos, needles.front())) != std::string_view::npos) {
            while (rows.start[r + 1] <= pos)
                ++r;
            const std::string_view name = rows.at(r);
            bool every = true;
            for (size_t i = 1; i < needles.size() && every; ++i)
                every = name.find(needles[i]) != std::string_view::npos;
            if (every && (!group || rows.group[r] == groupIndex))
                out.push_back(quint32(r));
            pos = rows.start[r + 1];
        }
    };
    // The matches, in no particular order: the order below is total.
    std::vector<quint32> hits;
    if (indexed) {
        // The index's rows, found among the kept ones by id.
        for (const qint64 id : *indexed) {
            const auto it = std::lower_bound(rows.ids.begin(), rows.ids.end(), id);
            if (it == rows.ids.end() || *it != id) {
                // Not a row of the state read: the pass decides.
                indexed.reset();
                hits.clear();
                break;
            }
            const auto r = quint32(it - rows.ids.begin());
            if (!group || rows.group[r] == groupIndex)
                hits.push_back(r);
        }
    }
    if (!indexed) {
        // The matches of every run together.
        std::mutex hitsMutex;
        SplitWork::run(rows.count(), kRowsPerThread, 0, 1, [&](size_t begin, size_t end) {
            std::vector<quint32> found;
            matchRun(begin, end, found);
            std::lock_guard<std::mutex> lock(hitsMutex);
            hits.insert(hits.end(), found.begin(), found.end());
        });
    }

    // "ORDER BY <number> <dir>, file.rowid <dir>", NULL lowest as in SQLite.
    const std::vector<qint64>& key = ord->key == OrderKey::modified ? rows.modified : rows.size;
    const quint8 nullBit = ord->key == OrderKey::modified ? kModifiedNull : kSizeNull;
    auto before = [&](quint32 a, quint32 b) {
        const bool na = rows.flags[a] & nullBit;
        const bool nb = rows.flags[b] & nullBit;
        int c = 0;
        if (na || nb)
            c = int(nb) - int(na);
        else
            c = key[a] < key[b] ? -1 : (key[a] > key[b] ? 1 : 0);
        if (c == 0)
            c = rows.ids[a] < rows.ids[b] ? -1 : (rows.ids[a] > rows.ids[b] ? 1 : 0);
        return ord->descending ? c > 0 : c < 0;
    };
    keepFirst(hits, size_t(limit), before);
    if (hits.empty())
        return std::vector<ScannedFile>();

    // The rows shown, as the table holds them in the state read.
    std::vector<ScannedFile> out;
    out.reserve(hits.size());
    std::string buffer;
    for (quint32 r : hits)
        out.push_back(rows.file(r, buffer));
    return out;
}
