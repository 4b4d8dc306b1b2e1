// The Insights sidebar's own state, made by the sidebar and dropped with it:
// the tab shown, the shared files the filter keeps (at most 800 rows), the
// selection bar's text, and the whole-index search (FileSearchPane), which
// runs only while its pane is on screen.
#pragma once

#include "Model/Assistant/FileSearchPane.h"
#include "Model/Models/FileRow.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class InsightsState;
Q_MOC_INCLUDE("Model/Assistant/InsightsState.h")

class InsightsSidebarModel : public FileSearchPane {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit InsightsSidebarModel(QObject* parent = nullptr);

    Q_PROPERTY(InsightsState* insights READ insights WRITE setInsights NOTIFY insightsChanged)
    // "enabled" (the shared files) or "search" (the whole index).
    KORVANE_PROPERTY(QString, tab, setTabValue, QStringLiteral("enabled"))
    // More than 800 shared files matched the filter; picks are marked on
    // both lists.
    KORVANE_PROPERTY(bool, sharedCapped, publishSharedCapped, false)
    KORVANE_PROPERTY(int, picked, publishPicked, 0)
    KORVANE_PROPERTY(QString, selectionText, publishSelectionText)

public:
    InsightsState* insights() const { return m_insights; }
    void setInsights(InsightsState* insights);

    Q_INVOKABLE void setTab(const QString& tab);
    // Shows the search pane's results: runs the search again (the pane came
    // on screen); leaving it stops what is pending.
    Q_INVOKABLE void setSearchShown(bool shown);
    // A shared row: picks or unpicks it.
    Q_INVOKABLE void toggle(const FileRow& file);
    // The row's revoke button: stops sharing the file and unpicks it.
    Q_INVOKABLE void revoke(const FileRow& file);
    // A search row: unpicks a picked file; shares and picks any other.
    Q_INVOKABLE void choose(const FileRow& file);
    // "Clear" in the selection bar.
    Q_INVOKABLE void clearPicks();
    // The folder that holds a search result, for its second line.
    Q_INVOKABLE QString folderOf(const QString& path) const { return InsightsPresentation::folderOf(path); }

Q_SIGNALS:
    void insightsChanged();

protected:
    bool searchReady() const override { return m_searchShown && m_insights; }
    void later(int ms, std::function<void()> work) override;
    void searchIndex(const QString& query, const std::optional<QString>& group, Found done) override;
    void refreshShared() override;
    void resultsShown() override { refreshPicks(); }

private:
    void refreshPicks();

    QPointer<InsightsState> m_insights;
    bool m_searchShown = false;
};
