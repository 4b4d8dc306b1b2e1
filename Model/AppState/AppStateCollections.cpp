// File collections: what their operations reach of the rest of the state.
#include "Model/AppState/AppState.h"



// Fills a table of callbacks and hands it to a new CollectionsState, with this object as the last
// argument. The prompter is copied right away, so m_prompts must be set before the call. The
// callbacks read the members only when they run, so m_fileActions, which itself takes
// m_collections, can be built afterwards.
CollectionsState* AppState::makeCollections()
{
    CollectionsState::Services s;
    s.prompter = m_prompts;
    // Without an open document, a hand-off waits for the next new one.
    s.studioHasDocument = [this] { return !m_studio->versions().isEmpty(); };
    // Replaces the files already waiting rather than adding to them: a hand-off of three files,
    // then one of two, leaves two.
    s.setStudioPendingHandoff = [this](const QList<ScannedFile>& files) { m_studio->pendingHandoffFiles = files; };
    s.addStudioSource = [this](const ScannedFile& file) { m_fileActions->addStudioSource(file); };
    s.addInsightsFile = [this](const ScannedFile& file) { return m_insights->addInsightsFile(file); };
    // Without a cloud object the list is empty, as if nothing were mounted.
    s.mountedCloudDrives = [this] { return m_cloud ? m_cloud->cloudMounted() : QStringList(); };
    s.packageFilesAsZip = [this](const QList<ScannedFile>& files, const std::optional<QString>& suggestedName, std::function<void()> clear) {
        m_fileActions->packageFilesAsZip(files, suggestedName, std::move(clear));
    };
    s.share = [this](const QList<ScannedFile>& files) {
        QStringList paths;
        for (const ScannedFile& f : files)
            paths << f.path;
        // Captures only this, not the local paths, so it stays usable after the share call has
        // returned.
        const auto failed = [this](ShareService::MailFailure why) {
            m_shell->flashFailure(QStringLiteral("Couldn't start a mail message with these files — ")
                                  + ShareService::reason(why));
        };
        // A false return gets its own toast here; failures passed to the callback are shown with
        // their reason.
        if (!m_fileActions->shareService.sendByMail(paths, m_shell, failed))
            m_shell->flashFailure(QStringLiteral("Couldn't start a mail message with these files (is xdg-email installed?)"));
    };
    // Has to come before std::move(s) below, which may leave these callbacks empty.
    requireWired("CollectionsState", {{"studioHasDocument", bool(s.studioHasDocument)},
                                      {"setStudioPendingHandoff", bool(s.setStudioPendingHandoff)},
                                      {"addStudioSource", bool(s.addStudioSource)},
                                      {"addInsightsFile", bool(s.addInsightsFile)},
                                      {"packageFilesAsZip", bool(s.packageFilesAsZip)},
                                      {"share", bool(s.share)}});
    return new CollectionsState(featureContext(), std::move(s), this);
}
