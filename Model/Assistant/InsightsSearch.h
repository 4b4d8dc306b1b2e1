// The index search of the Insights and Studio sidebars: the words of the
// query ranked by the same combined search the assistants use (names,
// enriched content, text and meaning), or, without words, the files of one
// type group in the Find screen's order. Only files come back, never
// folders, and with a type group only files of that group (by the group the
// index stored, else by their extension). The query reaches SQL only as
// bound values; the order is the Find screen's own fixed clause.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Search/SearchPipeline.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SQLiteStore;

namespace InsightsSearch {

// At most this many files come back.
inline constexpr int limit = 60;

// What the search reads of the main thread's state before it starts.
struct Query {
    QString text;
    QStringList terms;                // the query's words (SearchPipeline::queryTerms)
    std::optional<QString> group;     // a type group; nothing: every type
    bool ftsReady = false;            // the full-text name index may be used
    QString order;                    // the Find screen's ORDER BY clause (never user text)
};

// The query as the sidebar gives it: an empty group name is every type.
Query query(const QString& text, const QString& group, bool ftsReady, const QString& order);

// Runs the search (any thread; reads the store).
QList<ScannedFile> run(SQLiteStore& store, const Query& query, const SearchPipeline::Embedder& embed);

// The files of a result the sidebar keeps: no folders, and with a group only
// the files stored in that group or whose extension belongs to it.
QList<ScannedFile> keep(const QList<ScannedFile>& files, const std::optional<QString>& group);

} // namespace InsightsSearch
