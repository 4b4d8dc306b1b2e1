// Transfer bundles (`AppState.bundles`): the package of files being put
// together, building it into a transfer bundle, exporting a migration bundle
// of the whole index and five settings, and importing either kind into the
// local index, with the published progress the Package & transfer sheet shows.
//
// Main thread only. The file, tool and index work runs on the thread pool and
// publishes back here. One build or export runs at a time (`packaging`), one
// import at a time (`importing`); a start while one runs is refused.
//
// An imported bundle never decides on its own what outside assistants may
// read or whether the loopback bridge runs: a transfer bundle's shares are
// never taken, a migration bundle's are shown and asked about (places on the
// sensitive list left out), every setting is type-checked, and the bridge is
// switched on only when the user says so.
#pragma once

#include "Model/Bundles/BundleFormat.h"
#include "Model/Bundles/PackageItems.h"
#include "Model/Collections/Prompter.h"
#include "Model/Drive/Compressor.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class FindScreenQuery;
class LibraryFacts;
class SharedFileSet;

class BundlesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The bundles state belongs to AppState")

public:
    using Item = AppStateTypes::PackageItem;
    using Files = QList<ScannedFile>;

    // What bundles reach of the rest of the application.
    struct Services {
        Prompter* prompter = nullptr;
        // Whether a build may ask the model for summaries (the first
        // enrichment option, AI features on and the on-device model available).
        std::function<bool()> modelSummariesAllowed;
        // The library's figures: the row ids with an analysis.
        LibraryFacts* facts = nullptr;
        // Enriches the rows and saves the results; `done` runs on the main thread.
        std::function<void(const Files& rows, bool useModel, std::function<void()> done)> enrich;
        // The Find screen: its scope for a type-group package (its source or
        // folder, all sources when neither) and order, and its results as
        // shown for "From search"; the defaults of the test seams below.
        const FindScreenQuery* find = nullptr;
        std::function<QString()> findScope;
        std::function<QString()> findOrder;
        std::function<Files()> findResults;
        // The row ids shared with assistants, for "From nominated".
        const SharedFileSet* shared = nullptr;
        // After an import: recompute the index flags and refresh the figures and results.
        std::function<void()> afterImport;
        // After settings were written back: reload the sources and custom groups.
        std::function<void()> reloadSettings;
        // Shows a file in the file manager.
        std::function<void(const QString& path)> reveal;
        // Whether a path lies in a sensitive place (never packaged, never shared).
        std::function<bool(const QString& path)> sensitive;
        std::function<QString()> hostName;
        Compressor::Toolbox tools = Compressor::Toolbox::system();
        // Where staging and unpacking folders go; the system's temporary folder when empty.
        QString tempFolder;
    };

    BundlesState(FeatureContext context, Services services, QObject* parent = nullptr);

    // The package sheet is shown, on a mode (0 transfer, 1 migrate, 2 import).
    KORVANE_PROPERTY(bool, packageOpen, setPackageOpen, false)
    KORVANE_PROPERTY(int, packageTab, setPackageTab, 0)
    KORVANE_PROPERTY(bool, packaging, setPackaging, false)
    KORVANE_PROPERTY(qint64, packageDone, setPackageDone, 0)
    KORVANE_PROPERTY(qint64, packageTotal, setPackageTotal, 0)
    KORVANE_PROPERTY(QString, packageStatus, setPackageStatus)
    // Empty when there is no finished bundle to show.
    KORVANE_PROPERTY(QString, packageResultPath, setPackageResultPath)
    // The sheet's mode the last build or export was started in (0 transfer,
    // 1 migrate; -1 before any): its result and its failure are that mode's.
    KORVANE_PROPERTY(int, packageRunTab, setPackageRunTab, -1)
    // Why the last build or export made no bundle; empty when it made one
    // (or none has ended since the sheet last changed mode).
    KORVANE_PROPERTY(QString, packageError, setPackageError)
    KORVANE_PROPERTY(bool, packageCompressing, setPackageCompressing, false)
    KORVANE_PROPERTY(double, packageCompressFrac, setPackageCompressFrac, 0)
    KORVANE_PROPERTY(bool, packageIncludeDB, setPackageIncludeDB, true)
    KORVANE_PROPERTY(bool, packageEnrichFirst, setPackageEnrichFirst, true)
    KORVANE_PROPERTY(bool, importing, setImporting, false)
    KORVANE_PROPERTY(QString, importStatus, setImportStatus)
    // Empty while there is no final message.
    KORVANE_PROPERTY(QString, importResult, setImportResult)
    // The final message tells of a merged bundle (not of one that failed
    // or was cancelled).
    KORVANE_PROPERTY(bool, importSucceeded, setImportSucceeded, false)

    // The package as QML reads it (path, name, ext, size, modified, fileId, enriched).
    Q_PROPERTY(QVariantList packageItems READ packageItemsQml NOTIFY packageItemsChanged)
    Q_PROPERTY(int packageCount READ packageCount NOTIFY packageItemsChanged)
    Q_PROPERTY(qint64 packageBytes READ packageBytes NOTIFY packageItemsChanged)
    Q_PROPERTY(int packageEnrichedCount READ packageEnrichedCount NOTIFY packageItemsChanged)
    Q_PROPERTY(int packageRawCount READ packageRawCount NOTIFY packageItemsChanged)
    // Indexed but not enriched: the middle badge.
    Q_PROPERTY(int packageUnenrichedCount READ packageUnenrichedCount NOTIFY packageItemsChanged)

public:
    const QList<Item>& items() const { return m_items; }
    QVariantList packageItemsQml() const;
    int packageCount() const { return int(m_items.size()); }
    qint64 packageBytes() const;
    int packageEnrichedCount() const;
    int packageRawCount() const;
    int packageUnenrichedCount() const;

    // -- The package
    Q_INVOKABLE void addPackagePaths(const QStringList& paths);
    Q_INVOKABLE void addPackageFilesPanel();
    Q_INVOKABLE void addDirToPackage(const QString& path);
    void addPackageScannedFiles(const Files& rows);
    Q_INVOKABLE void addPackageRows(const QVariantList& ids);
    Q_INVOKABLE void packageFilteredType(const QString& group);
    // The package sheet's "From search": the Find results as shown.
    Q_INVOKABLE void addSearchResultsToPackage();
    // The package sheet's "From nominated": the files shared with assistants.
    Q_INVOKABLE void addNominatedToPackage();
    Q_INVOKABLE void removePackageItem(const QString& path);
    Q_INVOKABLE void clearPackage();

    // -- Building and exporting
    Q_INVOKABLE void pickPackageDestinationAndBuild();
    Q_INVOKABLE bool buildPackage(const QString& destination);
    Q_INVOKABLE void pickMigrationDestinationAndExport();
    Q_INVOKABLE bool exportMigration(const QString& destination);
    Q_INVOKABLE void revealPackageResult();
    Q_INVOKABLE void clearPackageResult() { setPackageResultPath(QString()); }

    // -- Importing
    Q_INVOKABLE void pickAndImportBundle();
    Q_INVOKABLE bool importBundle(const QString& chosen);
    // Writes back the checked settings of a bundle; asks before switching the
    // bridge on. `done` runs once that is settled; gives whether anything was written.
    void restoreSettings(const QVariantMap& snapshot, std::function<void(bool wrote)> done);

signals:
    void packageItemsChanged();
    void packageFinished();
    void importFinished();

private:
    void mergeItems(const QList<Item>& batch);
    void startBuild(const QList<Item>& items, bool includeDB, bool enrichFirst, const QString& destination);
    void copyPhase(const QList<Item>& items, bool includeDB, bool enrichFirst, const QString& destination,
                   const QString& stamp, const QString& host, const QVariantMap& settings);
    void finishImport(const QString& message, bool succeeded = false);
    void askToShare(const QList<QPair<QString, bool>>& shares, std::function<void()> done);
    void post(std::function<void(BundlesState&)> fn);
    QString host() const;
    QString stamp() const;

    FeatureContext m_context;
    Services m_services;
    QList<Item> m_items;
};
