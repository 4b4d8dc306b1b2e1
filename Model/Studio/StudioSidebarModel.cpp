/*
 * Keeps the sidebar's published properties in step with one StudioState and passes the user's
 * actions on to it. setStudio() connects the studio's change signals to small refresh functions,
 * which read the studio anew and publish what the view shows. Row clicks, drops and sends go the
 * other way: they call the studio, and its signals bring the result back. The studio is held by a
 * QPointer that turns null when the studio is destroyed, so methods test it before use.
 */
#include "Model/Studio/StudioSidebarModel.h"

#include "Model/Studio/StudioEngineChooser.h"
#include "Model/Studio/StudioMediaChip.h"
#include "Model/Studio/StudioSidebarText.h"
#include "Model/Studio/StudioSourcePick.h"
#include "Model/Studio/StudioState.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace T = StudioSidebarText;

StudioSidebarModel::StudioSidebarModel(QObject* parent)
    : FileSearchPane(parent)
    , m_engineChips(new InsightsChipModel(this))
{
    // These two texts are set here because refreshTexts() returns early without a studio; they are
    // the wordings for no shared files and no versions yet.
    publishSharedEmptyText(T::sharedEmptyText(false));
    publishPlaceholder(T::inputPlaceholder(false));
}

void StudioSidebarModel::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // Drops every connection from the old studio to this object; otherwise its signals would still
    // set off refreshes after the switch.
    if (m_studio)
        disconnect(m_studio, nullptr, this, nullptr);
    m_studio = studio;
    if (m_studio) {
        // Sources and media both decide which rows are selected, and the sources note and the
        // media hint depend on them, so both signals run the same two refreshes.
        connect(m_studio, &StudioState::sourceFilesChanged, this, [this] {
            refreshAdded();
            refreshTexts();
        });
        connect(m_studio, &StudioState::mediaChanged, this, [this] {
            refreshAdded();
            refreshTexts();
        });
        connect(m_studio, &StudioState::versionsChanged, this, &StudioSidebarModel::refreshTexts);
        connect(m_studio, &StudioState::engineChanged, this, &StudioSidebarModel::refreshEngines);
        connect(m_studio, &StudioState::thinkingChanged, this, &StudioSidebarModel::refreshEngines);
    }
    // The signals report later changes only, so the present state is read once here. The search is
    // restarted because its results came through the former studio.
    refresh();
    refreshTexts();
    restartSearch();
    Q_EMIT studioChanged();
}

void StudioSidebarModel::setTab(const QString& tab)
{
    // Another value is ignored and leaves the tab as it was.
    if (tab != QLatin1String("enabled") && tab != QLatin1String("search"))
        return;
    publishSrcTab(tab);
    if (tab == QLatin1String("enabled"))
        refreshShared();
    // The sources note depends on the tab, so the texts follow a tab change.
    refreshTexts();
}

void StudioSidebarModel::refresh()
{
    refreshShared();
    refreshEngines();
}

void StudioSidebarModel::later(int ms, std::function<void()> work)
{
    // Without a studio the work is dropped, not run.
    if (m_studio)
        m_studio->later(ms, this, std::move(work));
}

void StudioSidebarModel::searchIndex(const QString& query, const std::optional<QString>& group, Found done)
{
    // Without a studio `done` is not called; searchReady() is false in that state too.
    if (m_studio)
        m_studio->searchIndex(query, group, std::move(done));
}

int StudioSidebarModel::resultCap() const { return T::resultRowCap; }

void StudioSidebarModel::refreshShared()
{
    const QList<ScannedFile> all = m_studio ? m_studio->sharedFiles() : QList<ScannedFile>();
    shared()->setFiles(T::filterShared(all, filter()));
    // The total is taken before the filter and the row cap: with 250 shared files and a filter
    // that matches 3, the list holds 3 and the total says 250. The empty text also looks at the
    // unfiltered list, to tell "nothing matches" from "nothing is shared".
    publishSharedTotal(int(all.size()));
    publishSharedEmptyText(T::sharedEmptyText(!all.isEmpty()));
    // The list was just refilled, so the selected ids are worked out again for its new files.
    refreshAdded();
}

void StudioSidebarModel::refreshAdded()
{
    if (!m_studio)
        return;
    const StudioSourcePick::Origins origins = m_studio->mediaOrigins();
    // Asks the same pickFor() that pick() uses, so a row shows as selected when a click on it
    // would take the file out.
    auto addedIn = [&](const QList<ScannedFile>& files) {
        QSet<qint64> ids;
        for (const ScannedFile& f : files)
            if (StudioSourcePick::pickFor(f, m_studio->sourceFiles(), m_studio->media(), origins).added())
                ids.insert(f.id);
        return ids;
    };
    shared()->setSelectedIds(addedIn(shared()->files()));
    results()->setSelectedIds(addedIn(results()->files()));
}

void StudioSidebarModel::refreshTexts()
{
    if (!m_studio)
        return;
    // The note needs all three: no sources, the search tab, and an idle search. That is why
    // searchStarted() and setTab() also lead here.
    publishSourcesNote(m_studio->sourceFiles().isEmpty() && m_srcTab == QLatin1String("search") && searchIdle());
    publishPlaceholder(T::inputPlaceholder(!m_studio->versions().isEmpty()));
    publishMediaHint(m_studio->media().isEmpty() ? QString() : T::mediaHint(m_studio->media().first()));
}

void StudioSidebarModel::refreshEngines()
{
    if (!m_studio)
        return;
    const QString model = m_studio->cloudModelName();
    // Read once, so the chips, anyEngine and the hint describe the same set of engines.
    const QList<StudioState::ChatEngine> usable = m_studio->usableEngineList();
    QList<InsightsChip> chips;
    for (StudioState::ChatEngine engine : usable) {
        InsightsChip c;
        c.key = AppStateTypes::rawValue(engine);
        c.title = T::chipLabel(engine, model);
        c.help = T::chipHelp(engine);
        // When the chosen engine is not in the usable list, no chip is on; the working line below
        // still names the chosen one.
        c.on = engine == m_studio->engine();
        chips << c;
    }
    m_engineChips->setChips(chips);
    publishAnyEngine(!usable.isEmpty());
    publishNoEngineHint(usable.isEmpty() ? T::noEngineHint() : QString());
    publishWorkingLine(T::workingLine(m_studio->engine(), model));
}

void StudioSidebarModel::pick(const FileRow& file)
{
    if (!m_studio)
        return;
    const ScannedFile& f = file.file();
    // Decided from the document as it is at the click, not from the row's selected mark, which may
    // be older.
    const StudioSourcePick::Pick p =
        StudioSourcePick::pickFor(f, m_studio->sourceFiles(), m_studio->media(), m_studio->mediaOrigins());
    switch (p.action) {
    case StudioSourcePick::Action::removeMedia:
        // Media is removed by the path found in the document, because the copy may bear another
        // name than the file clicked.
        m_studio->removeMedia(p.mediaPath);
        break;
    case StudioSourcePick::Action::removeSource:
        m_studio->removeSource(f);
        break;
    case StudioSourcePick::Action::add:
        m_studio->addSource(f);
        break;
    }
    refreshAdded();
}

void StudioSidebarModel::removeSource(const FileRow& file)
{
    if (m_studio)
        m_studio->removeSource(file.file());
}

void StudioSidebarModel::drop(const QList<QUrl>& urls)
{
    if (m_studio)
        m_studio->addMedia(urls);
}

bool StudioSidebarModel::sendDisabled(const QString& draft) const
{
    // Relies on anyEngine as last published by refreshEngines(); send() reads the engines again
    // before it acts.
    return !m_studio || StudioEngineChooser::sendDisabled(draft, m_studio->thinking(), m_anyEngine);
}

bool StudioSidebarModel::send(const QString& draft)
{
    if (!m_studio)
        return false;
    // Asked afresh: an engine may have come or gone since the bar was drawn.
    refreshEngines();
    const StudioEngineChooser::SendPlan plan = StudioEngineChooser::plan(
        draft, m_studio->thinking(), m_studio->engine(), m_studio->usableEngineList(), m_studio->cloudModelName());
    if (!plan.send)
        return false;
    // The switch must come before send(), so that the studio already has the usable engine when it
    // takes the draft.
    if (plan.switchTo) {
        // For now only: the stored choice stays the user's.
        m_studio->publishEngine(*plan.switchTo);
        if (!plan.notice.isEmpty())
            m_studio->flashToast(plan.notice);
    }
    m_studio->send(draft);
    return true;
}

void StudioSidebarModel::stop()
{
    if (m_studio)
        m_studio->stop();
}

void StudioSidebarModel::chooseEngine(const QString& raw)
{
    if (m_studio)
        m_studio->setEngine(raw);
}

QVariantMap StudioSidebarModel::mediaChip(const QString& path) const
{
    return StudioMediaChip::describe(path, m_studio ? m_studio->documentAssetRoots() : QStringList()).toMap();
}

QString StudioSidebarModel::shotFile(const QString& path) const
{
    // Without a project there is no folder to resolve the relative path against.
    if (!m_studio || !m_studio->projectID())
        return {};
    const QString file = m_studio->projectFolder() + QLatin1Char('/') + path;
    // A missing file or a directory gives "", so the caller gets a URL only for a file that was
    // there when asked.
    return QFileInfo(file).isFile() ? QUrl::fromLocalFile(file).toString() : QString();
}

void StudioSidebarModel::styleMap(const QString& path)
{
    if (m_studio)
        m_studio->setMapStyling(path);
}

QColor StudioSidebarModel::swatch(const QString& hex) const { return T::hexColor(hex); }

bool StudioSidebarModel::keepsStyleGuide(const QString& kitID) const
{
    if (!m_studio)
        return false;
    for (const BrandKit& kit : m_studio->kitList())
        if (kit.id == kitID)
            return kit.hasSourceHTML;
    return false;
}

void StudioSidebarModel::openStyleGuide(const QString& kitID) const
{
    if (!m_studio)
        return;
    // Checks hasSourceHTML again, so a call for a kit without a guide, or with an unknown id,
    // opens nothing. The guide opens in the desktop's default application.
    for (const BrandKit& kit : m_studio->kitList())
        if (kit.id == kitID && kit.hasSourceHTML)
            QDesktopServices::openUrl(QUrl::fromLocalFile(kit.folder + QStringLiteral("/source.html")));
}

QString StudioSidebarModel::analysisSteps(int count) const { return T::analysisSteps(count); }

