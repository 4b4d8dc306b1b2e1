// The vault tab: the items chosen for the next vault, building it, the vaults
// in the vault folder, removing one and unlocking one. Quick lock and the
// protected list are in VaultQuickLock.cpp.
#include "Model/Vault/VaultState.h"

#include "Model/Models/Format.h"
#include "Model/Models/PostBack.h"
#include "Model/Vault/RetiredVaultKeys.h"
#include "Model/Vault/VaultPaths.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Settings.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {

// Each slow task follows one path: the main thread checks the input and copies what the job needs,
// a pool thread does the file and key work, and publish() brings the outcome back. Chosen items
// pass from addEncPaths() through mergeEncItems() into the list that buildVault() seals and
// finishBuild() empties on success. Unlocking goes from openVault() straight to decryptVault() for
// a fingerprint vault, otherwise through the password sheet and confirmUnlock(), and askAgain()
// brings that sheet back. The encrypting flag holds builds to one at a time, and m_listings picks
// which of several overlapping folder listings is shown.
const QString passwordsMethod = QStringLiteral("passwords");
// A value of encMethod, not of VaultInfo::method: the latter comes from the vault's header, where
// openVault() looks for "bio".
const QString touchIDMethod = QStringLiteral("touchID");

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

QStringList threeEmpty() { return {QString(), QString(), QString()}; }

// Includes the dot, so its size is what has to be cut from a file name to get the vault's name.
QString vaultSuffix() { return QLatin1Char('.') + QLatin1String(VaultPaths::vaultExtension); }

// Only exactly 1 takes the singular; 0 gives "items".
QString itemsText(qint64 n)
{
    return groupedNumber(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

// The vaults of `dir`, sorted by name as people read names.
QList<VaultInfo> listVaults(const QString& dir)
{
    QList<VaultInfo> vaults;
    const QString suffix = vaultSuffix();
    // Hidden files are asked for as well, so a vault whose name begins with a dot is listed too.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        const QString file = fi.fileName();
        // The second test drops a file named by the suffix alone, which would give a vault with an
        // empty name.
        if (!file.endsWith(suffix, Qt::CaseSensitive) || file.size() == suffix.size())
            continue;
        VaultInfo info;
        info.path = fi.absoluteFilePath();
        info.name = file.chopped(suffix.size());
        const std::optional<VidaverEraru::Header> header = VidaverEraru::readHeader(info.path);
        // A vault whose header can't be read still gets a row, with "?" and 0 files, so it can be
        // seen and removed.
        info.method = header ? header->method : QStringLiteral("?");
        info.files = header ? header->files : 0;
        info.size = std::max<qint64>(0, fi.size());
        vaults << info;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal here; the stable sort leaves those in the order
    // the folder listing gave them.
    std::stable_sort(vaults.begin(), vaults.end(),
                     [&](const VaultInfo& a, const VaultInfo& b) { return collator.compare(a.name, b.name) < 0; });
    return vaults;
}

} // namespace

VaultState::VaultState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    // Made in the body because timers() reads m_context, which is filled by then. The context
    // parameter has been moved from and must not be used here.
    m_autoLock = std::make_unique<Debounce>(timers(), autoLockMs);
}

// Pool jobs hold only a QPointer to the state and reach its members inside `fn`. The pointer has
// to be made on the main thread, before the job starts.
void VaultState::publish(QPointer<VaultState> self, std::function<void(VaultState&)> fn)
{
    postBack(std::move(self), std::move(fn));
}

// `work` may outlive the VaultState, so it must capture copies of what it needs and never a bare
// `this`.
void VaultState::inBackground(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

TimerSource& VaultState::timers() { return m_context.timers ? *m_context.timers : m_ownTimers; }

// Gives out plain pointers while m_services stays the owner. The jobs in this file copy the shared
// pointers instead, which keeps both objects alive until the job ends.
VidaverEraru::Keys VaultState::vaultKeys() const { return {m_services.keys.get(), m_services.presence.get()}; }

QString VaultState::registryFile() const
{
    return m_services.registryFile.isEmpty() ? ProtectedRegistry::fileURL() : m_services.registryFile;
}

QString VaultState::trashDir() const
{
    return m_services.trashDir.isEmpty() ? Trash::homeFolder() : m_services.trashDir;
}

qint64 VaultState::encBytes() const
{
    qint64 total = 0;
    for (const EncItem& item : m_encItems.rows())
        total += item.size;
    return total;
}

int VaultState::encCount() const { return int(m_encItems.rows().size()); }

// Returns a copy, so a caller can carry it into a prompt or a job while a refresh replaces the
// rows.
std::optional<VaultInfo> VaultState::listedVault(const QString& path) const
{
    for (const VaultInfo& v : m_vaults.rows())
        if (v.path == path)
            return v;
    return std::nullopt;
}

// ---- the items chosen for the next vault ----

void VaultState::addEncFilesPanel()
{
    if (!m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Add to vault"), QStringLiteral("Choose files or folders to encrypt"),
                            Prompt::Pick::filesAndFolders, true);
    p.buttons = {QStringLiteral("Add to vault"), QStringLiteral("Cancel")};
    QPointer<VaultState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (self && a.confirmed())
            self->addEncPaths(a.paths);
    });
}

void VaultState::addEncPaths(const QStringList& paths)
{
    // Folder sizes come from a walk of the folder, which may take a while:
    // it runs in the background and the items join the list when it is done.
    QStringList fresh;
    for (const QString& path : paths) {
        // Makes different spellings of one path equal before they are compared: "/a/b/../c" and
        // "/a/c" both become "/a/c". Links are not resolved, so a link and its target remain two
        // items.
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!fresh.contains(clean))
            fresh << clean;
    }
    if (fresh.isEmpty())
        return;
    // Copied out of m_services so that the job doesn't touch this object from a pool thread.
    const auto folderStats = m_services.folderStats;
    QPointer<VaultState> self(this);
    inBackground([self, fresh, folderStats] {
        QList<EncItem> batch;
        for (const QString& path : fresh) {
            const QFileInfo fi(path);
            // Something deleted between the choice and this check is left out without a message.
            if (!fi.exists())
                continue;
            EncItem item;
            item.path = path;
            item.name = fi.fileName();
            item.isDir = fi.isDir();
            if (item.isDir)
                item.size = folderStats ? folderStats(path).first : 0;
            else
                item.size = std::max<qint64>(0, fi.size());
            batch << item;
        }
        publish(self, [batch](VaultState& s) { s.mergeEncItems(batch); });
    });
}

void VaultState::mergeEncItems(const QList<EncItem>& batch)
{
    // Merges into the rows as they are now, not as they were when the walk began, so items added
    // or removed meanwhile are respected.
    QList<EncItem> rows = m_encItems.rows();
    for (const EncItem& item : batch) {
        // Tested against the growing `rows`, so a path repeated inside the batch is caught too.
        // The row already listed wins and keeps its earlier size. Only equal paths count as
        // duplicates: a folder and a file inside it can both be listed.
        const bool listed =
            std::any_of(rows.cbegin(), rows.cend(), [&](const EncItem& r) { return r.path == item.path; });
        if (!listed)
            rows << item;
    }
    showEncItems(rows);
}

// The add, remove and clear paths all end here, because encBytes and encCount are computed from
// the rows and QML rereads them only on encItemsChanged.
void VaultState::showEncItems(const QList<EncItem>& rows)
{
    m_encItems.show(rows);
    Q_EMIT encItemsChanged();
}

void VaultState::removeEncItem(const QString& path)
{
    QList<EncItem> rows = m_encItems.rows();
    rows.removeIf([&](const EncItem& r) { return r.path == path; });
    showEncItems(rows);
}

void VaultState::clearEncItems() { showEncItems({}); }

void VaultState::setEncPassword(int index, const QString& text)
{
    if (index < 0 || index >= 3)
        return;
    QStringList passwords = encPasswords();
    // The list may have been set to fewer than three entries; padding it keeps the assignment
    // below in range for index 0 to 2.
    while (passwords.size() < 3)
        passwords << QString();
    passwords[index] = text;
    setEncPasswords(passwords);
}

void VaultState::setUnlockPassword(int index, const QString& text)
{
    if (index < 0 || index >= 3)
        return;
    QStringList passwords = unlockPasswords();
    // Padded for the same reason as in setEncPassword(): writing index 2 into a shorter list would
    // be out of range.
    while (passwords.size() < 3)
        passwords << QString();
    passwords[index] = text;
    setUnlockPasswords(passwords);
}

// ---- building a vault ----

QString VaultState::uniqueVaultURL(const QString& base) const
{
    const QString stem = base.isEmpty() ? QStringLiteral("Vault") : base;
    const QDir dir(m_services.vaultDir);
    QString candidate = dir.filePath(stem + vaultSuffix());
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately to count such a name as taken. For base "Docs", with "Docs" and "Docs 2" already
    // there, n = 2 is refused and n = 3 gives "Docs 3". The name is only picked, not reserved.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(stem + QLatin1Char(' ') + QString::number(n) + vaultSuffix());
    return candidate;
}

void VaultState::buildVault()
{
    const QList<EncItem> items = m_encItems.rows();
    // encrypting is set below before the job starts, so a second call during a build stops here
    // and can't pick the same file name.
    if (items.isEmpty() || encrypting())
        return;
    const bool touchID = encMethod() == touchIDMethod;
    const QStringList passwords = encPasswords();
    if (!touchID) {
        // The length is counted in UTF-16 units, as QString::size() does. A list without exactly
        // three entries gets the same message as a short password.
        const bool short4 = passwords.size() != 3
                            || std::any_of(passwords.cbegin(), passwords.cend(),
                                           [](const QString& p) { return p.size() < 4; });
        if (short4) {
            m_context.flashFailure(QStringLiteral("Enter all three passwords (4+ characters each)."));
            return;
        }
        // Duplicates collapse in the set: "abcd", "abcd", "wxyz" pass the length test but leave 2
        // entries, so they are refused.
        if (QSet<QString>(passwords.cbegin(), passwords.cend()).size() != 3) {
            m_context.flashFailure(QStringLiteral("Use three different passwords."));
            return;
        }
    }

    const QString vaultDir = m_services.vaultDir;
    // The vault is named after the first chosen item, however many there are.
    const QString to = uniqueVaultURL(VaultPaths::baseName(items.first().name));
    // Taken from the final path rather than from the item, so a number added by uniqueVaultURL()
    // shows in the messages: "Docs 2", not "Docs".
    const QString name = QFileInfo(to).fileName().chopped(vaultSuffix().size());
    QStringList paths;
    for (const EncItem& item : items)
        paths << item.path;
    const VaultPaths::Members members =
        VaultPaths::members(paths, m_services.stripPrefix ? m_services.stripPrefix(paths) : QString());
    VidaverEraru::Method method;
    method.kind = touchID ? VidaverEraru::Method::Kind::touchID : VidaverEraru::Method::Kind::passwords;
    if (!touchID)
        method.passwords = passwords;
    const QString status = QStringLiteral("Encrypting ") + itemsText(items.size()) + QChar(0x2026);

    // Every way out of the job has to publish setEncrypting(false), or no later build could start.
    // The missing-reader branch does it itself; the rest goes through finishBuild().
    setEncrypting(true);
    // A fingerprint build shows its status only once the job has found a reader, so a build
    // refused for lack of one never claims to be encrypting.
    if (!touchID)
        setEncStatus(status);
    const auto keys = m_services.keys;
    const auto presence = m_services.presence;
    QPointer<VaultState> self(this);
    inBackground([self, keys, presence, vaultDir, to, name, members, method, touchID, status] {
        if (touchID) {
            // Asked anew each time: a reader may have gone since the screen looked.
            if (!presence || !presence->biometricsAvailable()) {
                publish(self, [](VaultState& s) {
                    s.setEncrypting(false);
                    s.setBiometricsAvailable(false);
                    s.m_context.flashFailure(
                        QStringLiteral("Fingerprint isn’t available on this computer — use three passwords."));
                });
                return;
            }
            publish(self, [status](VaultState& s) { s.setEncStatus(status); });
        }
        QDir().mkpath(vaultDir);
        // The captured shared pointers own the key store and the presence check for the whole
        // call; seal() is handed only their plain pointers. If either is missing, the build counts
        // as failed.
        const bool ok = keys && presence
                        && VidaverEraru::seal(members.parent, members.names, to, method, name,
                                              {keys.get(), presence.get()});
        publish(self, [ok, name, to, touchID](VaultState& s) { s.finishBuild(ok, name, to, touchID); });
    });
}

void VaultState::finishBuild(bool ok, const QString& name, const QString& vaultPath, bool touchID)
{
    setEncrypting(false);
    // The typed passwords go after every attempt; a failed build is typed again.
    setEncPasswords(threeEmpty());
    // On failure the chosen items stay listed, so only the passwords have to be entered again.
    if (!ok) {
        setEncStatus(QStringLiteral("Couldn't build the vault."));
        m_context.flashFailure(QStringLiteral("Encryption failed."));
        return;
    }
    refreshVaults();
    const qint64 size = QFileInfo(vaultPath).size();
    setEncStatus(QStringLiteral("Encrypted ") + quoted(name) + QStringLiteral(" · ")
                 + byteSizeOrDash(size));
    clearEncItems();
    m_context.flashToast(QStringLiteral("Encrypted ") + quoted(name) + QStringLiteral(" — ")
                         + (touchID ? QStringLiteral("unlock with your fingerprint")
                                    : QStringLiteral("unlock with your three passwords"))
                         + QStringLiteral(". Saved to your vaults. The originals are still where they were."));
}

// ---- the vault folder ----

void VaultState::refreshBiometrics()
{
    const auto presence = m_services.presence;
    // Without a presence service biometricsAvailable is left at its current value.
    if (!presence)
        return;
    QPointer<VaultState> self(this);
    inBackground([self, presence] {
        const bool available = presence->biometricsAvailable();
        publish(self, [available](VaultState& s) { s.setBiometricsAvailable(available); });
    });
}

void VaultState::refreshVaults()
{
    refreshBiometrics();
    const QString dir = m_services.vaultDir;
    // The retired keys are read from the settings here, on the main thread, and the job works on
    // this copy.
    const QList<RetiredVaultKeys::Entry> retired =
        m_context.settings ? RetiredVaultKeys::read(*m_context.settings) : QList<RetiredVaultKeys::Entry>();
    const auto keys = m_services.keys;
    const QString trash = trashDir();
    // Only the latest listing is shown: an earlier one that ends later is stale.
    const quint64 listing = ++m_listings;
    QPointer<VaultState> self(this);
    inBackground([self, dir, retired, keys, trash, listing] {
        const QList<VaultInfo> vaults = listVaults(dir);
        const QStringList settled =
            keys && !retired.isEmpty() ? RetiredVaultKeys::settle(retired, *keys, trash) : QStringList();
        publish(self, [vaults, settled, listing](VaultState& s) {
            // Done before the stale check: the job has already settled these keys, so their
            // entries must go even when its listing is no longer wanted.
            if (s.m_context.settings)
                RetiredVaultKeys::forget(*s.m_context.settings, settled);
            if (listing != s.m_listings)
                return;
            s.m_vaults.show(vaults);
            Q_EMIT s.vaultsChanged();
        });
    });
}

void VaultState::removeVaultEntry(const QString& path)
{
    if (!m_services.prompter)
        return;
    // A path that is not in the list still gets a name for the question. The suffix length is cut
    // off without checking the ending, so `path` has to be a vault file's path.
    const VaultInfo info = listedVault(path).value_or(
        VaultInfo{path, QFileInfo(path).fileName().chopped(vaultSuffix().size()), QStringLiteral("?"), 0, 0});
    // The tag is read while the vault is still here.
    const std::optional<VidaverEraru::Header> header = VidaverEraru::readHeader(path);
    // Empty both for a vault without a key tag and for one whose header can't be read; either way
    // the plain Trash message is shown and no key is noted.
    const std::optional<QString> tag = header ? header->keyTag : std::nullopt;
    const QString message =
        tag ? QStringLiteral("Its fingerprint key is kept while the vault is in the Trash, so you can put it back "
                             "and open it again. The key is deleted once the vault is gone from the Trash.")
            : QStringLiteral("You can put it back from the Trash until the Trash is emptied.");
    const Prompt p = Prompt::alert(QStringLiteral("Move ") + quoted(info.name) + QStringLiteral(" to the Trash?"),
                                   message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true);
    QPointer<VaultState> self(this);
    m_services.prompter->ask(p, [self, info, tag](const PromptAnswer& a) {
        if (!self || !a.confirmed())
            return;
        VaultState& s = *self;
        // Noted before the move: a key noted for a vault that stayed is
        // simply forgotten by the next refresh.
        if (tag && s.m_context.settings)
            RetiredVaultKeys::add(*s.m_context.settings, {*tag, info.path});
        // A missing trash service counts as a failed move.
        const bool moved = s.m_services.trash && s.m_services.trash(info.path);
        if (moved)
            s.m_context.flashToast(QStringLiteral("Moved ") + quoted(info.name) + QStringLiteral(" to the Trash"));
        else
            s.m_context.flashFailure(QStringLiteral("Couldn’t move ") + quoted(info.name) + QStringLiteral(" to the Trash."));
        // Runs after a failed move too, so the list matches the folder and the key noted above is
        // looked at straight away.
        s.refreshVaults();
    });
}

// ---- unlocking a vault ----

void VaultState::openVault(const QString& path)
{
    VaultInfo info;
    if (const std::optional<VaultInfo> listed = listedVault(path)) {
        info = *listed;
    } else {
        const std::optional<VidaverEraru::Header> header = VidaverEraru::readHeader(path);
        info = VaultInfo{path, QFileInfo(path).fileName().chopped(vaultSuffix().size()),
                         header ? header->method : QStringLiteral("?"), header ? header->files : 0,
                         QFileInfo(path).size()};
    }
    // A fingerprint vault has nothing to type, so it skips the sheet and goes on to the choice of
    // folder. Any other method, including "?" for an unreadable header, brings up the password
    // sheet.
    if (info.method == QStringLiteral("bio")) {
        decryptVault(info, std::nullopt);
        return;
    }
    setUnlockPasswords(threeEmpty());
    setUnlockError(QString());
    setUnlockVaultName(info.name);
    // Set last because the window shows the sheet by this path; the name, the empty fields and the
    // cleared error must be in place by then.
    setUnlockVaultPath(info.path);
}

void VaultState::confirmUnlock()
{
    if (unlockVaultPath().isEmpty())
        return;
    const QStringList passwords = unlockPasswords();
    // Only emptiness is checked here. The four-character rule belongs to building, and a wrong
    // password is found by the check below.
    if (passwords.size() != 3
        || std::any_of(passwords.cbegin(), passwords.cend(), [](const QString& p) { return p.isEmpty(); })) {
        refuseUnlock(QStringLiteral("Enter all three passwords."));
        return;
    }
    // Taken before the path is cleared below, since both the lookup and the fallback need it.
    const VaultInfo info = listedVault(unlockVaultPath())
                               .value_or(VaultInfo{unlockVaultPath(), unlockVaultName(), QStringLiteral("pw"), 0, 0});
    // The typed passwords are kept until the outcome: a wrong one brings the
    // sheet back with them, to mend the wrong one rather than type all three.
    // They are checked before anything is asked of where the contents go.
    setUnlockVaultPath(QString());
    setUnlockError(QString());
    setUnlocking(true);
    QPointer<VaultState> self(this);
    inBackground([self, info, passwords] {
        // Only tells whether the passwords fit; the contents are restored later by decryptVault(),
        // once a folder is chosen.
        const bool right = VidaverEraru::passwordsOpen(info.path, passwords);
        publish(self, [right, info, passwords](VaultState& s) {
            s.setUnlocking(false);
            if (right) {
                // A refusal of earlier passwords is over.
                s.m_context.withdrawFailure(s.m_unlockRefusal);
                s.m_unlockRefusal.clear();
                s.decryptVault(info, passwords);
                return;
            }
            s.askAgain(info, passwords, QStringLiteral("Wrong password(s) — couldn't unlock ") + quoted(info.name) + '.');
        });
    });
}

void VaultState::refuseUnlock(const QString& why)
{
    // Remembered so that confirmUnlock() can later withdraw this message by its text.
    m_unlockRefusal = why;
    setUnlockError(why);
    m_context.flashFailure(why);
}

void VaultState::askAgain(const VaultInfo& info, const QStringList& passwords, const QString& why)
{
    // The reason, passwords and name go in before the path, which is what makes the sheet appear.
    // refuseUnlock() also records a failed restore, so the next correct passwords withdraw that
    // message as well.
    refuseUnlock(why);
    setUnlockPasswords(passwords);
    setUnlockVaultName(info.name);
    setUnlockVaultPath(info.path);
}

void VaultState::dismissUnlock()
{
    // Only the sheet's own fields are reset; m_unlockRefusal is left for confirmUnlock() to clear.
    setUnlockVaultPath(QString());
    setUnlockPasswords(threeEmpty());
    setUnlockError(QString());
}

// `passwords` is nullopt for a fingerprint vault. Otherwise it holds the three that
// confirmUnlock() has just found right, and its presence later decides whether a failure brings
// the sheet back.
void VaultState::decryptVault(const VaultInfo& info, const std::optional<QStringList>& passwords)
{
    if (!m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Decrypt Here"),
                            QStringLiteral("Where should the contents of ") + quoted(info.name)
                                + QStringLiteral(" be restored to?"),
                            Prompt::Pick::folders, false);
    p.buttons = {QStringLiteral("Decrypt Here"), QStringLiteral("Cancel")};
    p.createFolders = true;
    // The panel starts beside the vault, not wherever a panel was last used.
    p.folder = QFileInfo(info.path).absolutePath();
    QPointer<VaultState> self(this);
    m_services.prompter->ask(p, [self, info, passwords](const PromptAnswer& a) {
        if (!self)
            return;
        // A confirmed answer without a usable folder is treated as a cancel. The passwords kept
        // since confirmUnlock() are emptied here, as no further step needs them.
        if (!a.confirmed() || a.paths.isEmpty() || a.paths.first().isEmpty()) {
            self->setUnlockPasswords(threeEmpty());
            return;
        }
        const QString chosen = a.paths.first();
        // Raised a second time: confirmUnlock() lowered it after the password check, so it is off
        // while the folder is being chosen.
        self->setUnlocking(true);
        const auto keys = self->m_services.keys;
        const auto presence = self->m_services.presence;
        inBackground([self, info, passwords, chosen, keys, presence] {
            // Straight into the chosen folder, as the items were sealed: a
            // vault of ~/Docs/a.pdf gives <chosen>/Docs/a.pdf. Nothing there is
            // written over; a file of a name already taken comes as "a 2.pdf".
            const bool ok = keys && presence
                            && VidaverEraru::open(info.path, passwords, chosen, {keys.get(), presence.get()});
            publish(self, [ok, info, passwords, chosen](VaultState& s) {
                s.setUnlocking(false);
                if (ok) {
                    // Cleared only on success; after a failed restore askAgain() needs the typed
                    // passwords back in the sheet.
                    s.setUnlockPasswords(threeEmpty());
                    if (s.m_services.reveal)
                        s.m_services.reveal(chosen);
                    s.m_context.flashToast(QStringLiteral("Unlocked ") + quoted(info.name));
                } else if (passwords) {
                    // The passwords proved right before the folder was asked
                    // for: it is the restoring that failed. The sheet again,
                    // with what was typed, to try another folder.
                    s.askAgain(info, *passwords,
                               QStringLiteral("Couldn't restore ") + quoted(info.name) + QStringLiteral(" into ")
                                   + quoted(QFileInfo(QDir::cleanPath(chosen)).fileName()) + '.');
                } else {
                    // A fingerprint vault has no sheet to return to, so the failure appears only
                    // over the window.
                    s.m_context.flashFailure(QStringLiteral("Couldn't unlock ") + quoted(info.name) + '.');
                }
            });
        });
    });
}
