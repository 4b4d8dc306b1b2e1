/*
 * Turns a typed query into searches of the store and returns one list of files. The text is cut
 * into terms, and into words and phrases for the search in files' text. hitLists runs the separate
 * searches side by side, and RankFusion merges what they find. runSearch does this without the
 * meaning search and can also list files when there are no terms; combinedSearch adds the meaning
 * search, and hybridRanked wraps it for callers that want only the rows. No state is kept here
 * between calls except the stage threads.
 */
#include "Model/Search/SearchPipeline.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"
#include "Platform/PlainText.h"

#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

QList<ScannedFile> toList(std::vector<ScannedFile>&& v)
{
    QList<ScannedFile> out;
    out.reserve(qsizetype(v.size()));
    for (ScannedFile& f : v)
        out << std::move(f);
    return out;
}

// The threads of the search stages, apart from the global pool on which the
// searches themselves run (a stage never waits for a search).
QThreadPool& stagePool()
{
    // Created once and never deleted, so no destructor waits for its threads at exit. One search
    // starts at most four stages, so the minimum of four lets them all run at once even on a
    // machine with fewer cores. Idle threads end after a minute.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(60000);
        return p;
    }();
    return *pool;
}

bool isTermPunct(QChar c)
{
    static const QString termPunct = QStringLiteral(",.;:!?\"'()[]{}");
    return termPunct.contains(c);
}

bool underRoot(const QString& path, const QString& root) { return FolderScope::contains(root, path); }

QList<ScannedFile> keepExtension(const QList<ScannedFile>& files, const std::optional<QString>& ext)
{
    // A missing or empty extension means no filter, not files without an extension.
    if (!ext || ext->isEmpty())
        return files;
    const QString want = ext->toLower();
    QList<ScannedFile> out;
    for (const ScannedFile& f : files)
        if (f.ext.toLower() == want)
            out << f;
    return out;
}

} // namespace

QStringList SearchPipeline::queryTerms(const QString& text)
{
    QStringList terms;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Trims from both ends only, so "(notes.txt)," becomes "notes.txt" with its inner dot
        // kept. A piece made of nothing but punctuation shrinks to b == e and is dropped.
        qsizetype b = 0, e = piece.size();
        while (b < e && isTermPunct(piece[b]))
            ++b;
        while (e > b && isTermPunct(piece[e - 1]))
            --e;
        if (e > b)
            terms << piece.mid(b, e - b);
    }
    return terms;
}

SearchPipeline::ContentQuery SearchPipeline::contentQuery(const QString& text)
{
    ContentQuery q;
    // For: tax "annual report" 2020, the parts are "tax ", "annual report" and " 2020", which
    // gives the words tax and 2020 and the phrase "annual report". Empty quotes add nothing.
    const QStringList parts = text.split(QLatin1Char('"'));
    // Parts at odd places were inside quotes.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringList words = queryTerms(parts[i]);
        if (i % 2 == 0)
            q.words << words;
        else if (!words.isEmpty())
            q.phrases << words.join(QLatin1Char(' '));
    }
    return q;
}

SearchPipeline::OptText SearchPipeline::extensionQuery(SQLiteStore& store, const QString& text)
{
    // The limit of six characters also bounds the work in moreThanTwoWithExtension, where each
    // letter doubles the number of variants.
    static const QRegularExpression shortExt(QStringLiteral("^[a-z0-9]{1,6}$"));
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t.contains(QLatin1Char(' ')))
        return std::nullopt;
    // A leading dot states the intent, so the store is not asked. ".tar.gz" is refused because its
    // rest still holds a dot.
    if (t.startsWith(QLatin1Char('.'))) {
        const QString rest = t.mid(1);
        return shortExt.match(rest).hasMatch() ? OptText(rest) : std::nullopt;
    }
    if (!shortExt.match(t).hasMatch())
        return std::nullopt;
    return moreThanTwoWithExtension(store, t) ? OptText(t) : std::nullopt;
}

bool SearchPipeline::moreThanTwoWithExtension(SQLiteStore& store, const QString& ext)
{
    // LOWER() folds ASCII letters only, so the extensions whose lower case is
    // `ext` (letters and digits) are its case variants: at most 64, each an
    // index look-up, and the count stops at the third file. LOWER(ext) in the
    // condition would read every row of the table.
    QStringList variants{QString()};
    // Each letter doubles the list and a digit only extends it: "mp3" grows from m, M to mp, mP,
    // Mp, MP and ends as mp3, mP3, Mp3, MP3.
    for (const QChar c : ext) {
        QStringList next;
        for (const QString& v : std::as_const(variants)) {
            next << v + c;
            if (c.isLetter())
                next << v + c.toUpper();
        }
        variants = next;
    }
    // One placeholder for each variant, so the values are bound and only question marks enter the
    // SQL.
    QStringList marks;
    for (qsizetype i = 0; i < variants.size(); ++i)
        marks << QStringLiteral("?");
    // INDEXED BY makes SQLite reject the statement if idx_file_ext is missing or cannot be used,
    // so renaming or dropping that index breaks this query. Because of the inner LIMIT the count
    // is 3 at most, which is enough for the test below.
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM file INDEXED BY idx_file_ext WHERE ext IN (")
        + marks.join(QLatin1Char(',')) + QStringLiteral(") AND is_dir = 0 LIMIT 3)");
    return store.scalar(sql, variants) > 2;
}

QString SearchPipeline::orderSQL(SortField field, bool ascending)
{
    QString term;
    switch (field) {
    case SortField::name: term = QStringLiteral("file.name COLLATE NOCASE"); break;
    case SortField::type: term = QStringLiteral("file.ext COLLATE NOCASE"); break;
    case SortField::size: term = QStringLiteral("file.size"); break;
    // Status has no column of its own here and sorts by date, as it does in ordered().
    case SortField::status:
    case SortField::modified: term = QStringLiteral("file.modified"); break;
    }
    const QString dir = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // The rowid makes the order total, so rows with equal values come out in the same order on
    // each run and a LIMIT cuts at a definite place.
    return term + QLatin1Char(' ') + dir + QStringLiteral(", file.rowid ") + dir;
}

bool SearchPipeline::ordered(const ScannedFile& a, const ScannedFile& b, SortField field, bool ascending)
{
    int c = 0;
    switch (field) {
    case SortField::name: c = a.name.compare(b.name, Qt::CaseInsensitive); break;
    case SortField::type: c = a.ext.compare(b.ext, Qt::CaseInsensitive); break;
    case SortField::size: c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
    case SortField::status:
    case SortField::modified: c = a.modified < b.modified ? -1 : (a.modified > b.modified ? 1 : 0); break;
    }
    // Descending tests c > 0 rather than negating c < 0, as a sort needs a comparison that is
    // false for equal items. Ties go to the lower id in both directions.
    if (c != 0)
        return ascending ? c < 0 : c > 0;
    return a.id < b.id;
}

void SearchPipeline::sortListing(Files& files, SortField field, bool ascending)
{
    std::stable_sort(files.begin(), files.end(),
                     [field, ascending](const ScannedFile& a, const ScannedFile& b) {
                         return ordered(a, b, field, ascending);
                     });
}

QStringList SearchPipeline::excludedOfflinePrefixes(const QSet<QString>& offline, const OptText& scope)
{
    QStringList out;
    // With "/mnt/a" and "/mnt/b" offline and the scope "/mnt/a/docs", only "/mnt/b" is returned: a
    // user who searches inside an offline root still sees its files. Without a scope all the
    // offline roots are returned.
    for (const QString& p : offline)
        if (!scope || !underRoot(*scope, p))
            out << p;
    return out;
}

SearchPipeline::Files SearchPipeline::dropOfflineResults(const Files& files, const OptText& scope,
                                                         const QSet<QString>& offline)
{
    if (offline.isEmpty())
        return files;
    const QStringList hidden = excludedOfflinePrefixes(offline, scope);
    if (hidden.isEmpty())
        return files;
    Files out;
    out.reserve(files.size());
    for (const ScannedFile& f : files) {
        // This filter runs on rows already fetched, so a search cut at its limit may return fewer
        // rows than that limit.
        const bool drop = std::any_of(hidden.begin(), hidden.end(), [&](const QString& p) { return underRoot(f.path, p); });
        if (!drop)
            out << f;
    }
    return out;
}

SearchPipeline::Files SearchPipeline::listing(SQLiteStore& store, const QString& where, const QStringList& args,
                                              const QString& order, int limit)
{
    // where and order go into the statement as plain text and only args are bound, so user input
    // must travel in args.
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(SQLiteStore::selectCols) + QLatin1Char(' ') +
                        QLatin1String(SQLiteStore::fromJoin) + where + QStringLiteral(" ORDER BY ") + order +
                        QStringLiteral(" LIMIT ") + QString::number(limit);
    return toList(store.rows(sql, args, limit));
}

SearchPipeline::Files SearchPipeline::nameHits(SQLiteStore& store, const QStringList& terms, const OptText& group,
                                               const OptText& scope, int limit, const QString& order, bool ftsReady)
{
    // The trigram index matches nothing for fewer than three characters; an
    // emoji or other astral character is one character in two UTF-16 units.
    const bool allLong =
        std::all_of(terms.begin(), terms.end(), [](const QString& t) { return PlainText::graphemeCount(t) > 2; });
    // One short term sends the whole query to the text filter: for "ab report" the index would
    // find nothing for "ab".
    if (ftsReady && allLong)
        return toList(store.searchFTS(terms, group, scope, limit, order));
    const auto [where, args] = SQLiteStore::whereClause(terms.join(QLatin1Char(' ')), group, scope);
    return listing(store, where, args, order, limit);
}

SearchPipeline::Files SearchPipeline::runSearch(SQLiteStore& store, const Query& q)
{
    const QStringList terms = queryTerms(q.text);
    // Text of spaces or punctuation alone also lands here and lists files in the order of q.order.
    if (terms.isEmpty()) {
        auto [where, args] = SQLiteStore::whereClause(QString(), q.group, q.scope);
        // The condition joins the SQL, so the limit counts matching files only. The appended AND
        // needs whereClause to return a condition even when text, group and scope are all absent.
        if (q.ext && !q.ext->isEmpty()) {
            where += QStringLiteral(" AND LOWER(file.ext) = ?");
            args << q.ext->toLower();
        }
        return dropOfflineResults(listing(store, where, args, q.order, q.limit), q.scope, q.offline);
    }
    // The empty last argument leaves out the meaning stage.
    const HitLists hits =
        hitLists(store, terms, contentQuery(q.text), q.group, q.scope, q.limit, q.order, q.ftsReady, {});
    const RankFusion::Fused fused =
        RankFusion::fuseRanked(hits.enriched, hits.dirs, hits.byName, {}, {}, terms, q.limit, hits.content);
    // Unlike in the listing above, the extension is checked after fusion has cut the rows to the
    // limit.
    Files out = keepExtension(dropOfflineResults(fused.rows, q.scope, q.offline), q.ext);
    if (out.size() > q.limit)
        out.resize(q.limit);
    return out;
}

SearchPipeline::Files SearchPipeline::filesInOrder(SQLiteStore& store, const std::vector<qint64>& ids)
{
    Files out;
    for (qint64 id : ids) {
        // One query for each id keeps the caller's order, which a single IN query would not
        // promise. An id given twice yields its row twice.
        const auto row = store.rows(QLatin1String(SQLiteStore::cols) + QStringLiteral(" WHERE rowid = ? LIMIT 1"),
                                    {QString::number(id)}, 1);
        if (!row.empty())
            out << row.front();
    }
    return out;
}

SearchPipeline::HitLists SearchPipeline::hitLists(SQLiteStore& store, const QStringList& terms,
                                                  const ContentQuery& content, const OptText& group,
                                                  const OptText& scope, int limit, const QString& order,
                                                  bool ftsReady,
                                                  const std::function<RankFusion::SemanticHits()>& meaning)
{
    // Enriched content and folders each on a pooled read connection, the
    // meaning search on its kept vectors, the name search here on the
    // foreground connection. A leased connection is held only while its stage
    // runs, never while waiting for another stage (so this is never called
    // under a ReaderLease: its caller would wait for stages holding one).
    HitLists hits;
    QList<QFuture<void>> stages;
    // searchEnriched leases a connection itself, only when its kept rows cannot answer.
    stages << QtConcurrent::run(&stagePool(), [&] {
        hits.enriched = toList(store.searchEnriched(terms, group, scope, limit, order));
    });
    // Folders are searched only when no group is chosen.
    if (!group)
        stages << QtConcurrent::run(&stagePool(), [&] {
            SQLiteStore::ReaderLease lease(store);
            hits.dirs = toList(store.searchDirs(terms, scope, limit));
        });
    // The words of files' text, through the word index: every word must be there.
    if (!content.isEmpty())
        stages << QtConcurrent::run(&stagePool(), [&] {
            SQLiteStore::ReaderLease lease(store);
            hits.content = toList(store.searchContent(content.words, content.phrases, group, scope, limit, order));
        });
    // The callback runs on a stage thread, so whatever it calls must work away from the caller's
    // thread.
    if (meaning)
        stages << QtConcurrent::run(&stagePool(), [&] { hits.semantic = meaning(); });
    hits.byName = nameHits(store, terms, group, scope, limit, order, ftsReady);
    // Returning before all stages end would leave them writing to a destroyed hits.
    for (QFuture<void>& stage : stages)
        stage.waitForFinished();
    return hits;
}

RankFusion::Fused SearchPipeline::combinedSearch(SQLiteStore& store, const Combined& c, const Embedder& embed)
{
    const QString embedText = c.embedText.isEmpty() ? c.terms.join(QLatin1Char(' ')) : c.embedText;
    std::function<RankFusion::SemanticHits()> meaning;
    // The lambda refers to locals of this function, which is sound because hitLists waits for its
    // stages. If embed yields no vector, the meaning list is empty and the other searches still
    // count.
    if (embed && !embedText.isEmpty())
        meaning = [&]() -> RankFusion::SemanticHits {
            if (const auto vec = embed(embedText))
                return store.semanticRank(*vec, c.semanticLimit);
            return {};
        };
    ContentQuery content = contentQuery(c.text);
    // Without typed text there are no quotes to read, so each term becomes a word of the content
    // search.
    if (c.text.trimmed().isEmpty())
        content.words = c.terms;
    const HitLists hits = hitLists(store, c.terms, content, c.group, c.scope, c.limit, c.order, c.ftsReady, meaning);
    const Files& enriched = hits.enriched;
    const Files& dirs = hits.dirs;
    const Files& byName = hits.byName;
    const Files& inText = hits.content;
    const RankFusion::SemanticHits& semantic = hits.semantic;

    Files extra;
    // Meaning hits carry only an id and a similarity, so one that no other list found needs its
    // record loaded to become a row. A hit of 0.6 is loaded; one of 0.4 keeps its score but stays
    // out. At most 30 are loaded, in the order semanticRank gave them.
    if (c.terms.size() >= 2 && !semantic.empty()) {
        QSet<qint64> seen;
        for (const Files* list : {&enriched, &dirs, &byName, &inText})
            for (const ScannedFile& f : *list)
                seen.insert(f.id);
        std::vector<qint64> ids;
        for (const auto& [id, sim] : semantic) {
            if (ids.size() >= 30)
                break;
            if (sim > 0.5f && !seen.contains(id))
                ids.push_back(id);
        }
        if (!ids.empty())
            extra = toList(store.files(ids));
    }
    return RankFusion::fuseRanked(enriched, dirs, byName, semantic, extra, c.terms, c.limit, inText);
}

SearchPipeline::Files SearchPipeline::hybridRanked(SQLiteStore& store, const QString& text, const QStringList& terms,
                                                   const OptText& group, const OptText& scope, bool fts,
                                                   const QString& ord, int limit, const Embedder& embed)
{
    // Returns before any search or embedding is started.
    if (terms.isEmpty())
        return {};
    Combined c;
    c.terms = terms;
    c.text = text;
    c.group = group;
    c.scope = scope;
    c.order = ord;
    c.ftsReady = fts;
    // The same text serves twice: quoted phrases are read from c.text, and the trimmed whole is
    // embedded.
    c.embedText = text.trimmed();
    c.limit = limit;
    return combinedSearch(store, c, embed).rows;
}
