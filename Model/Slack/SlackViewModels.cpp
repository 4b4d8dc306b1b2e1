/*
 * Turns the Slack state into two flat list models, one row per workspace and one per channel. Each
 * refresh builds the complete list of rows anew, and replaceRows then decides whether views see a
 * reset or only single changed rows. Rows are maps keyed by role name, so data() only translates a
 * role into its name and looks that up. The channel model also keeps a pointer to the state, so
 * that a changed search can rebuild the list without a new refresh.
 */
#include "Model/Slack/SlackViewModels.h"

#include "Model/Slack/SlackRelativeDate.h"
#include "Model/Slack/SlackState.h"

#include <algorithm>
#include <functional>

namespace {

// Replaces the rows: a reset when the rows are other ones (by key), else a
// change of the rows whose values moved, so the views keep their place.
// `reset(apply)` runs `apply` between the model's reset signals.
void replaceRows(QAbstractListModel& model, QList<QVariantMap>& rows, QList<QVariantMap> next, const QString& key,
                 const std::function<void(const std::function<void()>&)>& reset)
{
    // Order counts as well as content: going from keys A, B to B, A or to A, B, C is a reset,
    // while a new name for B alone gives one dataChanged for row 1.
    bool sameRows = rows.size() == next.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows[i].value(key) == next[i].value(key);
    if (!sameRows) {
        // next is captured by reference and moved only when apply runs, so reset must call apply
        // before it returns.
        reset([&] { rows = std::move(next); });
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == next[i])
            continue;
        rows[i] = std::move(next[i]);
        const QModelIndex at = model.index(int(i));
        emit model.dataChanged(at, at);
    }
}

// Counts in units of 1024 × 1024 bytes, so 1,572,864 bytes read "1.5 MB". A negative size is shown
// as 0.0 MB.
QString mb(qint64 bytes)
{
    return QString::asprintf("%.1f MB", double(std::max<qint64>(0, bytes)) / 1048576.0);
}

} // namespace

// ---- Workspace rows ----

SlackWorkspaceRows::SlackWorkspaceRows(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is a row, and rows of a flat list have no children.
int SlackWorkspaceRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// These names are also the keys that refresh() writes into each row. A key spelled differently
// there would give views an empty value without any error.
QHash<int, QByteArray> SlackWorkspaceRows::roleNames() const
{
    return {
        {TeamIDRole, "teamID"},
        {TeamNameRole, "teamName"},
        {PillTextRole, "pillText"},
        {SyncingRole, "syncing"},
        {LoadingRole, "loading"},
        {HasProgressRole, "hasProgress"},
        {ProgressMessageRole, "progressMessage"},
        {ByteLineRole, "byteLine"},
        {SummaryLineRole, "summaryLine"},
        {ErrorTextRole, "errorText"},
        {FractionRole, "fraction"},
        {SelectedCountRole, "selectedCount"},
    };
}

QVariant SlackWorkspaceRows::data(const QModelIndex& index, int role) const
{
    // The names are the same for every instance, so they are taken once from a temporary model and
    // not rebuilt for each cell.
    static const QHash<int, QByteArray> names = SlackWorkspaceRows().roleNames();
    if (!index.isValid() || index.row() >= m_rows.size() || !names.contains(role))
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(names.value(role)));
}

QString SlackWorkspaceRows::lastSyncText(const std::optional<QDateTime>& lastSync, const QDateTime& now)
{
    if (!lastSync || !lastSync->isValid())
        return QStringLiteral("not synced yet");
    return QStringLiteral("synced ") + SlackRelativeDate::format(*lastSync, now, SlackRelativeDate::Style::abbreviated);
}

QString SlackWorkspaceRows::nextSyncText(const SlackWorkspaceSettings& settings, const QDateTime& now)
{
    // A next date still stored after the schedule was switched off is not shown.
    if (settings.autoSyncFrequency == SlackAutoSyncFrequency::off || !settings.nextSyncAt || !settings.nextSyncAt->isValid())
        return {};
    // The separator belongs to this text, so summaryLine can append the result as it is, and an
    // empty one leaves no dangling dot.
    return QStringLiteral(" · next ") +
           SlackRelativeDate::format(*settings.nextSyncAt, now, SlackRelativeDate::Style::abbreviated);
}

// A workspace with one selected channel, no sync so far and no schedule reads "1 conversation ·
// not synced yet".
QString SlackWorkspaceRows::summaryLine(const SlackWorkspaceSettings& settings, const QDateTime& now)
{
    const qsizetype selected = settings.selectedChannelIDs.size();
    return QString::number(selected) + QStringLiteral(" conversation") + (selected == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" · ") + lastSyncText(settings.lastSync, now) + nextSyncText(settings, now);
}

QString SlackWorkspaceRows::byteLine(const SlackSyncProgress& progress)
{
    return mb(progress.downloadedBytes) + QStringLiteral(" downloaded · ") + mb(progress.totalBytes) +
           QStringLiteral(" selected");
}

double SlackWorkspaceRows::fraction(const SlackSyncProgress& progress)
{
    // Covers a run whose total is not known yet and avoids dividing by zero. The clamp below keeps
    // 12 of 10 at 1.0.
    if (progress.total < 1)
        return 0.0;
    return std::clamp(double(progress.completed) / double(progress.total), 0.0, 1.0);
}

// The error of the current run wins over the stored one from the last automatic sync. Blank texts
// are passed over, but the chosen text is returned untrimmed.
QString SlackWorkspaceRows::errorText(const SlackWorkspaceSettings& settings, const std::optional<QString>& runError)
{
    if (runError && !runError->trimmed().isEmpty())
        return *runError;
    if (settings.lastAutoSyncError && !settings.lastAutoSyncError->trimmed().isEmpty())
        return *settings.lastAutoSyncError;
    return {};
}

void SlackWorkspaceRows::refresh(const SlackState& state, const QDateTime& now)
{
    m_now = now;
    QList<QVariantMap> next;
    for (const SlackWorkspaceSettings& w : state.workspaceList()) {
        const bool syncing = state.syncingTeams().contains(w.teamID);
        const auto progress = state.syncProgressByTeam().constFind(w.teamID);
        // Progress counts only while the team is syncing, so an entry left in the table does not
        // show afterwards. The flag also guards each use of the iterator below, which may be the
        // end.
        const bool hasProgress = syncing && progress != state.syncProgressByTeam().constEnd();
        const auto error = state.syncErrorsByTeam().constFind(w.teamID);
        QVariantMap row;
        row[QStringLiteral("teamID")] = w.teamID;
        row[QStringLiteral("teamName")] = w.teamName;
        row[QStringLiteral("pillText")] =
            syncing ? QStringLiteral("Syncing") : slackAutoSyncFrequencyText(w.autoSyncFrequency);
        row[QStringLiteral("syncing")] = syncing;
        row[QStringLiteral("loading")] = state.loadingTeams().contains(w.teamID);
        row[QStringLiteral("hasProgress")] = hasProgress;
        row[QStringLiteral("progressMessage")] = hasProgress ? progress->message : QString();
        row[QStringLiteral("byteLine")] = hasProgress ? byteLine(*progress) : QString();
        row[QStringLiteral("summaryLine")] = summaryLine(w, now);
        row[QStringLiteral("errorText")] = errorText(
            w, error == state.syncErrorsByTeam().constEnd() ? std::nullopt : std::optional<QString>(*error));
        row[QStringLiteral("fraction")] = hasProgress ? fraction(*progress) : 0.0;
        row[QStringLiteral("selectedCount")] = int(w.selectedChannelIDs.size());
        next << row;
    }
    // Taken before the replacement because countChanged concerns the number alone: swapping one
    // workspace for another resets the model without emitting it.
    const qsizetype before = m_rows.size();
    replaceRows(*this, m_rows, std::move(next), QStringLiteral("teamID"), [this](const std::function<void()>& apply) {
        beginResetModel();
        apply();
        endResetModel();
    });
    if (m_rows.size() != before)
        emit countChanged();
}

// ---- Channel rows ----

SlackChannelRows::SlackChannelRows(QObject* parent) : QAbstractListModel(parent) {}

int SlackChannelRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QHash<int, QByteArray> SlackChannelRows::roleNames() const
{
    return {
        {IdRole, "channelID"},
        {NameRole, "name"},
        {KindSymbolRole, "kindSymbol"},
        {BadgeRole, "badge"},
        {ArchivedRole, "archived"},
        {SelectedRole, "selected"},
    };
}

QVariant SlackChannelRows::data(const QModelIndex& index, int role) const
{
    static const QHash<int, QByteArray> names = SlackChannelRows().roleNames();
    if (!index.isValid() || index.row() >= m_rows.size() || !names.contains(role))
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(names.value(role)));
}

void SlackChannelRows::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    // Handlers of this signal still see the rows of the old search; refreshed() follows once the
    // new ones are in place.
    emit searchChanged();
    rebuild();
}

// Words a user may type to find a kind of conversation. filter() looks for the search inside them,
// so "dm" finds direct and group messages and "channel" finds both kinds of channel.
QString SlackChannelRows::searchWords(SlackConversationKind kind)
{
    switch (kind) {
    case SlackConversationKind::publicChannel: return QStringLiteral("public channel");
    case SlackConversationKind::privateChannel: return QStringLiteral("private channel");
    case SlackConversationKind::directMessage: return QStringLiteral("direct message dm");
    case SlackConversationKind::groupDirectMessage: return QStringLiteral("group direct message dm");
    }
    return {};
}

QString SlackChannelRows::kindSymbol(SlackConversationKind kind)
{
    switch (kind) {
    case SlackConversationKind::publicChannel: return QStringLiteral("number");
    case SlackConversationKind::privateChannel: return QStringLiteral("lock.fill");
    case SlackConversationKind::directMessage: return QStringLiteral("person.crop.circle.fill");
    case SlackConversationKind::groupDirectMessage: return QStringLiteral("person.2.fill");
    }
    return {};
}

// Public channels are the plain case and carry no badge.
QString SlackChannelRows::badge(SlackConversationKind kind)
{
    switch (kind) {
    case SlackConversationKind::publicChannel: return {};
    case SlackConversationKind::privateChannel: return QStringLiteral("PRIVATE");
    case SlackConversationKind::directMessage: return QStringLiteral("DM");
    case SlackConversationKind::groupDirectMessage: return QStringLiteral("GROUP DM");
    }
    return {};
}

QList<SlackChannel> SlackChannelRows::filter(const QList<SlackChannel>& channels, const QString& search)
{
    const QString q = search.trimmed();
    if (q.isEmpty())
        return channels;
    QList<SlackChannel> out;
    for (const SlackChannel& c : channels) {
        // The search must appear as one piece in a single text: "private ch" matches private
        // channels, "channel private" matches only a name containing it. "arch" lists archived
        // channels, as well as any whose name contains it.
        if (c.name.contains(q, Qt::CaseInsensitive) || searchWords(c.kind).contains(q, Qt::CaseInsensitive) ||
            (c.isArchived && QStringLiteral("archived").contains(q, Qt::CaseInsensitive)))
            out << c;
    }
    return out;
}

// selected covers the whole workspace and not just the matches, so "3 matches · 5 selected" is
// possible. Without a search the text reads like "5 of 40 selected".
QString SlackChannelRows::countsFor(const QString& search, int matches, int selected, int total)
{
    if (!search.isEmpty())
        return QString::number(matches) + QStringLiteral(" matches · ") + QString::number(selected) +
               QStringLiteral(" selected");
    return QString::number(selected) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" selected");
}

QString SlackChannelRows::autoSyncCaptionFor(const SlackWorkspaceSettings* settings, const QDateTime& now)
{
    // Null settings mean the picked workspace has no stored entry, which reads the same as having
    // no schedule.
    if (!settings || settings->autoSyncFrequency == SlackAutoSyncFrequency::off)
        return QStringLiteral("Run automatically even when Korvane is closed.");
    QStringList parts;
    if (settings->lastAutoSyncAt && settings->lastAutoSyncAt->isValid())
        parts << QStringLiteral("Last ran ") +
                     SlackRelativeDate::format(*settings->lastAutoSyncAt, now, SlackRelativeDate::Style::full);
    if (settings->nextSyncAt && settings->nextSyncAt->isValid())
        parts << QStringLiteral("next ") +
                     SlackRelativeDate::format(*settings->nextSyncAt, now, SlackRelativeDate::Style::full);
    // A schedule is set, but there is neither a past run nor a next date to report yet.
    if (parts.isEmpty())
        return QStringLiteral("Schedule will start after saving.");
    return parts.join(QStringLiteral(" · "));
}

void SlackChannelRows::refresh(const SlackState& state)
{
    // Only the address is kept, and setSearch() reads through it later, so the state must outlive
    // its use by this model.
    m_state = &state;
    rebuild();
}

void SlackChannelRows::rebuild()
{
    QList<SlackChannel> channels;
    const SlackWorkspaceSettings* settings = nullptr;
    QDateTime now = QDateTime::currentDateTime();
    QString teamID;
    bool loading = false;
    QString syncError;
    // Before the first refresh there is no state, and a search then simply yields an empty list.
    if (m_state) {
        teamID = m_state->pickerTeamID();
        loading = !teamID.isEmpty() && m_state->loadingTeams().contains(teamID);
        syncError = m_state->syncErrorsByTeam().value(teamID);
        channels = m_state->channelsByTeam().value(teamID);
        const auto it = m_state->workspaces().constFind(teamID);
        // Points into the state's own table and is used only during this call. It stays null for a
        // workspace that is not stored, which leaves the selection empty.
        if (!teamID.isEmpty() && it != m_state->workspaces().constEnd())
            settings = &*it;
        // Prefers the moment the workspace rows were refreshed, so relative times in both places
        // are measured from the same instant. The current time is the fallback.
        if (m_state->workspaceRows() && m_state->workspaceRows()->refreshedAt().isValid())
            now = m_state->workspaceRows()->refreshedAt();
    }
    const QSet<QString> selected = settings ? settings->selectedChannelIDs : QSet<QString>();
    const QList<SlackChannel> listed = filter(channels, m_search);

    QList<QVariantMap> next;
    QStringList ids;
    for (const SlackChannel& c : listed) {
        QVariantMap row;
        row[QStringLiteral("channelID")] = c.id;
        row[QStringLiteral("name")] = c.name;
        row[QStringLiteral("kindSymbol")] = kindSymbol(c.kind);
        row[QStringLiteral("badge")] = badge(c.kind);
        row[QStringLiteral("archived")] = c.isArchived;
        row[QStringLiteral("selected")] = selected.contains(c.id);
        next << row;
        // Collected in the same loop as the rows, so both lists hold the same channels in the same
        // order.
        ids << c.id;
    }
    // Ticking a channel changes only its "selected" value, so views get a dataChanged for that row
    // and keep their place. A search that alters the set of listed channels gives a reset.
    replaceRows(*this, m_rows, std::move(next), QStringLiteral("channelID"), [this](const std::function<void()>& apply) {
        beginResetModel();
        apply();
        endResetModel();
    });
    m_listedIDs = ids;
    // Looks at the unfiltered channels, so a search without matches does not make the list count
    // as empty.
    m_listEmpty = channels.isEmpty();
    m_selectedCount = int(selected.size());
    m_countsText = countsFor(m_search, int(listed.size()), m_selectedCount, int(channels.size()));
    m_autoSyncCaption = autoSyncCaptionFor(settings, now);
    m_teamID = teamID;
    m_loading = loading;
    m_syncError = syncError;
    // Comes last, when the rows and the values above agree with each other. It is emitted on each
    // rebuild, even if nothing changed.
    emit refreshed();
}
