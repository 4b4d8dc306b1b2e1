// Named collections of links to indexed files: the published collection
// state and every operation on it (create, delete, add, remove, tick,
// relink), and handing a collection's files on to the studio, insights, a
// zip, the share service, a cloud folder. Collecting never copies or moves a
// file; only the copy to a cloud folder writes files, and never over one.
// Operations that ask the user go through the Prompter and finish in its
// callback.
#pragma once

#include "Model/Collections/CollectionListModels.h"
#include "Model/Collections/Prompter.h"
#include "Model/Models/Collections.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"
#include "Platform/TimerSource.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class CollectionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The collections state belongs to AppState")

public:
    using Files = QList<ScannedFile>;
    using OptText = std::optional<QString>;
    using TextSet = QSet<QString>;

    // What the operations reach of other features. An unset hand-off does
    // nothing (and says so in the log) until its feature is there.
    struct Services {
        // Asks the user; must be set for the operations that ask.
        Prompter* prompter = nullptr;
        // The studio has a document open (a page or versions).
        std::function<bool()> studioHasDocument;
        // Files the next new studio document starts with.
        std::function<void(const Files&)> setStudioPendingHandoff;
        // Images to the studio's media, other files to its sources (once).
        std::function<void(const ScannedFile&)> addStudioSource;
        // Adds the file to the insights selection, sharing it with outside
        // assistants first when it is not shared yet; true when it was
        // newly shared.
        std::function<bool(const ScannedFile&)> addInsightsFile;
        // Names of the mounted cloud drives (in no particular order).
        std::function<QStringList()> mountedCloudDrives;
        // Packages the files as one zip (asks for place and password).
        std::function<void(const Files&, const OptText& suggestedName, std::function<void()> clear)> packageFilesAsZip;
        // Offers the files to the desktop's sharing (mail and the like).
        std::function<void(const Files&)> share;
    };

    CollectionsState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~CollectionsState() override;

    // Every collection: most recently updated first, then by name.
    KORVANE_VALUE(QList<FileCollection>, collections, setCollections)
    // The collection open in the detail pane.
    KORVANE_VALUE(OptText, selectedCollectionID, setSelectedCollectionID)
    // Its links in the store's order; empty when none is selected.
    KORVANE_VALUE(QList<CollectionItem>, collectionItems, setCollectionItems)
    // The ticked links, by path.
    KORVANE_VALUE(TextSet, collectionSelectedPaths, setCollectionSelectedPaths)
    // "Copying 3…" while copy jobs run; nothing when idle.
    KORVANE_VALUE(OptText, collectionBusy, setCollectionBusy)

public:
    // The same lists for views.
    Q_PROPERTY(CollectionListModel* collectionList READ collectionList CONSTANT)
    CollectionListModel* collectionList() const { return m_collectionList; }
    Q_PROPERTY(CollectionItemModel* itemList READ itemList CONSTANT)
    CollectionItemModel* itemList() const { return m_itemList; }
    Q_PROPERTY(QVariant selectedCollection READ selectedCollectionQml NOTIFY selectionShapeChanged)
    QVariant selectedCollectionQml() const { return toQml(selectedCollection()); }
    Q_SIGNAL void selectionShapeChanged();

    // The screen's search text (as typed) and sort menu label; the screen
    // sets both afresh each time it is shown.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY viewChanged)
    QString sort() const;
    // Unknown labels change nothing.
    void setSort(const QString& label);
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    static QStringList sortLabels();
    Q_SIGNAL void viewChanged();
    // The cards the search and the sort leave, in their order.
    Q_PROPERTY(CollectionListModel* visibleList READ visibleList CONSTANT)
    CollectionListModel* visibleList() const { return m_visibleList; }
    // The actions section works: no copy runs and there are files to act on.
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY actionsEnabledChanged)
    bool actionsEnabled() const { return !m_collectionBusy && !collectionActionFiles().isEmpty(); }
    Q_SIGNAL void actionsEnabledChanged();

    // Texts of the cards and the pane.
    Q_INVOKABLE QString countLine(qint64 itemCount, qint64 totalSize) const;
    Q_INVOKABLE QString missingText(qint64 missing) const;
    Q_INVOKABLE QString linkCountLine(qint64 count) const;
    Q_INVOKABLE QString updatedLine(double updatedAt) const;
    // What the cards' "Updated … ago" is measured against: the clock, moved
    // on every clockTickMs from the first read on, so the ages stay current
    // while the cards show.
    static constexpr int clockTickMs = 30'000;
    KORVANE_PROPERTY(QDateTime, clock, setClock)

public:

    // The file the keys act on for the screen's active path ("" for none), as
    // a row object, or null.
    Q_INVOKABLE QVariant previewFile(const QString& activePath) const;
    // The active path after a move of `step`; `activePath` when no file is available.
    Q_INVOKABLE QString movedPreviewPath(const QString& activePath, int step) const;

    // Asks for a name and makes the collection (which is then selected).
    Q_INVOKABLE void promptNewCollection();
    // Asks for a new name; blank or cancelled changes nothing.
    Q_INVOKABLE void promptRenameCollection(const QString& id);
    // Takes one link out of the selected collection without asking.
    Q_INVOKABLE void removeCollectionItem(const QString& path);

    // The selected collection's record, when it is in `collections`.
    std::optional<FileCollection> selectedCollection() const;
    // What the sending actions work on: the files of the available links,
    // only the ticked ones when any are ticked, in item order.
    Files collectionActionFiles() const;

    // Reads the collections again (see reload).
    Q_INVOKABLE void refreshCollections();
    // Reads the collections and the selected one's links in the background
    // (every link is checked on disk, which takes a while for thousands of
    // them or a slow drive) and publishes them; `then` runs once the newest
    // read is published. A later reload overtakes an earlier one.
    void reload(std::function<void()> then = {});
    // True while a read runs.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    bool loading() const { return m_loadTicket != m_publishedTicket; }
    Q_SIGNAL void loadingChanged();
    // The newest read has been published.
    Q_SIGNAL void loaded();
    void selectCollection(const std::optional<FileCollection>& collection);
    // By id; an empty or unknown id selects nothing.
    Q_INVOKABLE void selectCollection(const QString& id);
    // Nothing when the name is blank (or the store refuses it).
    std::optional<FileCollection> createCollection(const QString& name);
    void confirmDeleteCollection(const FileCollection& collection);
    Q_INVOKABLE void confirmDeleteCollection(const QString& id);
    void addFiles(const Files& files, const QString& collectionID);
    Q_INVOKABLE void removeSelectedCollectionItems();
    Q_INVOKABLE void toggleCollectionSelection(const QString& path);
    Q_INVOKABLE void selectAllCollectionItems();
    void locateCollectionItem(const CollectionItem& item);
    // The selected collection's link at `path`.
    Q_INVOKABLE void locateCollectionItem(const QString& path);
    void pickIndexedFiles(const FileCollection& collection);
    Q_INVOKABLE void pickIndexedFiles(const QString& collectionID);
    // Adds the files as links to a collection the user picks or names;
    // `done(true)` once added (also when all were already there), `done(false)`
    // when nothing was asked or the user cancelled.
    void promptAddToCollection(const Files& files, std::function<void(bool added)> done);
    // The same for rows as views hold them; the outcome arrives as
    // `addToCollectionFinished`.
    Q_INVOKABLE void promptAddToCollection(const QVariantList& files);
    Q_SIGNAL void addToCollectionFinished(bool added);
    // A name prompt; `done` gets the trimmed text, or nothing when it is
    // empty or the prompt was cancelled.
    void collectionTextPrompt(const QString& title, const QString& message, const QString& value,
                              const QString& confirm, std::function<void(OptText)> done);

    Q_INVOKABLE void sendCollectionToStudio();
    Q_INVOKABLE void sendCollectionToInsights();
    Q_INVOKABLE void zipCollection();
    Q_INVOKABLE void emailCollection();
    Q_INVOKABLE void copyCollectionToCloud();
    // Copies the files into `destination` in the background, each under a
    // free name; the toast says how many were copied and how many failed.
    void copyCollectionFiles(const Files& files, const QString& destination);
    // A copy job ended (after the toast).
    Q_SIGNAL void copyFinished(int copied, int failed);

    // The folder of mounted cloud drives in the home folder.
    static QString cloudDrivesFolder();

private:
    struct Snapshot;
    void publish(const Snapshot& snapshot, const OptText& collectionID, quint64 ticket);
    void republishItems();
    void republishVisible();
    void askText(const Prompt& prompt, std::function<void(OptText)> done);
    void askAddToCollection(const Files& files, std::function<void(bool)> done);
    void addAndReport(const Files& files, std::function<void(bool)> done, const OptText& name);
    bool noActionFiles(const Files& files);

    FeatureContext m_context;
    Services m_services;
    CollectionListModel* m_collectionList;
    CollectionItemModel* m_itemList;
    CollectionListModel* m_visibleList;
    QString m_query;
    int m_sort = 0;
    // Files of the copy jobs under way (their sum is the status line's count).
    qint64 m_copyingFiles = 0;
    int m_copyJobs = 0;
    // The newest read asked for, and the one last published.
    quint64 m_loadTicket = 0;
    quint64 m_publishedTicket = 0;
    // What waits for the newest read.
    QList<std::function<void()>> m_afterLoad;
    std::unique_ptr<TimerSource::Handle> m_clockTick;
};
