// The clean-up state's operations for the Duplicates and library health
// screens.
#include "Model/Cleanup/CleanupState.h"

#include "Model/Cleanup/LibraryHealth.h"
#include "Model/Search/LatestRun.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/FileOpener.h"

#include <QUuid>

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
