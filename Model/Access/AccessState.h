// What outside assistants may read, as the AI access screen manages it
// (`AppState.access`): the set of shared files and its allow-list, the saved
// share groups, the shared files grouped for display, and handing shared
// files to an assistant. Whether a path is readable depends on its allow-list
// row alone (the store's mcp_exposure, which korvane-mcp reads on every
// request); the groups only name paths for display. Every share goes through
// the sensitive-place check here (SensitivePaths); the shared row ids
// (`nominated`) are the application's own record of the allow-list, read by
// Find, the detail pane, Insights and the package sheet.
//
// Main thread only; the type-set query runs on another thread and comes back
// here to publish.
#pragma once

#include "Model/Access/LocalClients.h"
#include "Model/Access/SharedGroupModel.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRow.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/SharedFileSet.h"
#include "Model/Models/StateTypes.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class BridgeState;
class FindState;
class QThreadPool;

// Its published `nominated` is the SharedFileSet.
class AccessState : public QObject, public SharedFileSet {
    Q_OBJECT

public:
    using ShareGroup = AppStateTypes::ShareGroup;
    using SharedDisplayGroup = AppStateTypes::SharedDisplayGroup;
    using IdSet = QSet<qint64>;
    using Files = QList<ScannedFile>;

    struct Services {
        // The Find screen: its ticked results (unticked once shared), its
        // source or folder scope and its result order. Unset: nothing ticked,
        // every source, newest first.
        FindState* find = nullptr;
        // The sources as listed, for a source's name.
        std::function<QList<SuggestedRoot>()> roots;
        // korvane-mcp's executable, as the clients' configurations name it.
        QString serverPath;
        // Puts plain text on the clipboard. Unset: the desktop clipboard.
        std::function<void(const QString&)> copyText;
        // Brings a client's application forward: its first installed desktop
        // id, else its first existing program; false when it has neither.
        // Unset: launched from `clientDesktop`.
        std::function<bool(const LocalClient&)> openClientApp;
        // Opens a web application. Unset: the default browser.
        std::function<void(const QUrl&)> openWebApp;
        // The loopback bridge, whose start keeps that choice for the next launch.
        BridgeState* bridge = nullptr;
        // Test seams for `bridge`: running now; starting it gives the new
        // start's token; its published token; its client configuration for a
        // token. Each unset: `bridge`'s own.
        std::function<bool()> bridgeRunning;
        std::function<QString()> startBridge;
        std::function<QString()> bridgeToken;
        std::function<QString(const QString& token)> bridgeConfig;
        // The home folder, shown as "~". Unset: this user's home folder.
        std::function<QString()> homeFolder;
    };

    AccessState(FeatureContext context, Services services, QObject* parent = nullptr);

    // ---- The shared files
    // The row ids of the files shared with outside assistants.
    KORVANE_VALUE(IdSet, nominated, setNominated)
public:
    // The number of shared files (the migrate block's tile and the AI access
    // screen's count). A shared folder's own row is no file and does not count.
    Q_PROPERTY(int nominatedCount READ nominatedCount NOTIFY nominatedChanged)
    int nominatedCount() const;
    // The ids of the index rows whose path is shared.
    IdSet sharedIds() const;
    // Shares files with outside assistants, content included; files on
    // sensitive paths are skipped and named in a toast. Gives the names skipped.
    QStringList nominateAll(const Files& files);
    // The share button of a result: shares the file with outside assistants
    // (content included) or, when shared, stops sharing it, and says which in
    // a toast. A file in a sensitive place is refused and named.
    Q_INVOKABLE void toggleNominate(const FileRow& file);
    // "Share with AI" of the selection actions panel: the ticked search
    // results are shared (sensitive places left out and named), then unticked.
    Q_INVOKABLE void shareSelectionWithAI();
    // Whether sharing `path` with assistants is refused: it lies in a
    // sensitive place (SensitivePaths), also through links.
    Q_INVOKABLE bool isSensitivePath(const QString& path) const;
    // Shares paths with outside assistants, content included: a folder with
    // every indexed row under it, anything else as one row. Relative paths and
    // sensitive places are skipped. Rebuilds `nominated`; returns the number of
    // files shared.
    qint64 nominatePaths(const QStringList& paths);
    // Shares a whole source in the background, then rebuilds `nominated` and
    // says so; `sourceShared` follows.
    void sourceShare(const SuggestedRoot& root);
    Q_INVOKABLE void sourceShare(const QString& location);
    Q_SIGNAL void sourceShared();
    // The indexed files (not folders) at or under a source, for the share question.
    Q_INVOKABLE qint64 sourceFileCount(const QString& location);
    // Shares a file for Insights, content allowed; a sensitive place is
    // refused and named. True when the file is shared afterwards.
    bool shareForInsights(const ScannedFile& file);
    // Stops sharing a file: shared set, allow-list, share groups (a group
    // left empty goes), and the lists of the screen are recomputed.
    void unshareForInsights(const ScannedFile& file);

    // ---- Assistant clients
    // The assistant clients as last detected.
    KORVANE_VALUE(QList<LocalClient>, localClients, setLocalClients)
public:
    // Detects the assistant clients in the background and publishes them as
    // `localClients`; returns at once.
    Q_INVOKABLE void refreshLocalClients();
    // Writes korvane-mcp into the configuration of the listed client `id`,
    // shows the outcome as a toast and detects again; an id not listed does
    // nothing.
    Q_INVOKABLE void connectClient(const QString& id);
    // Where detection looks for installed applications (tests point it elsewhere).
    LocalClients::Desktop clientDesktop = LocalClients::currentDesktop();

    // ---- Published state
    Q_PROPERTY(QVariantList shareGroups READ shareGroupRows NOTIFY shareGroupsChanged)
    Q_PROPERTY(SharedGroupModel* sharedGroupsCache READ sharedGroupsModel CONSTANT)
    Q_PROPERTY(FileRowModel* looseSharedFiles READ looseFilesModel CONSTANT)
    // Shared files as a grid (true) or a list; for this run only.
    Q_PROPERTY(bool aiAccessGrid READ aiAccessGrid WRITE setAiAccessGrid NOTIFY aiAccessGridChanged)
    // The installed assistant clients a file can be read in: [{id, name, icon}].
    Q_PROPERTY(QVariantList sharableAssistants READ sharableAssistantRows NOTIFY clientsChanged)
    // The screen's permissions column is open in the wide layout (else the
    // rail shows); kept in the settings as "korvane.aiAccess.permOpen".
    Q_PROPERTY(bool permOpen READ permOpen WRITE setPermOpen NOTIFY permOpenChanged)
    // Moves whenever the set of shared files whose content stays private
    // (names, sizes and dates only) may have changed; isNamesOnly tells them.
    Q_PROPERTY(int namesOnlyRevision READ namesOnlyRevision NOTIFY namesOnlyChanged)

    const QList<ShareGroup>& shareGroups() const { return m_shareGroups; }
    QVariantList shareGroupRows() const;
    SharedGroupModel* sharedGroupsModel() const { return m_groupsModel; }
    FileRowModel* looseFilesModel() const { return m_looseModel; }
    const QList<SharedDisplayGroup>& sharedGroupsCache() const { return m_groupsModel->groups(); }
    const Files& looseSharedFiles() const { return m_looseModel->files(); }
    bool aiAccessGrid() const { return m_aiAccessGrid; }
    void setAiAccessGrid(bool on);
    QList<LocalClient> sharableAssistants() const;
    QVariantList sharableAssistantRows() const;
    bool permOpen() const;
    void setPermOpen(bool open);
    int namesOnlyRevision() const { return m_namesOnlyRevision; }
    // Whether the shared file with row id `fileId` is shared for its name,
    // size and dates only: korvane-mcp gives nothing of its content (a
    // transfer can bring such shares in, and undoing an assistant's share
    // leaves one). Read again with the lists.
    Q_INVOKABLE bool isNamesOnly(qint64 fileId) const { return m_namesOnly.contains(fileId); }
    // What a shared file's row says of it beside its place: nothing for a
    // file assistants may read; for a link (korvane-mcp never follows one in
    // a share) or a file shared by name only, that none of its content
    // leaves. `brief`: the word or two of a grid cell's badge.
    Q_INVOKABLE QString shareNote(qint64 fileId, const QString& path, bool brief = false) const;

    // ---- What the screen and the connector sheet show (AccessPresentation)
    Q_INVOKABLE bool isWide(double width) const;
    Q_INVOKABLE QString filesSuffix(qint64 count) const;
    Q_INVOKABLE QString headerTitle(qint64 count) const;
    Q_INVOKABLE QString statusPill(bool accessOn, qint64 count) const;
    Q_INVOKABLE QString filesHeader(qint64 groups, qint64 files) const;
    // A block's paging: {limit, shown, remaining, moreText}; `stored` is its
    // page size, or undefined while the user has not paged it.
    Q_INVOKABLE QVariantMap groupPage(int total, const QVariant& stored) const;
    Q_INVOKABLE int nextGroupLimit(const QVariant& stored) const;
    // The tools column's header, a tile's status {text, kind} ("linked",
    // "installed", "agent", "none") and its button, from client objects as
    // AppState.access.localClients offers them.
    Q_INVOKABLE QString linkedHeader(const QVariant& clients) const;
    Q_INVOKABLE QVariantMap clientStatus(const QVariantMap& client) const;
    Q_INVOKABLE QString clientAction(const QVariantMap& client) const;
    Q_INVOKABLE QString maskedSecret(const QString& value) const;
    Q_INVOKABLE QString bridgeDetail(qint64 sharedCount) const;
    Q_INVOKABLE QString tunnelCommand(const QString& url) const;
    Q_INVOKABLE QString folderOf(const QString& path) const;

    // ---- Sharing
    // Shares a folder (every indexed row at or under it), records its block,
    // refreshes the lists and says how many files were shared.
    Q_INVOKABLE void shareDirWithAI(const QString& path);
    // Records the folder's block from the shared rows under it (none when
    // none is shared) and saves the groups.
    void recordDirGroup(const QString& path);
    // What the open panels chose: folders each with its block; files with none.
    Q_INVOKABLE void shareChosenFolders(const QVariantList& urls);
    Q_INVOKABLE void shareChosenFiles(const QVariantList& urls);
    void shareFolders(const QStringList& paths);
    void shareFiles(const QStringList& paths);
    // Shares every indexed file of a type group in Find's scope as a set.
    Q_INVOKABLE void shareFilteredType(const QString& group);
    // Unshares everything and forgets every group.
    Q_INVOKABLE void clearNominations();
    // Unshares the files a displayed block shows and forgets the block.
    Q_INVOKABLE void removeSharedGroup(const QString& id);
    // Unshares one file and refreshes the lists.
    Q_INVOKABLE void removeSharedFile(const FileRow& file);
    void saveShareGroups();
    void loadShareGroups();
    // The shared files grouped for display (changes nothing).
    std::pair<QList<SharedDisplayGroup>, Files> computeSharedGroups() const;
    // computeSharedGroups() published as sharedGroupsCache and looseSharedFiles.
    Q_INVOKABLE void refreshSharedGroups();
    // The screen came into view: saved groups re-read, lists recomputed.
    Q_INVOKABLE void prepareScreen();

    // ---- Handing files to assistants
    Q_INVOKABLE void copyFilePrompt(const FileRow& file);
    // The prompt for the displayed block `id` (nothing when there is none).
    Q_INVOKABLE void copyGroupPrompt(const QString& id);
    void copyGroupPrompt(const SharedDisplayGroup& group);
    // The prompt on the clipboard, then (1.1 s later, so the message is seen)
    // the client's application comes forward.
    Q_INVOKABLE void openFileInAssistant(const FileRow& file, const QString& clientId);
    void openFileInAssistant(const ScannedFile& file, const LocalClient& client);
    // Makes sure the bridge runs, puts its client configuration on the
    // clipboard and opens the provider's web application; an unknown name
    // does nothing.
    Q_INVOKABLE void openProvider(const QString& name);

    // How long openFileInAssistant waits before the other application takes
    // the focus.
    static constexpr int handoffDelayMs = 1100;

Q_SIGNALS:
    void shareGroupsChanged();
    void aiAccessGridChanged();
    void clientsChanged();
    void permOpenChanged();
    void namesOnlyChanged();

private:
    void ensureLoaded();
    void setShareGroups(const QList<ShareGroup>& groups);
    void toast(const QString& message) const { m_context.flashToast(message); }
    void toastFailure(const QString& message) const { m_context.flashFailure(message); }
    SQLiteStore* store() const { return m_context.store(); }
    void unshareRows(const Files& files);
    // The clipboard (or the copyText service), and a client's application
    // brought forward (or the openClientApp service).
    void putText(const QString& text) const;
    bool launchClient(const LocalClient& client) const;
    // Writes and deletes of allow-list rows for Insights, one at a time in
    // the order asked, off the main thread.
    void writeExposureLater(std::function<void(SQLiteStore&)> write);

    FeatureContext m_context;
    Services m_services;
    QList<ShareGroup> m_shareGroups;
    bool m_loaded = false;
    bool m_aiAccessGrid = false;
    SharedGroupModel* m_groupsModel = nullptr;
    FileRowModel* m_looseModel = nullptr;
    IdSet m_namesOnly;
    int m_namesOnlyRevision = 0;
    QThreadPool* m_exposureWrites = nullptr;
    // Counts detection runs: only the newest one publishes.
    quint64 m_clientsRun = 0;
};
