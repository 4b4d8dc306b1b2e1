// korvane-mcp's only way into the application's index database: a read-only
// connection for every query the tools need, a second connection for the audit
// rows (the only thing the helper writes), the file objects the tools return,
// and the test for sensitive paths. Made once at start; never reports an error
// (a failed read gives an empty list, 0 or nothing).
#pragma once

#include "Platform/KeptVectors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

    // Opens <data folder>/korvane.sqlite; nothing when the file is absent or the
    // read-only open fails.
    static std::unique_ptr<MCPStore> init();
    static std::unique_ptr<MCPStore> init(const QString& dbPath);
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
    // Nominated files whose name contains `query` (ASCII case folded), newest first; limit 1..500.
    QJsonArray searchFiles(const QString& query, qint64 limit) const;
    // The nominated file at `path` with its summary and extraction method when analysed.
    std::optional<QJsonObject> metadata(const QString& path) const;
    // The analysis summary of a nominated path.
    std::optional<QString> summary(const QString& path) const;
    // The 50 most frequent entity lines over nominated files' analyses.
    QStringList tags() const;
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
    };
    // The nominated files' vectors and the whole library's, kept between calls
    // (the meaning search scores 100,000s of them per call) and read again only
    // after another connection committed to the database. The reference is
    // valid until the next call of the same function.
    const VectorSet& allowlistedVectors() const;
    const VectorSet& libraryVectors() const;
    // Passages of nominated files whose content may be read.
    std::vector<PassageRecord> allowlistedChunks() const;
    std::vector<EmbeddingRecord> libraryEmbeddings() const;
    // The analysis summary of any indexed path.
    std::optional<QString> librarySummary(const QString& path) const;

    // True when `path`, or the real path it resolves to through symbolic links,
    // contains a sensitive place (SSH keys, key rings, cloud credentials, browser
    // profiles, ...).
    static bool isSensitive(const QString& path);
    static const QStringList& denyPatterns();

    // Writes one audit_event row; failures are ignored.
    void audit(const QString& verb, const QString& object, const QString& result, const QString& severity) const;

private:
    MCPStore() = default;

    // Prepares `sql` on `conn`, binds `binds` as texts from 1 on, and calls
    // `row` for every row until it returns false; returns false when the
    // statement could not be prepared or a step failed.
    template <class RowFn>
    bool query(sqlite3* conn, const QString& sql, const QStringList& binds, RowFn&& row) const;
    // File objects of rows that start with the six file columns; sensitive paths
    // are left out when `dropSensitive` is set.
    QJsonArray fileObjects(const QString& sql, const QStringList& binds, bool dropSensitive) const;
    bool scanEmbeddings(const char* sql, const EmbeddingVisitor& visit) const;
    std::vector<EmbeddingRecord> collect(bool (MCPStore::*scan)(const EmbeddingVisitor&) const) const;
    std::optional<QString> firstText(const QString& sql, const QString& bind) const;

    struct CachedVectors {
        std::optional<qint64> version; // dataVersion() before the last read
        VectorSet set;
    };
    // `countSql` counts the rows `scan` can give at most.
    const VectorSet& cachedVectors(CachedVectors& cache, const char* countSql,
                                   bool (MCPStore::*scan)(const EmbeddingVisitor&) const) const;
    // PRAGMA data_version of the audit connection: it moves with every commit
    // of another connection (the app, another helper, or this helper's
    // read-only connection, which never commits) and never with this helper's
    // own audit rows. Nothing when it cannot be read.
    std::optional<qint64> dataVersion() const;

    sqlite3* m_rdb = nullptr;
    sqlite3* m_wdb = nullptr;
    mutable CachedVectors m_allowlisted;
    mutable CachedVectors m_library;
};
