// The actions on files, wherever files are listed (`AppState.fileActions`):
// the per-file menu and the quick file actions, the hand-offs to the studio
// and the browser, the bulk bar over Find's browse selection, the selection
// panel's actions on the ticked search results, and the sheet that packages
// files as one zip. Main thread only; copies, zips and archives run on the
// background executor and report back here.
//
// QML hands a file over as the `fileRow` its list model gave it (palette
// rows, browse entries and installed applications included); each operation
// reads the fields it needs from it.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRow.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"
#include "Platform/Desktop/ShareService.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AccessState;
class CollectionsState;
class CompressState;
class EnrichmentState;
class FindState;
class IndexStatsRefresh;
class LibrarySearch;
class PaletteState;
class PromptHost;
class SearchExecutor;
class ShellState;
class StudioState;
class VaultState;

class FileActions : public QObject {
    Q_OBJECT

public:
    using OptText = std::optional<QString>;
    using Files = QList<ScannedFile>;

    // The sibling features the actions read and drive, and the few steps of
    // the application they ask for by name.
    struct Services {
        FindState* find = nullptr;
        PaletteState* palette = nullptr;
        CollectionsState* collections = nullptr;
        PromptHost* prompts = nullptr;
        VaultState* vault = nullptr;
        StudioState* studio = nullptr;
        CompressState* compression = nullptr;
        // The window shell: its "More" menu, the shown screen and the engine
        // a library-wide question would go to.
        ShellState* shell = nullptr;
        // Shares files with outside assistants.
        AccessState* access = nullptr;
        // Queues Find's selected results for enrichment.
        EnrichmentState* enrichment = nullptr;
        // Where the background halves run: its executor, asked at each use
        // (tests swap it).
        const LibrarySearch* search = nullptr;
        // What changes once files went into Glacier archives.
        IndexStatsRefresh* statistics = nullptr;
        // The library's folders (the selected sources): a moved item's rows
        // follow it inside them.
        std::function<QStringList()> sourceFolders;
    };

    FileActions(FeatureContext context, Services services, QObject* parent = nullptr);

    // ---- Hand-offs and quick file actions (FileActions.cpp) ----

    // Hands a file to the studio (images go to its media).
    void addStudioSource(const ScannedFile& file);

    // ---- One file's actions, for the per-file menu and the quick actions ----
    // Views pass the `fileRow` their list gave them, or one from rowFor; C++
    // passes a ScannedFile.

    // A file known only by its place (a folder of a tree): its name is the
    // last part of `path`.
    Q_INVOKABLE FileRow rowFor(const QString& path, bool isDir) const { return FileRow::at(path, isDir); }
    // Quick file actions. They never replace an existing item: duplicate and
    // compress pick a free name, move refuses a taken name. The result (the
    // new path, or nothing) also reaches `fileActionFinished`; a failure shows
    // a toast, and so does a finished compress (it runs in the background).
    // Duplicate and move give the new path, or an empty text when they failed.
    Q_INVOKABLE void copyToPasteboard(const FileRow& file);
    Q_INVOKABLE QString duplicate(const FileRow& file);
    Q_INVOKABLE void compress(const FileRow& file);
    // Does nothing for a folder that is not a local one.
    Q_INVOKABLE QString moveTo(const FileRow& file, const QUrl& folder);
    Q_SIGNAL void fileActionFinished(const QString& action, const QString& resultPath, bool ok);
    // A move took the item's index rows to its new place: the lists showing
    // them are read again.
    Q_SIGNAL void indexRowsMoved();
    // Opens a file with its default application, starts an installed
    // application, and shows launchers, scripts and programs of the index in
    // the file manager instead of running them.
    Q_INVOKABLE void open(const FileRow& file);
    // Switches to Find and shows the file highlighted in its folder.
    Q_INVOKABLE void revealInKorvane(const FileRow& file);
    // Shows the item in the file manager (through `revealInFiles` when a test set it).
    Q_INVOKABLE void showInFiles(const QString& path);
    // Puts the item's path on the clipboard as text.
    Q_INVOKABLE void copyPath(const QString& path);
    // Hands a file to an assistant in the browser: its text (its path when
    // it has none) goes on the clipboard and the page at `address` opens,
    // where the user pastes it.
    Q_INVOKABLE void copyContentsAndOpen(const FileRow& file, const QString& address);
    // "Send…": a new mail message with the file attached, in the desktop's
    // mail program; a failure to start it shows a toast.
    Q_INVOKABLE void sendFile(const FileRow& file);
    // Opens a web page in the browser (through `openExternalURL` when a test
    // set it); false when nothing took it.
    bool openURL(const QUrl& url) const;
    // The menu's chat entry: "Chat with file (…)" naming the engine that
    // would answer, so "on-device" shows only when it is.
    Q_INVOKABLE QString chatWithFileLabel() const;
    // Opens `text` when it is a link; nothing otherwise.
    Q_INVOKABLE bool openURLString(const QString& text);

    // At most this many characters of a file's text go on the clipboard.
    static constexpr qsizetype maxClipboardCharacters = 50'000;
    // What copyContentsAndOpen puts on the clipboard.
    static QString clipboardContents(const std::optional<QString>& text, const QString& path);
    // The first free name of the form "<base><suffix>.<ext>", "<base><suffix> 2.<ext>", ...
    static QString freeName(const QString& folder, const QString& base, const QString& suffix, const QString& ext);

    // Test seams: unset, the desktop's own handlers run.
    std::function<bool(const QUrl&)> openExternalURL;
    std::function<void(const ScannedFile&)> openFile;
    std::function<void(const QString& path)> revealInFiles;
    ShareService shareService;

    // ---- The bulk bar over Find's browse selection (BulkBar.cpp) ----
    // Each acts on searchSelectedFiles. "Share with AI": shared, unticked,
    // "Shared with AI" (unless a refusal named what was left out).
    Q_INVOKABLE void bulkShareWithAI();
    // "Collection": unticked only when the files were added.
    Q_INVOKABLE void bulkAddToCollection();
    // "Prep for AI": queues the files and shows the enrichment screen, also
    // when only folders were ticked (nothing queued, ticks kept).
    Q_INVOKABLE void bulkPrepForAI();
    // "Compress": the compression sheet for the Find selection; ticks kept.
    Q_INVOKABLE void bulkCompress();
    // "Zip": the selection packaged as one zip; unticked once it is made.
    Q_INVOKABLE void zipSearchSelection();

    // ---- Actions on the search results ticked in Find (SelectionActions.cpp) ----
    // Each acts on selectedResultFiles and unticks them once it has run; a
    // cancelled prompt keeps the ticks. Long jobs show `selectionBusy`.
    // "Tag": asks for a tag and adds it to every ticked file.
    Q_INVOKABLE void promptSelectionTag();
    // "Copy to folder": asks for a folder and copies the items into it
    // without replacing anything there.
    Q_INVOKABLE void copySelectionToFolder();
    // "Password-protect .zip": asks for a password and a folder, then writes
    // one password zip per ticked item there and keeps the passwords in the
    // protected-items list (after the owner check, before any zip is made).
    Q_INVOKABLE void promptSelectionPassword();
    // "Add to File Collection": asks for a collection and links the ticked
    // files into it; they are unticked once added.
    Q_INVOKABLE void addSelectionToCollection();
    // "Package as .zip": the ticked files packaged as one zip.
    Q_INVOKABLE void zipResultSelection();
    // "Archive to Glacier": after a warning, the ticked files (not folders) go
    // into verified archives beside them, then to the Trash.
    Q_INVOKABLE void glacierizeSelection();
    // Moves one file to the Trash for the Glacier action (tests replace it).
    std::function<bool(const QString& path)> trashForGlacier;

    // Jobs on the ticked results: "Copying 3…" while any runs.
    KORVANE_PROPERTY(QString, selectionBusy, setSelectionBusy)

public:
    // ---- Packaging files as one zip (PackageZip.cpp) ----
    // The sheet asks for a password and a place.
    KORVANE_PROPERTY(bool, packagePromptOpen, setPackagePromptOpen, false)
    KORVANE_PROPERTY(int, packageItemCount, setPackageItemCount, 0)
    KORVANE_PROPERTY(QString, packageProposedName, setPackageProposedName)
    KORVANE_PROPERTY(QUrl, packageFolder, setPackageFolder)

public:
    // With no files says so; else the package sheet asks for an optional
    // password and where to save, the zip is written in the background, shown
    // in Files, announced, and then `clear` runs. A failure says so, leaves no
    // partial zip and does not run `clear`.
    void packageFilesAsZip(const Files& files, const OptText& suggestedName, std::function<void()> clear);
    // The sheet's answers. `confirmPackage` gives the password's problem (the
    // sheet shows it and stays) or an empty text once the zip is under way.
    Q_INVOKABLE QString packagePasswordProblem(const QString& password) const;
    Q_INVOKABLE QString confirmPackage(const QString& password, const QUrl& destination);
    Q_INVOKABLE void cancelPackage();
    // "report.zip" for one file, "Photos.zip" for one folder, else
    // "Korvane Package yyyy-MM-dd.zip" for `today`.
    static QString defaultZipName(const Files& files, const QDate& today);
    // The save dialog's name: the suggested name ("/" made "-") with ".zip",
    // or defaultZipName when there is none.
    static QString proposedZipName(const OptText& suggestedName, const Files& files, const QDate& today);
    // Writes the package (the testable half, without the prompt): the path it
    // got, or nothing.
    static std::optional<QString> writePackage(const Files& files, const QString& destination, const QString& password);

    // What the open package sheet will zip, and what runs after it.
    Files packageFiles;
    std::function<void()> packageClear;

private:
    // Runs `work` on the executor, then the continuation it returns here.
    void inBackground(std::function<std::function<void()>()> work);
    // Jobs on the ticked results may overlap: the status line is that of the
    // latest job still running, and goes when the last one ends.
    int beginSelectionJob(const QString& line);
    void endSelectionJob(int job);

    FeatureContext m_context;
    Services m_services;
    QList<QPair<int, QString>> m_selectionJobs;
    int m_nextSelectionJob = 0;
};
