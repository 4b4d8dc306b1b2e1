// The clean-up state's operations for the clean-up, Duplicates and library
// health screens.
#include "Model/Cleanup/CleanupState.h"

#include "Model/Cleanup/Bin.h"
#include "Model/Cleanup/CleanupScreenView.h"

#include "Model/Cleanup/LibraryHealth.h"
#include "Model/Search/LatestRun.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/FileOpener.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUuid>

#include <algorithm>

// Carries out choices made on the clean-up, Duplicates and library health screens. Choosing a
// duplicate mode publishes it and scans only if that mode has no sets and no scan running.
// Clean-up filter choices set one field and then reload the list, which reads those fields afresh.
// Revealing and opening go through a function in m_services when one is set, and otherwise through
// the desktop.
void CleanupState::chooseDupMode(const QString& raw)
{
    const auto mode = AppStateTypes::dupModeFromRaw(raw);
    if (!mode)
        return;
    publishDupMode(*mode);
    // Each mode keeps its own sets: a mode with sets is only shown again.
    if (*mode == DupMode::similar) {
        if (m_semModel->rows().isEmpty() && !m_semDupScanning)
            scanSemanticDuplicates();
    } else if (m_dupModel->rows().isEmpty() && !m_dupScanning) {
        findExactDuplicates();
    }
}

void CleanupState::revealDupGroup(const QString& groupId)
{
    // Text that isn't a valid UUID becomes a null id, so it can't match a group with a real one.
    const QUuid id(groupId);
    for (const DupGroup& g : m_dupModel->rows()) {
        if (g.id != id || g.paths.isEmpty())
            continue;
        if (m_services.reveal)
            m_services.reveal(g.paths);
        else
            FileOpener::reveal(g.paths);
        return;
    }
}

void CleanupState::refreshHealthReclaimable()
{
    // Cleared first so that the old scope's figure isn't shown while the new one is worked out;
    // with no store it stays unset.
    setHealthReclaimable(std::nullopt);
    const OptText scope = m_libraryScope;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    if (!store)
        return;
    runInBackground(*executor(), this, [this, store, scope]() -> std::function<void()> {
        const qint64 bytes = store->reclaimEstimate(scope, LibraryHealth::kLargeFile);
        return [this, scope, bytes] {
            // A figure worked out for another scope than the one shown is dropped.
            if (m_libraryScope == scope)
                setHealthReclaimable(bytes);
        };
    });
}

// ---- The clean-up screen ----

void CleanupState::setCleanupAnchorId(qint64 id)
{
    // The anchor is kept as a row index, so the id is looked up in the current rows; an id not
    // among them clears it.
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const ScannedFile& f) { return f.id == id; });
    m_anchor = it == m_rows.cend() ? std::nullopt : std::optional<int>(int(it - m_rows.cbegin()));
}

void CleanupState::chooseCleanupFilter(const QString& group, const QVariant& value, bool apps)
{
    using G = CleanupScreenView::ChipGroup;
    const auto g = CleanupScreenView::groupFromKey(group);
    if (!g)
        return;
    const bool none = value.isNull() || !value.isValid();
    switch (*g) {
    case G::sort:
        setCleanupSort(value.toString());
        break;
    case G::notOpened:
        // A null value converts to 0, and the reload sets no date limit below 1 month.
        setCleanupNotOpenedMonths(value.toInt());
        break;
    case G::size:
        setCleanupMinGB(value.toDouble());
        break;
    case G::type:
        // With apps set, the value is ignored and the type filter keeps its earlier setting.
        if (apps)
            setCleanupShowsApps(true);
        else
            setCleanupTypeFilter(none ? QString() : value.toString());
        break;
    case G::duplicates:
        // "Off" only hides the results; the list is as it was.
        setCleanupDupMode(none ? QString() : value.toString());
        return;
    }
    // Must follow the setters, because the reload copies the filter fields before its background
    // work starts.
    reloadCleanupRows();
}

void CleanupState::refreshOnActivation()
{
    refreshCleanupSpace();
    refreshTrashInfo();
}

void CleanupState::openTrashFolder()
{
    // In the desktop Trash layout, the trashed items themselves lie in the files subfolder.
    const QString folder = Bin::homeTrash() + QStringLiteral("/files");
    if (m_services.openFolder)
        m_services.openFolder(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void CleanupState::revealTrashEntry(const QString& path)
{
    if (m_services.reveal)
        m_services.reveal({path});
    else
        FileOpener::reveal(path);
}
