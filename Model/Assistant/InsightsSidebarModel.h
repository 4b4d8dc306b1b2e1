// The Insights sidebar's own state, made by the sidebar and dropped with it:
// the tab shown, the filter of the shared list and that list (at most 800
// rows), the selection bar's text, and the whole-index search with its query,
// its type chip and its last results. A search runs once the query and chip
// have stayed unchanged for a short pause; a list that arrives after they
// changed again is dropped.
#pragma once

#include "Model/Assistant/InsightsPresentation.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class InsightsState;
Q_MOC_INCLUDE("Model/Assistant/InsightsState.h")

class InsightsSidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit InsightsSidebarModel(QObject* parent = nullptr);

    Q_PROPERTY(InsightsState* insights READ insights WRITE setInsights NOTIFY insightsChanged)
    // "enabled" (the shared files) or "search" (the whole index).
    KORVANE_PROPERTY(QString, tab, setTabValue, QStringLiteral("enabled"))
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The chosen type group's name; empty: every type ("All").
    Q_PROPERTY(QString searchGroup READ searchGroup WRITE setSearchGroup NOTIFY searchGroupChanged)

    // The shared files the filter keeps, at most 800, and whether more matched.
    Q_PROPERTY(FileRowModel* shared READ shared CONSTANT)
    KORVANE_PROPERTY(bool, sharedCapped, publishSharedCapped, false)
    KORVANE_PROPERTY(int, sharedTotal, publishSharedTotal, 0)
    KORVANE_PROPERTY(int, picked, publishPicked, 0)
    KORVANE_PROPERTY(QString, selectionText, publishSelectionText)
    // The last search's files, marked when picked.
    Q_PROPERTY(FileRowModel* results READ results CONSTANT)
    // Nothing to search: the pane shows its help instead of results.
    KORVANE_PROPERTY(bool, searchIdle, publishSearchIdle, true)
    KORVANE_PROPERTY(QString, noMatchText, publishNoMatchText)
    // "All" and the type groups, the chosen one on.
    Q_PROPERTY(InsightsChipModel* typeChips READ typeChips CONSTANT)
    // Searches asked of the index so far.
    KORVANE_PROPERTY(int, searchesRun, publishSearchesRun, 0)

public:
    InsightsState* insights() const { return m_insights; }
    void setInsights(InsightsState* insights);
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString searchGroup() const { return m_group; }
    void setSearchGroup(const QString& group);
    FileRowModel* shared() const { return m_shared; }
    FileRowModel* results() const { return m_results; }
    InsightsChipModel* typeChips() const { return m_chips; }

    Q_INVOKABLE void setTab(const QString& tab);
    // Shows the search pane's results: runs the search again (the pane came
    // on screen); leaving it stops what is pending.
    Q_INVOKABLE void setSearchShown(bool shown);
    // A shared row: picks or unpicks it.
    Q_INVOKABLE void toggle(const QVariantMap& file);
    // The row's revoke button: stops sharing the file and unpicks it.
    Q_INVOKABLE void revoke(const QVariantMap& file);
    // A search row: unpicks a picked file; shares and picks any other.
    Q_INVOKABLE void choose(const QVariantMap& file);
    // "Clear" in the selection bar.
    Q_INVOKABLE void clearPicks();
    // The folder that holds a search result, for its second line.
    Q_INVOKABLE QString folderOf(const QString& path) const { return InsightsPresentation::folderOf(path); }
    // Re-reads the type groups (custom groups may have changed).
    Q_INVOKABLE void reloadTypeChips();

Q_SIGNALS:
    void insightsChanged();
    void filterChanged();
    void queryChanged();
    void searchGroupChanged();

private:
    void refreshShared();
    void refreshPicks();
    // The query or chip changed, or the pane came on screen.
    void restartSearch();

    QPointer<InsightsState> m_insights;
    QString m_filter;
    QString m_query;
    QString m_group;
    bool m_searchShown = false;
    int m_run = 0; // bumped by every change of the key; a stale run stops
    FileRowModel* m_shared = nullptr;
    FileRowModel* m_results = nullptr;
    InsightsChipModel* m_chips = nullptr;
};
