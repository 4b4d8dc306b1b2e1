#include "Model/Vault/VaultState.h"

VaultState::VaultState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
}

qint64 VaultState::encBytes() const
{
    qint64 total = 0;
    for (const EncItem& item : m_encItems.rows())
        total += item.size;
    return total;
}

int VaultState::encCount() const { return int(m_encItems.rows().size()); }

void VaultState::addEncFilesPanel() {}
void VaultState::addEncPaths(const QStringList&) {}
void VaultState::removeEncItem(const QString&) {}
void VaultState::clearEncItems() {}
void VaultState::setEncPassword(int, const QString&) {}
void VaultState::setUnlockPassword(int, const QString&) {}
void VaultState::buildVault() {}
void VaultState::refreshVaults() {}
void VaultState::refreshBiometrics() {}
void VaultState::removeVaultEntry(const QString&) {}
void VaultState::openVault(const QString&) {}
void VaultState::confirmUnlock() {}
void VaultState::dismissUnlock() {}
QString VaultState::uniqueVaultURL(const QString& base) const { return base; }
void VaultState::unlockRegistry() {}
void VaultState::lockRegistry() {}
void VaultState::quickLock(bool) {}
void VaultState::openProtected(const QString&) {}
void VaultState::revealProtected(const QString&) {}
void VaultState::removeProtected(const QString&, bool) {}
void VaultState::copyProtectedPassword(const QString&) {}
void VaultState::touchRegistry() {}
void VaultState::recordProtected(const QList<ProtectedItem>&, std::function<void(bool)> done)
{
    if (done)
        done(false);
}
