// File collections: what their operations reach of the rest of the state.
#include "Model/AppState/AppState.h"

#include "Model/Models/FileRowModel.h"

#include <QPointer>

CollectionsState* AppState::makeCollections()
{
    CollectionsState::Services s;
    s.prompter = m_prompts;
    // The studio keeps no document yet: every hand-off waits for the next one.
    s.studioHasDocument = [] { return false; };
    s.setStudioPendingHandoff = [this](const Files& files) { setStudioPendingHandoffFiles(files); };
    s.addStudioSource = [this](const ScannedFile& file) { addStudioSource(file); };
    s.addInsightsFile = [this](const ScannedFile& file) {
        const bool wasShared = m_nominated.contains(file.id);
        addInsightsFile(file);
        return !wasShared && m_nominated.contains(file.id);
    };
    s.mountedCloudDrives = [this] { return QStringList(m_cloudMounted.begin(), m_cloudMounted.end()); };
    // Packaging as a zip and the desktop's sharing are not wired yet: zipping
    // notes that in the log, sending says it is not available.
    return new CollectionsState(featureContext(), std::move(s), this);
}

void AppState::promptAddToCollection(const QVariantList& files)
{
    Files rows;
    for (const QVariant& file : files)
        rows << FileRowModel::fromMap(file.toMap());
    QPointer<AppState> self(this);
    promptAddToCollection(rows, [self](bool added) {
        if (self)
            Q_EMIT self->addToCollectionFinished(added);
    });
}
