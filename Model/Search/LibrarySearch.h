// What every search of the library shares: where the background searches
// run, how a query is embedded for the meaning search, and the two sets the
// results are filtered and marked by (the sources that are offline, the
// files archived in Glacier). AppState owns one and shows it to QML as
// `AppState.search`; Find, the palette, the chat sidebars and the other
// features' background reads run on its executor. Main thread only.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/SearchPipeline.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class LibrarySearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library search belongs to AppState")

public:
    using TextSet = QSet<QString>;

    explicit LibrarySearch(FeatureContext context, QObject* parent = nullptr);

    // Runs the background searches; tests replace it with a manual one.
    std::shared_ptr<SearchExecutor> executor = SearchExecutor::threadPool();
    // Embeds a query for the meaning search; tests replace it. Empty: the
    // on-device sentence embedding.
    SearchPipeline::Embedder queryEmbedder;
    // The query embedder in use: the replacement, or the on-device one.
    SearchPipeline::Embedder embedder() const;

    // Reads the archived paths from the index, off the main thread (it reads
    // the whole file table).
    void loadArchivedPaths();

    // Paths archived in Glacier bundles: their result cards carry the Glacier badge.
    KORVANE_VALUE(TextSet, archivedPaths, setArchivedPaths)
    // Drive sources that are not connected now (the connectivity check writes it).
    KORVANE_VALUE(TextSet, offlineSourcePaths, setOfflineSourcePaths)

private:
    FeatureContext m_context;
};
