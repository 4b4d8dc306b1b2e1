// The tools the studio's analysis models call while they look into a
// document's source data: listing the sources and the artifacts folder,
// searching saved documents, the index's reading tools (through an
// InsightTools reader scoped to the document's sources), SQL over a tabular
// file, Python scripts in the private environment, and the chart and map
// renderers that write figures into the project's media folder.
//
// `run` answers one tool by name with a result for the model and an activity
// line for the user; it never throws and never fails its caller. It blocks
// the calling thread and may be called from several threads at once (the
// cloud tool loop runs one step's calls concurrently); charts and maps are
// drawn on the main thread, which must keep running its event loop while a
// worker waits for them. The data tools open only the document's own sources,
// its artifacts and indexed files the reading tools may read, never a file in
// a sensitive place.
#pragma once

#include "Model/Engines/InsightTools.h"
#include "Model/Engines/ToolAnswer.h"
#include "Model/Preferences/PythonRuntime.h"
#include "Model/Studio/ChartRenderer.h"
#include "Model/Studio/MapStyle.h"
#include "Platform/ProcessRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class MapRenderer;
class SQLiteStore;
class ToolAccess;

class StudioTools {
public:
    // What the tools work on: replaced whole by each analysis run.
    struct Context {
        std::vector<ScannedFile> sources; // the document's source files, in its order
        std::optional<QString> mediaDir;  // the project's media folder; none before the first save
        QStringList brandColors;          // hex colours of the brand kit, in its order
        QString background;               // the page colour (no tool reads it)
        QString foreground;               // the text colour: charts' default text and axis colour
    };

    // The outside world, replaceable by tests.
    struct Services {
        // The reading tools' services (the chosen source folders, the text
        // extractor, the embedder).
        InsightTools::Services reader;
        // The Python environment scripts run in; default: the user's.
        std::function<PythonRuntime()> python;
        double pythonTimeoutSeconds = 120;
        // The saved projects and the brand kits the project search reads;
        // empty means the user's folders.
        QString projectsFolder;
        QString brandKitsFolder;
        // Time limit of one duckdb row load.
        ProcessRunner::Limits rowLimits {90 * 1000, 3 * 1000};
        // The renderers charts and maps are drawn with (main thread objects);
        // none means the shared ones.
        ChartRenderer* chartRenderer = nullptr;
        MapRenderer* mapRenderer = nullptr;
    };

    StudioTools(SQLiteStore& store, Services services);
    ~StudioTools();
    StudioTools(const StudioTools&) = delete;
    StudioTools& operator=(const StudioTools&) = delete;

    Context context() const;
    // Also scopes the reading tools to the new context's sources.
    void setContext(Context context);

    // Project-relative paths ("media/<name>") of the images the tools wrote
    // since the list was last emptied, in the order written.
    QStringList artifacts() const;
    void setArtifacts(QStringList artifacts);

    // Answers the tool `name` (exact, with case) with `args`; arguments that
    // are missing or of the wrong kind take their defaults. A tool that is
    // not offered at the moment still runs and reports its own failure.
    ToolAnswer run(const QString& name, const QJsonObject& args);

    // The tools offered now, in offer order: seven always, then render_map
    // when the map libraries are bundled, sql_query when korvane-duckdb is
    // found, run_python when the Python environment is ready.
    static std::vector<InsightTools::Spec> specs();
    // The same as chat-completions function objects.
    static QJsonArray openAISpecs();

    // The lower-case extensions that count as tabular data (nine).
    static const QStringList& tabularExts();
    static bool isTabular(const QString& fileName);

    // The smallest free "<prefix>-<n>.<ext>" in `folder` (an unreadable
    // folder counts as empty). The name is taken only once a file has it.
    static QString nextArtifactName(const QString& prefix, const QString& ext, const QString& folder);
    // The same name, taken at once by an empty file, so that two figures
    // drawn at the same time never get one name; the placeholder is not
    // made when the folder cannot be written (the later write then fails).
    static QString reserveArtifactName(const QString& prefix, const QString& ext, const QString& folder);

    // Whether the map page's files are bundled: deck.gl, MapLibre with its
    // worker, h3-js and our page scripts.
    static bool mapRendererAvailable();

    // The rows of a csv/tsv/txt, parquet or json/ndjson file, at most 20,000,
    // read by korvane-duckdb; nothing when they cannot be loaded or the file
    // lies in a sensitive place. Blocks its thread for up to `limits`. `h3Field` is accepted for the map restyle's
    // sake but no cell centres are added (see StudioDataTools.cpp).
    static std::optional<QList<QJsonObject>> loadRows(const QString& path, const QString& h3Field = {},
                                                      const ProcessRunner::Limits& limits = {90 * 1000, 3 * 1000});
    static constexpr int kMaxRows = 20000;

    // Tests only: what the offer finds, instead of looking.
    struct Offer {
        bool map = false;
        bool duckdb = false;
        bool python = false;
    };
    static void setOfferForTests(std::optional<Offer> offer);

    // ---- Inside the tool set (open for tests) ----

    // The settings a tool reads: `spec_json` when it holds a JSON object
    // text, else the arguments themselves.
    static QJsonObject specMap(const QJsonObject& args);
    // The chart request of a spec map: defaults, cuts (500 labels, 6 series
    // of at most 500 numbers) and the size clamped to 320–2400 × 220–1600.
    static ChartRenderer::Spec chartRequest(const QJsonObject& spec, const Context& ctx);
    // The map recipe of a spec map: the trimmed data path, the lower-case
    // layer, the field names and the clamped style and size.
    static MapRecipe mapRecipe(const QJsonObject& spec);

private:
    ToolAnswer listSources() const;
    ToolAnswer listArtifacts() const;
    static ToolAnswer searchProjects(const QString& query, const QString& projectsFolder,
                                     const QString& brandKitsFolder);
    ToolAnswer runPython(const QString& script);
    ToolAnswer renderChart(const QJsonObject& args);
    ToolAnswer renderMap(const QJsonObject& args);

    // The real path of a data file the tools may open: a source of the
    // context, a file in its media folder, or an indexed file the reading
    // tools may read; never one in a sensitive place. Nothing otherwise.
    std::optional<QString> openableData(const QString& path, const Context& ctx) const;
    void registerArtifact(const QString& relativePath);

    SQLiteStore& m_store;
    Services m_services;
    std::unique_ptr<InsightTools> m_reader;
    std::unique_ptr<ToolAccess> m_access;
    mutable std::mutex m_lock; // guards m_ctx and m_artifacts only
    Context m_ctx;
    QStringList m_artifacts;
};
