/*
 * Turns the typed query into a top hit, titled groups and a flat row list, and acts on the chosen
 * row. paletteRefresh copies what a search needs into a Basis on the UI thread, paletteFiles works
 * on the executor from that copy alone, and applyPaletteResults publishes the newest result. The
 * selection is an index into the flat list, so flat list, top hit and groups have to agree. The
 * tray panel's quickSearch takes a similar path with its caller's LatestRun and leaves the
 * palette's rows alone.
 */
#include "Model/Search/PaletteState.h"

#include "Model/Search/DesktopApps.h"
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Store/SQLiteStore.h"

#include <algorithm>

namespace {
constexpr int kPaletteFiles = 80;
constexpr int kApps = 6;
constexpr int kPaletteRows = 13;
constexpr int kPerGroup = 4;

// `e` is one past the last character kept: two spaces, "ab" and a tab give b = 2 and e = 4, so
// "ab" is left. In an all-blank string b reaches e and the result is empty.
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

// The query's first word: split at spaces, empty pieces dropped.
QString firstWord(const QString& query)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}
} // namespace

PaletteState::PaletteState(const FeatureContext& context, Services services, QObject* parent)
    : QObject(parent), m_context(context), m_services(std::move(services)), m_groupModel(new PaletteGroupModel(this)),
      m_flat(new FileRowModel(this))
{
}

PaletteState::~PaletteState() = default;

void PaletteState::setPaletteTopHit(const std::optional<ScannedFile>& file)
{
    const bool hadTop = m_topHit.has_value();
    m_topHit = file;
    emit paletteTopHitChanged();
    // Group rows shift only when a top hit appears or goes away; swapping one hit for another
    // leaves their numbers as they were.
    if (hadTop != m_topHit.has_value())
        regroup();
}

QVariant PaletteState::paletteTopHitQml() const
{
    // A QVariant holding nullptr reaches QML as null, whereas an empty QVariant would arrive as
    // undefined.
    return m_topHit ? QVariant(FileRowModel::toMap(*m_topHit)) : QVariant::fromValue(nullptr);
}

void PaletteState::setPaletteGroups(const QList<PaletteGroup>& groups)
{
    m_groups = groups;
    regroup();
}

// With a top hit, row 0 of the flat list is taken and the groups' rows count from 1, otherwise
// from 0.
void PaletteState::regroup() { m_groupModel->setGroups(m_groups, m_topHit ? 1 : 0); }

void PaletteState::followQuery(std::function<void()> settled)
{
    if (!m_quiet)
        m_quiet = std::make_unique<Debounce>(*m_context.timers, quietMs);
    auto wait = [this, settled = std::move(settled)] { m_quiet->restart(settled); };
    connect(this, &PaletteState::paletteQueryChanged, this, wait);
    wait();
}

PaletteState::Basis PaletteState::basis() const
{
    Basis b;
    // Shared, so that a search still running when the application closes
    // keeps the index open until it ends.
    b.store = m_context.sharedStore();
    if (m_services.apps)
        b.apps = m_services.apps->apps();
    if (m_services.findQuery)
        b.find = m_services.findQuery();
    if (m_services.search)
        b.embed = m_services.search->embedder();
    return b;
}

SearchExecutor& PaletteState::executor() const
{
    return m_services.search ? *m_services.search->executor : *SearchExecutor::threadPool();
}

PaletteState::Files PaletteState::paletteFiles(const Basis& basis, const QString& text)
{
    const Files apps = DesktopApps::matches(basis.apps, text, kApps);
    if (!basis.store)
        return apps;
    SQLiteStore& store = *basis.store;
    if (const auto ext = SearchPipeline::extensionQuery(store, text)) {
        // Starts from Find's settings but drops its text, group and folder scope, so the extension
        // is looked up across the whole index.
        SearchPipeline::Query q = basis.find;
        q.text.clear();
        q.group.reset();
        q.scope.reset();
        q.limit = kPaletteFiles;
        q.ext = ext;
        return apps + SearchPipeline::runSearch(store, q);
    }
    // The ranked search takes only the name index's readiness and the order from Find; its folder
    // scope is not passed on.
    const SearchPipeline::Query& find = basis.find;
    return apps + SearchPipeline::hybridRanked(store, text, SearchPipeline::queryTerms(text), std::nullopt,
                                               std::nullopt, find.ftsReady, find.order, kPaletteFiles, basis.embed);
}

void PaletteState::paletteRefresh()
{
    // The trimmed, lower-case form serves the blank test and the name comparison in
    // applyPaletteResults; the search itself gets the text as typed.
    const QString q = trimSpacesAndTabs(paletteQuery()).toLower();
    // Drops a search still running for an earlier query, so it never lands
    // on the cleared results or on a newer query's.
    m_run.invalidate();
    if (q.isEmpty()) {
        setPaletteTopHit(std::nullopt);
        setPaletteGroups({});
        setPaletteFlat({});
        setPaletteTotal(0);
        setPaletteSelection(0);
        return;
    }
    const QString text = paletteQuery();
    // The capture calls basis() here, on the UI thread, and the work holds no `this`, so it can
    // outlive the palette.
    m_run.start(
        executor(), this, [b = basis(), text] { return paletteFiles(b, text); },
        [this, q](const Files& results) { applyPaletteResults(results, q); });
}

void PaletteState::applyPaletteResults(const Files& results, const QString& q)
{
    setPaletteTotal(results.size());
    std::optional<ScannedFile> top;
    // The top hit is the first exact name, else the first name starting with the query, else the
    // first result. For "report", the results "Annual report", "Reporting" and "Report" give
    // "Report".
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
        // Only the first entry with the top hit's id is left out, so it does not show twice; a
        // later entry with the same id still reaches a bucket.
        if (top && !removed && f.id == top->id) {
            removed = true;
            continue;
        }
        QString title;
        // Tested before isPackage, so an application that is also flagged as a package goes under
        // "Applications".
        if (f.ext == QLatin1String("app"))
            title = QStringLiteral("Applications");
        else if (f.isPackage)
            title = QStringLiteral("Packages");
        else
            title = f.group.value_or(QStringLiteral("Other"));
        buckets[title] << f;
    }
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
    // The groups share 13 rows, at most 4 each, with the top hit on top of that. Buckets of 9, 5,
    // 3 and 7 files get 4, 4, 3 and 2 rows, and later titles get none; paletteTotal still counts
    // every result.
    int budget = kPaletteRows;
    for (const QString& title : titles) {
        const Files bucket = buckets.value(title);
        if (bucket.isEmpty() || budget <= 0)
            continue;
        const int n = std::min({budget, int(bucket.size()), kPerGroup});
        PaletteGroup g;
        g.title = title;
        g.items = bucket.mid(0, n);
        groups << g;
        flat += g.items;
        budget -= n;
    }
    // The flat list first: the groups' rows take their numbers from it.
    setPaletteFlat(flat);
    // Set directly because setPaletteTopHit could regroup the old groups around the new hit.
    // setPaletteGroups then regroups once with both in place, and the signal follows.
    m_topHit = top;
    setPaletteGroups(groups);
    emit paletteTopHitChanged();
    setPaletteSelection(0);
}

void PaletteState::paletteMove(int step)
{
    if (paletteFlat().isEmpty())
        return;
    const qint64 last = paletteFlat().size() - 1;
    // Stops at the ends instead of wrapping: in a list of 14 rows, Down on row 13 stays at 13.
    setPaletteSelection(std::clamp<qint64>(paletteSelection() + step, 0, last));
}

std::optional<ScannedFile> PaletteState::palettePick() const
{
    const qint64 i = paletteSelection();
    // The selection can be set independently of the list, so an index outside the current rows
    // yields no file.
    if (i >= 0 && i < paletteFlat().size())
        return paletteFlat().at(i);
    return std::nullopt;
}

bool PaletteState::paletteKey(int key, int modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::optional<ScannedFile> file = palettePick()) {
            Activation mode = Activation::open;
            if (modifiers & Qt::ControlModifier)
                mode = Activation::showInApp;
            else if (modifiers & Qt::AltModifier)
                mode = Activation::revealInFiles;
            paletteActivate(*file, mode);
        }
        // Consumed even when there is no row to act on.
        return true;
    case Qt::Key_Escape:
        setPaletteOpen(false);
        return true;
    case Qt::Key_Down:
        paletteMove(1);
        return true;
    case Qt::Key_Up:
        paletteMove(-1);
        return true;
    default:
        return false;
    }
}

void PaletteState::paletteClick(int index, int modifiers)
{
    if (index < 0 || index >= paletteFlat().size())
        return;
    setPaletteSelection(index);
    // A copy, so the file stays valid if the activation changes the flat list.
    const ScannedFile file = paletteFlat().at(index);
    paletteActivate(file, (modifiers & Qt::ControlModifier) ? Activation::showInApp : Activation::open);
}

void PaletteState::quickOpen(const ScannedFile& file, int modifiers)
{
    if (modifiers & Qt::ControlModifier)
        quickShowInApp(file);
    else if (m_services.open)
        m_services.open(file);
}

void PaletteState::quickShowInApp(const ScannedFile& file)
{
    if (m_services.showInKorvane)
        m_services.showInKorvane(file);
}

void PaletteState::paletteActivate(const ScannedFile& file, Activation mode)
{
    // Opening and revealing close the palette even when their service is unset. showInApp leaves
    // closing to the service, so without one the palette stays open.
    switch (mode) {
    case Activation::open:
        if (m_services.open)
            m_services.open(file);
        setPaletteOpen(false);
        break;
    case Activation::revealInFiles:
        if (m_services.revealInFiles)
            m_services.revealInFiles(file);
        setPaletteOpen(false);
        break;
    case Activation::showInApp:
        // Showing it in Korvane closes the palette itself.
        if (m_services.showInKorvane)
            m_services.showInKorvane(file);
        break;
    }
}

QStringList PaletteState::highlightRuns(const QString& name, const QString& query)
{
    const QString term = firstWord(query);
    const qsizetype at = term.isEmpty() ? -1 : name.indexOf(term, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {name, QString(), QString()};
    // The three pieces always join back to the name, in its own spelling: "My Report.pdf" with the
    // query "report 2024" gives "My ", "Report" and ".pdf".
    return {name.left(at), name.mid(at, term.size()), name.mid(at + term.size())};
}

QString PaletteState::paletteKind(const FileRow& row)
{
    const ScannedFile& file = row.file();
    // The type group wins over the package flag here, while applyPaletteResults checks the flag
    // first: a package with a group is listed under "Packages" but shows its group as its kind.
    if (file.group)
        return *file.group;
    return file.isPackage ? QStringLiteral("Package") : QStringLiteral("File");
}

PaletteState::Files PaletteState::quickFiles(const Basis& basis, const QString& trimmed, int limit)
{
    const Files apps = DesktopApps::matches(basis.apps, trimmed, kApps);
    if (!basis.store)
        return apps;
    // Unlike the extension search in paletteFiles, this keeps Find's folder scope and clears only
    // the group and extension filters.
    SearchPipeline::Query q = basis.find;
    q.text = trimmed;
    q.group.reset();
    q.ext.reset();
    q.limit = limit;
    return apps + SearchPipeline::runSearch(*basis.store, q);
}

void PaletteState::quickSearch(LatestRun& run, QObject* receiver, const QString& text, int limit,
                               std::function<void(const Files&)> deliver)
{
    const QString trimmed = text.trimmed();
    // `deliver` is not called for a blank text, so the caller has to clear its own rows.
    if (trimmed.isEmpty()) {
        run.invalidate();
        return;
    }
    run.start(
        executor(), receiver, [b = basis(), trimmed, limit] { return quickFiles(b, trimmed, limit); },
        std::move(deliver));
}
