/*
 * Runs the sidebar's file search with a pause before asking and a run number that decides which
 * answer may be shown. A change of query or group goes through restartSearch, which raises the
 * number; the delayed step and the answer each compare their own number with the current one. The
 * filter is separate and only has the shared list read again.
 */
#include "Model/Assistant/FileSearchPane.h"

#include "Model/Models/TypeGroups.h"

#include <QPointer>

namespace P = InsightsPresentation;

FileSearchPane::FileSearchPane(QObject* parent)
    : QObject(parent)
    , m_shared(new FileRowModel(this))
    , m_results(new FileRowModel(this))
    , m_typeChips(new InsightsChipModel(this))
{
    reloadTypeChips();
    publishNoMatchText(P::noMatchText(QString()));
}

void FileSearchPane::setFilter(const QString& filter)
{
    // Setting the same value again must stop here, or a binding that writes back would signal once
    // more and read the list for nothing.
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    refreshShared();
}

void FileSearchPane::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    restartSearch();
}

void FileSearchPane::setSearchGroup(const QString& group)
{
    if (group == m_group)
        return;
    m_group = group;
    Q_EMIT searchGroupChanged();
    reloadTypeChips();
    publishNoMatchText(P::noMatchText(m_group));
    restartSearch();
}

void FileSearchPane::reloadTypeChips()
{
    QList<InsightsChip> chips;
    InsightsChip all;
    // The "All" chip keeps an empty key, matching the empty group that stands for every type.
    all.title = QStringLiteral("All");
    all.on = m_group.isEmpty();
    chips << all;
    for (const TypeGroups::Entry& e : TypeGroups::order()) {
        InsightsChip c;
        c.key = e.name;
        c.title = e.name;
        c.light = e.color.light;
        c.dark = e.color.dark;
        c.on = e.name == m_group; // exact, letter case included
        chips << c;
    }
    m_typeChips->setChips(chips);
}

void FileSearchPane::restartSearch()
{
    const int run = ++m_run;
    const QString query = P::trimSpacesAndTabs(m_query);
    // A query of spaces alone with no group is idle, but an empty query with a group chosen still
    // searches, so a group can be browsed without typing.
    const bool idle = query.isEmpty() && m_group.isEmpty();
    publishSearchIdle(idle);
    searchStarted();
    if (idle) {
        m_results->setFiles({});
        return;
    }
    // When the pane is not ready nothing is scheduled and the old results stay, so the owner has
    // to restart the search later.
    if (!searchReady())
        return;
    const std::optional<QString> group = m_group.isEmpty() ? std::nullopt : std::optional<QString>(m_group);
    QPointer<FileSearchPane> self(this);
    later(P::searchPauseMs, [self, run, query, group] {
        // Three quick keystrokes schedule runs 1, 2 and 3; when the pauses end m_run is 3, so only
        // the last one reaches the index. The pointer check covers a pane deleted meanwhile.
        if (!self || self->m_run != run || !self->searchReady())
            return;
        self->publishSearchesRun(self->m_searchesRun + 1);
        self->searchIndex(query, group, [self, run](const QList<ScannedFile>& found) {
            if (!self)
                return;
            // The query or the group changed while the index was searched:
            // a newer run owns the list.
            if (self->m_run != run) {
                self->publishStaleDropped(self->m_staleDropped + 1);
                return;
            }
            const int cap = self->resultCap();
            // A cap of 0 shows nothing, and a negative cap shows the whole answer.
            self->m_results->setFiles(cap < 0 ? found : found.mid(0, cap));
            self->resultsShown();
        });
    });
}
