// The file search that the Insights and Studio sidebars share: the filter of
// the shared-files list, the whole-index search with its query and type
// group, the "All" and type-group chips, and the last results.
//
// The index is searched once the query and the group have stayed unchanged
// for a short pause. Every change of either starts a new run; an answer that
// belongs to an older run is dropped (and counted), so an older answer never
// overwrites a newer one. What is searched, where the shared files come from
// and what a fresh list marks is the owning sidebar's business.
#pragma once

#include "Model/Assistant/InsightsPresentation.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"

#include <QObject>

#include <functional>
#include <optional>

class FileSearchPane : public QObject {
    Q_OBJECT

public:
    explicit FileSearchPane(QObject* parent = nullptr);

    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The chosen type group's name; empty: every type ("All").
    Q_PROPERTY(QString searchGroup READ searchGroup WRITE setSearchGroup NOTIFY searchGroupChanged)
    // The shared files the filter keeps, and the last search's files.
    Q_PROPERTY(FileRowModel* shared READ shared CONSTANT)
    Q_PROPERTY(FileRowModel* results READ results CONSTANT)
    // How many files are shared, before the filter.
    KORVANE_PROPERTY(int, sharedTotal, publishSharedTotal, 0)
    // The query (trimmed of spaces and tabs) is empty and no group is chosen.
    KORVANE_PROPERTY(bool, searchIdle, publishSearchIdle, true)
    KORVANE_PROPERTY(QString, noMatchText, publishNoMatchText)
    // "All" and the type groups, the chosen one on.
    Q_PROPERTY(InsightsChipModel* typeChips READ typeChips CONSTANT)
    // Searches asked of the index so far, and answers dropped as stale.
    KORVANE_PROPERTY(int, searchesRun, publishSearchesRun, 0)
    KORVANE_PROPERTY(int, staleDropped, publishStaleDropped, 0)

public:
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString searchGroup() const { return m_group; }
    void setSearchGroup(const QString& group);
    FileRowModel* shared() const { return m_shared; }
    FileRowModel* results() const { return m_results; }
    InsightsChipModel* typeChips() const { return m_typeChips; }
    // Re-reads the type groups (custom groups may have changed).
    Q_INVOKABLE void reloadTypeChips();

Q_SIGNALS:
    void filterChanged();
    void queryChanged();
    void searchGroupChanged();

protected:
    using Found = std::function<void(const QList<ScannedFile>&)>;

    // Starts a new run: the results clear when there is nothing to search,
    // otherwise the index is asked after the pause.
    void restartSearch();
    // Drops what is pending without starting anything.
    void stopSearch() { ++m_run; }

    // Whether the index may be searched now (the owner is there, the pane
    // is shown).
    virtual bool searchReady() const = 0;
    // Runs `work` after `ms` on the owner's clock.
    virtual void later(int ms, std::function<void()> work) = 0;
    virtual void searchIndex(const QString& query, const std::optional<QString>& group, Found done) = 0;
    // The filter changed: the shared list is read again.
    virtual void refreshShared() = 0;
    // A new run started (the idle flag is up to date).
    virtual void searchStarted() {}
    // Fresh results arrived and are shown.
    virtual void resultsShown() {}
    // At most this many results are shown (negative: all).
    virtual int resultCap() const { return -1; }

private:
    QString m_filter;
    QString m_query;
    QString m_group;
    int m_run = 0; // bumped by every change of the search's key
    FileRowModel* m_shared = nullptr;
    FileRowModel* m_results = nullptr;
    InsightsChipModel* m_typeChips = nullptr;
};
