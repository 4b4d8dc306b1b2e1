// The quick-search palette's feed: a top hit and titled groups for the typed
// query, the keyboard highlight and the picked file.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/NLP.h"
#include "Model/Search/DesktopApps.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"

#include <algorithm>

namespace {
// Up to 80 files are ranked although few are shown, which gives the groups enough to fill from.
// The 13 rows are shared by all groups at no more than 4 each; the top hit comes on top of them.
constexpr int kPaletteFiles = 80;
constexpr int kPaletteApps = 6;
constexpr int kPaletteRows = 13;
constexpr int kPerGroup = 4;

// Strips spaces and tabs from both ends and leaves other white space, such as line breaks, alone.
QString trimSpacesAndTabs(const QString& s)
{
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}
} // namespace

// Takes one of three ways: a blank query clears everything, an extension query is searched and
// applied at once, and other text is ranked in the background. The application matches lead the
// results in both searches.
void AppState::paletteRefresh()
{
    const QString q = trimSpacesAndTabs(paletteQuery()).toLower();
    // Every branch drops a ranked search still running for an earlier query,
    // so it never lands on the cleared or extension results.
    paletteRun.invalidate();
    if (q.isEmpty()) {
        setPaletteTopHit(std::nullopt);
        setPaletteGroups({});
        setPaletteFlat({});
        setPaletteTotal(0);
        setPaletteSelection(0);
        return;
    }
    const Files apps = appMatches(paletteQuery(), kPaletteApps);
    if (const OptText ext = extensionQuery(paletteQuery())) {
        applyPaletteResults(apps + runSearch(QString(), std::nullopt, std::nullopt, kPaletteFiles, ext), q);
        return;
    }
    // Everything the ranking needs is read here, before the work leaves for the background, so the
    // worker uses copies and not live state. The shared pointer keeps the store alive until it is
    // done.
    const bool fts = ftsReady();
    const QString order = orderSQL();
    const QStringList terms = SearchPipeline::queryTerms(paletteQuery());
    const QString text = paletteQuery();
    const auto embedder = queryEmbedder ? queryEmbedder : SearchPipeline::Embedder(&NLP::embed);
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground(paletteRun, [this, st, text, terms, fts, order, apps, q, embedder]() -> std::function<void()> {
        const Files ranked = SearchPipeline::hybridRanked(*st, text, terms, std::nullopt, std::nullopt, fts, order,
                                                          kPaletteFiles, embedder);
        return [this, apps, ranked, q] { applyPaletteResults(apps + ranked, q); };
    });
}

// Picks the top hit in three passes: a name equal to the query, then one that starts with it, then
// the first result. For "notes" among "old notes.txt", "Notes.md" and "notes" that is "notes";
// without it, "Notes.md". q must already be lower case, as only the names are lowered here.
void AppState::applyPaletteResults(const Files& results, const QString& q)
{
    setPaletteTotal(results.size());
    std::optional<ScannedFile> top;
    for (const ScannedFile& f : results)
        if (f.name.toLower() == q) {
            top = f;
            break;
        }
    if (!top)
        for (const ScannedFile& f : results)
            if (f.name.toLower().startsWith(q)) {
                top = f;
                break;
            }
    if (!top && !results.isEmpty())
        top = results.front();

    QMap<QString, Files> buckets;
    bool removed = false;
    for (const ScannedFile& f : results) {
        // The top hit has a row of its own, so it is left out of its group and not listed twice.
        if (top && !removed && f.id == top->id) {
            removed = true;
            continue;
        }
        QString title;
        if (f.ext == QLatin1String("app"))
            title = QStringLiteral("Applications");
        else if (f.isPackage)
            title = QStringLiteral("Packages");
        else
            title = f.group.value_or(QStringLiteral("Other"));
        buckets[title] << f;
    }
    // Known categories keep their fixed order and the remaining titles follow sorted, so the
    // layout does not depend on which result came first.
    QStringList titles = paletteCategoryOrder;
    QStringList others;
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        if (!paletteCategoryOrder.contains(it.key()) && !it->isEmpty())
            others << it.key();
    std::sort(others.begin(), others.end()); // code-point order, case-sensitive
    titles += others;

    QList<PaletteGroup> groups;
    Files flat;
    if (top)
        flat << *top;
    int budget = kPaletteRows;
    for (const QString& title : titles) {
        const Files bucket = buckets.value(title);
        if (bucket.isEmpty() || budget <= 0)
            continue;
        // Groups of 6, 5, 3, 9 and 2 files show 4, 4, 3, 2 and 0 rows: the fourth gets what is
        // left of 13, and the fifth is dropped.
        const int n = std::min({budget, int(bucket.size()), kPerGroup});
        PaletteGroup g;
        g.title = title;
        g.items = bucket.mid(0, n);
        groups << g;
        flat += g.items;
        budget -= n;
    }
    setPaletteTopHit(top);
    setPaletteGroups(groups);
    // Holds the top hit and then the group rows in the order shown. The selection is an index into
    // this list, so the two must be set together, and 0 is the top hit.
    setPaletteFlat(flat);
    setPaletteSelection(0);
}

void AppState::paletteMove(int step)
{
    if (paletteFlat().isEmpty())
        return;
    const qint64 last = paletteFlat().size() - 1;
    // Stops at both ends and does not wrap round: with 14 rows, moving down from 13 stays at 13.
    setPaletteSelection(std::clamp<qint64>(paletteSelection() + step, 0, last));
}

std::optional<ScannedFile> AppState::palettePick() const
{
    // The bounds check also covers an empty list, where index 0 names no row.
    const qint64 i = paletteSelection();
    if (i >= 0 && i < paletteFlat().size())
        return paletteFlat().at(i);
    return std::nullopt;
}
