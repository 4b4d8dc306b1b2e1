// The user's requests to make files searchable: a source, a folder, a type
// group of the Find screen or the whole library, optionally limited to picked
// type groups. A scoped request is counted and queued ahead of the waiting
// jobs; the whole library switches the background pass on instead. Also the
// focus of the make-searchable screen.
#include "Model/Enrichment/EnrichmentState.h"

#include "Model/Enrichment/EnrichText.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A path that ends in a slash yields an empty string, since QFileInfo takes what follows the last
// slash as the name.
QString lastComponent(const QString& path) { return QFileInfo(path).fileName(); }

// A QSet iterates in no fixed order, so the names are sorted to give the same choice the same
// label each time.
QStringList sortedNames(const EnrichmentState::TextSet& groups)
{
    QStringList names(groups.cbegin(), groups.cend());
    std::sort(names.begin(), names.end());
    return names;
}

// " Images, PDF", or empty without groups.
QString groupsSuffix(const EnrichmentState::TextSet& groups)
{
    // The leading space lets callers append the result straight after a number or a separator;
    // with no groups nothing is added and no stray space is left.
    return groups.isEmpty() ? QString() : QStringLiteral(" ") + sortedNames(groups).join(QStringLiteral(", "));
}

const QChar kOpenQuote(0x201C);
const QChar kCloseQuote(0x201D);

} // namespace

QString EnrichmentState::groupsLabel(const TextSet& groups)
{
    return groups.isEmpty() ? QStringLiteral("everything") : sortedNames(groups).join(QStringLiteral(", "));
}

QString EnrichmentState::groupsSummary(const TextSet& groups)
{
    if (groups.isEmpty())
        return QStringLiteral("Everything");
    return groupedNumber(groups.size()) + (groups.size() == 1 ? QStringLiteral(" type") : QStringLiteral(" types")) +
           QStringLiteral(" selected");
}

// On this platform every machine can enrich on the device, so no request is
// turned away before the sheet opens.
void EnrichmentState::requestEnrich(const std::optional<SuggestedRoot>& root)
{
    // The request is only parked in pendingEnrich here; nothing is counted or queued until
    // confirmEnrich takes it out.
    if (root)
        pendingEnrich = PendingEnrich(*root);
    else
        pendingEnrich = PendingEnrich(AppStateTypes::PendingEnrichMakeAll{});
    // Groups picked for an earlier request must not limit this one. An empty set means everything.
    setEnrichTypeGroups({});
    setEnrichConfigOpen(true);
}

void EnrichmentState::requestEnrichFolder(const QString& path, const QString& name, qint64 count)
{
    pendingEnrich = PendingEnrich(AppStateTypes::PendingEnrichFolder{path, name, count});
    setEnrichTypeGroups({});
    setEnrichConfigOpen(true);
}

void EnrichmentState::toggleEnrichGroup(const QString& group)
{
    // Works on a copy and hands it back through the setter, so that the change is published to the
    // sheet.
    TextSet groups = enrichTypeGroups();
    if (groups.contains(group))
        groups.remove(group);
    else
        groups.insert(group);
    setEnrichTypeGroups(groups);
}

void EnrichmentState::confirmEnrich()
{
    setEnrichConfigOpen(false);
    setEnrichKickingOff(true);
    const QString label = groupsLabel(enrichTypeGroups());
    // Must be read before the new job is queued, which would itself count as drainable. It only
    // chooses the wording of the toast; the job goes ahead of the waiting ones either way.
    bool busy = bgRunning() || enrichRunning() || hasDrainableJob();
    // Takes the request and empties the member in one step, so a second confirmation can't queue
    // the same request again.
    const std::optional<PendingEnrich> pending = std::exchange(pendingEnrich, std::nullopt);
    if (!pending)
        return;
    // The whole library gets no job of its own: the focus is cleared and the work is left to the
    // background pass.
    if (std::holds_alternative<AppStateTypes::PendingEnrichMakeAll>(*pending)) {
        setEnrichFocusPath(std::nullopt);
        setBackgroundEnrich(true);
        m_context.flashToast(enrichTypeGroups().isEmpty() ? QStringLiteral("Making all files searchable")
                                                : QStringLiteral("Enriching ") + label);
        refreshUniverse();
        setEnrichFeedShown(10);
        setEnrichFeedOpen(true);
        return;
    }
    QString name;
    QString path;
    if (const auto* root = std::get_if<SuggestedRoot>(&*pending)) {
        name = root->name;
        path = root->location();
    } else {
        // Reached for whatever is neither the whole library nor a source. A further alternative in
        // PendingEnrich needs its own branch, or std::get throws here.
        const auto& folder = std::get<AppStateTypes::PendingEnrichFolder>(*pending);
        name = folder.name;
        path = folder.path;
    }
    const QString detail = label + QStringLiteral(" in ") + name;
    const QString toast = busy ? QStringLiteral("Prioritising ") + kOpenQuote + name + kCloseQuote
                                     + QStringLiteral(" \u2014 jumped the queue")
                               : QStringLiteral("Making ") + kOpenQuote + name + kCloseQuote
                                     + QStringLiteral(" searchable");
    // Set before the request is queued, because the continuation of enqueueScopedEnrich recounts
    // the universe figures for this focus.
    setEnrichFocusPath(path);
    m_context.showScreen(QStringLiteral("enrich"));
    enqueueScopedEnrich(name, detail, path, enrichTypeGroups(), toast);
}

void EnrichmentState::countWaitingContents()
{
    std::shared_ptr<SQLiteStore> st = sharedStore();
    if (!st)
        return;
    const QStringList exts = EnrichText::enrichableExts();
    // The query runs on a worker, which keeps the store alive through its shared pointer; the
    // returned closure publishes the figure on the main thread.
    inBackground([this, st, exts]() -> std::function<void()> {
        const qint64 waiting = st->enrichRemaining({}, std::nullopt, std::nullopt, exts);
        return [this, waiting] { setContentsWaiting(waiting); };
    });
}

void EnrichmentState::readWaitingContentsNow()
{
    setEnrichKickingOff(true);
    // The toast shows the figure of the last countWaitingContents; the job itself gets a fresh
    // count.
    const QString files = groupedNumber(contentsWaiting()) + (contentsWaiting() == 1 ? QStringLiteral(" file")
                                                                                      : QStringLiteral(" files"));
    // No path and no groups make this a job over the whole library and every enrichable type.
    enqueueScopedEnrich(QStringLiteral("All sources"), QStringLiteral("Contents waiting to be read"), std::nullopt, {},
                        QStringLiteral("Reading the contents of ") + files + QStringLiteral(" now"));
}

// Works in two steps: a worker counts the scope, then the returned closure, on the main thread,
// either reports that nothing was queued or prepends the job and opens the feed.
void EnrichmentState::enqueueScopedEnrich(const QString& label, const QString& detail, const std::optional<QString>& path,
                                   const TextSet& groups, const QString& toast)
{
    const QStringList picked = groups.isEmpty() ? QStringList() : EnrichText::enrichExts(groups);
    const QStringList countExts = groups.isEmpty() ? EnrichText::enrichableExts() : picked;
    // Without groups the job carries no extension limit at all, while the count above still uses
    // the full list of enrichable extensions.
    const std::optional<QStringList> jobExts = groups.isEmpty() ? std::nullopt : std::optional<QStringList>(picked);
    std::shared_ptr<SQLiteStore> st = sharedStore();
    // The parameters are references, so the capture by value is needed: it copies the strings and
    // the set, which the caller may have dropped by the time the worker runs.
    inBackground([=, this]() -> std::function<void()> {
        // Picked groups without an enrichable type leave nothing to do (an
        // empty list would mean "no limit" to the store).
        std::optional<qint64> remaining = 0;
        qint64 total = 0;
        if (!countExts.isEmpty()) {
            remaining = st->enrichRemainingChecked({}, std::nullopt, path, countExts);
            total = st->indexedCount(path, countExts);
        }
        return [=, this] {
            refreshUniverse();
            // Tests whether the count succeeded, not whether it is zero; a failed count must not
            // be reported as already searchable.
            if (!remaining) {
                // No job follows, so the kicking-off flag that callers such as confirmEnrich
                // raised is lowered here.
                setEnrichKickingOff(false);
                m_context.flashFailure(QStringLiteral("Couldn't count the files of ") + kOpenQuote + label + kCloseQuote
                             + QStringLiteral(" \u2014 nothing was queued"));
                return;
            }
            if (*remaining < 1) {
                setEnrichKickingOff(false);
                // With 12 indexed files and the groups Images and PDF this ends in "12 Images, PDF
                // files"; without groups, in "12 files".
                m_context.flashToast(kOpenQuote + label + kCloseQuote + QStringLiteral(" is already searchable \u2014 ")
                           + groupedNumber(total) + groupsSuffix(groups) + QStringLiteral(" file")
                           + (total == 1 ? QString() : QStringLiteral("s")));
                return;
            }
            // With 100 indexed files and 30 remaining, done is 70 and the detail becomes "30 to
            // make searchable · 70 already done", plus the groups if picked. With nothing done yet
            // the caller's detail stays.
            const qint64 done = total - *remaining;
            QString jobDetail = detail;
            if (done >= 1) {
                jobDetail = groupedNumber(*remaining) + QStringLiteral(" to make searchable \u00B7 ") + groupedNumber(done)
                    + QStringLiteral(" already done");
                if (!groups.isEmpty())
                    jobDetail += QStringLiteral(" \u00B7") + groupsSuffix(groups);
            }
            EnrichJob job;
            job.label = label;
            job.detail = jobDetail;
            job.scope = path;
            job.exts = jobExts;
            // Progress is measured against the files still to do, not against all indexed files in
            // the scope.
            job.total = *remaining;
            prependJob(job);
            m_context.flashToast(toast);
            setEnrichFeedShown(10);
            setEnrichFeedOpen(true);
        };
    });
}

void EnrichmentState::enrichSourceTypes(const SuggestedRoot& root, const TextSet& groups)
{
    setEnrichKickingOff(true);
    const QString path = root.location();
    // A source name that holds a slash is shortened to the last folder of its location:
    // "Work/Photos" at "/data/Work/Photos" shows as "Photos".
    const QString name = root.name.contains(QLatin1Char('/')) ? lastComponent(path) : root.name;
    const QString label = groupsLabel(groups);
    const QString detail = label + QStringLiteral(" in ") + name;
    const QString toast =
        QStringLiteral("Making ") + label + QStringLiteral(" in ") + kOpenQuote + name + kCloseQuote + QStringLiteral(" searchable");
    setEnrichFocusPath(path);
    m_context.showScreen(QStringLiteral("enrich"));
    enqueueScopedEnrich(name, detail, path, groups, toast);
}

void EnrichmentState::enrichFilteredType(const QString& group, const OptText& scope)
{
    // Replaces the published groups with this one, so the scope label matches the job queued
    // below.
    setEnrichTypeGroups({group});
    const QString place = scope ? lastComponent(*scope) : QStringLiteral("all sources");
    const QString label = group + QStringLiteral(" \u00B7 ") + place;
    const QString detail = group + QStringLiteral(" in ") + place;
    const QString toast = QStringLiteral("Making ") + group + QStringLiteral(" in ") + place + QStringLiteral(" searchable");
    // Without a scope this clears an earlier focus, in line with "all sources" in the texts.
    setEnrichFocusPath(scope);
    m_context.showScreen(QStringLiteral("enrich"));
    enqueueScopedEnrich(label, detail, scope, {group}, toast);
}

void EnrichmentState::setBackgroundEnrich(bool on)
{
    // Published before the rule is asked, since enrichmentAllowedNow takes the switch into
    // account.
    publishBackgroundEnrich(on);
    m_context.settings->setBool(SettingsKeys::backgroundEnrich, on);
    // The rule decides, not the switch alone: switching on during a scan or a pause starts
    // nothing, and switching off inside the schedule window can still start a pass.
    if (enrichmentAllowedNow())
        startBackgroundEnrich();
    else
        stopBackgroundEnrich();
}

bool EnrichmentState::enrichScoped() const { return enrichFocusPath().has_value() || !enrichTypeGroups().isEmpty(); }

EnrichmentState::OptText EnrichmentState::enrichScopeLabel() const
{
    if (!enrichScoped())
        return std::nullopt;
    // A focus on "/data/Photos" with the groups Images and PDF gives "Photos · Images, PDF"; a
    // missing part leaves no separator behind.
    QStringList parts;
    if (enrichFocusPath())
        parts << lastComponent(*enrichFocusPath());
    if (!enrichTypeGroups().isEmpty())
        parts << groupsLabel(enrichTypeGroups());
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Turns the missing label of an unscoped screen into an empty string, so QML gets a plain string.
QString EnrichmentState::enrichScopeLabelText() const { return enrichScopeLabel().value_or(QString()); }
