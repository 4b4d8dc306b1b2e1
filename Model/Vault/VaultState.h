// Vaults and protected files (`AppState.vault`): the items chosen for the
// next vault, its key method and passwords, building it, the vaults in the
// vault folder and unlocking one (the unlock sheet), and quick lock: one
// password zip beside each chosen item, remembered with its password in the
// protected-items list, which opens only after the owner check.
//
// Main thread only. Key checks, sealing, opening, zipping and the list's file
// work run on the thread pool and publish back here. One build at a time
// (`encrypting`), one quick lock at a time (`quickLocking`).
//
// Secrets do not linger: password fields are emptied after every attempt, the
// list locks itself after a while without use, and a copied password is
// marked secret for clipboard managers and taken off the clipboard after 45
// seconds unless something else was copied meanwhile.
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Vault/ProtectedRegistry.h"
#include "Model/Vault/VaultFile.h"
#include "Model/Vault/VaultListModels.h"
#include "Platform/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class VaultState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The vault state belongs to AppState")

public:
    // What vaults reach of the rest of the application and the system.
    struct Services {
        Prompter* prompter = nullptr;
        std::shared_ptr<VidaverEraru::KeyStore> keys;
        std::shared_ptr<VidaverEraru::Presence> presence;
        // "<data folder>/Vaults"; made when a vault is built.
        QString vaultDir;
        // The protected-items file (ProtectedRegistry::fileURL() in the app).
        QString registryFile;
        // (bytes, files) of a folder's contents (AppState.folderStatsOnDisk).
        std::function<QPair<qint64, qint64>(const QString& folder)> folderStats;
        // The prefix archives strip from member paths (AppState.packageStripPrefix).
        std::function<QString(const QStringList& paths)> stripPrefix;
        // Moves a file to the Trash; false when it could not.
        std::function<bool(const QString& path)> trash;
        // Shows a file or folder in the file manager.
        std::function<void(const QString& path)> reveal;
        // Puts a secret on the clipboard (marked secret); `clear` takes it off
        // again when the clipboard still holds it.
        std::function<void(const QString& secret)> copySecret;
        std::function<void()> clearSecret;
        // The Trash looked into for removed fingerprint vaults (the home
        // Trash when empty).
        QString trashDir;
    };

    // The list locks itself this long after its last use.
    static constexpr int autoLockMs = 5 * 60 * 1000;
    // A copied password is taken off the clipboard after this long.
    static constexpr int clipboardMs = 45 * 1000;

    VaultState(FeatureContext context, Services services, QObject* parent = nullptr);

    // -- Vault tab
    KORVANE_PROPERTY(QString, encMethod, setEncMethod, QStringLiteral("passwords")) // "passwords" | "touchID"
    KORVANE_PROPERTY(QStringList, encPasswords, setEncPasswords, QStringList{QString(), QString(), QString()})
    KORVANE_PROPERTY(bool, encrypting, setEncrypting, false)
    KORVANE_PROPERTY(QString, encStatus, setEncStatus) // empty: none
    KORVANE_PROPERTY(QString, unlockVaultName, setUnlockVaultName)
    KORVANE_PROPERTY(QStringList, unlockPasswords, setUnlockPasswords, QStringList{QString(), QString(), QString()})
    KORVANE_PROPERTY(bool, unlocking, setUnlocking, false)
    // Why the unlock sheet is up again (passwords missing or wrong, the
    // contents not restored); empty when it first comes up.
    KORVANE_PROPERTY(QString, unlockError, setUnlockError)
    KORVANE_PROPERTY(QString, encTab, setEncTab, QStringLiteral("vault")) // "vault" | "quick"
    // Whether a fingerprint check can be made (asked anew by refreshBiometrics()).
    KORVANE_PROPERTY(bool, biometricsAvailable, setBiometricsAvailable, false)
    // The unlock sheet's vault; empty while no sheet is shown (the window shows the sheet by it).
    KORVANE_PROPERTY(QString, unlockVaultPath, setUnlockVaultPath)

    // -- Quick-lock tab
    KORVANE_PROPERTY(QString, quickPassword, setQuickPassword)
    KORVANE_PROPERTY(bool, quickLocking, setQuickLocking, false)
    KORVANE_PROPERTY(QString, quickStatus, setQuickStatus) // empty: none
    KORVANE_PROPERTY(bool, registryUnlocked, setRegistryUnlocked, false)
    // The list is being opened: its key asked for, behind the owner check
    // (the login password may be asked for again, and a wrong one takes
    // the system seconds to refuse).
    KORVANE_PROPERTY(bool, registryOpening, setRegistryOpening, false)

    // Rows: path, name, isDir, size.
    Q_PROPERTY(EncItemModel* encItems READ encItemModel CONSTANT)
    Q_PROPERTY(qint64 encBytes READ encBytes NOTIFY encItemsChanged)
    Q_PROPERTY(int encCount READ encCount NOTIFY encItemsChanged)
    // Rows: path, name, method, files, size.
    Q_PROPERTY(VaultInfoModel* vaults READ vaultModel CONSTANT)
    // Rows: name, originalPath, lockPath, isDir, date, password; empty while locked.
    Q_PROPERTY(ProtectedItemModel* protectedItems READ protectedModel CONSTANT)

public:
    EncItemModel* encItemModel() { return &m_encItems; }
    VaultInfoModel* vaultModel() { return &m_vaults; }
    ProtectedItemModel* protectedModel() { return &m_protected; }
    qint64 encBytes() const;
    int encCount() const;

    // -- Vaults
    Q_INVOKABLE void addEncFilesPanel();
    void addEncPaths(const QStringList& paths); // the panel's answer; also for tests and drops
    Q_INVOKABLE void removeEncItem(const QString& path);
    Q_INVOKABLE void clearEncItems();
    Q_INVOKABLE void setEncPassword(int index, const QString& text);
    Q_INVOKABLE void setUnlockPassword(int index, const QString& text);
    Q_INVOKABLE void buildVault();
    Q_INVOKABLE void refreshVaults();
    Q_INVOKABLE void refreshBiometrics();
    // Asks first; the key of a fingerprint vault goes only with the vault for good.
    Q_INVOKABLE void removeVaultEntry(const QString& path);
    Q_INVOKABLE void openVault(const QString& path);
    Q_INVOKABLE void confirmUnlock();
    Q_INVOKABLE void dismissUnlock();
    QString uniqueVaultURL(const QString& base) const;

    // -- Quick lock and the protected list
    Q_INVOKABLE void unlockRegistry();
    Q_INVOKABLE void lockRegistry();
    Q_INVOKABLE void quickLock(bool folders);
    Q_INVOKABLE void openProtected(const QString& lockPath);
    Q_INVOKABLE void revealProtected(const QString& lockPath);
    Q_INVOKABLE void removeProtected(const QString& lockPath, bool trashLock);
    Q_INVOKABLE void copyProtectedPassword(const QString& lockPath);
    // Any use of the unlocked list (the screen calls it); restarts the auto-lock wait.
    Q_INVOKABLE void touchRegistry();

    // Records zips made elsewhere (Find's selection lock) through the one
    // queue; asks for the key when the list is locked. `done(ok)` on the main thread.
    void recordProtected(const QList<ProtectedItem>& items, std::function<void(bool saved)> done);

signals:
    void encItemsChanged();
    void vaultsChanged();
    void protectedItemsChanged();

private:
    // Runs `fn` on the main thread with this object, unless it is gone by then.
    static void publish(QPointer<VaultState> self, std::function<void(VaultState&)> fn);
    // Runs `work` on the thread pool.
    static void inBackground(std::function<void()> work);
    TimerSource& timers();
    VidaverEraru::Keys vaultKeys() const;
    QString registryFile() const;
    QString trashDir() const;
    std::optional<VaultInfo> listedVault(const QString& path) const;
    std::optional<ProtectedItem> listedItem(const QString& lockPath) const;
    void showEncItems(const QList<EncItem>& rows);
    void mergeEncItems(const QList<EncItem>& batch);
    void finishBuild(bool ok, const QString& name, const QString& vaultPath, bool touchID);
    void decryptVault(const VaultInfo& info, const std::optional<QStringList>& passwords);
    // The unlock sheet up again for `info` with the typed passwords, saying why.
    void askAgain(const VaultInfo& info, const QStringList& passwords, const QString& why);
    // Why the unlock sheet refused the passwords, on the sheet and over the
    // window, until passwords that open the vault take it off the window.
    void refuseUnlock(const QString& why);
    // The list as it now is under `key`: held, shown and unlocked.
    void showRegistry(const QByteArray& key, const QList<ProtectedItem>& items);
    // Tells about a list file that did not open, or was set aside.
    void reportRegistryFile(bool unreadable, const QString& setAside);
    void finishQuickLock(const QByteArray& key, const ProtectedRegistry::Updated& result, int locked);
    void armAutoLock();

    FeatureContext m_context;
    Services m_services;
    EncItemModel m_encItems;
    VaultInfoModel m_vaults;
    ProtectedItemModel m_protected;
    std::optional<QByteArray> m_registryKey;
    TimerSource m_ownTimers;
    std::unique_ptr<Debounce> m_autoLock;
    quint64 m_copies = 0;
    quint64 m_listings = 0;
    // The failure the unlock sheet last showed over the window.
    QString m_unlockRefusal;
};
