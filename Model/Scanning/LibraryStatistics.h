// The refresh of the library's figures (`LibraryFacts`) and of the enrichment
// scope's counts: totals, per-group and per-source figures, read off the main
// thread. A request made while one runs collapses with the others into one
// follow-up refresh.
//
// AppState owns one and shows it to QML as `AppState.statistics`; the walks,
// the screens and the features that change the index ask it for a refresh.
// Main thread only.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/IndexStatsRefresh.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class EnrichmentState;
class LibraryFacts;
class SearchExecutor;
class SourcesState;

// Its refreshIndexStats is the application's IndexStatsRefresh.
class LibraryStatistics : public QObject, public IndexStatsRefresh {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library statistics belong to AppState")

public:
    struct Services {
        // The name index was marked unusable by a scan: it is built again
        // for this many indexed files.
        std::function<void(qint64 indexedFiles)> rebuildNameIndex;
    };

    // `executor` is where the reads run; its owner may replace the executor
    // it points to (tests hold a refresh with a manual one). `sources` may
    // come later (setSources): the other features take the statistics first.
    LibraryStatistics(FeatureContext context, LibraryFacts* facts, EnrichmentState* enrichment,
                      const SourcesState* sources, const std::shared_ptr<SearchExecutor>* executor,
                      Services services, QObject* parent = nullptr);

    // Refreshes every library figure off the main thread, then the
    // enrichment scope's counts.
    Q_INVOKABLE void refreshIndexStats();
    // A refresh was asked for: files came into the index, left it or moved
    // in it. Emitted at once, for every request (also those that collapse
    // into one refresh), so what shows indexed files can read them again.
    Q_SIGNAL void indexFilesChanged();
    // Files in the enrichment scope (or the whole index) and how many are done.
    Q_INVOKABLE void refreshEnrichUniverse();
    void setSources(const SourcesState* sources) { m_sources = sources; }
    // A refresh is running.
    bool refreshing() const { return m_refreshing; }

private:
    void inBackground(std::function<std::function<void()>()> work);
    // The read behind refreshIndexStats; a request while one runs reads once more after it.
    void readIndexStats();

    FeatureContext m_context;
    LibraryFacts* m_facts;
    EnrichmentState* m_enrichment;
    const SourcesState* m_sources;
    const std::shared_ptr<SearchExecutor>* m_executor;
    Services m_services;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};
