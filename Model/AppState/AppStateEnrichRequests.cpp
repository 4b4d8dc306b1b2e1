// The user's requests to make files searchable: a source, a folder, a type
// group of the Find screen or the whole library, optionally limited to picked
// type groups. A scoped request is counted and queued ahead of the waiting
// jobs; the whole library switches the background pass on instead. Also the
// focus of the make-searchable screen and the guided flow's to-do count.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/EnrichText.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString lastComponent(const QString& path) { return QFileInfo(path).fileName(); }

QStringList sortedNames(const AppState::TextSet& groups)
{
    QStringList names(groups.cbegin(), groups.cend());
    std::sort(names.begin(), names.end());
    return names;
}

// " Images, PDF", or empty without groups.
QString groupsSuffix(const AppState::TextSet& groups)
{
    return groups.isEmpty() ? QString() : QStringLiteral(" ") + sortedNames(groups).join(QStringLiteral(", "));
}

const QChar kOpenQuote(0x201C);
const QChar kCloseQuote(0x201D);

} // namespace

QString AppState::groupsLabel(const TextSet& groups)
{
    return groups.isEmpty() ? QStringLiteral("everything") : sortedNames(groups).join(QStringLiteral(", "));
}

void AppState::requestEnrich(const QString& location)
{
    if (location.isEmpty()) {
        requestEnrich(std::optional<SuggestedRoot>());
        return;
    }
    for (const SuggestedRoot& r : roots())
        if (rootLocation(r) == location) {
            requestEnrich(std::optional<SuggestedRoot>(r));
            return;
        }
}

// On this platform every machine can enrich on the device, so no request is
// turned away before the sheet opens.
void AppState::requestEnrich(const std::optional<SuggestedRoot>& root)
{
    if (root)
        pendingEnrich = PendingEnrich(*root);
    else
        pendingEnrich = PendingEnrich(AppStateTypes::PendingEnrichMakeAll{});
    setEnrichTypeGroups({});
    setEnrichConfigOpen(true);
}

void AppState::requestEnrichFolder(const QString& path, const QString& name, qint64 count)
{
    pendingEnrich = PendingEnrich(AppStateTypes::PendingEnrichFolder{path, name, count});
    setEnrichTypeGroups({});
    setEnrichConfigOpen(true);
}

QStringList AppState::enrichableTypeGroups() const
{
    const QStringList enrichable = enrichableExts();
    QStringList out;
    for (const QString& g : typeGroupNames()) {
        const QStringList exts = TypeGroups::extensions(g);
        if (std::any_of(exts.cbegin(), exts.cend(),
                        [&](const QString& e) { return enrichable.contains(e.toLower()); }))
            out << g;
    }
    return out;
}

void AppState::toggleEnrichGroup(const QString& group)
{
    TextSet groups = enrichTypeGroups();
    if (groups.contains(group))
        groups.remove(group);
    else
        groups.insert(group);
    setEnrichTypeGroups(groups);
}

void AppState::confirmEnrich()
{
    setEnrichConfigOpen(false);
    setEnrichKickingOff(true);
    const QString label = groupsLabel(enrichTypeGroups());
    bool busy = bgRunning() || enrichRunning() || hasDrainableJob();
    const std::optional<PendingEnrich> pending = std::exchange(pendingEnrich, std::nullopt);
    if (!pending)
        return;
    if (std::holds_alternative<AppStateTypes::PendingEnrichMakeAll>(*pending)) {
        setEnrichFocusPath(std::nullopt);
        setBackgroundEnrich(true);
        flashToast(enrichTypeGroups().isEmpty() ? QStringLiteral("Making all files searchable")
                                                : QStringLiteral("Enriching ") + label);
        refreshEnrichUniverse();
        setEnrichFeedShown(10);
        setEnrichFeedOpen(true);
        return;
    }
    QString name;
    QString path;
    if (const auto* root = std::get_if<SuggestedRoot>(&*pending)) {
        name = root->name;
        path = rootLocation(*root);
    } else {
        const auto& folder = std::get<AppStateTypes::PendingEnrichFolder>(*pending);
        name = folder.name;
        path = folder.path;
    }
    const QString detail = label + QStringLiteral(" in ") + name;
    const QString toast = busy ? QStringLiteral("Prioritising ") + kOpenQuote + name + kCloseQuote
                                     + QStringLiteral(" \u2014 jumped the queue")
                               : QStringLiteral("Making ") + kOpenQuote + name + kCloseQuote
                                     + QStringLiteral(" searchable");
    setEnrichFocusPath(path);
    goScreen(AppScreen::enrich);
    enqueueScopedEnrich(name, detail, path, enrichTypeGroups(), toast);
}

void AppState::enqueueScopedEnrich(const QString& label, const QString& detail, const std::optional<QString>& path,
                                   const TextSet& groups, const QString& toast)
{
    const QStringList picked = groups.isEmpty() ? QStringList() : EnrichText::enrichExts(groups);
    const QStringList countExts = groups.isEmpty() ? enrichableExts() : picked;
    const std::optional<QStringList> jobExts = groups.isEmpty() ? std::nullopt : std::optional<QStringList>(picked);
    std::shared_ptr<SQLiteStore> st = m_store;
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
            refreshEnrichUniverse();
            if (!remaining) {
                setEnrichKickingOff(false);
                flashToast(QStringLiteral("Couldn't count the files of ") + kOpenQuote + label + kCloseQuote
                           + QStringLiteral(" \u2014 nothing was queued"));
                return;
            }
            if (*remaining < 1) {
                setEnrichKickingOff(false);
                flashToast(kOpenQuote + label + kCloseQuote + QStringLiteral(" is already searchable \u2014 ")
                           + grouped(total) + groupsSuffix(groups) + QStringLiteral(" file")
                           + (total == 1 ? QString() : QStringLiteral("s")));
                return;
            }
            const qint64 done = total - *remaining;
            QString jobDetail = detail;
            if (done >= 1) {
                jobDetail = grouped(*remaining) + QStringLiteral(" to make searchable \u00B7 ") + grouped(done)
                    + QStringLiteral(" already done");
                if (!groups.isEmpty())
                    jobDetail += QStringLiteral(" \u00B7") + groupsSuffix(groups);
            }
            EnrichJob job;
            job.label = label;
            job.detail = jobDetail;
            job.scope = path;
            job.exts = jobExts;
            job.total = *remaining;
            prependJob(job);
            flashToast(toast);
            setEnrichFeedShown(10);
            setEnrichFeedOpen(true);
        };
    });
}

void AppState::enrichSourceTypes(const SuggestedRoot& root, const TextSet& groups)
{
    setEnrichKickingOff(true);
    const QString path = rootLocation(root);
    const QString name = root.name.contains(QLatin1Char('/')) ? lastComponent(path) : root.name;
    const QString label = groupsLabel(groups);
    const QString detail = label + QStringLiteral(" in ") + name;
    const QString toast =
        QStringLiteral("Making ") + label + QStringLiteral(" in ") + kOpenQuote + name + kCloseQuote + QStringLiteral(" searchable");
    setEnrichFocusPath(path);
    goScreen(AppScreen::enrich);
    enqueueScopedEnrich(name, detail, path, groups, toast);
}

void AppState::enrichSourceTypes(const QString& location, const QStringList& groups)
{
    for (const SuggestedRoot& r : roots())
        if (rootLocation(r) == location) {
            enrichSourceTypes(r, TextSet(groups.cbegin(), groups.cend()));
            return;
        }
}

void AppState::enrichFilteredType(const QString& group)
{
    const OptText scope = sourceScope() ? sourceScope() : scopeRootPath();
    setEnrichTypeGroups({group});
    const QString place = scope ? lastComponent(*scope) : QStringLiteral("all sources");
    const QString label = group + QStringLiteral(" \u00B7 ") + place;
    const QString detail = group + QStringLiteral(" in ") + place;
    const QString toast = QStringLiteral("Making ") + group + QStringLiteral(" in ") + place + QStringLiteral(" searchable");
    setEnrichFocusPath(scope);
    goScreen(AppScreen::enrich);
    enqueueScopedEnrich(label, detail, scope, {group}, toast);
}

void AppState::setBackgroundEnrich(bool on)
{
    publishBackgroundEnrich(on);
    m_settings.setBool(bgEnrichKey, on);
    if (enrichmentAllowedNow()) {
        startBackgroundEnrich();
    } else {
        ++bgToken;
        setBgRunning(false);
    }
}

bool AppState::enrichScoped() const { return enrichFocusPath().has_value() || !enrichTypeGroups().isEmpty(); }

AppState::OptText AppState::enrichScopeLabel() const
{
    if (!enrichScoped())
        return std::nullopt;
    QStringList parts;
    if (enrichFocusPath())
        parts << lastComponent(*enrichFocusPath());
    if (!enrichTypeGroups().isEmpty())
        parts << groupsLabel(enrichTypeGroups());
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString AppState::enrichScopeLabelText() const { return enrichScopeLabel().value_or(QString()); }

QStringList AppState::enrichTerms() const { return searchText().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

AppState::OptText AppState::enrichGroup() const { return typeFilter(); }

bool AppState::enrichUsesNominated() const { return !nominated().isEmpty(); }

void AppState::refreshEnrichTodo()
{
    if (enrichUsesNominated()) {
        const IdSet ids = nominated();
        const std::vector<ScannedFile> rows = store().files(std::vector<qint64>(ids.cbegin(), ids.cend()));
        const IdSet analysed = analyzedIds();
        setEnrichTodo(std::count_if(rows.cbegin(), rows.cend(),
                                    [&](const ScannedFile& f) { return !analysed.contains(f.id); }));
        return;
    }
    const QStringList terms = enrichTerms();
    const OptText group = enrichGroup();
    const OptText scope = scopeRootPath();
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([=, this]() -> std::function<void()> {
        const qint64 n = st->enrichRemaining(terms, group, scope, enrichableExts());
        return [this, n] { setEnrichTodo(n); };
    });
}
