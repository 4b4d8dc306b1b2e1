#include "Model/Vault/EncryptScreenKit.h"

#include "Model/Vault/EncryptScreenTexts.h"

namespace T = EncryptScreenTexts;

QString EncryptScreenKit::subtitle() const { return T::subtitle(); }
QString EncryptScreenKit::passwordsCaption() const { return T::passwordsCaption(); }
QString EncryptScreenKit::passwordsNote() const { return T::passwordsNote(); }
QString EncryptScreenKit::fingerprintCaption() const { return T::fingerprintCaption(); }
QString EncryptScreenKit::fingerprintNote() const { return T::fingerprintNote(); }
QString EncryptScreenKit::quickNote() const { return T::quickNote(); }
QString EncryptScreenKit::emptyList() const { return T::emptyList(); }

QString EncryptScreenKit::count(qint64 n) const { return T::count(n); }
QString EncryptScreenKit::size(qint64 bytes) const { return T::size(bytes); }

QVariant EncryptScreenKit::encItemsCount(qint64 items, qint64 bytes) const
{
    const QString text = T::encItemsCount(items, bytes);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariantList EncryptScreenKit::vaultMetrics(const QString& encMethod, qint64 vaults) const
{
    return T::vaultMetrics(encMethod, vaults);
}

QString EncryptScreenKit::fingerprintChip(bool available) const { return T::fingerprintChip(available); }
bool EncryptScreenKit::isFingerprintVault(const QString& method) const { return T::isFingerprintVault(method); }

QString EncryptScreenKit::vaultDetail(const QString& method, qint64 files, qint64 bytes) const
{
    return T::vaultDetail(method, files, bytes);
}

QString EncryptScreenKit::vaultUnlockTitle(const QString& method) const { return T::vaultUnlockTitle(method); }
QString EncryptScreenKit::sheetTitle(const QString& vaultName) const { return T::sheetTitle(vaultName); }
QString EncryptScreenKit::sheetButton(bool unlocking) const { return T::sheetButton(unlocking); }

QVariantList EncryptScreenKit::quickMetrics(bool registryUnlocked, bool fingerprint, qint64 protectedCount) const
{
    return T::quickMetrics(registryUnlocked, fingerprint, protectedCount);
}

QVariant EncryptScreenKit::protectedCount(bool registryUnlocked, qint64 n) const
{
    return registryUnlocked ? QVariant(T::count(n)) : QVariant();
}

QString EncryptScreenKit::lockedSentence(bool fingerprint) const { return T::lockedSentence(fingerprint); }
QString EncryptScreenKit::lockedButton(bool fingerprint, bool opening) const
{
    return T::lockedButton(fingerprint, opening);
}
QString EncryptScreenKit::lockedButtonIcon(bool fingerprint) const { return T::lockedButtonIcon(fingerprint); }
QString EncryptScreenKit::bullets(const QString& password) const { return T::bullets(password); }

QString EncryptScreenKit::protectedDetail(bool isDir, const QDateTime& date) const
{
    return T::protectedDetail(isDir, date);
}
