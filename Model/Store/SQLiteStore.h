// The index database: the one object of the application that opens
// korvane.sqlite. It owns the five connections, the four serial "queues"
// (a connection plus a mutex each; every dispatch is synchronous), the
// recursive read lock and the scan/maintenance condition. Every feature reads
// and writes the index through it. It never throws: failed reads give empty
// results, failed writes do nothing.
//
// The class is implemented across several files, one per concern:
// SQLiteStore.cpp (connections, schema, runners); later files add the scan
// writer, full-text index, queries and records.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/CleanupRecords.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/ImageMeta.h"
#include "Model/Models/Collections.h"
#include "Model/Models/GlacierItem.h"
#include "Model/Models/AssistantSearchFilters.h"
#include "Model/Store/KnownRows.h"
#include "Model/Store/ScanWriter.h"
#include "Model/Store/StatementCache.h"
#include "Model/Store/TableMark.h"
#include "Model/Store/Utf8Rows.h"
#include "Model/Store/NameIndexBuilder.h"
#include "Model/Store/WalCheckpointer.h"
#include "Platform/KeptVectors.h"

#include <QHash>
#include <QList>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class FolderListings;
class FolderTotals;

class SQLiteStore : public ScanWriter {
public:
    // Opens (or creates) <supportFolder>/Korvane/korvane.sqlite, moving the former
    // product's database over once. `supportFolder` defaults to the user's data
    // folder ($XDG_DATA_HOME). Never fails: problems are logged or ignored.
    explicit SQLiteStore(const QString& supportFolder = QString());
    ~SQLiteStore();
    SQLiteStore(const SQLiteStore&) = delete;
    SQLiteStore& operator=(const SQLiteStore&) = delete;

    // Location of korvane.sqlite.
    QString dbPath() const { return m_dbPath; }
    // Empties the page caches of the store's connections once a long piece
    // of work is over (the caches refill from the system's page cache at the
    // next reads). Connections in use at that moment, or inside a write, keep
    // theirs: this never waits. Safe from any thread. Returns the bytes the
    // caches let go.
    qint64 releaseCaches() override;
    // The database file is not one SQLite can read (garbage, or damaged in
    // its header or schema): nothing was written to it, and every read finds
    // nothing. Noted when the store opens, or by checkIntact().
    bool damaged() const { return m_damaged.load(std::memory_order_acquire); }
    // Reads every page of the database file on a connection of its own
    // (SQLite's quick check) and answers whether it is sound; damaged() holds
    // from a check that found it not. For when SQLite has reported damage in
    // some file (SQLiteDamage), off the main thread: it takes a while.
    bool checkIntact();
    // Where a store made with no folder keeps its database.
    static QString defaultPath();
    // Moves a database (and its -wal and -shm files) aside to
    // "<name>.damaged-<UTC date and time>" (numbered when taken, never
    // replacing anything), so a new one can be made in its place; the new
    // name of the database, or nothing when it could not be moved.
    static std::optional<QString> setAside(const QString& dbPath);

    // Standard selections the queries build on.
    static constexpr const char* cols =
        "SELECT rowid,path,name,ext,grp,size,modified,is_package,is_dir,accessed FROM file";
    static constexpr const char* selectCols =
        "file.rowid, file.path, file.name, file.ext, file.grp, file.size, file.modified, "
        "file.is_package, file.is_dir";
    static constexpr const char* fromJoin = "FROM file LEFT JOIN analysis a ON a.path = file.path";

    // Scan / maintenance exclusion: at most one scan or one full-text
    // maintenance step at a time. Waits have no time limit.
    void enterScan();
    void leaveScan();
    void enterMaintenance();
    void leaveMaintenance();

    // "Korvane SQLite error during <operation>: <message>" for the connection's
    // current error ("unknown SQLite error" when there is none).
    static void recordSQLiteError(sqlite3* conn, const QString& operation);
    // Runs `sql` on `conn`; a failure is recorded as above, named by the
    // statement's own text. True when it ran.
    static bool execLogged(sqlite3* conn, const char* sql);

    // Maps a row of `cols` (or `selectCols`, optionally with a trailing score)
    // onto a ScannedFile by column position.
    static ScannedFile buildFile(sqlite3_stmt* stmt);

    // ---- Scan writer (SQLiteStoreScan.cpp) ----
    // One scan at a time (see ScanWriter). Changed and new rows are upserted in
    // transactions of kScanBatchRows written rows; unchanged rows are only
    // marked as seen (a first scan of its roots, which finds none there, writes
    // every entry without looking it up). A scan removes unseen rows under its
    // roots only when it finishes complete: not cancelled, not marked incomplete
    // and without a failed statement.
    static constexpr int kScanBatchRows = 20000;
    void beginScan(const QStringList& roots, qint64 scanId) override;
    void write(const ScannedFile& file) override;
    void writeDirIndex(const QList<DirRow>& rows) override;
    void markIncomplete() override;
    void keepUnseenUnder(const QString& folder) override;
    void keepUnenteredUnder(const QString& folder) override;
    void finishScan(bool cancelled) override;
    // The halves of finishScan. After finishRows the scan's rows are committed
    // and found by name (through the table while the name index waits for
    // finishIndexes, see nameIndexAfterRows) and the writer holds no open
    // transaction; finishIndexes builds that name index, creates the
    // secondary indexes a first scan dropped, puts the writer's settings
    // back, checkpoints and analyses, and only then lets other maintenance
    // in. Until then readers meet the rows without those indexes, as they do
    // during the scan.
    void finishRows(bool cancelled) override;
    void finishIndexes() override;
    QString scanFailure() const override;
    // ---- Source file systems (SQLiteStoreSourceFilesystems.cpp) ----
    // On the scan's own connection, inside its transaction.
    KnownRoot knownRoot(const QString& root) override;
    void rememberFilesystem(const QString& root, const SourceFilesystem& filesystem) override;
    // The same facts for the connectivity check, as a foreground read.
    QHash<QString, KnownRoot> knownRoots(const QStringList& roots);
    // Forgets the file system of exactly this root (a source taken off the
    // list: added again, it is walked wherever it lies then).
    void forgetFilesystem(const QString& root);
    // Upserts one file outside any scan (after a restore), on the write queue.
    void indexSingle(const ScannedFile& file);

    // ---- Full-text name index (SQLiteStoreFTS.cpp) ----
    // The trigram index of file names. Built means the marker 'fts_built' is "1";
    // it is set only together with a successful build (or, on an empty index,
    // after the triggers are in place), so until then name search keeps its LIKE path.
    // While this store's own first scan builds the index after its rows (see
    // nameIndexAfterRows) it counts as built: searchFTS answers through the
    // plain path meanwhile, and no second build is started.
    bool ftsBuilt();
    // Maintenance steps: each waits for any scan or other maintenance step and
    // blocks its caller. They return true when every statement succeeded.
    bool installFTSTriggers();
    bool buildFTS();
    bool markFTSBuilt();

    // ---- Search queries and filter clauses (SQLiteStoreSearch.cpp) ----
    // A WHERE part and its arguments, bound to ?1, ?2, ... in order.
    using Clause = std::pair<QString, QStringList>;
    // Files with an analysis matching any term; scored 3 per term in the
    // entities, 2 in the name, 1 in the summary; best first, then `order`.
    // `order` is an ORDER BY fragment built by the caller's code, never user text.
    std::vector<ScannedFile> searchEnriched(const QStringList& terms, const std::optional<QString>& group,
                                            const std::optional<QString>& scope, int limit, const QString& order);
    // Folders whose name (2) or content words (1) match any term; ties to more children.
    std::vector<ScannedFile> searchDirs(const QStringList& terms, const std::optional<QString>& scope, int limit);
    // Names holding every term (three characters or more each) through the trigram index.
    std::vector<ScannedFile> searchFTS(const QStringList& terms, const std::optional<QString>& group,
                                       const std::optional<QString>& scopePrefix, int limit, const QString& order);
    // Files whose text (the passages, or the text of a file too short for
    // passages) holds every word of `words` and every phrase of `phrases`,
    // case and accents ignored; the last word, when of three or more
    // characters, also matches as the start of a longer word. Best match
    // (bm25) first, then `order`; a word in more than 5,000 files has the 5,000
    // most recently enriched of them ranked. Plain files only; `group` and
    // `scope` as in the other searches.
    std::vector<ScannedFile> searchContent(const QStringList& words, const QStringList& phrases,
                                           const std::optional<QString>& group, const std::optional<QString>& scope,
                                           int limit, const QString& order);
    // The FTS5 query searchContent runs: each word and phrase quoted, AND-ed;
    // words and phrases without a letter or digit are left out. Empty when
    // nothing is left.
    static QString contentMatch(const QStringList& words, const QStringList& phrases);
    // Reads the names kept for searchFTS again now when the database changed
    // since they were read, and waits for it (a search that finds them out of
    // date starts the read in the background and answers from the index).
    // For a thread that may wait, after a scan or at start-up.
    void refreshKeptNames();
    // The same for everything searches keep in memory: the names, the analysis
    // rows of the content search and the vectors of the meaning search.
    void refreshKeptRows();
    // Cosine similarity of every stored vector with `query`: the best `limit`
    // as (row id, similarity), highest first.
    std::vector<std::pair<qint64, float>> semanticRank(const std::vector<float>& query, int limit);
    // Rows by id, most recently modified first, at most 5000.
    std::vector<ScannedFile> files(const std::vector<qint64>& ids);
    // Every row of type group `group` (under `scope` when given), in the order
    // of `orderSQL` (an ORDER BY expression the application built), at most `limit`.
    std::vector<ScannedFile> filesOfGroup(const QString& group, const std::optional<QString>& scope,
                                          const QString& orderSQL, int limit);
    // Name-and-type filter over `fromJoin`: every space-separated word must match
    // the name, the extension, the group, the entities or the summary.
    static Clause whereClause(const QString& text, const std::optional<QString>& group,
                              const std::optional<QString>& scope);
    // Files (not folders) without an analysis row, with an optional keyset cursor
    // for the order "file.modified DESC, file.rowid DESC".
    static Clause enrichWhere(std::optional<qint64> afterMod, std::optional<qint64> afterRow,
                              const QStringList& terms, const std::optional<QString>& group,
                              const std::optional<QString>& scope, const QStringList& exts);
    // Plain files of an optional group, for statements over `file` alone.
    static Clause metaWhere(const std::optional<QString>& group);
    // The first list then the second, empty items dropped, later case-insensitive repeats dropped.
    static QStringList mergeUnique(const QStringList& first, const QStringList& second);

    // ---- Enrichment records (SQLiteStoreEnrichment.cpp) ----
    // One passage of a file's text with its vector.
    struct Chunk {
        int ord = 0;
        int start = 0;
        QString text;
        std::vector<float> vec;
    };
    struct Analysis {
        QString summary;
        QStringList entities;
        QString method;
    };
    // Image extensions of the description pass.
    static const QStringList vlmImageExts;

    // Writes, on the write queue. Each replaces the path's row(s) whole.
    void saveAnalysis(const QString& path, const QString& summary, const QStringList& entities,
                      const QString& method);
    void updateSummary(const QString& path, const QString& summary);
    void saveEmbedding(const QString& path, const std::vector<float>& vec);
    // Writes the small copy of every file vector that has none, in batches
    // (an index from before the copies; SQLiteStoreSmallVectors.cpp), once:
    // then the index is marked and later calls cost one read. Returns how
    // many were written.
    qint64 fillSmallVectorCopies();
    // Replaces every passage of the path, in one transaction.
    void saveChunks(const QString& path, const std::vector<Chunk>& chunks);
    void saveImageMeta(const QString& path, const ImageMeta& meta);
    // Everything one enrichment of a file writes, applied in one transaction
    // (SQLiteStoreEnrichmentBatch.cpp): the embedding, the analysis, the photo
    // metadata and the passages, each only when present. An empty summary keeps
    // the summary already stored for the path (a deep-dive briefing stays).
    struct EnrichmentRows {
        std::optional<std::vector<float>> embedding;
        QString summary;
        QStringList entities;
        QString method;
        std::optional<ImageMeta> imageMeta;
        std::optional<std::vector<Chunk>> chunks; // replaces all passages of the path
        // Without passages: the file's text for the content search (a file too
        // short for passages), replacing what it held. Passages bring their own.
        std::optional<QString> text;
        // The file was read for passages and gave none (its text too short,
        // or none at all): the passage catch-up leaves it until its
        // modification time moves from this one, as it does a file it read
        // itself.
        std::optional<qint64> noPassagesAt;
        // The path's own tags (userTags) are added to `entities` as the rows
        // are written (mergeUnique(entities, userTags(path))).
        bool withUserTags = false;
    };
    // False (logged) when any part failed; then nothing of it was written.
    // Saves that arrive from several threads while one is being written are
    // written together in one transaction (far fewer pages of the name and
    // content indexes rewritten); a file that fails there is written again
    // on its own, so one bad file never fails the others.
    bool saveEnrichment(const QString& path, const EnrichmentRows& rows);
    // The same without waiting for the write: the rows are handed to the
    // store's enrichment writer, a thread of its own, and the call returns at
    // once, unless kMaxQueuedSaves wait already, when it waits for room. The
    // writer gathers saves for up to kSaveGatherMs (or until
    // kSaveGatherCount wait) and writes them in one transaction; a thread
    // waiting for a save makes it write what it has at once. waitForSave
    // blocks until the save is written and tells whether it was.
    struct QueuedSave;
    static constexpr size_t kMaxQueuedSaves = 128;
    static constexpr size_t kSaveGatherCount = 96;
    static constexpr int kSaveGatherMs = 40;
    // The log's length (pages) past which the writer starts it again. Each
    // start again waits for the copy of the last commit (tens of ms with its
    // disk flush, the writer idle); at 8,192 pages (32 MiB at 4 KiB, about
    // the journal_size_limit the writer's connection sets) it waits half as
    // often as at 4,096, and 10,000 files were enriched in 0.89x the time.
    // Longer (16,384) gained nothing more and cost the writer 5 % more time.
    static constexpr int kSaveLogRestartPages = 8192;
    std::shared_ptr<QueuedSave> queueEnrichment(const QString& path, EnrichmentRows rows);
    bool waitForSave(const std::shared_ptr<QueuedSave>& save);

    // The content search's text of every file that has passages but no text
    // row yet (a database from before the content search), a few hundred files
    // per transaction; once per database (meta 'content_text_filled'). For a
    // thread that may wait. False when a step failed (the next call goes on).
    bool fillContentText();

    // Foreground reads.
    std::optional<Analysis> analysis(const QString& path);
    // Photo metadata (SQLiteStoreImageMeta.cpp): nothing when there is no row
    // or it holds nothing worth showing.
    std::optional<ImageMeta> imageMeta(const QString& path);
    // The same for many paths in a few statements, by path; a path without
    // metadata worth showing has no entry.
    QHash<QString, ImageMeta> imageMetas(const QStringList& paths);
    QHash<qint64, std::vector<float>> embeddings(const std::vector<qint64>& forIds);
    // Whether the file at `path` has an embedding row.
    bool hasEmbedding(const QString& path);
    // Analysed images whose method does not mention VLM, newest first.
    std::vector<ScannedFile> imagesNeedingVLM(int limit);

    // Backlogs, on the background read queue.
    std::vector<ScannedFile> enrichBatch(std::optional<qint64> afterMod, std::optional<qint64> afterRow,
                                         const QStringList& terms, const std::optional<QString>& group,
                                         const std::optional<QString>& scope, const QStringList& exts, int limit);
    qint64 enrichRemaining(const QStringList& terms, const std::optional<QString>& group,
                           const std::optional<QString>& scope, const QStringList& exts);
    qint64 enrichedTotal();
    // Where the file rows and the analyses stand (TableMark.h): equal marks,
    // no change to either in between. Nothing when it cannot be read.
    std::optional<StoreSql::TableMark> enrichMark();
    // Analysed files of `exts` without a passage of ord 0, by ascending row id after `afterRow`.
    std::vector<ScannedFile> chunkBacklogBatch(qint64 afterRow, const QStringList& exts, int limit);
    // Analysed files of `exts` whose summary is the empty text, by ascending row id.
    std::vector<ScannedFile> summaryBacklogBatch(qint64 afterRow, const QStringList& exts, int limit);
    // Both leave out a file settled for their stage at its current
    // modification time: one that was read and gave nothing to store.
    enum class BacklogStage { passages, summary };
    void settleBacklog(BacklogStage stage, const QString& path, qint64 modified);

    // ---- Enrichment queue reads that report failure (SQLiteStoreEnrichQueue.cpp) ----
    // enrichBatch and enrichRemaining, on the background read queue, with none
    // (and the error logged) when the query failed, so a job can tell "nothing
    // left to do" from "could not look".
    std::optional<std::vector<ScannedFile>> enrichBatchChecked(std::optional<qint64> afterMod,
                                                               std::optional<qint64> afterRow,
                                                               const QStringList& terms,
                                                               const std::optional<QString>& group,
                                                               const std::optional<QString>& scope,
                                                               const QStringList& exts, int limit);
    std::optional<qint64> enrichRemainingChecked(const QStringList& terms, const std::optional<QString>& group,
                                                 const std::optional<QString>& scope, const QStringList& exts);

    // ---- Library statistics (SQLiteStoreStats.cpp) ----
    struct IndexStats {
        qint64 total = 0;                   // file rows that are not folders
        QHash<QString, qint64> groups;      // rows per type group
        qint64 size = 0;                    // sizeBytes()
        QHash<QString, qint64> rootCounts;  // rows at or under each root, folders included
        QHash<QString, qint64> rootEnriched; // analysis rows under each selected root
        QHash<QString, qint64> rootBytes;   // bytes of files under each selected root
        QHash<QString, qint64> rootRecentBytes; // ... modified at or after recentSince; empty when it is below 1
    };
    struct GlacierStats {
        qint64 count = 0;
        qint64 orig = 0;
        qint64 comp = 0;
    };
    // On the background read queue.
    IndexStats indexStats(const QStringList& rootPaths, const QStringList& selectedPaths, qint64 recentSince);
    QHash<QString, qint64> groupCountsUnder(const QString& scope, const QStringList& groups);
    QHash<QString, qint64> enrichedGroupCountsUnder(const QString& scope, const QStringList& groups);
    qint64 indexedCount(const std::optional<QString>& prefix, const std::optional<QStringList>& exts);
    qint64 enrichedCount(const std::optional<QString>& prefix, const std::optional<QStringList>& exts);
    // Foreground reads.
    std::pair<qint64, qint64> sizeStatsOver(qint64 minBytes, const QStringList& exts); // (count, bytes)
    // At most 60 lower-cased extensions of a group, most frequent first.
    std::vector<std::pair<QString, qint64>> extCounts(const QString& group, const std::optional<QString>& scope);
    QList<AStat> typeBreakdown();
    QList<AStat> typeBreakdown(const std::optional<QString>& scope);
    // Rows per type group over the whole library (IndexStats::groups), and
    // the type breakdown's group, count and bytes, largest first.
    static QString typeCountsSql();
    static QString typeBreakdownSql(const std::optional<QString>& scope, QStringList& args);
    // extCounts' statement; `args` gets the group and the scope's values.
    static QString extCountsSql(const QString& group, const std::optional<QString>& scope, QStringList& args);
    // What clearing out the library (or the folder `scope`) could give back
    // (SQLiteStoreHealth.cpp): the extra copies of every name-and-size set
    // (one copy kept) plus every other file of `largeFrom` bytes or more.
    qint64 reclaimEstimate(const std::optional<QString>& scope, qint64 largeFrom);
    GlacierStats glacierStats();
    // Bytes of the database file with its -wal and -shm companions.
    qint64 sizeBytes() const;

    // ---- Folder tree queries (SQLiteStoreFolders.cpp) ----
    // Entries exactly one level below the folder.
    qint64 directChildCount(const QString& of);
    std::vector<ScannedFile> directChildren(const QString& of, int limit);    // folders first, then by name
    std::vector<ScannedFile> childDirectories(const QString& of, int limit);  // folder rows, by name
    // Totals at or below a path: bytes of files (folder rows excluded), and every row.
    qint64 bytesUnder(const QString& prefix);
    qint64 countUnder(const QString& prefix);
    // The children of a folder with the bytes and files at or below each, largest
    // first (ties by name), computed from the file rows; on the background read
    // queue. The totals of every folder are summed in one pass over the file
    // rows and kept until the file rows change (FolderTotals.h).
    QList<DirChild> directoryChildren(const QString& of, int limit, qint64 recentSince);
    // directoryChildren of each of `folders` (in their order), in one read.
    // With `listings`, also each folder's listing as the last scan left it
    // (FolderListings.h), from the same state of the index: none where the
    // scan left an entry out, did not list the folder, or the folder has more
    // entries than `limit`.
    std::vector<QList<DirChild>> directoryChildrenOf(const QStringList& folders, int limit, qint64 recentSince,
                                                     std::vector<std::optional<FolderListing>>* listings = nullptr);

    // ---- Assistant and scoped queries (SQLiteStoreAssistant.cpp) ----
    // Files (never folders) matching every set filter, in the filters' order;
    // the limit is clamped to 1...5000.
    std::vector<ScannedFile> assistantSearch(const AssistantSearchFilters& filters, int limit);
    // The library chat's scope: the most recently modified files that have a
    // sentence vector, newest first (limit clamped to 1...5000).
    std::vector<ScannedFile> recentEmbeddedFiles(int limit);
    // ---- Metadata answers of the assistant (SQLiteStoreAssistantRoutes.cpp) ----
    // How many plain files (neither folders nor packages) of an optional group
    // the index holds, and their bytes together; 0 when the read fails.
    qint64 metaCount(const std::optional<QString>& group);
    qint64 metaTotalSize(const std::optional<QString>& group);
    // The direct sub-folders of a folder with the bytes and files below each,
    // by name (limit clamped to 1...2000).
    QList<DirChild> assistantFolderListing(const QString& of, int limit);
    struct FolderInventory {
        qint64 files = 0;
        qint64 folders = 0; // below the folder, not counting itself
        qint64 bytes = 0;
    };
    FolderInventory folderInventory(const QString& prefix);
    // Plain files of positive size under a folder, largest first / least
    // recently used first (last use at or before the cutoff); limit 1...5000.
    std::vector<ScannedFile> scopedLargestFiles(const QString& prefix, int limit);
    std::vector<ScannedFile> scopedStaleFiles(const QString& prefix, const QDateTime& notOpenedSince, int limit);
    // Files under a folder with a same-size, same-name (ignoring case) file anywhere; largest first.
    std::vector<ScannedFile> scopedProbableDuplicateFiles(const QString& prefix, int limit);
    // Photos whose place name contains any of the terms, newest first.
    std::vector<ScannedFile> photosAt(const QStringList& terms, int limit);
    struct PhotoLocations {
        qint64 total = 0;
        qint64 geotagged = 0;
        std::vector<std::pair<QString, qint64>> places; // most photos first
    };
    PhotoLocations photoLocations(int limit);
    // Plain files of positive size (or a known time) of an optional group.
    std::vector<ScannedFile> largestFiles(const std::optional<QString>& group, int limit);
    std::vector<ScannedFile> smallestFiles(const std::optional<QString>& group, int limit);
    std::vector<ScannedFile> oldestFiles(const std::optional<QString>& group, int limit);
    std::vector<ScannedFile> newestFiles(const std::optional<QString>& group, int limit);
    // The clean-up lists: every non-package row of positive size / every row with a time.
    std::vector<ScannedFile> largestFiles(int limit);
    std::vector<ScannedFile> oldestFiles(int limit);

    // ---- Clean-up list and content digests (SQLiteStoreCleanup.cpp) ----
    // Bytes of every row that is not a package.
    qint64 indexedBytes();
    // The statement of the clean-up list: `cols`, the filter's conditions,
    // its order and limit; `args` receives the values to bind (?1, ?2, ...).
    static QString cleanupListSql(const CleanupListFilter& filter, QStringList& args);
    // The clean-up list's rows (at most filter.limit).
    std::vector<ScannedFile> cleanupList(const CleanupListFilter& filter);
    // A content digest computed earlier for a file of exactly this size and
    // modification time (nanoseconds since 1970), else none.
    struct ContentDigest {
        QString path;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        QString sha256;
        // The file's inode and device number; none for a digest kept without them.
        std::optional<quint64> inode;
        std::optional<quint64> device;
    };
    std::optional<QString> cachedDigest(const QString& path, qint64 size, qint64 mtimeNs);
    // Every kept digest as read (the path's UTF-8 bytes, the digest's 64 hex
    // characters; both valid during the call only), in no order, on a pooled
    // read connection (so beside the background queue's reads); none when the
    // read fails.
    struct KeptDigest {
        std::string_view pathUtf8;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        std::string_view sha256;
        std::optional<quint64> inode;
        std::optional<quint64> device;
    };
    void forEachContentDigest(const std::function<void(const KeptDigest&)>& visit);
    // Keeps digests for later scans (replacing what a path had), on the write queue.
    void storeDigests(const std::vector<ContentDigest>& digests);

    // ---- Duplicate candidates (SQLiteStoreDuplicates.cpp) ----
    // Name-and-size pairs shared by several rows (exact, case-sensitive names),
    // largest total first.
    QList<ADup> duplicateGroups(int limit);
    // (path, size) of the files whose size occurs more than once, in no order;
    // on the background read queue.
    std::vector<std::pair<QString, qint64>> duplicateSizeCandidates(qint64 minSize);
    // Every file row of at least `minSize` bytes as (the path's UTF-8 bytes,
    // valid during the call only; size), in the table's order, on the
    // background read queue.
    void forEachFileOfSize(qint64 minSize, const std::function<void(std::string_view pathUtf8, qint64 size)>& visit);
    // Files for near-duplicate names, by name: at least minBytes (and 1), within
    // `scope`, not on other mounted drives when `internalOnly`, not below any of
    // `excludePrefixes` (those folders' own rows stay).
    std::vector<ScannedFile> filesForNameDup(const std::optional<QString>& scope, qint64 minBytes,
                                             const QStringList& excludePrefixes, bool internalOnly, int limit);
    // Files of one type group whose content vectors have a cosine of at least
    // `threshold`, joined transitively: (files newest first, similarity), most
    // wasted bytes first.
    QList<std::pair<QList<ScannedFile>, float>> duplicateGroups(float threshold);

    // ---- Collections storage (SQLiteStoreCollections.cpp) ----
    // Most recently changed first, then by name; with item, availability and size figures.
    QList<FileCollection> collections();
    // Oldest item first; `file` is set only while the path is indexed and exists on disk.
    QList<CollectionItem> collectionItems(const QString& id);
    // Nothing when the trimmed name is blank or the row could not be stored.
    std::optional<FileCollection> createCollection(const QString& name);
    void renameCollection(const QString& id, const QString& name);
    // Number of files newly added; paths already in the collection are left as they are.
    int addToCollection(const QString& id, const std::vector<ScannedFile>& files);
    void removeFromCollection(const QString& id, const QString& path);
    // Points the item at `to` (path and snapshot); true when an item changed.
    bool relinkCollectionItem(const QString& id, const QString& oldPath, const ScannedFile& to);
    // Removes the collection and its items together; the files are never touched.
    void deleteCollection(const QString& id);
    // The row of exactly this path.
    std::optional<ScannedFile> fileRow(const QString& path);

    // ---- Tags, assistant exposure, archive marks, Glacier records (SQLiteStoreTags.cpp) ----
    // The path's own tags, in the order they were added. Adding and removing a
    // tag also merges the path's tags into its analysis entities.
    QStringList userTags(const QString& path);
    void addUserTag(const QString& path, const QString& tag);
    void removeUserTag(const QString& path, const QString& tag);
    // The assistants' allow-list (read by korvane-mcp).
    void setExposure(const QString& path, bool allowContent);
    // Unshares the path and every row below it.
    void removeExposure(const QString& path);
    // Whether the path's own row is shared, and with content allowed; none
    // when it is not shared.
    std::optional<bool> exposure(const QString& path);
    // The ids of the index rows whose path is shared; of those, the folders.
    QSet<qint64> sharedRowIds();
    QSet<qint64> sharedFolderIds();
    // The shared rows whose content may not leave (allow_content 0).
    QSet<qint64> namesOnlyShareIds();
    // Unshares the path's own row only; rows below it stay as they are.
    void removeExposureRow(const QString& path);
    // Shares every index row at or below the folder with content allowed,
    // except rows in sensitive places (SensitivePaths, links followed), and
    // marks an indexed folder as shared with what appears in it later;
    // returns the number of files (not folders) shared.
    qint64 exposeUnder(const QString& path);
    // A folder shared with its contents (exposeUnder) shares what appears in
    // it later: every indexed file or folder below it that has no row of its
    // own gets one with the folder's content permission, except rows in
    // sensitive places. A folder row written otherwise (setExposure, or an
    // earlier version's share) does not grow.
    // Returns how many rows were added.
    qint64 exposeNewUnderSharedFolders();
    // Unshares the rows of the folders above `path` (not the path's own):
    // once one file of a shared folder is unshared, the folder no longer
    // shares what appears in it later; the files shared so far stay.
    void removeExposureAbove(const QString& path);
    void clearExposure();
    // Drive-level Glacier archive marks on file rows.
    struct ArchivedInfo {
        QString archivePath;
        QString entry;
    };
    void markArchived(const QString& path, const QString& archivePath, const QString& entry);
    // The same for many files of one archive (path, entry), in one transaction.
    void markArchived(const QString& archivePath, const QList<QPair<QString, QString>>& pathsAndEntries);
    // The same for the files of several archives (each archive with its
    // (path, entry) pairs), all in one transaction.
    using ArchiveMarks = QList<QPair<QString, QList<QPair<QString, QString>>>>;
    void markArchived(const ArchiveMarks& archives);
    void clearArchived(const QString& path);
    std::optional<ArchivedInfo> archivedInfo(const QString& path);
    QStringList archivedPaths(const std::optional<QString>& prefix = std::nullopt);
    // Per-file Glacier records.
    void addGlacier(const QString& origPath, const QString& glacierPath, const QString& codec, const QString& name,
                    const QString& ext, qint64 origSize, qint64 compSize);
    void removeGlacier(qint64 id);
    // Newest first (the most recently added first within one second).
    QList<GlacierItem> glacierItems();

    // ---- Index export, import and maintenance (SQLiteStoreMaintenance.cpp) ----
    // A compacted copy of the whole database; false when it could not be written
    // (also when a non-empty file is already there).
    bool exportDatabase(const QString& destination);
    // The file, analysis, embedding, passage and photo rows of `paths` in a new
    // database; false for no paths or when any part failed.
    bool exportFilteredDatabase(const QStringList& paths, const QString& destination);
    // Merges an exported file: its rows at or below `stripPrefix` are moved to
    // `pathPrefix`. A local file row wins; for the other tables the imported row
    // does. Returns the number of file rows merged.
    qint64 importIndex(const QString& file, const QString& pathPrefix, const QString& stripPrefix);
    // Removes every row at or below the folder except those at or below a kept
    // folder. Refuses an empty, relative or root folder.
    void deleteUnder(const QString& prefix, const QStringList& preserving = {});
    // Removes every row outside all `keep` folders; returns the file rows removed.
    qint64 purgeOrphans(const QStringList& keep);
    // Removes rows below build and dependency folders (node_modules, Pods, ...);
    // returns the file rows removed, or -1 when the change failed (nothing
    // is removed then).
    qint64 purgeBuildArtifacts();
    // Removes the rows of exactly these paths.
    void deleteByPaths(const QStringList& paths);
    // After the application moved or renamed an item from `from` to `to`
    // (SQLiteStoreMoves.cpp): its rows and those below it (a folder's) go to
    // the new place, with what enrichment kept of them, the user's tags and
    // its collection items, and the item's own row takes the new name (and,
    // for a file, that name's type). Its sharing with outside assistants ends.
    // Outside every one of `roots` the rows are removed instead. False, and
    // nothing changed, for places that are not absolute, the root, or one
    // inside the other, and when a statement failed.
    bool moveRows(const QString& from, const QString& to, const QStringList& roots);
    // Moves the files of these extensions (any case) to `group`, or to none;
    // returns the rows changed.
    qint64 retag(const QStringList& exts, const std::optional<QString>& group);

private:
    friend struct StoreTestPeer;
    // The state object's start-up runs its few one-line reads through the runners.
    friend class AppState;
    // The search pipeline builds its listings and counts on the runners.
    friend class SearchPipeline;

    // One serial queue: a connection and the mutex that serialises its use.
    struct Queue {
        explicit Queue(const char* l) : label(l) {}
        const char* label;
        sqlite3* conn = nullptr;
        std::mutex mutex;
    };

    // Runs f(connection) on the queue; the caller waits for the result.
    template <class F>
    auto onQueue(Queue& q, F&& f) -> decltype(f(static_cast<sqlite3*>(nullptr)))
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        return f(q.conn);
    }

    // Runs f(connection) as a foreground read: under the recursive read lock,
    // on readDB (or db while readDB is absent). On a thread that holds a
    // ReaderLease of this store it runs on the leased connection instead,
    // without the read lock: state a foreground read keeps between calls
    // needs a lock of its own.
    template <class F>
    auto onForeground(F&& f) -> decltype(f(static_cast<sqlite3*>(nullptr)))
    {
        if (sqlite3* leased = leasedReader())
            return f(leased);
        std::lock_guard<std::recursive_mutex> lock(rlock);
        return f(readDB ? readDB : db);
    }

    void openAll();
    // Runs one schema statement on db; logs its failure unless `ignoreFailure`.
    void execSchema(const char* sql, bool ignoreFailure = false);

    // Statement runners. Arguments bind as text to ?1, ?2, ... in order.
    std::vector<ScannedFile> rows(const QString& sql, const QStringList& args, int limit);
    static std::vector<ScannedFile> rowsOnBound(sqlite3* conn, const QString& sql,
                                                const QStringList& args, int limit);
    qint64 scalar(const QString& sql, const QStringList& args = {});
    static qint64 scalarOn(sqlite3* conn, const QString& sql);
    static qint64 scalarOnBound(sqlite3* conn, const QString& sql, const QStringList& args);
    std::vector<std::pair<QString, qint64>> kvRows(const QString& sql, const QStringList& args = {});
    QSet<qint64> ids(const QString& sql);
    // Prepares on db (the scan writer's connection); logs "prepare: <sql>" on failure.
    sqlite3_stmt* prepare(const QString& sql);

    // Prepares `sql` on `conn` and binds `args` as text; nullptr on failure.
    static sqlite3_stmt* prepareBound(sqlite3* conn, const QString& sql, const QStringList& args);

    QString m_dbPath;

    sqlite3* db = nullptr;         // read-write: schema and scan writer
    std::atomic<bool> m_damaged{false};
    sqlite3* readDB = nullptr;     // read-only: foreground reads
    sqlite3* analysisDB = nullptr; // read-write: the write queue
    sqlite3* bgDB = nullptr;       // read-only: background reads
    sqlite3* ftsDB = nullptr;      // read-write: full-text maintenance

    std::recursive_mutex rlock;
    Queue wq{"korvane.store.write"};
    // Enrichment saves waiting to be written together (SQLiteStoreEnrichmentBatch.cpp).
    std::mutex m_saveMutex;
    std::condition_variable m_saveDone;
    std::vector<std::shared_ptr<QueuedSave>> m_pendingSaves;
    bool m_saveWriting = false;
    // Threads in waitForSave: the writer stops gathering while any waits.
    int m_saveWaiters = 0;
    bool m_saveWriterQuit = false;
    // The enrichment writer (made at the first queued save; it writes what is
    // still queued before the store closes).
    std::thread m_saveWriter;
    void saveWriterLoop();
    void stopSaveWriter();
    // Copies the log the enrichment writer leaves into the database file on a
    // thread of its own (made at the first queued save), so that the writer
    // never waits for that copy and its disk flush.
    std::unique_ptr<WalCheckpointer> m_saveCheckpointer;
    // The log's length in pages when the checkpointer last copied it. SQLite
    // starts the log again from its beginning only when a write begins with
    // the whole log copied; a writer that commits while the copy of its last
    // commit still runs never finds it so, and the log grows all pass long
    // (about 70 MB for 2,000 documents) until the writer's own automatic
    // checkpoint copies it inside a commit. Past kSaveLogRestartPages the
    // writer lets the copy in progress finish before its next transaction,
    // which then starts the log again.
    std::atomic<int> m_saveLogPages{0};
    // Pages the writer's transactions wrote to the log since the copier last
    // looked: with the length it last saw, what the log may hold now, even
    // while a busy machine keeps the copier from running.
    std::atomic<int> m_savePagesSinceLook{0};
    // Settles a file for a stage (?1: "passages" or "summary") at a
    // modification time (?3): settleBacklog, and the enrichment writer for a
    // file read for passages that gave none.
    static constexpr const char* settleBacklogSql =
        "INSERT OR REPLACE INTO backlog_settled(stage,path,modified) VALUES(?1,?2,?3)";
    // The rows of one file, inside the caller's transaction on the write queue
    // (its statements are kept in wqStatements).
    bool writeEnrichmentRows(QueuedSave& save);
    // The rows of every save of `saves`, then their text rows, inside the caller's transaction.
    bool writeEnrichmentBatch(const std::vector<std::shared_ptr<QueuedSave>>& saves);
    // The text rows of `texts` (each path once), replacing what the paths
    // held, a few statements for them all; inside the caller's transaction.
    bool writeContentTexts(const std::vector<const QueuedSave*>& texts);
    // Paths a statement of writeContentTexts names at most: a whole batch of
    // the writer's (at most kMaxQueuedSaves), so that its words make one
    // segment of the word index, not one per statement.
    static constexpr size_t kContentRowsPerStatement = kMaxQueuedSaves;
    std::unique_ptr<StatementCache> wqStatements;
    Queue bgq{"korvane.store.bgread"};
    // The folder totals of directoryChildren and the mark of the file rows
    // they were summed from; used only on bgq.
    std::shared_ptr<FolderTotals> folderTotals;
    std::shared_ptr<FolderListings> folderListings; // read with the totals, from the same rows
    std::optional<StoreSql::TableMark> folderTotalsMark;
    qint64 folderTotalsVersion = 0; // PRAGMA data_version when they were last found current
    sqlite3_stmt* folderTotalsVersionStmt = nullptr; // prepared on bgq's connection
    // The folder totals brought up to date on bgq's connection; null when they cannot be read.
    FolderTotals* currentFolderTotals(sqlite3* c);
    // Totals summed afresh on bgq and not yet kept in the index, with the
    // file table's change count they were summed at. keepFolderTotals writes
    // them on a thread of its own once the rows asked for are built, so no
    // caller waits for the write; the store joins that thread before it closes.
    struct FolderTotalsToKeep {
        std::shared_ptr<const FolderTotals> totals;
        std::shared_ptr<const FolderListings> listings;
        qint64 fileChanges = 0;
    };
    std::optional<FolderTotalsToKeep> folderTotalsToKeep; // used only on bgq
    void keepFolderTotals(FolderTotalsToKeep what);
    // Returns once the totals handed to keepFolderTotals so far are written (or refused).
    void waitForKeptFolderTotals();
    std::mutex folderTotalsKeeperMutex;
    std::thread folderTotalsKeeper;
    Queue scanWriteQueue{"korvane.store.scan-write"};
    Queue ftsQueue{"korvane.store.fts"};
    // While a scan runs, the log its batches leave is copied into the database
    // file on ftsQueue's connection (free during a scan: maintenance waits for
    // it), so that the finish does not copy the whole scan at once.
    std::unique_ptr<WalCheckpointer> scanCheckpointer;
    // From this many rows written by a scan, each batch's commit also asks
    // the checkpointer for a copy (SQLiteStoreScan.cpp); tests lower it.
    qint64 batchCopiesFromRows = 200000;

    std::mutex lifecycleMutex;
    std::condition_variable lifecycle;
    bool scanInProgress = false;
    bool maintenanceInProgress = false;

    static KnownRoot knownRootOn(sqlite3* conn, const QString& root);
    // ---- Scan writer (SQLiteStoreScan.cpp) ----
    void writeLocked(const ScannedFile& file);
    // Looks the entry's row up: true when it is stored unchanged (it is then
    // marked seen and needs no write). Notes a row whose name changed.
    bool lookedUpUnchanged(const ScannedFile& file);
    // The rows under the roots as they stood at the scan's start, read in one
    // pass, so that each entry is compared in memory instead of looked up
    // with a statement of its own; unchanged ones are only noted as seen (by
    // row id), and the finish removes the rows of the roots it neither wrote
    // nor saw. Not read for a first scan of its roots; when the read fails,
    // the look-up statement answers row by row and seen_paths keeps the marks.
    // The rows are read on a thread and a connection of their own while the
    // walk begins; entries that arrive before they are in are held back and
    // compared once they are (settleKnownRows, also before the folder rows
    // and the finish).
    static bool readKnownRows(sqlite3* conn, const QStringList& roots, KnownRows& out);
    void startKnownRows(sqlite3* conn);
    void settleKnownRows();
    std::thread knownRowsLoader;
    std::atomic<bool> knownRowsReady{false};
    bool knownRowsPending = false;
    bool knownRowsRead = false;
    std::vector<ScannedFile> heldBackRows;
    // True when the entry's row is stored unchanged (it is then noted as seen).
    bool knownUnchanged(const ScannedFile& file);
    KnownRows knownRows;
    std::vector<qint64> seenRowIds; // sorted when the finish reads them
    bool knownRowsLoaded = false;
    sqlite3_stmt* nameByIdStmt = nullptr;
    // Upserts the rows held back for one multi-row statement.
    void flushPendingRows();
    std::vector<ScannedFile> pendingRows;
    Utf8Rows pendingText; // their text, while a group is written
    // Logs a failed scan statement and keeps the scan from removing rows.
    void scanFailure(const QString& operation);
    // Notes that a statement of the running scan failed, keeping the first
    // error's text for `scanFailure()`.
    void markScanFaulted(sqlite3* conn);
    bool scanFaulted = false;  // a statement of the running scan failed
    mutable std::mutex scanFaultLock;
    QString scanFaultText; // the first failure of the last scan
    bool walkIncomplete = false; // the scanner did not see everything under the roots
    QStringList keptFolders;     // folders the walk could not list to the end
    QStringList unenteredFolders; // folders the walk's rules left unentered that hold rows
    // Name-index upkeep of a scan: when the name-index triggers exist, they are
    // switched off on the writer's connection and file_fts is brought up to date
    // once per batch, before its commit. Rows above the watermark were inserted
    // by the open batch; renamed rows are held with the name the index has.
    void startNameIndexUpkeep(sqlite3* conn);
    void beginBatch(sqlite3* conn);
    void syncNameIndex(sqlite3* conn);
    // Ends the upkeep; with `failed`, the name index is marked for a rebuild.
    void stopNameIndexUpkeep(sqlite3* conn, bool failed);
    bool ftsUpkeep = false;
    qint64 ftsWatermark = 0;
    QHash<qint64, QString> renamedRows;
    // The file rows' change count (TableMark.h), which the scan moves itself:
    // its triggers are off with the name index's. Called for a change of file
    // rows about to be made (`before`) and just made: inside a transaction
    // once, before its first change, so no change commits without it; outside
    // one (every statement commits by itself) after each change. False when a
    // count due before the change could not move: the change is not made.
    bool countFileChange(sqlite3* conn, bool before);
    bool fileCountMoved = false; // the open scan transaction has moved the count
    // The writer connection's settings before the scan raised them.
    qint64 savedCacheSize = -2000;
    qint64 savedAutocheckpoint = 1000;
    // A first scan of its roots (none of them holds a row yet) drops the
    // indexes of FileSecondaryIndexes.h and creates them again at its finish,
    // whether it completed, was cancelled or failed: at its start when the
    // library is empty, otherwise at the first batch boundary once it has
    // written as many rows as the library held before it (and at least
    // kDropSecondaryIndexesAfter). A small new folder in a large library keeps them.
    bool isFirstScanOfRoots(sqlite3* conn);
    void dropSecondaryIndexesIfWorthIt(sqlite3* conn);
    void dropSecondaryIndexes(sqlite3* conn);
    void restoreSecondaryIndexes(sqlite3* conn);
    bool secondaryIndexesDropped = false;
    bool secondaryIndexesMayDrop = false;
    // Set by the same test at the start: no row under the roots existed, so
    // the scan writes every entry without looking it up first, and at its
    // finish nothing was there before it to remove.
    bool firstScanOfRoots = false;
    // finishRows ran and finishIndexes is still due; whether that scan was
    // complete (only then are the planner's statistics refreshed).
    bool scanRowsFinished = false;
    bool finishedComplete = false;
    // A first scan into an empty library leaves the name index alone while it
    // writes and rebuilds it once in finishIndexes, in one pass over the rows:
    // cheaper than a batch at a time, and out of the time to the end's report.
    // The marker 'fts_built' goes with the first batch (other processes, such
    // as korvane-mcp, match names without the index meanwhile, as after a
    // failed upkeep; a process that ends mid-scan rebuilds at its next start)
    // and comes back with the rebuild. Set while that is so.
    std::atomic<bool> nameIndexAfterRows{false};
    // Meanwhile the index is built beside the scan (NameIndexBuilder.h) and
    // copied in at the finish; the rebuild from the table is what remains
    // when that could not be done.
    std::unique_ptr<NameIndexBuilder> nameIndexBuilder;
    void deferNameIndex(sqlite3* conn);
    void rebuildDeferredNameIndex(sqlite3* conn);
    // The rebuild, the triggers and the marker in one transaction (buildFTS).
    bool rebuildNameIndexLocked(sqlite3* conn);
    qint64 rowsBeforeScan = 0;
    qint64 rowsWrittenInScan = 0;
    // Such a scan also turns the name index's automatic segment merging off
    // until it ends (it would rewrite the index several times over). The
    // setting it replaced is kept in `meta`, so a process that ends mid-scan
    // gets it back at the next name-index maintenance step (installFTSTriggers,
    // buildFTS), which calls releaseNameIndexMerges too. Both are defined with
    // the name index, in SQLiteStoreFTS.cpp.
    void holdNameIndexMerges(sqlite3* conn);
    void releaseNameIndexMerges(sqlite3* conn);
    // Removes the file and folder rows at or under `root` that a complete scan
    // neither wrote nor saw.
    void removeUnseen(sqlite3* conn, const QString& root);

    // ---- Assistant and scoped queries (SQLiteStoreAssistant.cpp) ----
    // `cols` over metaWhere(group), then `tail` and the limit.
    std::vector<ScannedFile> metaList(const std::optional<QString>& group, const char* tail, int limit);

    // ---- Index export, import and maintenance (SQLiteStoreMaintenance.cpp) ----
    // Bound statements of the small writes: `args` bind to ?1, ?2, ... by type
    // (text, integer, real, bytes; an invalid QVariant binds NULL).
    static void bindValues(sqlite3_stmt* stmt, const QVariantList& args);
    // Prepares, binds and steps once; true when it completed. `changes` gets the rows changed.
    static bool stepBound(sqlite3* conn, const QString& sql, const QVariantList& args, int* changes = nullptr);
    // The same through a connection's kept statements.
    static bool stepBound(StatementCache& cache, const QString& sql, const QVariantList& args);
    // Runs `body` between BEGIN IMMEDIATE and COMMIT; rolls back when it returns false.
    static bool inTransaction(sqlite3* conn, const std::function<bool()>& body);

    // ---- Full-text name index (SQLiteStoreFTS.cpp) ----
    static bool installFTSTriggersLocked(sqlite3* conn);

    // ---- Text of the content search (SQLiteStoreContentText.cpp) ----
    // Replaces the path's text row with `body` (none when it is blank), inside
    // the caller's transaction, through the kept statements of its connection.
    static bool replaceContentText(StatementCache& cache, const QString& path, const QString& body);
    static QString passagesText(const std::vector<Chunk>& chunks);
    // Writes the text row of every path `pathsSql` selects from its passages
    // (the rows it had go first), inside the caller's transaction.
    static bool contentTextFromPassages(sqlite3* conn, const QString& pathsSql, const QVariantList& args);

    // ---- Pooled read connections (SQLiteStoreReadPool.cpp) ----
    // A few read-only connections (opened at first use, with readDB's open
    // flags and busy time-out) so that the stages of one search
    // run side by side. While a ReaderLease lives, the foreground reads of
    // its thread run on its connection; a lease waits while every pooled
    // connection is lent, and a thread that holds one reuses it. Without
    // pooled connections the foreground connection serves as before.
    class ReaderLease {
    public:
        explicit ReaderLease(SQLiteStore& store);
        ~ReaderLease();
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;

    private:
        SQLiteStore& m_store;
        sqlite3* m_conn = nullptr; // nullptr: nothing borrowed by this lease
    };
    // The connection this thread leased from this store, if any.
    sqlite3* leasedReader() const;
    struct ReadPool;
    struct ReadPoolCloser {
        void operator()(ReadPool* pool) const;
    };
    ReadPool& readPool();
    std::unique_ptr<ReadPool, ReadPoolCloser> m_readPool;
    std::once_flag m_readPoolOnce;
    std::atomic<bool> m_readPoolOpen{false};
    // releaseCaches on the idle pooled connections and the vector reader.
    qint64 releasePoolCaches();
    // Empties the page cache of one connection its caller holds, unless it is
    // inside a write (those pages are the write's); the bytes it let go.
    static qint64 releaseConnectionCache(sqlite3* conn);

    // ---- Vectors kept for the meaning search (SQLiteStoreVectors.cpp) ----
    // The rows of "embedding JOIN file" as semanticRank reads them, in the
    // order SQLite gave them: file ids[i] has the vector vectors.vector(i) (its
    // blob's whole floats). Rows without a blob are left out.
    struct StoredVectors {
        std::optional<StoreSql::TableMark> version; // of embedding and file on the vector reader, before the read
        std::vector<qint64> ids;
        KeptVectors vectors;
    };
    // The kept vectors, read again when the vectors or the file rows changed
    // (by this store's writers or another process) since the last read. Runs
    // under vectorMutex on `conn`; nothing is kept between calls unless `conn`
    // is the pool's vector reader (a read-only connection of the meaning
    // search alone).
    const StoredVectors& storedVectors(sqlite3* conn);
    // The pool's vector reader (SQLiteStoreReadPool.cpp); nullptr when it could not be opened.
    sqlite3* vectorReader();
    std::mutex vectorMutex;
    StoredVectors vectorCache; // guarded by vectorMutex

    // ---- Search queries and filter clauses (SQLiteStoreSearch.cpp) ----
    // searchEnriched as one SQL statement over "analysis JOIN file".
    std::vector<ScannedFile> searchEnrichedSQL(const QStringList& terms, const std::optional<QString>& group,
                                               const std::optional<QString>& scope, int limit, const QString& order);

    // ---- Analysis rows kept for the content search (SQLiteStoreEnrichedCache.cpp) ----
    // searchEnriched matched and ranked in memory over the kept rows of
    // "analysis JOIN file" (the searchable columns and those a result carries),
    // read on a read-only connection of their own and read again when the
    // analyses or the file rows changed. Nothing when the kept rows cannot give
    // exactly the statement's answer (an order, a term or a stored value they
    // do not serve, no connection): then the SQL answers.
    std::optional<std::vector<ScannedFile>> searchEnrichedKept(const QStringList& terms,
                                                               const std::optional<QString>& group,
                                                               const std::optional<QString>& scope, int limit,
                                                               const QString& order);
    struct KeptAnalysis;
    static std::shared_ptr<KeptAnalysis> newKeptAnalysis();
    void closeKeptAnalysis();
    size_t keptAnalysisBytes() const; // the memory the kept rows hold
    const std::shared_ptr<KeptAnalysis> keptAnalysis = newKeptAnalysis(); // has its own mutex

    // ---- Names kept for the name search (SQLiteStoreNameCache.cpp) ----
    // searchFTS answered in memory: every name as the trigram index folds it,
    // with the row id, group and the numbers the common orders sort by, read on
    // a read-only connection of their own. Nothing when they cannot give exactly
    // the index's answer (an order, scope or term they do not serve, names not
    // read yet or out of date: then a read starts in the background).
    std::optional<std::vector<ScannedFile>> searchFTSKept(const QStringList& terms,
                                                          const std::optional<QString>& group,
                                                          const std::optional<QString>& scopePrefix, int limit,
                                                          const QString& order);
    // Kept names from which a name search asks the trigram index for a rare
    // fragment's rows before it passes over every name
    // (SQLiteStoreNameCache.cpp): below two threads' share of the pass, the
    // pass alone is as quick.
    size_t keptIndexedFromRows = 131072;
    struct KeptNames;
    struct KeptNamesCloser {
        void operator()(KeptNames* k) const;
    };
    std::unique_ptr<KeptNames, KeptNamesCloser> keptNames;
    std::once_flag keptNamesOnce;
    KeptNames& namesKept();

    // State of the running scan (scan writer).
    sqlite3_stmt* insertStmt = nullptr;
    sqlite3_stmt* lookupStmt = nullptr;
    sqlite3_stmt* seenStmt = nullptr;
    qint64 batchCount = 0;
    qint64 currentScanId = 0;
    QStringList currentRoots;
};
