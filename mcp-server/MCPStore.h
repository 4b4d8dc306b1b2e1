// korvane-mcp's only way into the application's index database: a read-only
// connection for every query the tools need, a second connection for the audit
// rows (the only thing the helper writes), the file objects the tools return,
// and what the allow-list says of a path for the read gate. Made once at start; a
// failed read gives an empty list, 0 or nothing. Sensitive places are those of
// SensitivePaths, the list the app shares by; listings leave them out in SQL,
// so pages and totals count the same rows.
#pragma once

#include "Platform/KeptVectors.h"
#include "mcp-server/QuantisedVectors.h"
#include "Platform/ReadGate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

class MCPStore {
public:
    // A stored file embedding.
    struct EmbeddingRecord {
        QString path;
        std::vector<float> vect;
    };
    // A stored passage of a file's text with its embedding.
    struct PassageRecord {
        QString path;
        qint64 ord = 0;
        QString text;
        std::vector<float> vect;
    };

    // The vector connections' mapping of the index file into memory.
    static constexpr const char* kMapWholeFile = "PRAGMA mmap_size=4294967296";
    // How long a statement waits for another connection's lock.
    static constexpr int kBusyTimeoutMs = 3000;

    // Opens <data folder>/korvane.sqlite; nothing when the file is absent or the
    // read-only open fails.
    static std::unique_ptr<MCPStore> init();
    static std::unique_ptr<MCPStore> init(const QString& dbPath, int busyTimeoutMs = kBusyTimeoutMs);
    ~MCPStore();
    MCPStore(const MCPStore&) = delete;
    MCPStore& operator=(const MCPStore&) = delete;

    // The index database's location.
    static QString databasePath();

    // First column of the first row as a 64-bit integer (0 when there is none).
    qint64 scalar(const QString& sql, const QStringList& binds = {}) const;
    // Every row, each column read as text (NULL as the empty text).
    std::vector<QStringList> rows(const QString& sql, const QStringList& binds = {}) const;

    // The JSON object of a file row [path, name, ext, grp, size, modified].
    static QJsonObject fileDict(const QStringList& row);
    // `text` as a 64-bit integer when it is an optional sign and ASCII digits
    // only (no blanks, fraction or exponent) within range.
    static std::optional<qint64> decimalInteger(const QString& text);

    // Nominated files, by path; limit clamped to 1..1000, offset to at least 0.
    QJsonArray listFiles(qint64 offset, qint64 limit) const;
    // How many files listFiles pages through.
    qint64 listedFileCount() const;
    // Nominated files whose name contains `query` (ASCII case folded), newest first; limit 1..500.
    QJsonArray searchFiles(const QString& query, qint64 limit) const;
    // The nominated file at `path` with its summary and extraction method when analysed.
    std::optional<QJsonObject> metadata(const QString& path) const;
    // The analysis summary of a nominated path.
    std::optional<QString> summary(const QString& path) const;
    // The 50 most frequent entity lines over the analyses of files shared with
    // their content, of those `mayShow` lets through.
    QStringList tags(const std::function<bool(const QString& path)>& mayShow = {}) const;
    // Nominated files below the folder or package `path`, by path; limit 1..200.
    QJsonArray packageMembers(const QString& path, qint64 limit) const;
    // Whole-library files whose name, summary or entities contain `query`; name
    // matches first, then newest; limit 1..500. Each carries "summary" when it has one.
    QJsonArray searchLibrary(const QString& query, qint64 limit) const;
    std::vector<EmbeddingRecord> allowlistedEmbeddings() const;
    // The same rows streamed: `visit` gets the UTF-8 path and the vector, both
    // valid only during the call. False when the read stopped on an error.
    using EmbeddingVisitor = std::function<void(QByteArrayView path, const std::vector<float>& vect)>;
    bool scanAllowlistedEmbeddings(const EmbeddingVisitor& visit) const;
    bool scanLibraryEmbeddings(const EmbeddingVisitor& visit) const;

    // File vectors as one scan gave them, in its order.
    struct VectorSet {
        std::vector<QString> paths;
        KeptVectors vectors; // vector i belongs to paths[i]
        // The nominated set read from the vectors' small copies: then
        // `vectors` is empty and `small` holds vector i, scored as bounds
        // whose leaders are scored again by their floats (storedVectors).
        bool quantised = false;
        QuantisedVectors small;
        quint64 reads = 0;   // how many times the set was read from the index
    };
    // The nominated files' vectors and the whole library's, kept between calls
    // (the meaning search scores 100,000s of them per call) and read again only
    // when the index's change counts of vectors or nominations moved (in an
    // index without them: after any commit of another connection). What is
    // handed out stays as it is for as long as the caller holds it: a later
    // read or refresh, on this thread or another, makes a new set rather
    // than change one that is in use.
    // Safe to call from another thread while this one serves other tools:
    // vectors are read on their own connection, one read at a time.
    std::shared_ptr<const VectorSet> allowlistedVectors() const;
    std::shared_ptr<const VectorSet> libraryVectors() const;
    // Ends a vector read in progress on another thread early (that read is
    // then not kept), and every later one at once; for the server's end.
    void stopReads() { m_stopReads = true; }
    // The float vectors of `paths` as the index holds them now (empty for a
    // path without one), in that order.
    std::vector<std::vector<float>> storedVectors(const std::vector<QString>& paths) const;
    // Passages of nominated files whose content may be read.
    std::vector<PassageRecord> allowlistedChunks() const;
    std::vector<EmbeddingRecord> libraryEmbeddings() const;
    // The analysis summary of any indexed path.
    std::optional<QString> librarySummary(const QString& path) const;

    // What the allow-list says of `path` for the read gate: shared while the
    // path has its own row (a folder shared with its contents has one for each
    // file), content from that row, the share starting at the topmost
    // nominated folder above it (or at the path itself).
    ReadGate::Share shareOf(const QString& path) const;

    // Whether the file is reached through a shared folder: a folder above
    // `requested`, or above its real path `real`, is nominated itself (a file
    // shared by itself has only its own row).
    bool throughFolder(const QString& requested, const QString& real = QString()) const;

    // Writes one audit_event row, waiting out another connection's write lock
    // for at most the busy time-out; false when the row could not be written
    // (then nothing may be served).
    bool audit(const QString& verb, const QString& object, const QString& result, const QString& severity) const;

private:
    MCPStore() = default;

    // Prepares `sql` on `conn`, binds `binds` as texts from 1 on, and calls
    // `row` for every row until it returns false; returns false when the
    // statement could not be prepared or a step failed.
    template <class RowFn>
    bool query(sqlite3* conn, const QString& sql, const QStringList& binds, RowFn&& row) const;
    // File objects of rows that start with the six file columns.
    QJsonArray fileObjects(const QString& sql, const QStringList& binds) const;
    // `queryText` as one phrase of the trigram name index; nothing when the
    // index cannot answer it (too short, or not built).
    std::optional<QString> nameIndexPhrase(const QString& queryText) const;
    // The nominated rows among `path` and the folders above it: path and allow_content.
    std::vector<QStringList> nominationsAbove(const QString& path) const;
    bool scanEmbeddings(const char* sql, const EmbeddingVisitor& visit) const;
    bool scanEmbeddings(sqlite3* conn, const char* sql, const EmbeddingVisitor& visit) const;
    std::vector<EmbeddingRecord> collect(bool (MCPStore::*scan)(const EmbeddingVisitor&) const) const;
    std::optional<QString> firstText(const QString& sql, const QString& bind) const;

    // Where the index stood when vectors were read: the change counts of the
    // embedding and mcp_exposure tables, which the app's schema keeps by
    // triggers; in an index made before them, PRAGMA data_version of the audit
    // connection (it moves with every commit of another connection, also
    // another helper's audit row, and never with this helper's own).
    struct ChangeMark {
        bool counted = false;
        qint64 vectors = 0;     // or data_version when not counted
        qint64 nominations = 0;
        bool operator==(const ChangeMark&) const = default;
    };
    struct CachedVectors {
        std::optional<ChangeMark> mark; // changeMark() before the last read
        qint64 lastVector = 0;          // the embedding table's largest row id then
        std::shared_ptr<VectorSet> set = std::make_shared<VectorSet>();
        // The set to change: the kept one while nobody else holds it, else
        // a new one (a copy of it when `keepRows`) that takes its place.
        VectorSet& writable(bool keepRows);
    };
    // `countSql` counts the rows `scan` can give at most.
public:
    // How a set is read in runs of its keys: the first run (keys below ?2),
    // a middle one (from ?1 to below ?2), the last (from ?1 on), and the key
    // after the first %1 rows.
    struct Runs {
        const char* first;
        const char* middle;
        const char* last;
        const char* boundary;
    };

private:
    std::shared_ptr<const VectorSet> cachedVectors(CachedVectors& cache, const char* countSql, const char* scanSql,
                                   const Runs& runs, bool smallCopies = false) const;
    // The nominated set from the small copies (MCPStoreSmallVectors.cpp), in
    // the order of the float read; floatsNeeded when the index has no copies,
    // or too few of them, and the set is to be read as floats.
    enum class SmallRead { done, floatsNeeded, failed };
    SmallRead readSmallCopies(qint64 rows, VectorSet& set) const;
    // After another connection wrote a few vectors (and touched nothing
    // else of the set): the set's vectors replaced by the rows written since
    // `cache` was read (each new row takes a row id above lastVector), in
    // place. False, changing nothing, when the change was anything else (a
    // removal, an update in place, a new nominated vector): then the set is
    // read again.
    bool refreshSmallCopies(CachedVectors& cache, const ChangeMark& mark) const;
    // Reads the set in runs, each on its own connection and thread, and puts
    // them together in the order of the whole scan.
    bool readInRuns(const Runs& plan, qint64 rows, VectorSet& set) const;
    sqlite3* openVectorConnection() const;
    // The read-only connection of the kept vectors, opened at their first
    // read (with the file mapped into memory: 100,000s of blobs are read
    // whole); null when it cannot be opened. Under m_vectorLock.
    sqlite3* vectorConnection() const;
    // Nothing when neither the counts nor data_version can be read.
    std::optional<ChangeMark> changeMark() const;

    // The SQL function korvane_sensitive(path) of the read connection: 1 when
    // the path lies in a sensitive place, by its text or where its links lead.
    // Listings filter by it before LIMIT and OFFSET, so every page is full and
    // the total agrees.
    static void sensitiveFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    // SensitivePaths::isSensitive, with the real paths of folders kept for
    // one statement: a listing's rows share their folders, so a folder is
    // resolved once, and each row costs one lstat.
    bool listedSensitive(const QString& path) const;
    struct FolderReals {
        quint64 statement = 0;
        QHash<QString, QString> reals; // folder → its real path (empty: unreadable)
    };

    sqlite3* m_rdb = nullptr;
    sqlite3* m_wdb = nullptr;
    int m_busyTimeoutMs = kBusyTimeoutMs;
    mutable std::atomic<quint64> m_statement{0}; // counts the statements run by query()
    mutable FolderReals m_folderReals;
    mutable std::mutex m_folderRealsLock;
    mutable std::mutex m_vectorLock; // the two caches and m_vdb
    std::atomic_bool m_stopReads{false};
    mutable sqlite3* m_vdb = nullptr;
    mutable std::vector<sqlite3*> m_runConnections; // readInRuns' connections
    mutable CachedVectors m_allowlisted;
    mutable CachedVectors m_library;
};
