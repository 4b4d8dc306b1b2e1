// The studio sidebar's own state, made by the sidebar and dropped with it:
// the sources section's tab, filter, query, type group and last search
// results, the shared files it lists, the engine chips of the input bar, and
// the texts that follow the studio's state. Every change to the document
// goes to the studio state.
//
// The index search runs once the query and the group have stayed unchanged
// for a short pause; an answer for a query or group that has changed since
// (also one that arrives while a newer search runs) is dropped, so an older
// answer never overwrites a newer one.
#pragma once

#include "Model/Assistant/InsightsPresentation.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class StudioState;
Q_MOC_INCLUDE("Model/Studio/StudioState.h")

class StudioSidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StudioSidebarModel(QObject* parent = nullptr);

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    // "enabled" (the files opened to AI assistants) or "search" (the index).
    KORVANE_PROPERTY(QString, srcTab, publishSrcTab, QStringLiteral("enabled"))
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The chosen type group's name; empty: all types.
    Q_PROPERTY(QString searchGroup READ searchGroup WRITE setSearchGroup NOTIFY searchGroupChanged)

    // The shared files the filter keeps (at most 200) and the last search's
    // files (at most 30); a row is selected while its file is in the document.
    Q_PROPERTY(FileRowModel* shared READ shared CONSTANT)
    Q_PROPERTY(FileRowModel* results READ results CONSTANT)
    KORVANE_PROPERTY(int, sharedTotal, publishSharedTotal, 0)
    KORVANE_PROPERTY(QString, sharedEmptyText, publishSharedEmptyText)
    // The query (trimmed of spaces and tabs) is empty and no group is chosen.
    KORVANE_PROPERTY(bool, searchIdle, publishSearchIdle, true)
    KORVANE_PROPERTY(QString, noMatchText, publishNoMatchText)
    // The note on where the content comes from, under an empty source list.
    KORVANE_PROPERTY(bool, sourcesNote, publishSourcesNote, false)
    Q_PROPERTY(InsightsChipModel* typeChips READ typeChips CONSTANT)
    // Searches asked of the index so far, and answers dropped as stale.
    KORVANE_PROPERTY(int, searchesRun, publishSearchesRun, 0)
    KORVANE_PROPERTY(int, staleDropped, publishStaleDropped, 0)

    // The input bar: one chip per usable engine (key: its raw name), whether
    // any engine can write, the field's placeholder and the working line.
    Q_PROPERTY(InsightsChipModel* engineChips READ engineChips CONSTANT)
    KORVANE_PROPERTY(bool, anyEngine, publishAnyEngine, false)
    // What to set up while no engine can write; empty once one can.
    KORVANE_PROPERTY(QString, noEngineHint, publishNoEngineHint)
    KORVANE_PROPERTY(QString, placeholder, publishPlaceholder)
    KORVANE_PROPERTY(QString, workingLine, publishWorkingLine)
    // The hint under the media strip.
    KORVANE_PROPERTY(QString, mediaHint, publishMediaHint)

public:
    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString searchGroup() const { return m_group; }
    void setSearchGroup(const QString& group);
    FileRowModel* shared() const { return m_shared; }
    FileRowModel* results() const { return m_results; }
    InsightsChipModel* typeChips() const { return m_typeChips; }
    InsightsChipModel* engineChips() const { return m_engineChips; }

    Q_INVOKABLE void setTab(const QString& tab);
    // Reads the shared files and the engines again (the sidebar came on
    // screen, or the input bar is drawn anew).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshEngines();

    // A file row of either tab: takes a file of the document out, or adds it.
    Q_INVOKABLE void pick(const QVariantMap& file);
    // A source row's remove button.
    Q_INVOKABLE void removeSource(const QVariantMap& file);
    // Files dropped anywhere on the sidebar.
    Q_INVOKABLE void drop(const QList<QUrl>& urls);

    Q_INVOKABLE bool sendDisabled(const QString& draft) const;
    // The send action: false (the draft stays) while sending is disabled;
    // else hands the draft, untrimmed, to the studio with a usable engine.
    Q_INVOKABLE bool send(const QString& draft);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void chooseEngine(const QString& raw);

    // A media chip ({path, name, artifact, map, file (URL or ""), styleable,
    // tooltip}); a staged screenshot's file URL ("" without one).
    Q_INVOKABLE QVariantMap mediaChip(const QString& path) const;
    Q_INVOKABLE QString shotFile(const QString& path) const;
    Q_INVOKABLE void styleMap(const QString& path);

    // Brand rows: a swatch colour, whether the kit keeps its HTML style guide,
    // and opening that guide.
    Q_INVOKABLE QColor swatch(const QString& hex) const;
    Q_INVOKABLE bool keepsStyleGuide(const QString& kitID) const;
    Q_INVOKABLE void openStyleGuide(const QString& kitID) const;

    Q_INVOKABLE QString analysisSteps(int count) const;
    Q_INVOKABLE QString byteText(qint64 bytes) const;

Q_SIGNALS:
    void studioChanged();
    void filterChanged();
    void queryChanged();
    void searchGroupChanged();

private:
    void refreshShared();
    void refreshAdded();
    void refreshTexts();
    void reloadTypeChips();
    void restartSearch();

    QPointer<StudioState> m_studio;
    QString m_filter;
    QString m_query;
    QString m_group;
    int m_run = 0; // bumped by every change of the search's key
    FileRowModel* m_shared = nullptr;
    FileRowModel* m_results = nullptr;
    InsightsChipModel* m_typeChips = nullptr;
    InsightsChipModel* m_engineChips = nullptr;
};
