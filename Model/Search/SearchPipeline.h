// The index searches shared by Find, the palette, the menu-bar search and the
// assistants: query terms, extension queries, the listing order, hiding files
// of offline sources, the synchronous search and the combined (meaning
// included) search. Static; each call runs on the caller's thread.
#pragma once

#include "Model/Models/Enums.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Search/RankFusion.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class SQLiteStore;

class SearchPipeline {
public:
    using Files = QList<ScannedFile>;
    using OptText = std::optional<QString>;
    // Turns a query into a sentence vector (nothing when it cannot).
    using Embedder = std::function<std::optional<std::vector<float>>(const QString&)>;

    // Words split at spaces only, trimmed of , . ; : ! ? " ' ( ) [ ] { }, empty ones dropped.
    static QStringList queryTerms(const QString& text);
    // What the content search looks for in files' text: the quoted parts of
    // the query as phrases (an unclosed quote runs to the end), the rest as
    // words, each cut and trimmed as queryTerms does.
    struct ContentQuery {
        QStringList words;
        QStringList phrases;
        bool isEmpty() const { return words.isEmpty() && phrases.isEmpty(); }
    };
    static ContentQuery contentQuery(const QString& text);
    // ".heic" -> "heic"; a bare word of 1-6 letters/digits only when more than
    // two indexed files carry that extension.
    static OptText extensionQuery(SQLiteStore& store, const QString& text);
    // ORDER BY terms of the listing order (never user text).
    static QString orderSQL(SortField field, bool ascending);
    // In-memory listing order, for a stable sort.
    static bool ordered(const ScannedFile& a, const ScannedFile& b, SortField field, bool ascending);
    static void sortListing(Files& files, SortField field, bool ascending);

    // Offline roots to hide for `scope` (those the scope is not inside).
    static QStringList excludedOfflinePrefixes(const QSet<QString>& offline, const OptText& scope);
    static Files dropOfflineResults(const Files& files, const OptText& scope, const QSet<QString>& offline);

    // The name search: the trigram index when allowed and every term has three
    // or more characters, else the LIKE-based text filter.
    static Files nameHits(SQLiteStore& store, const QStringList& terms, const OptText& group, const OptText& scope,
                          int limit, const QString& order, bool ftsReady);

    struct Query {
        QString text;
        OptText group;
        OptText scope;
        int limit = 1001;
        OptText ext;
        bool ftsReady = false;
        QString order = orderSQL(SortField::modified, false);
        QSet<QString> offline;
    };
    // The synchronous search: a listing for a query without terms, else the
    // enriched, folder and name hits fused (no meaning hits).
    static Files runSearch(SQLiteStore& store, const Query& q);

    struct Combined {
        QStringList terms;
        // The query as typed, for the content search's phrases; empty: the
        // terms, each a word.
        QString text;
        OptText group;
        OptText scope;
        QString order;
        bool ftsReady = false;
        QString embedText;  // what the meaning search embeds
        int limit = 1001;
        int semanticLimit = 300;
    };
    // Enriched, folder, name and meaning searches fused; meaning hits above
    // 0.5 that no other list found join as extra records for 2+ terms.
    static RankFusion::Fused combinedSearch(SQLiteStore& store, const Combined& c, const Embedder& embed);

    // The assistants' and palette's ranking: the combined search's rows.
    static Files hybridRanked(SQLiteStore& store, const QString& text, const QStringList& terms, const OptText& group,
                              const OptText& scope, bool fts, const QString& ord, int limit, const Embedder& embed);

    // Rows of the given ids in the given order, skipping ids without a row.
    static Files filesInOrder(SQLiteStore& store, const std::vector<qint64>& ids);
    // Rows of a listing: SELECT selectCols fromJoin + where + ORDER BY + LIMIT.
    static Files listing(SQLiteStore& store, const QString& where, const QStringList& args, const QString& order,
                         int limit);

private:
    // Whether more than two indexed files (not folders) carry the extension
    // `ext` (lower-case letters and digits) in any case.
    static bool moreThanTwoWithExtension(SQLiteStore& store, const QString& ext);

    struct HitLists {
        Files enriched;
        Files dirs;
        Files byName;
        Files content;
        RankFusion::SemanticHits semantic;
    };
    // The enriched, folder (without a group), name, text (`content`) and,
    // when `meaning` is set, meaning searches, run side by side; each list is
    // what the search alone gives.
    static HitLists hitLists(SQLiteStore& store, const QStringList& terms, const ContentQuery& content,
                             const OptText& group, const OptText& scope, int limit, const QString& order,
                             bool ftsReady, const std::function<RankFusion::SemanticHits()>& meaning);
};
