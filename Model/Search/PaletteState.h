// The quick-search palette (Ctrl+K) and the tray panel's search: the query,
// the top hit, the titled groups and the flat row order the keyboard moves
// in, the selection, and what choosing a row does. Every search runs on the
// search pool and only the newest one's result is shown; typing refreshes
// the palette once the query has been quiet for 120 ms. AppState owns one,
// QML reaches it as `AppState.palette`.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/PaletteGroupModel.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchPipeline.h"
#include "Platform/TimerSource.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class InstalledApps;
class LibrarySearch;
class SearchExecutor;
class SQLiteStore;

class PaletteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The palette belongs to AppState")

public:
    using Files = QList<ScannedFile>;
    using PaletteGroup = AppStateTypes::PaletteGroup;

    // What the palette takes from the rest of the application. Each is asked
    // when a search starts, on the UI thread; the searches get copies.
    struct Services {
        // Where searches run and how the query is embedded for the ranking
        // (null: the pool, no embedding).
        const LibrarySearch* search = nullptr;
        // The installed applications (null: none).
        const InstalledApps* apps = nullptr;
        // How Find searches now: whether the name index is ready, the listing
        // order, the sources offline and the folder scope.
        std::function<SearchPipeline::Query()> findQuery;
        // Acting on a chosen file: open it, select it in the file manager,
        // show it in Korvane's Find browser (bringing the window forward).
        std::function<void(const ScannedFile&)> open;
        std::function<void(const ScannedFile&)> revealInFiles;
        std::function<void(const ScannedFile&)> showInKorvane;
    };

    // The order of the group titles; other titles follow in code-point order.
    inline static const QStringList paletteCategoryOrder = {
        "Applications", "PDF", "Documents", "Spreadsheets", "Images", "Design",
        "RAW",          "Data", "Code",     "Archives",     "Packages", "Other"};
    static constexpr int quietMs = 120;

    PaletteState(const FeatureContext& context, Services services, QObject* parent = nullptr);
    ~PaletteState() override;

    KORVANE_PROPERTY(bool, paletteOpen, setPaletteOpen, false)
    KORVANE_PROPERTY(QString, paletteQuery, setPaletteQuery)
    KORVANE_PROPERTY(qint64, paletteTotal, setPaletteTotal, 0)
    KORVANE_PROPERTY(qint64, paletteSelection, setPaletteSelection, 0)

    // The top hit: an object, null when there is none.
    Q_PROPERTY(QVariant paletteTopHit READ paletteTopHitQml NOTIFY paletteTopHitChanged)
    // The groups below the top hit, and every row in display order (the top
    // hit, then each group's files); a row's place in the flat list is the
    // number the selection counts in.
    Q_PROPERTY(PaletteGroupModel* paletteGroups READ groupModel CONSTANT)
    Q_PROPERTY(FileRowModel* paletteFlat READ flatModel CONSTANT)

public:
    const std::optional<ScannedFile>& paletteTopHit() const { return m_topHit; }
    void setPaletteTopHit(const std::optional<ScannedFile>& file);
    QVariant paletteTopHitQml() const;
    Q_SIGNAL void paletteTopHitChanged();
    const QList<PaletteGroup>& paletteGroups() const { return m_groups; }
    void setPaletteGroups(const QList<PaletteGroup>& groups);
    const Files& paletteFlat() const { return m_flat->files(); }
    void setPaletteFlat(const Files& files) { m_flat->setFiles(files); }
    PaletteGroupModel* groupModel() const { return m_groupModel; }
    FileRowModel* flatModel() const { return m_flat; }

    // From now on, runs `settled` once the query has not changed for
    // quietMs, and once quietMs from now.
    void followQuery(std::function<void()> settled);
    // Searches for the query: applications and index files on the pool, then
    // applyPaletteResults with the newest search's files. A blank query
    // clears the results at once.
    void paletteRefresh();
    // Moves the selection by `step` rows, held within the list.
    Q_INVOKABLE void paletteMove(int step);
    // The selected row's file; none when the list is empty.
    std::optional<ScannedFile> palettePick() const;

    // How a file chosen in the palette is acted on.
    enum class Activation { open, revealInFiles, showInApp };
    // One key press while the palette is shown (Qt key and modifiers).
    // Return/Enter act on the selected row (Ctrl: show in Korvane, else Alt:
    // show in Files, else open), Escape closes, Up/Down move the selection.
    // Returns whether the key was consumed; every other key passes on.
    Q_INVOKABLE bool paletteKey(int key, int modifiers);
    // A click on the row `index` of the flat list: selects it, then shows it
    // in Korvane with Ctrl held and opens it otherwise.
    Q_INVOKABLE void paletteClick(int index, int modifiers);
    void paletteActivate(const ScannedFile& file, Activation mode);
    // Opens a row of the tray panel (Ctrl-click: show it in Korvane); shows a
    // row in Korvane, bringing the main window forward. The palette stays as it is.
    void quickOpen(const ScannedFile& file, int modifiers);
    void quickShowInApp(const ScannedFile& file);

    // The name split around the first case-insensitive occurrence of the
    // query's first word: [before, match, after]; the match is empty when
    // there is none.
    static QStringList highlightRuns(const QString& name, const QString& query);
    Q_INVOKABLE QStringList paletteNameRuns(const QString& name) const { return highlightRuns(name, paletteQuery()); }
    // The kind column of a row: the type group, else "Package" or "File".
    Q_INVOKABLE static QString paletteKind(const FileRow& file);

    // The tray panel's search for `text`: up to 6 matching applications,
    // then Find's index search within its folder scope, at most `limit`
    // files. Runs on the pool; `deliver` gets the files on `receiver`'s
    // thread unless `run` started a newer search since. A blank query
    // delivers nothing and drops what `run` still has on its way.
    void quickSearch(LatestRun& run, QObject* receiver, const QString& text, int limit,
                     std::function<void(const Files&)> deliver);

private:
    // Everything a search reads, taken on the UI thread.
    struct Basis {
        std::shared_ptr<SQLiteStore> store;
        Files apps;
        SearchPipeline::Query find;
        SearchPipeline::Embedder embed;
    };
    Basis basis() const;
    SearchExecutor& executor() const;
    // The palette's files for the query as typed: the matching applications,
    // then every file of a named extension, else the ranked index files.
    static Files paletteFiles(const Basis& basis, const QString& text);
    static Files quickFiles(const Basis& basis, const QString& trimmed, int limit);
    void applyPaletteResults(const Files& results, const QString& q);
    void regroup();

    FeatureContext m_context;
    Services m_services;
    std::optional<ScannedFile> m_topHit;
    QList<PaletteGroup> m_groups;
    PaletteGroupModel* m_groupModel;
    FileRowModel* m_flat;
    LatestRun m_run; // the ranked search of the newest query
    std::unique_ptr<Debounce> m_quiet;
};
