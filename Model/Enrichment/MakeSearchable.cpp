/*
 * Turns the state of the background reading of files into the texts, flags and rows one screen
 * shows. Small functions without state of their own decide wording and figures, three list models
 * hand rows to the view, and MakeSearchableView joins them. Signals of the EnrichmentState lead to
 * refresh, which takes a fresh copy of the library's figures, derives the texts from it, then
 * rebuilds the source and job rows and announces the change last. The user's picks and expanded
 * sources live in the view, keyed by location, and go into the rows at the next refresh. Counts
 * per type are read on a pool thread and come back to the application's thread, where they cause
 * another refresh.
 */
#include "Model/Enrichment/MakeSearchable.h"

#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace MakeSearchable {

// Cuts the fraction off rather than rounding, so 999 of 1000 gives 99 and unfinished work does not
// read as 100. The result is not clamped: a part above the whole gives more than 100, and callers
// that need a limit apply it first.
int truncatedPercent(qint64 part, qint64 whole)
{
    // Zero or negative wholes give 0 and keep the division below from dividing by zero.
    if (whole <= 0)
        return 0;
    // Dividing as double avoids both integer division, which would give 0 for any part below the
    // whole, and overflow from multiplying by 100 first.
    return int(std::trunc(double(part) / double(whole) * 100.0));
}

// With a scope the universe's figures count, without one the library's own. Total and ready come
// from the same pair, since mixing them would compare counts of different sets of files.
Totals totals(bool scoped, qint64 universeTotal, qint64 universeReady, qint64 totalIndexed, qint64 analyzed)
{
    Totals t;
    // The total comes first and is never negative, because it is the upper bound of the clamp
    // below, and std::clamp needs its lower bound not to exceed the upper.
    t.total = std::max<qint64>(0, scoped ? universeTotal : totalIndexed);
    // The two counts may disagree for a while: 120 ready of 100 becomes 100 ready, 100 percent and
    // 0 to go.
    t.ready = std::clamp<qint64>(scoped ? universeReady : analyzed, 0, t.total);
    t.percent = truncatedPercent(t.ready, t.total);
    t.toGo = std::max<qint64>(0, t.total - t.ready);
    return t;
}

// A kick-off counts as warming whatever is ready already; a running pass does so only until the
// first file is ready. With 1 file ready and a pass running the answer is false.
bool warming(bool kickingOff, bool bgRunning, bool enrichRunning, qint64 ready)
{
    return kickingOff || ((bgRunning || enrichRunning) && ready == 0);
}

// The first matching case wins, so the order is the rule: nothing left, paused, waiting for idle
// time, at work, and last warming up. The warming line therefore shows only when neither the pause
// nor the wait applies. The second text of each result names a colour tone.
Line statusLine(bool paused, bool idleWaiting, bool warming, qint64 toGo)
{
    // Nothing left: no wait for idle time, and nothing "to go".
    if (toGo <= 0 && !warming)
        return {QStringLiteral("Nothing left to read — new files are read as they arrive."), QStringLiteral("fgMuted")};
    // Paused, nothing starts however idle the computer is: no wait to
    // speak of, only what is left for "Resume".
    if (paused)
        return {QStringLiteral("Paused — ") + groupedNumber(toGo) + QStringLiteral(" to go."), QStringLiteral("solar")};
    // Tested before the warming flag, so a pass that has yet to begin because the computer is busy
    // reads as waiting, not as starting.
    if (idleWaiting)
        return {QStringLiteral("Waiting until your computer is idle — ") + groupedNumber(toGo)
                    + QStringLiteral(" to go. Heavy work resumes after 5 min of no activity (turn off “Only work when "
                                     "your computer is idle” below to run now)."),
                QStringLiteral("solar")};
    // From here on work is neither paused nor waiting, so only warming decides between this line
    // and the one below.
    if (!warming)
        return {groupedNumber(toGo)
                    + QStringLiteral(" still to go · running in the background when your computer is idle."),
                QStringLiteral("fgMuted")};
    return {QStringLiteral("Starting — warming up the on-device models and reading the first files. This can take a "
                           "moment."),
            QStringLiteral("aurora")};
}

// The note on the image model is added only to a known memory figure; below 1 byte there is no
// sample to speak of and the empty string leaves the whole line out.
QString memoryLine(qint64 appBytes, bool captionModelLoaded)
{
    if (appBytes < 1)
        return {};
    QString line = QStringLiteral("Using ") + byteSizeText(appBytes);
    if (captionModelLoaded)
        line += QStringLiteral(" · image AI model loaded");
    return line;
}

// The cases overlap, and the first one that holds decides. A pass that is running comes before the
// pause, so the card still offers "Pause" while that pass goes on, and the last flag passes the
// pause along. pressCard acts on the flags set here, so a button text and its flags have to change
// together.
Card card(bool bgRunning, bool backgroundEnrich, bool enrichRunning, bool enrichPaused)
{
    if (bgRunning)
        return {QStringLiteral("Running on-device — pause anytime."), QStringLiteral("Pause"), true, true, true,
                enrichPaused};
    // Background work is on, but a job the user chose is running instead; the card still counts as
    // on and says when the background pass goes on.
    if (backgroundEnrich && enrichRunning)
        return {QStringLiteral("Resumes when your selected job finishes."), QStringLiteral("Pause"), true, true, true,
                enrichPaused};
    // Paused, the idle pass does not start either: with background work on
    // the card says so and offers "Resume", not "On" and "Pause" again.
    if (enrichPaused)
        return {QStringLiteral("Paused — pick up where it left off."), QStringLiteral("Resume"), true, true, false, true};
    if (backgroundEnrich)
        return {QStringLiteral("On — runs quietly when your computer is idle."), QStringLiteral("Pause"), true, true,
                true, false};
    // Reached with background work off and no pause, also while a selected job runs on its own.
    return {QStringLiteral("Make all indexed files searchable in one pass."), QStringLiteral("Make all searchable"),
            false, false, false, false};
}

// Low-memory mode hides the row whatever the machine has. Otherwise 16 GiB of memory or more gives
// the switch, and less gives the notice; exactly 16 GiB is enough.
DeepImageRow deepImageRow(bool lowMemoryMode, quint64 physicalMemory)
{
    if (lowMemoryMode)
        return DeepImageRow::hidden;
    // The ull suffix makes the product 64 bits wide; 16 GiB does not fit a 32-bit integer.
    return physicalMemory >= 16ull * 1024 * 1024 * 1024 ? DeepImageRow::toggle : DeepImageRow::notice;
}

// The pause affects only a running job, which then reads "Paused"; queued ones stay "Queued". The
// two position flags matter for queued jobs alone.
JobLook jobLook(EnrichJob::Status status, bool enrichPaused, bool isFirstQueued, bool isLastQueued)
{
    using S = EnrichJob::Status;
    JobLook l;
    switch (status) {
    case S::queued:
        l.status = QStringLiteral("Queued");
        l.tone = QStringLiteral("fgFaint");
        // Only waiting jobs can be moved. The first cannot go up or run next, the last cannot go
        // down, and a single queued job is both, so all three buttons are off.
        l.showMove = true;
        l.runNextEnabled = !isFirstQueued;
        l.moveUpEnabled = !isFirstQueued;
        l.moveDownEnabled = !isLastQueued;
        break;
    case S::running:
        l.status = enrichPaused ? QStringLiteral("Paused") : QStringLiteral("Running");
        l.tone = enrichPaused ? QStringLiteral("solar") : QStringLiteral("aurora");
        // Stays true while paused, so the row keeps its running look and only the text and tone
        // change.
        l.running = true;
        break;
    case S::done:
        l.status = QStringLiteral("Done");
        l.tone = QStringLiteral("sky");
        break;
    case S::cancelled:
        l.status = QStringLiteral("Cancelled");
        l.tone = QStringLiteral("fgFaint");
        break;
    case S::failed:
        l.status = QStringLiteral("Failed");
        l.tone = QStringLiteral("signal");
        break;
    }
    // A finished job is the only kind without a remove button; running, cancelled and failed ones
    // have it, as queued ones do.
    l.showRemove = status != S::done;
    return l;
}

// Only exactly 1 takes the singular: "0 jobs", "1 job", "2 jobs".
QString jobCount(qint64 n) { return groupedNumber(n) + (n == 1 ? QStringLiteral(" job") : QStringLiteral(" jobs")); }

// Figures of one source. With 200 files and 250 counted as enriched, done is held at 200, the
// fraction is 1.0, the percentage 100 and the source complete; with 199 enriched the percentage is
// 99 and it is not complete.
SourceFigures sourceFigures(qint64 count, qint64 enriched)
{
    SourceFigures f;
    f.total = std::max<qint64>(0, count);
    f.done = std::min(enriched, f.total);
    f.fraction = count < 1 ? 0.0 : double(f.done) / double(f.total);
    f.percent = int(std::trunc(f.fraction * 100.0));
    // A source without files is not complete, although 0 of 0 would pass the comparison on its
    // own.
    f.complete = count > 0 && enriched >= f.total;
    return f;
}

// A name holding a slash is taken for a path and shortened to the last part of the location:
// "/data/photos" is titled "photos". Other names are shown as they are.
QString sourceTitle(const QString& name, const QString& location)
{
    return name.contains(QLatin1Char('/')) ? QFileInfo(location).fileName() : name;
}

// No entry for a location means the user has chosen nothing yet, and all groups count as picked. A
// stored empty set is different: it means none are picked. Code that changes picks must keep the
// two apart.
Picks picked(const QMap<QString, Picks>& picks, const QString& location, const QStringList& groups)
{
    const auto it = picks.constFind(location);
    return it != picks.cend() ? *it : Picks(groups.cbegin(), groups.cend());
}

Picks toggled(const Picks& current, const QString& group)
{
    Picks next = current;
    // QSet::remove tells whether the group was there, so one call both tests and takes it out;
    // only a group that was missing is added.
    if (!next.remove(group))
        next.insert(group);
    return next;
}

// A full selection is sent as the empty set, which here stands for no restriction by type. Since
// an empty pick would look the same, callers must rule it out with canEnrichSelected first.
Picks groupsToSend(const Picks& picks, const QStringList& groups)
{
    return picks == Picks(groups.cbegin(), groups.cend()) ? Picks() : picks;
}

// Complete sources have nothing left to do, and an empty pick must not get through, as
// groupsToSend could not tell it from a full one.
bool canEnrichSelected(const Picks& picks, bool complete) { return !picks.isEmpty() && !complete; }

} // namespace MakeSearchable

// ---- TypeChipModel ----

QVariant TypeChipModel::data(const QModelIndex& index, int role) const
{
    const TypeChip* c = rowAt(index);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case GroupRole: return c->group;
    case PickedRole: return c->picked;
    case LoadedRole: return c->loaded;
    case CountRole: return c->count;
    // An ellipsis stands in until the count has been read, so an unread count is not mistaken for
    // a real 0.
    case CountTextRole: return c->loaded ? groupedNumber(c->count) : QStringLiteral("…");
    case EnrichedRole: return c->enriched;
    case PercentRole: return c->percent;
    }
    return {};
}

// These names are what the view's delegates bind to; renaming one here breaks the binding there
// without a compile error. The same holds for the other two models.
QHash<int, QByteArray> TypeChipModel::roleNames() const
{
    return {{GroupRole, "group"}, {PickedRole, "picked"},           {LoadedRole, "loaded"},   {CountRole, "count"},
            {CountTextRole, "countText"}, {EnrichedRole, "enriched"}, {PercentRole, "percent"}};
}

// A chip is the same row as long as its group is the same; the second comparison takes in the
// whole chip, so changed figures are noticed without the row losing its identity.
void TypeChipModel::setChips(const QList<TypeChip>& chips)
{
    replaceRows(chips, [](const TypeChip& a, const TypeChip& b) { return a.group == b.group; },
                [](const TypeChip& a, const TypeChip& b) { return a == b; }, {});
}

// ---- SourceProgressModel ----

QVariant SourceProgressModel::data(const QModelIndex& index, int role) const
{
    const SourceProgressRow* r = rowAt(index);
    if (!r)
        return {};
    switch (role) {
    case IdRole: return r->id;
    case LocationRole: return r->location;
    case Qt::DisplayRole:
    case TitleRole: return r->title;
    case DriveRole: return r->drive;
    case CountsTextRole:
        return groupedNumber(r->done) + QStringLiteral(" / ") + groupedNumber(r->total) + QStringLiteral(" · ")
            + QString::number(r->percent) + QStringLiteral("%");
    case FractionRole: return r->fraction;
    case PercentRole: return r->percent;
    case CompleteRole: return r->complete;
    case ExpandedRole: return r->expanded;
    case FooterTextRole:
        return groupedNumber(r->pickedCount) + QStringLiteral(" of ") + groupedNumber(r->groupCount)
            + QStringLiteral(" types");
    case CanEnrichSelectedRole: return r->canEnrichSelected;
    // Handed over as a QObject pointer, the form in which QML can use a model held in a variant.
    // Only expanded rows are given one by refreshSources.
    case ChipsRole: return QVariant::fromValue(static_cast<QObject*>(r->chips));
    }
    return {};
}

QHash<int, QByteArray> SourceProgressModel::roleNames() const
{
    return {{IdRole, "rowId"},
            {LocationRole, "location"},
            {TitleRole, "title"},
            {DriveRole, "drive"},
            {CountsTextRole, "countsText"},
            {FractionRole, "fraction"},
            {PercentRole, "percent"},
            {CompleteRole, "complete"},
            {ExpandedRole, "expanded"},
            {FooterTextRole, "footerText"},
            {CanEnrichSelectedRole, "canEnrichSelected"},
            {ChipsRole, "chips"}};
}

// Rows are matched by id rather than by title or location, so a renamed source remains the same
// row with new content.
void SourceProgressModel::setSourceRows(const QList<SourceProgressRow>& rows)
{
    replaceRows(rows, [](const SourceProgressRow& a, const SourceProgressRow& b) { return a.id == b.id; },
                [](const SourceProgressRow& a, const SourceProgressRow& b) { return a == b; },
                [this] { Q_EMIT countChanged(); });
}

// ---- JobRowModel ----

QVariant JobRowModel::data(const QModelIndex& index, int role) const
{
    const JobRowView* r = rowAt(index);
    if (!r)
        return {};
    const EnrichJob& j = r->job;
    // A failed job shows its error message in place of the detail, but only when there is one, so
    // the line does not go blank.
    const QString detail = j.status == EnrichJob::Status::failed && !j.message.isEmpty() ? j.message : j.detail;
    switch (role) {
    case IdRole: return j.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case LabelRole: return j.label;
    case DetailRole: return detail;
    case StatusTextRole: return r->look.status;
    case ToneRole: return r->look.tone;
    case RunningRole: return r->look.running;
    case CountTextRole:
        // Both numbers are shown once a total is known, for instance "3 / 10", whatever the
        // status.
        if (j.total >= 1)
            return groupedNumber(j.done) + QStringLiteral(" / ") + groupedNumber(j.total);
        // Without a total the detail stands here while the bar takes its line.
        return r->look.running ? detail : QString();
    // Without a total the bar stays at 0 instead of dividing by zero, and a done count past the
    // total, such as 12 of 10, is held at 1.0.
    case FractionRole: return j.total != 0 ? std::clamp(double(j.done) / double(j.total), 0.0, 1.0) : 0.0;
    case ShowMoveRole: return r->look.showMove;
    case RunNextEnabledRole: return r->look.runNextEnabled;
    case MoveUpEnabledRole: return r->look.moveUpEnabled;
    case MoveDownEnabledRole: return r->look.moveDownEnabled;
    case ShowRemoveRole: return r->look.showRemove;
    }
    return {};
}

QHash<int, QByteArray> JobRowModel::roleNames() const
{
    return {{IdRole, "jobId"},
            {LabelRole, "label"},
            {DetailRole, "detail"},
            {StatusTextRole, "statusText"},
            {ToneRole, "tone"},
            {RunningRole, "running"},
            {CountTextRole, "countText"},
            {FractionRole, "fraction"},
            {ShowMoveRole, "showMove"},
            {RunNextEnabledRole, "runNextEnabled"},
            {MoveUpEnabledRole, "moveUpEnabled"},
            {MoveDownEnabledRole, "moveDownEnabled"},
            {ShowRemoveRole, "showRemove"}};
}

void JobRowModel::setJobRows(const QList<JobRowView>& rows)
{
    replaceRows(rows, [](const JobRowView& a, const JobRowView& b) { return a.job.id == b.job.id; },
                [](const JobRowView& a, const JobRowView& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}

// ---- MakeSearchableView ----

MakeSearchableView::MakeSearchableView(QObject* parent) : QObject(parent) {}

// Takes back the memory watch that setEnrichment switched on, so the state does not go on sampling
// for a screen that is gone.
MakeSearchableView::~MakeSearchableView()
{
    if (m_enrichment)
        m_enrichment->watchMemory(false);
}

void MakeSearchableView::setEnrichment(EnrichmentState* enrichment)
{
    // Setting the same state again must stop here: it would otherwise drop and rebuild all
    // connections for nothing.
    if (m_enrichment == enrichment)
        return;
    // The connections are kept one by one in m_watch so that exactly those made below are undone,
    // and the previous state can no longer trigger a refresh.
    for (const QMetaObject::Connection& c : std::as_const(m_watch))
        disconnect(c);
    m_watch.clear();
    // The memory line is kept up to date only while a screen shows it.
    if (m_enrichment)
        m_enrichment->watchMemory(false);
    m_enrichment = enrichment;
    if (enrichment) {
        enrichment->watchMemory(true);
        // Every published figure the screen reads redraws it; the library's
        // counters arrive through the state's coalesced statistics.
        const QMetaObject* meta = enrichment->metaObject();
        // The slot is looked up by its text because property signals are known only at run time.
        // refresh must remain a slot without arguments under this name; otherwise the lookup finds
        // nothing and the connections fail at run time, not at compile time.
        const QMetaMethod refreshSlot = metaObject()->method(metaObject()->indexOfSlot("refresh()"));
        // Starting at propertyOffset leaves out inherited properties such as objectName. A
        // property added to the state with a notify signal is picked up here without a change to
        // this class.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (p.hasNotifySignal())
                m_watch << connect(enrichment, p.notifySignal(), this, refreshSlot);
        }
        // These signals are connected by hand, so that a refresh follows them whether or not a
        // property names them as its notify signal.
        m_watch << connect(enrichment, &EnrichmentState::libraryChanged, this, &MakeSearchableView::refresh);
        m_watch << connect(enrichment, &EnrichmentState::enrichQueueChanged, this, &MakeSearchableView::refresh);
        m_watch << connect(enrichment, &EnrichmentState::enrichResultsChanged, this, &MakeSearchableView::refresh);
        m_watch << connect(enrichment, &EnrichmentState::ticked, this, &MakeSearchableView::refresh);
    }
    refresh();
    Q_EMIT enrichmentChanged();
}

// Works from the state alone and keeps no partial results, so it may be called at any time and
// repeatedly. The order matters: the library copy feeds the totals, the totals feed the warming
// flag, and both feed the status line.
void MakeSearchableView::refresh()
{
    using namespace MakeSearchable;
    EnrichmentState* e = m_enrichment;
    if (!e)
        return;
    // One copy serves the whole refresh and the actions until the next one, so the figures, the
    // source rows and the checks in enrichSelected agree with each other.
    m_library = e->library();
    m_totals = totals(e->enrichScoped(), e->enrichUniverseTotal(), e->enrichUniverseReady(), m_library.totalIndexed,
                      m_library.analyzed);
    m_readyText = groupedNumber(m_totals.ready);
    m_totalText = groupedNumber(m_totals.total);
    m_warming = MakeSearchable::warming(e->enrichKickingOff(), e->bgRunning(), e->enrichRunning(), m_totals.ready);
    // A pass that runs while paused wins, as it does on the card.
    m_status = MakeSearchable::statusLine(e->enrichPaused() && !e->bgRunning(), e->enrichIdleWaiting(), m_warming,
                                          m_totals.toGo);
    m_memoryText = memoryLine(e->appMemoryBytes(), e->vlmPassRunning());
    const EnrichmentState::OptText scope = e->enrichScopeLabel();
    m_scopeText = scope ? QStringLiteral("Scoped to ") + *scope : QString();
    m_card = MakeSearchable::card(e->bgRunning(), e->backgroundEnrich(), e->enrichRunning(), e->enrichPaused());

    const QList<EnrichResult>& results = e->enrichResults();
    // While anything runs the word "live" replaces the number of results.
    m_liveCount = e->bgRunning() || e->enrichRunning() ? QStringLiteral("live") : groupedNumber(results.size());
    m_liveLine = groupedNumber(results.size()) + QStringLiteral(" recently made searchable — summaries & tags");
    m_liveExt = results.isEmpty() ? QString() : results.front().file.ext;

    // The view gets names instead of enum values, so the QML side compares plain strings.
    switch (MakeSearchable::deepImageRow(e->lowMemoryMode(), m_library.physicalMemory)) {
    case DeepImageRow::hidden: m_deepImageRow = QStringLiteral("hidden"); break;
    case DeepImageRow::toggle: m_deepImageRow = QStringLiteral("toggle"); break;
    case DeepImageRow::notice: m_deepImageRow = QStringLiteral("notice"); break;
    }

    const QList<EnrichJob>& queue = e->enrichQueue();
    m_queueCount = jobCount(queue.size());
    m_showQueuePause = e->bgRunning() || e->enrichRunning() || e->enrichPaused();
    // Failed jobs alone do not bring up this button; only done or cancelled ones do.
    m_showClearFinished = std::any_of(queue.cbegin(), queue.cend(), [](const EnrichJob& j) {
        return j.status == EnrichJob::Status::done || j.status == EnrichJob::Status::cancelled;
    });
    m_showClearQueue = std::any_of(queue.cbegin(), queue.cend(), [](const EnrichJob& j) {
        return j.status == EnrichJob::Status::queued || j.status == EnrichJob::Status::running;
    });

    // Rows are set before changed is emitted, so whoever reacts to the signal finds lists that
    // match the texts.
    refreshSources();
    refreshJobs();
    Q_EMIT changed();
}

// Builds the rows from the copy in m_library, so refresh has to renew that first. Picks, expanded
// state and type counts are looked up by location, which is why they survive the rows being
// rebuilt.
void MakeSearchableView::refreshSources()
{
    using namespace MakeSearchable;
    const QStringList& groups = m_library.enrichableGroups;
    QList<SourceProgressRow> rows;
    for (const EnrichmentState::LibrarySource& s : std::as_const(m_library.sources)) {
        // Unselected sources and those without a location get no row; an empty location could not
        // serve as a key.
        if (!s.root.selected || s.location.isEmpty())
            continue;
        const SourceFigures f = sourceFigures(m_library.rootCounts.value(s.location, 0),
                                              m_library.rootEnriched.value(s.location, 0));
        const Picks picks = picked(m_picks, s.location, groups);
        SourceProgressRow r;
        r.id = s.root.id.toString(QUuid::WithoutBraces);
        r.location = s.location;
        r.title = sourceTitle(s.root.name, s.location);
        r.drive = s.drive;
        r.total = f.total;
        r.done = f.done;
        r.fraction = f.fraction;
        r.percent = f.percent;
        r.complete = f.complete;
        r.expanded = m_expanded.contains(s.location);
        r.pickedCount = int(picks.size());
        r.groupCount = int(groups.size());
        r.canEnrichSelected = canEnrichSelected(picks, f.complete);
        // Files made searchable (or added) while the chooser is open: its
        // per-type figures are read again, not left at what they were.
        if (r.expanded && m_typeCountsAt.contains(s.location)
            && m_typeCountsAt.value(s.location) != std::pair<qint64, qint64>(f.total, f.done))
            loadTypeCounts(s.location);
        if (r.expanded) {
            // A reference into the hash, so the model created below is stored as well. Each
            // location keeps one model across refreshes and while collapsed, so an open chooser is
            // updated in place instead of being replaced.
            TypeChipModel*& chips = m_chips[s.location];
            if (!chips)
                chips = new TypeChipModel(this);
            const auto counts = m_typeCounts.constFind(s.location);
            const QHash<QString, qint64> enriched = m_typeEnriched.value(s.location);
            QList<TypeChip> list;
            for (const QString& g : groups) {
                TypeChip c;
                c.group = g;
                c.picked = picks.contains(g);
                // A group is loaded only when the last read returned a figure for it; until then
                // its count and percentage stay 0 and the chip shows the ellipsis.
                c.loaded = counts != m_typeCounts.cend() && counts->contains(g);
                c.count = c.loaded ? counts->value(g) : 0;
                c.enriched = enriched.value(g, 0);
                c.percent = c.count > 0 ? truncatedPercent(c.enriched, c.count) : 0;
                list << c;
            }
            chips->setChips(list);
            r.chips = chips;
        }
        rows << r;
    }
    m_sources->setSourceRows(rows);
}

// Uses the state without a null check, so it may only be called from where that was made, as
// refresh does.
void MakeSearchableView::refreshJobs()
{
    const QList<EnrichJob>& queue = m_enrichment->enrichQueue();
    // The first pass finds the ends of the waiting jobs, which need not be the ends of the queue.
    // With A running, B and C queued and D done, B is first and C last: B cannot move up and C
    // cannot move down.
    std::optional<QUuid> firstQueued;
    std::optional<QUuid> lastQueued;
    for (const EnrichJob& j : queue)
        if (j.status == EnrichJob::Status::queued) {
            if (!firstQueued)
                firstQueued = j.id;
            lastQueued = j.id;
        }
    QList<JobRowView> rows;
    for (const EnrichJob& j : queue) {
        const bool queued = j.status == EnrichJob::Status::queued;
        rows << JobRowView{j, MakeSearchable::jobLook(j.status, m_enrichment->enrichPaused(),
                                                      queued && firstQueued == j.id, queued && lastQueued == j.id)};
    }
    m_jobs->setJobRows(rows);
}

// Asks the state for new figures and does not refresh by itself; what changes comes in through the
// connections made in setEnrichment.
void MakeSearchableView::shown()
{
    if (!m_enrichment)
        return;
    m_enrichment->refreshEnrichUniverse();
    m_enrichment->sampleMemory();
}

void MakeSearchableView::pressCard()
{
    EnrichmentState* e = m_enrichment;
    if (!e)
        return;
    // Goes by the card as last drawn, not by the state of this moment, so a press does what the
    // button's text said. Active is tested before paused because a running pass can carry both
    // flags.
    if (m_card.active) {
        e->pauseEnrichment();
    } else if (m_card.paused) {
        e->toggleEnrichPause(); // drawn paused, so this resumes
    } else {
        // No root is named, so the request is for the library as a whole; enrichSource passes one.
        e->requestEnrich(std::nullopt);
    }
}

void MakeSearchableView::stopEverything()
{
    if (m_enrichment)
        m_enrichment->stopEnrichmentEntirely();
}

void MakeSearchableView::showWholeLibrary()
{
    if (!m_enrichment)
        return;
    // Both limits, the path and the types, are lifted before the universe is refreshed; refreshing
    // first would count under the old scope.
    m_enrichment->setEnrichFocusPath(std::nullopt);
    m_enrichment->setEnrichTypeGroups({});
    m_enrichment->refreshEnrichUniverse();
}

void MakeSearchableView::openFeed()
{
    if (!m_enrichment)
        return;
    // The number of entries is set back to 10 before the feed opens, so an earlier, longer setting
    // does not show at opening.
    m_enrichment->setEnrichFeedShown(10);
    m_enrichment->setEnrichFeedOpen(true);
}

void MakeSearchableView::toggleExpanded(const QString& location)
{
    // A successful remove means the source was open and is now closed. Its counts and chip model
    // are kept for the next opening.
    if (m_expanded.remove(location)) {
        refresh();
        return;
    }
    m_expanded.insert(location);
    // Refreshing before the load shows the chooser at once, with an ellipsis or the earlier
    // counts; the figures follow when the load is done. Opening again reads them again.
    refresh();
    loadTypeCounts(location);
}

void MakeSearchableView::pickAll(const QString& location)
{
    const QStringList& groups = m_library.enrichableGroups;
    // Stores the full set explicitly, replacing whatever was picked before.
    m_picks[location] = MakeSearchable::Picks(groups.cbegin(), groups.cend());
    refresh();
}

void MakeSearchableView::pickNone(const QString& location)
{
    // The empty set is stored rather than the entry removed, because picked reads a missing entry
    // as all groups.
    m_picks[location] = {};
    refresh();
}

void MakeSearchableView::toggleGroup(const QString& location, const QString& group)
{
    // The right side is evaluated before the left (guaranteed since C++17), so picked still sees a
    // missing entry as all groups: the first toggle with five groups leaves four. Were the entry
    // created beforehand, it would be empty and the toggle would leave just one.
    m_picks[location] = MakeSearchable::toggled(MakeSearchable::picked(m_picks, location, m_library.enrichableGroups),
                                                group);
    refresh();
}

void MakeSearchableView::enrichSelected(const QString& location)
{
    const EnrichmentState::LibrarySource* s = source(location);
    if (!m_enrichment || !s)
        return;
    const MakeSearchable::Picks picks = MakeSearchable::picked(m_picks, location, m_library.enrichableGroups);
    const MakeSearchable::SourceFigures f = MakeSearchable::sourceFigures(m_library.rootCounts.value(location, 0),
                                                                          m_library.rootEnriched.value(location, 0));
    // The same test as for the button, repeated here on the current picks, so a call made some
    // other way cannot send an empty selection, which would go out as all types.
    if (!MakeSearchable::canEnrichSelected(picks, f.complete))
        return;
    m_enrichment->enrichSourceTypes(s->root, MakeSearchable::groupsToSend(picks, m_library.enrichableGroups));
}

void MakeSearchableView::enrichSource(const QString& location)
{
    // Takes no account of picks or completeness, unlike enrichSelected; only an unknown location
    // or a missing state stops it.
    if (const EnrichmentState::LibrarySource* s = source(location); m_enrichment && s)
        m_enrichment->requestEnrich(s->root);
}

// The pointer leads into m_library and holds only until the next refresh replaces that copy, so it
// must not be stored. An unknown location gives null.
const EnrichmentState::LibrarySource* MakeSearchableView::source(const QString& location) const
{
    for (const EnrichmentState::LibrarySource& s : m_library.sources)
        if (s.location == location)
            return &s;
    return nullptr;
}

// Reads the counts of one source off the calling thread. Nothing happens without a store, and no
// figures are noted then either.
void MakeSearchableView::loadTypeCounts(const QString& location)
{
    std::shared_ptr<SQLiteStore> store = m_enrichment ? m_enrichment->sharedStore() : nullptr;
    if (!store)
        return;
    const QStringList groups = m_library.enrichableGroups;
    const MakeSearchable::SourceFigures f = MakeSearchable::sourceFigures(m_library.rootCounts.value(location, 0),
                                                                          m_library.rootEnriched.value(location, 0));
    // Notes the figures this load belongs to before it starts. refreshSources compares against
    // them, so refreshes during the load, and the one that follows its result, do not start
    // another unless the figures have moved on.
    m_typeCountsAt[location] = {f.total, f.done};
    // The worker only carries this pointer along; it is tested in the queued call below, since the
    // view may be gone by the time the counts are read.
    QPointer<MakeSearchableView> self(this);
    // Nothing cancels a load; of two loads of one source the last to finish wins.
    QThreadPool::globalInstance()->start([self, store, location, groups] {
        // Captured by value, the shared pointer keeps the store alive until both reads are done,
        // even if the state lets go of it meanwhile.
        QHash<QString, qint64> counts = store->groupCountsUnder(location, groups);
        QHash<QString, qint64> enriched = store->enrichedGroupCountsUnder(location, groups);
        // The result is posted to the application object, so the hashes are written on its thread
        // and not on the worker's; the view's containers have no lock.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, location, counts, enriched] {
                if (!self)
                    return;
                self->m_typeCounts[location] = counts;
                self->m_typeEnriched[location] = enriched;
                self->refresh();
            },
            Qt::QueuedConnection);
    });
}
