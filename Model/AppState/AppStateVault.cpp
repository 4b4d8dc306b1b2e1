// What vaults and protected files (VaultState) reach of the rest of the
// application: the keyring, the fingerprint and owner checks, the data
// folder, the folder walker, the archive prefix rule, the Trash, the file
// manager and the clipboard.
#include "Model/AppState/AppState.h"

#include "Model/Bundles/BundleFormat.h"
#include "Model/Search/BrowseListing.h"
#include "Model/Vault/UserPresence.h"
#include "Platform/Desktop/SecretClipboard.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Paths.h"

VaultState* AppState::makeVault()
{
    VaultState::Services s;
    s.prompter = m_prompts;
    s.keys = VidaverEraru::KeyStore::keyring(m_services.secrets ? m_services.secrets : SecretStore::keyring());
    s.presence = std::make_shared<SystemPresence>(m_prompts);
    s.vaultDir = Paths::dataFolder() + QStringLiteral("/Vaults");
    // What an interrupted seal or open of an earlier run left behind.
    VidaverEraru::cleanLeftovers(s.vaultDir);
    s.registryFile = ProtectedRegistry::fileURL();
    s.folderStats = [](const QString& folder) {
        const AppStateTypes::BrowseDirectoryFacts facts = BrowseListing::folderStatsOnDisk(folder);
        return qMakePair(facts.bytes, facts.fileCount);
    };
    s.stripPrefix = [](const QStringList& paths) { return BundleFormat::stripPrefix(paths); };
    s.trash = [](const QString& path) { return Trash::moveItem(path); };
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    s.copySecret = [](const QString& secret) { SecretClipboard::put(secret); };
    s.clearSecret = [] { SecretClipboard::clear(); };
    return new VaultState(featureContext(), std::move(s), this);
}
