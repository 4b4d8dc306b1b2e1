// The document studio's open document (`AppState.studio`): its versions and
// the one on show, the conversation, sources, media and page size, the state
// of the running turn, the saved projects, the brand kits and the chosen
// brand and engine. One document is open at a time; every change of the
// versions or of the version on show saves the project folder at once, so
// there is no save command and no unsaved state.
//
// Main thread only. The operations that replace the open document (new,
// open) are refused while a turn runs (`thinking`).
#pragma once

#include "Model/Assistant/ChatMessageModel.h"
#include "Model/Collections/Prompter.h"
#include "Model/Models/ChatRecords.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"
#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioDrafts.h"
#include "Model/Studio/StudioEngineRunner.h"
#include "Model/Studio/StudioImageryPlan.h"
#include "Model/Studio/StudioListModels.h"
#include "Model/Studio/StudioPageSpec.h"
#include "Model/Studio/StudioProjectDrawer.h"
#include "Model/Studio/StudioProject.h"
#include "Model/Studio/MapRenderer.h"
#include "Model/Studio/StudioScriptEngine.h"

#include <QHash>
#include <QJsonObject>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConversationGrounding;
class StudioTools;
class StudioPdfExporter;

// A page size as QML reads it: {w, h, label}.
QVariant toQml(const StudioPageSpec& page);

class StudioState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The studio state belongs to AppState")

public:
    using ChatEngine = AppStateTypes::ChatEngine;

    struct Services {
        // The open panel of the style-guide import.
        Prompter* prompter = nullptr;
        // The folder of the project folders; empty: StudioProjectStore::root().
        QString projectsRoot;
        // The folder of the brand kits; empty: BrandKitStore::defaultRoot().
        QString brandKitsRoot;
        // The conversations' engines and manifest: the defaults of
        // `engineAvailable`, `usableEngines`, `anyEngineCanWrite`,
        // `noEngineMessage` and `sourceManifest` (tests set those instead).
        const ConversationGrounding* grounding = nullptr;
        // Whether an engine can run now, and the usable ones in their fixed
        // order. Unset (and no grounding): every engine, and none.
        std::function<bool(ChatEngine)> engineAvailable;
        std::function<QList<ChatEngine>()> usableEngines;
        // The index's row of a path; unset: the context's store.
        std::function<std::optional<ScannedFile>(const QString& path)> fileRow;
        // Takes the pictures handed to the media in place of `addMedia`
        // (the application routes them; tests record them). Unset: addMedia.
        std::function<void(const QList<QUrl>&)> addMedia;
        // Moves a folder to the Trash; unset: the freedesktop Trash.
        std::function<bool(const QString& folder)> moveToTrash;

        // ---- What a turn reaches ----
        // The engines the studio writes with.
        StudioEngineRunner::Engines engines;
        // Whether any engine can write now (the on-device model with the AI
        // features on, a saved cloud configuration, an installed agent tool),
        // and the toast when none can. Unset: `usableEngines` is asked.
        std::function<bool()> anyEngineCanWrite;
        std::function<QString()> noEngineMessage;
        // The source manifest of a first build's prompt (cloud sized).
        std::function<QString(const QList<ScannedFile>&)> sourceManifest;
        // Values no prompt may carry (the cloud key, the map token, …).
        std::function<QStringList()> secrets;

        // ---- Analysis, layout governor and map restyle ----
        // The studio's tool set (one for the life of the application, made on
        // first use); unset or none: no tool-loop analysis.
        std::function<StudioTools*()> tools;
        // Whether the private Python environment is ready; unset: the user's
        // environment is asked.
        std::function<bool()> pythonReady;
        // How the script engine runs its scripts and reaches duckdb; its
        // cancel flag is the turn's.
        StudioScriptEngine::Options scriptEngine;
        // The page-overflow audit (`done` on the main thread); unset: the
        // shared LayoutAuditor.
        std::function<void(const QString& html, std::function<void(QStringList)> done)> audit;
        // How long the layout governor waits for one audit before it counts
        // it as clean and goes on.
        std::chrono::milliseconds auditTimeout{15000};
        // The document with its local assets resolved against the folders, so
        // an offscreen layout sees the real images; unset: StudioAssetInliner.
        std::function<QString(const QString& html, const QStringList& roots)> inlineAssets;
        // The map restyle's row loader (blocks a worker thread) and renderer
        // (`done` on the main thread); unset: StudioTools::loadRows and the
        // shared MapRenderer.
        std::function<std::optional<QList<QJsonObject>>(const QString& path, const QString& h3Field)> loadRows;
        std::function<void(const MapRenderer::Spec& spec, const QString& pngPath, std::function<void(bool)> done)>
            renderMap;
        // ---- Export and the projects drawer ----
        // The PDF exporter; unset: the process-wide one.
        StudioPdfExporter* pdfExporter = nullptr;
        // Shows a folder selected in the file manager; unset: FileOpener.
        std::function<void(const QString& path)> reveal;
        // ---- Sources, mining and media ----
        // What the clipboard holds; unset: the application's clipboard.
        std::function<const QMimeData*()> clipboard;
        // ---- What the sidebar reaches ----
        // The index search (at most 60 files, folders left out; `done` runs
        // on this thread) and the files opened to AI assistants, by name.
        // Unset: nothing found, nothing shared.
        std::function<void(const QString& query, const std::optional<QString>& group,
                           std::function<void(const QList<ScannedFile>&)> done)>
            searchIndex;
        std::function<QList<ScannedFile>()> sharedFiles;
        // The cloud engine's model name as its settings store it.
        std::function<QString()> cloudModelName;
    };

    // The image types that go to a document's media, compared in lower case.
    inline static const QStringList imageExts = {"png", "jpg", "jpeg", "gif", "webp", "svg", "heic", "tif", "tiff"};
    // The toast of new and open while a turn runs.
    static QString busyMessage() { return QStringLiteral("Wait for the current generation to finish (or stop it) first."); }

    StudioState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~StudioState() override;

    // ---- Published state ----

    // The chosen brand kit's id (settings "korvane.studio.brand"); null: none chosen.
    KORVANE_VALUE(std::optional<QString>, brandID, publishBrandID)
    KORVANE_PROPERTY(bool, thinking, setThinking, false)
    // Every version as a whole HTML document, oldest first, and the one on show.
    KORVANE_PROPERTY(QStringList, versions, setVersions)
    KORVANE_PROPERTY(int, versionIx, setVersionIx, -1)
    // One note per version, same index as `versions`.
    KORVANE_PROPERTY(QStringList, versionNotes, setVersionNotes)
    // The running turn: the streamed draft, its progress line, activity and plan.
    KORVANE_PROPERTY(QString, liveHTML, setLiveHTML)
    KORVANE_PROPERTY(QString, progress, setProgress)
    KORVANE_PROPERTY(QStringList, activity, setActivity)
    KORVANE_PROPERTY(QStringList, plan, setPlan)
    KORVANE_PROPERTY(int, planDone, setPlanDone, 0)
    // Project-relative path of the map whose style panel is open; null: none.
    KORVANE_VALUE(std::optional<QString>, mapStyling, setMapStyling)
    // The open project's id (its folder's name); null before the first save.
    KORVANE_VALUE(std::optional<QString>, projectID, setProjectID)
    // Project-relative media paths ("media/<name>") and staged screenshots.
    KORVANE_PROPERTY(QStringList, media, setMedia)
    KORVANE_PROPERTY(QStringList, pendingShots, setPendingShots)
    // The document's name as the user gave it; empty when unnamed.
    KORVANE_PROPERTY(QString, docName, setDocName)
    // The page size ({w, h, label}); null: none chosen.
    KORVANE_VALUE(std::optional<StudioPageSpec>, page, setPage)

    // The lists, published to C++ readers as values and to QML as models.
    KORVANE_PUBLISHED_(QList<ChatMsg>, messageList, setMessageList)
    KORVANE_PUBLISHED_(QList<ScannedFile>, sourceFiles, setSourceFiles)
    KORVANE_PUBLISHED_(QList<StudioProject>, projectList, setProjectList)
    KORVANE_PUBLISHED_(QList<BrandKit>, kitList, setKitList)
    // The engine that writes documents (settings "korvane.studioEngine").
    KORVANE_PUBLISHED_(ChatEngine, engine, publishEngine, ChatEngine::cloud)

    Q_PROPERTY(ChatMessageModel* messages READ messages CONSTANT)
    Q_PROPERTY(FileRowModel* sources READ sources CONSTANT)
    Q_PROPERTY(StudioProjectRows* projects READ projects CONSTANT)
    Q_PROPERTY(BrandKitRows* brandKits READ brandKits CONSTANT)
    // The engine's name: "onDevice", "cloud", "claudeCode", "codex", "cursor".
    Q_PROPERTY(QString engineName READ engineName NOTIFY engineChanged)
    // Derived: the effective brand kit ({id, name, colors, fonts, folder} or
    // null), the document on show and whether a later version exists.
    Q_PROPERTY(QVariant brand READ brandQml NOTIFY brandChanged)
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    ChatMessageModel* messages() const { return m_messages; }
    FileRowModel* sources() const { return m_sources; }
    StudioProjectRows* projects() const { return m_projects; }
    BrandKitRows* brandKits() const { return m_brandKits; }
    QString engineName() const { return AppStateTypes::rawValue(m_engine); }

    // The chosen kit, else the first kit by name; none only without kits.
    std::optional<BrandKit> brand() const;
    QVariant brandQml() const;
    // The version on show; empty when none is.
    QString html() const;
    bool canRedo() const;
    // The number the next pushed version gets (versions after the one on
    // show are dropped by the push), and the note tag naming it: "(vN).".
    Q_INVOKABLE int nextVersionNumber() const;
    Q_INVOKABLE QString nextVersionTag() const;

    // ---- Plain state ----

    // Files handed over from another screen: the next new document takes
    // them, opening a project drops them.
    QList<ScannedFile> pendingHandoffFiles;
    // The request the triage answered with questions (the next message
    // answers them).
    std::optional<QString> pendingBrief;
    // Set once the screen has made its first offer in this run.
    bool promptedNewDoc = false;

    // The brand and engine stored in the settings, read once at start.
    void restoreChoices(const std::optional<QString>& brandID, ChatEngine engine);

    // ---- Document and versions (StudioStateVersions.cpp) ----

    // Refreshes the kits and the projects and puts a usable engine in place of
    // an unusable choice (in memory only).
    Q_INVOKABLE void prepare();
    // Stores `html` as the newest version with its note, announces it in the
    // conversation with the turn's activity and saves the project. A version
    // pushed while an older one is on show replaces every later version.
    void pushVersion(const QString& html, const QString& note, const QStringList& activity = {});
    // A stopped turn's partial draft: stored as the newest version after
    // every version the document has, whichever is on show, so a stop never
    // drops a finished version. The note is "Stopped — kept the partial
    // draft (vN).".
    void keepPartialDraft(const QString& html, const QStringList& activity = {});
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void showVersion(int index);
    // Copies an older version to the end as the newest one.
    Q_INVOKABLE void restoreVersion(int index);
    // Empties the document; keeps its sources, the brand, engine and plan.
    Q_INVOKABLE void clear();

    // Adds one file: pictures go to the media, other files to the sources
    // (once per path).
    void addSource(const ScannedFile& file);
    // Rebuilds `media` from the open project's media folder.
    void loadMedia();
    // The open project's id, made now when the document has none yet.
    QString ensureProjectID();
    // The open project's folder; empty when no id is set.
    QString projectFolder() const;

    // ---- Projects (StudioStateProjects.cpp) ----

    // Saves the open document (nothing before its first version).
    void persist();
    void startNewDocument(const QString& name, const StudioPageSpec& page);
    Q_INVOKABLE void startNewDocument(const QString& name, double width, double height, const QString& label);
    void openProject(const StudioProject& project);
    void cloneProject(const StudioProject& project);
    void useProjectAsBase(const StudioProject& project);
    void toggleTemplate(const StudioProject& project);
    void renameProject(const StudioProject& project, const QString& name);
    Q_INVOKABLE void renameDocument(const QString& name);
    // Moves the project's folder to the Trash; empties the document when it
    // is the open one.
    void deleteProject(const StudioProject& project);
    // The same, for the project with this id in `projects`.
    Q_INVOKABLE void openProject(const QString& id);
    Q_INVOKABLE void cloneProject(const QString& id);
    Q_INVOKABLE void useProjectAsBase(const QString& id);
    Q_INVOKABLE void toggleTemplate(const QString& id);
    Q_INVOKABLE void renameProject(const QString& id, const QString& name);
    Q_INVOKABLE void deleteProject(const QString& id);

    // ---- Brand and engine (StudioStateBrand.cpp) ----

    void setEngine(ChatEngine engine);
    Q_INVOKABLE void setEngine(const QString& name);
    void setBrand(const std::optional<BrandKit>& kit);
    // By id; an empty id chooses none.
    Q_INVOKABLE void setBrand(const QString& kitID);
    // Asks for a style guide and imports it as a new kit.
    Q_INVOKABLE void importBrandKit();
    // Imports a chosen style guide (the second half of importBrandKit).
    void importBrandKitFrom(const QString& file);
    // Moves the kit's folder to the Trash.
    void deleteBrandKit(const BrandKit& kit);
    void renameBrandKit(const BrandKit& kit, const QString& name);
    Q_INVOKABLE void deleteBrandKit(const QString& kitID);
    Q_INVOKABLE void renameBrandKit(const QString& kitID, const QString& name);

    // ---- The studio turn (StudioStateTurn.cpp) ----

    // Accepts a message and starts its turn; ignores an empty message or one
    // sent while a turn runs; says why when no engine can write.
    Q_INVOKABLE void send(const QString& text);
    // Stops the running turn (nothing when none runs).
    Q_INVOKABLE void stop();
    // Whether the running turn was asked to stop.
    bool stopRequested() const;
    // The flag a stage hands to work that can stop early; set by `stop`.
    CloudLLM::Cancel turnCancel() const;
    // Ends a stopped turn: a long enough live draft becomes a version.
    void finishStoppedTurn();
    // Ticks the plan checklist up to `n` steps (never down, never past its end).
    void advancePlan(int n);
    // The turn's activity log, with the approach first; clears the log state.
    QStringList takeActivity();
    // One partial answer (the whole answer so far) of the running turn.
    void handlePartial(const QString& answer);
    // Closes the running stage: "label — 3.4s" goes to the activity unless
    // the stage took less than a second and `force` is false.
    void markStage(const QString& label, bool force = false);
    // "3.4" below ten seconds, whole seconds from ten.
    static QString stageDuration(qint64 ms);
    // Restarts the stage clock without a line.
    void restartStageClock();
    // Runs an engine for the turn and its stages; `onPartial` and `done` run
    // on the main thread while this object lives. The turn's stop stops it.
    void runEngine(ChatEngine engine, const QString& system, const QString& prompt, const QStringList& images,
                   const QStringList& imagePaths, std::function<void(const QString&)> onPartial,
                   std::function<void(const StudioEngineRunner::Outcome&)> done);
    // The data conventions of agent engines for `request` ("" without data
    // work); makes the project id and its media folder when needed.
    QString cliDataConventions(const QString& request);
    // The project's media folder, made now (with the project id) when needed.
    QString ensureMediaFolder();

    // ---- The turn's stages (each ends by calling `done` on the main thread
    // and never fails: a failure gives nothing) ----

    // Pictures from the PDF sources go to the media.
    void ingestSources(const QString& request, std::function<void()> done);
    bool wantsScriptEngine(const QString& request) const;
    void runScriptEngine(const QString& request, std::function<void(const QString& analysis)> done);
    bool wantsAnalysis(const QString& request) const;
    void runAnalysis(const QString& request, std::function<void(const QString& analysis)> done);
    // Moves content out of the page margins of the newest version.
    void runLayoutGovernor(ChatEngine engine, std::function<void()> done);

    // ---- Analysis, layout governor, map restyle and template pages
    // (StudioStateAnalysis.cpp, StudioStateGovernor.cpp,
    // StudioStateMapRestyle.cpp, StudioStateTemplates.cpp) ----

    // The activity sink of the turn's stages: callable from any thread; each
    // line reaches `activity` and `progress` on the main thread while a turn
    // runs and is dropped once it has ended.
    std::function<void(const QString&)> activitySink();
    // Draws a map figure of the media (its project-relative path) again from
    // the recipe beside it with a new style: the PNG is replaced in place and
    // the recipe takes the style. `done(false)` and nothing changed on disk
    // when there is no project, no readable recipe, no data or the render
    // fails. No version is made. `done` runs on the main thread.
    void restyleMap(const QString& mediaPath, const MapStyle& style, std::function<void(bool)> done);
    // The same for the map style panel; the style map carries MapStyle's
    // JSON keys (missing ones take their defaults). Ends with `mapRestyled`.
    Q_INVOKABLE void restyleMap(const QString& mediaPath, const QVariantMap& style);
    Q_SIGNAL void mapRestyled(const QString& mediaPath, bool ok);
    // Adds a premade page (by template id, exact) as the last page of the
    // version on show, as a new version; an unknown id changes nothing.
    Q_INVOKABLE void insertTemplatePage(const QString& id);

    // ---- Export, manual editing and the projects drawer
    // (StudioStateExport.cpp, StudioStateEditing.cpp, StudioStateDrawer.cpp) ----

    // The folders that "assets/…" and "media/…" pictures resolve against: the
    // brand kit's folder, then the open project's folder.
    QStringList documentAssetRoots() const;
    // The name the PDF save panel proposes: the trimmed document name, or
    // "Document", with ".pdf".
    QString pdfFileName() const;
    // Asks where to save the document on show as a PDF and exports it there.
    Q_INVOKABLE void exportPDF();
    // The export itself (the second half of exportPDF): "Exporting PDF…",
    // then the offscreen exporter; when it writes no page, the print path.
    void exportPDFTo(const QString& path);
    // Asks where to save the document on show as one self-contained HTML file
    // ("Document.html") and writes it there.
    Q_INVOKABLE void exportHTML();
    // Writes the self-contained document to `path` (atomically); says so when
    // the write fails.
    bool exportHTMLTo(const QString& path);
    // The print path of the PDF export: prints into `path` at `page` and
    // reports whether a file was written. The preview sets it to print the
    // live page; unset, the document is printed from an offscreen page.
    std::function<void(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path,
                       std::function<void(bool ok)> done)>
        printFallback;

    // Manual editing: on while the page is edited in the preview; the HTML
    // source editor's text.
    KORVANE_PROPERTY(bool, editing, setEditing, false)
    KORVANE_PROPERTY(QString, htmlDraft, setHtmlDraft)
    Q_PROPERTY(bool canApplyDraft READ canApplyDraft NOTIFY htmlDraftChanged)

public:
    // Starts editing the version on show (the draft becomes its HTML). A
    // turn that starts meanwhile ends editing without saving.
    Q_INVOKABLE void beginEditing();
    // Ends editing with the page read back from the preview: stores it as a
    // new version ("Manual edits saved (vN).") when it is longer than 100
    // characters and differs from the version on show. Pictures stay files:
    // inlined pictures go back to their "media/…" or "assets/…" references,
    // and new embedded pictures are written to the project's media. False
    // when nothing was stored (the preview then reloads the stored version).
    Q_INVOKABLE bool saveEdits(const QString& harvested);
    // Ends editing without storing anything.
    Q_INVOKABLE void discardEdits();
    // Whether the source draft can be applied: not blank and not the
    // version on show.
    bool canApplyDraft() const;
    // Ends editing and stores the source draft as typed ("HTML source edit
    // applied (vN).").
    Q_INVOKABLE void applyHTMLDraft();

    // The projects drawer: templates under "TEMPLATES", then the other
    // projects under "PROJECTS" (no labels without templates).
    Q_PROPERTY(StudioProjectDrawerRows* projectDrawer READ projectDrawer CONSTANT)
    StudioProjectDrawerRows* projectDrawer();
    // Rebuilds the drawer's rows (their relative times read from now).
    Q_INVOKABLE void refreshProjectDrawer();
    // Runs a row menu command ("open", "clone", "base", "template", "reveal",
    // "delete") on the project with this id; true when the drawer closes.
    Q_INVOKABLE bool runProjectCommand(const QString& id, const QString& command);
    // Shows the project's folder in the file manager.
    Q_INVOKABLE void revealProject(const QString& id);

private:
    StudioProjectDrawerRows* m_projectDrawer = nullptr;
    void pushEditedVersion(const QString& html, const QString& notePrefix);
    // A turn that starts while editing ends it unsaved.
    void endEditingForTurn();

public:
    // ---- Sources, PDF mining and media (StudioStateSources.cpp,
    // StudioStateIngest.cpp, StudioStateMedia.cpp) ----

    // Asks for a folder and adds what it holds.
    Q_INVOKABLE void addFolder();
    // Walks a folder: up to 60 new documents become sources, its pictures go
    // to the media; one toast tells what was added.
    void addFolderPath(const QString& folder);
    Q_INVOKABLE void addFolderURL(const QUrl& folder) { addFolderPath(folder.toLocalFile()); }
    // Removes a source with the media mined from it and its mined marker.
    void removeSource(const ScannedFile& file);
    Q_INVOKABLE void removeSource(const QString& path);

    // Copies dropped or chosen pictures into the media; folders are walked.
    Q_INVOKABLE void addMedia(const QList<QUrl>& urls);
    // Routes the pictures handed to the media elsewhere (Services::addMedia).
    void setMediaHandoff(std::function<void(const QList<QUrl>&)> handoff) { m_services.addMedia = std::move(handoff); }
    Q_INVOKABLE void removeMedia(const QString& path);
    Q_INVOKABLE void removePendingShot(const QString& path);
    // Stages the clipboard's pictures as screenshots for the next message;
    // false when there was none (the key press then goes on).
    Q_INVOKABLE bool pasteImagesFromClipboard();
    // Writes a picture as a staged screenshot (longest side at most 1600).
    bool stageScreenshot(const QImage& image);
    // The file of a project-relative path; empty when no project is open.
    Q_INVOKABLE QString mediaFilePath(const QString& path) const;
    QUrl mediaURL(const QString& path) const;

    // Asks the studio's engine which pages to render and whether to pull
    // the pictures of each PDF; nothing when there is no usable plan.
    void planImagery(const QString& request, const QList<StudioPdfMining::Digest>& digests,
                     std::function<void(std::optional<QList<StudioImageryPlan::Pick>>)> done);

public:
    // ---- The sidebar (StudioStateSidebar.cpp) ----

    // The index search and the shared files that the sources section lists.
    void searchIndex(const QString& query, const std::optional<QString>& group,
                     std::function<void(const QList<ScannedFile>&)> done);
    QList<ScannedFile> sharedFiles() const;
    QString cloudModelName() const;
    // The engines that can write now, in their fixed order.
    QList<ChatEngine> usableEngineList() const;
    // A toast over the main window.
    void flashToast(const QString& message) const { m_context.flashToast(message); }
    // Runs `fn` after `ms` on the state's timers (tests advance them).
    void later(int ms, QObject* context, std::function<void()> fn);
    // Media file name → the path it was copied or mined from, for the open
    // project (its manifest's record).
    QHash<QString, QString> mediaOrigins() const;

    // ---- The preview (StudioWebView) ----
    // The panels the preview asks with (the replacement of a picture).
    Prompter* prompter() const { return m_services.prompter; }

Q_SIGNALS:
    void brandChanged();
    void htmlChanged();
    void canRedoChanged();

private:
    void useGroundingEngines();
    QString projectsRoot() const;
    QString brandKitsRoot() const;
    std::optional<StudioProject> projectWithID(const QString& id) const;
    std::optional<BrandKit> kitWithID(const QString& id) const;
    void reloadProjects();
    void reloadKits();
    void appendMessage(ChatMsg::Role role, const QString& text, const QStringList& activity);
    bool refuseWhileThinking();
    bool moveFolderToTrash(const QString& folder);

    struct Turn;
    void turnStep(const std::shared_ptr<Turn>& turn, int stage);
    void runWriting(const std::shared_ptr<Turn>& turn);
    void finishAnswer(const std::shared_ptr<Turn>& turn, const StudioEngineRunner::Outcome& outcome);
    void failTurn(const QString& error);
    bool anyEngineCanWrite() const;

    FeatureContext m_context;
    Services m_services;
    // The running (or last) turn; its stop flag and running engine.
    std::shared_ptr<Turn> m_turn;
    QElapsedTimer m_stageClock;
    StudioDrafts::DraftFeed m_draftFeed;
    ChatMessageModel* m_messages = nullptr;
    // The message list being set is a saved conversation opened, not one
    // that grows.
    bool m_conversationOpening = false;
    FileRowModel* m_sources = nullptr;
    StudioProjectRows* m_projects = nullptr;
    BrandKitRows* m_brandKits = nullptr;
};
