// Quick lock and the protected list: one password zip beside each chosen item,
// each remembered with its password in the protected-items list, which opens
// only after the owner check and locks itself again after a while unused.
#include "Model/Vault/VaultState.h"

#include "Model/Models/Format.h"
#include "Model/Vault/VaultPaths.h"
#include "Model/Vault/ZipLock.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The list-writing paths, quickLock and recordProtected, show saveReason in the owner check;
// unlockRegistry, which only reads, shows viewReason.
const QString saveReason = QStringLiteral("Save the password for your protected files");
const QString viewReason = QStringLiteral("View your protected files & their passwords");

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

// Only exactly 1 takes the singular: 1 gives "1 item", while 0 and 2 give "0 items" and "2 items".
QString itemsText(qint64 n)
{
    return groupedNumber(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

// The key in hand, else the list's key after the owner check; without one,
// `trouble` (when given) says why.
std::optional<QByteArray> listKey(const std::optional<QByteArray>& held,
                                  const std::shared_ptr<VidaverEraru::KeyStore>& keys,
                                  const std::shared_ptr<VidaverEraru::Presence>& presence, const QString& reason,
                                  ProtectedRegistry::KeyTrouble* trouble = nullptr)
{
    // A held key means the owner check was already passed, so no prompt appears. `trouble` is left
    // untouched here, which is why callers start it at `none`.
    if (held)
        return held;
    // A missing service is reported as keyring trouble, so that the user isn't told to confirm
    // their identity when no check could be made.
    if (!keys || !presence) {
        if (trouble)
            *trouble = ProtectedRegistry::KeyTrouble::keyring;
        return std::nullopt;
    }
    return ProtectedRegistry::fetchKey(*keys, *presence, reason, trouble);
}

// Newest first; a record for the same zip is replaced.
void putFirst(QList<ProtectedItem>& list, const QList<ProtectedItem>& made)
{
    // Items are prepended one by one, so the last of `made` ends up first: A, B put into a list
    // holding C gives B, A, C.
    for (const ProtectedItem& item : made) {
        // Dropping the old record first keeps one row per zip, also when `made` itself names the
        // same zip twice.
        list.removeIf([&](const ProtectedItem& r) { return r.lockPath == item.lockPath; });
        list.prepend(item);
    }
}

// The folder a locked copy is unpacked into: the zip's name without ".zip".
QString unpackName(const QString& lockPath)
{
    QString name = QFileInfo(lockPath).fileName();
    // The length test keeps a file called just ".zip" from yielding an empty folder name.
    // "Photos.ZIP" becomes "Photos"; a name without the extension stays whole.
    if (name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) && name.size() > 4)
        name.chop(4);
    return name;
}

} // namespace

// Searches the rows on display, not the file, so it finds nothing while the list is locked. The
// result is a copy and stays valid when the rows change or are cleared.
std::optional<ProtectedItem> VaultState::listedItem(const QString& lockPath) const
{
    for (const ProtectedItem& item : m_protected.rows())
        if (item.lockPath == lockPath)
            return item;
    return std::nullopt;
}

// ---- the list ----

void VaultState::showRegistry(const QByteArray& key, const QList<ProtectedItem>& items)
{
    // Holding the key is what spares later quick locks, records and removals another owner check,
    // until lockRegistry drops it. Unlocking, a finished quick lock and recordProtected all end
    // here, so saving a password also leaves the list open on screen.
    m_registryKey = key;
    m_protected.show(items);
    Q_EMIT protectedItemsChanged();
    setRegistryUnlocked(true);
    armAutoLock();
}

// `setAside` is the path an unreadable list was moved to, and takes precedence over `unreadable`.
// Callers that only loaded the list pass `unreadable` with an empty path; callers that updated it
// pass false with the path from the save. With neither, nothing is shown.
void VaultState::reportRegistryFile(bool unreadable, const QString& setAside)
{
    if (!setAside.isEmpty())
        m_context.flashFailure(QStringLiteral("Your list of protected files couldn’t be opened with this key — it was "
                                              "kept aside as ")
                               + quoted(QFileInfo(setAside).fileName()) + '.');
    else if (unreadable)
        m_context.flashFailure(QStringLiteral("Your list of protected files couldn’t be opened with this key — it is "
                                              "left as it is and will be kept aside before anything new is saved."));
}

void VaultState::unlockRegistry()
{
    // An unlock under way counts as well, since a second call would put up a second owner check.
    if (registryUnlocked() || registryOpening())
        return;
    setRegistryOpening(true);
    // Services and path are copied out here, so that the background work reads no member of this
    // object, which may be gone by the time the user has answered the check.
    const auto keys = m_services.keys;
    const auto presence = m_services.presence;
    const QString file = registryFile();
    QPointer<VaultState> self(this);
    inBackground([self, keys, presence, file] {
        ProtectedRegistry::KeyTrouble trouble = ProtectedRegistry::KeyTrouble::none;
        const std::optional<QByteArray> key = listKey(std::nullopt, keys, presence, viewReason, &trouble);
        if (!key) {
            // The opening flag must be cleared on this path too, or the guard at the top would
            // refuse every later attempt.
            publish(self, [trouble](VaultState& s) {
                s.setRegistryOpening(false);
                s.m_context.flashFailure(trouble == ProtectedRegistry::KeyTrouble::keyring
                                             ? QStringLiteral("Your protected files can’t be shown: the keyring "
                                                              "didn’t answer or didn’t give back the key of your "
                                                              "list. Is a keyring running and unlocked?")
                                             : QStringLiteral("Confirm it’s you to view your protected files."));
            });
            return;
        }
        const ProtectedRegistry::Loaded loaded = ProtectedRegistry::load(*key, file);
        // The list is marked unlocked before the opening flag falls. In the other order there
        // would be a moment with both flags false, in which unlockRegistry could start over.
        publish(self, [key = *key, loaded](VaultState& s) {
            s.showRegistry(key, loaded.items);
            s.setRegistryOpening(false);
            // Unlocking only loads the list and moves nothing, hence the empty path.
            s.reportRegistryFile(loaded.unreadable, QString());
        });
    });
}

// Forgets the key and the rows together, because each row carries its zip's password in plain
// text. Calling it on a locked list does no harm, so the timer and other callers needn't check
// first.
void VaultState::lockRegistry()
{
    m_autoLock->cancel();
    m_registryKey.reset();
    m_protected.show({});
    Q_EMIT protectedItemsChanged();
    setRegistryUnlocked(false);
}

void VaultState::touchRegistry()
{
    // Without a key there is nothing to lock again, so using a row action on a locked list starts
    // no timer.
    if (m_registryKey)
        armAutoLock();
}

void VaultState::armAutoLock()
{
    // The wait may outlast this object, so the callback goes through a weak pointer instead of
    // `this`.
    QPointer<VaultState> self(this);
    m_autoLock->restart([self] {
        if (self)
            self->lockRegistry();
    });
}

// ---- quick lock ----

void VaultState::quickLock(bool folders)
{
    if (quickLocking())
        return;
    // Counts UTF-16 units, so a character outside the basic plane counts as two. The check comes
    // before the picker, so that nobody chooses items in vain.
    if (quickPassword().size() < 4) {
        m_context.flashFailure(QStringLiteral("Enter a password (4+ characters) first."));
        return;
    }
    if (!m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Lock"),
                            folders ? QStringLiteral("Choose folders to password-protect")
                                    : QStringLiteral("Choose files to password-protect"),
                            folders ? Prompt::Pick::folders : Prompt::Pick::files, true);
    p.buttons = {QStringLiteral("Lock"), QStringLiteral("Cancel")};
    QPointer<VaultState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (!self || !a.confirmed() || a.paths.isEmpty())
            return;
        VaultState& s = *self;
        // The locking flag is raised only once an answer arrives, so two pickers can be open at
        // once; this second check lets just the first answer go ahead.
        if (s.quickLocking())
            return;
        const QStringList paths = a.paths;
        const QString password = s.quickPassword();
        // The field keeps the password until something is locked with it:
        // an attempt that stops before (no key for the list) can be tried
        // again as it is.
        s.setQuickLocking(true);
        s.setQuickStatus(QStringLiteral("Locking ") + itemsText(paths.size()) + QChar(0x2026));
        // A copy of the key, not a look at the member later: if the list locks itself while large
        // items are being zipped, the passwords can still be saved without another prompt.
        const auto held = s.m_registryKey;
        const auto keys = s.m_services.keys;
        const auto presence = s.m_services.presence;
        const QString file = s.registryFile();
        inBackground([self, paths, password, held, keys, presence, file] {
            ProtectedRegistry::KeyTrouble trouble = ProtectedRegistry::KeyTrouble::none;
            // The key is fetched before the first zip is made, and the owner check may wait for
            // the user here, off the main thread.
            const std::optional<QByteArray> key = listKey(held, keys, presence, saveReason, &trouble);
            if (!key) {
                // Nothing is locked without the list's key: a zip whose
                // password is remembered nowhere but in the field.
                publish(self, [trouble](VaultState& s) {
                    s.setQuickLocking(false);
                    if (trouble == ProtectedRegistry::KeyTrouble::keyring) {
                        s.setQuickStatus(QStringLiteral("Nothing locked — the keyring couldn’t save the password."));
                        s.m_context.flashFailure(QStringLiteral("Nothing was locked: the password couldn’t be saved, "
                                                                "as the keyring didn’t answer or wouldn’t keep "
                                                                "the key of your list. Is a keyring running and "
                                                                "unlocked?"));
                    } else {
                        s.setQuickStatus(QString());
                        s.m_context.flashFailure(QStringLiteral("Confirm it’s you to save the password."));
                    }
                });
                return;
            }
            QList<ProtectedItem> made;
            // An item that fails is skipped and the rest go on: with three chosen and one failing,
            // `made` holds two records and the status speaks of 2 items.
            for (const QString& path : paths) {
                const QFileInfo fi(path);
                const QString zip = VidaverEraru::uniqueZipURL(path);
                if (!VidaverEraru::zipLock(fi.absolutePath(), fi.fileName(), password, zip))
                    continue;
                made << ProtectedItem{fi.fileName(), path, zip, fi.isDir(), QDateTime::currentDateTimeUtc(), password};
            }
            ProtectedRegistry::Updated result;
            // With nothing locked the list is only read, not rewritten, but its rows are still
            // needed because finishQuickLock shows them. `ok` is set since no save was attempted,
            // so none failed.
            if (made.isEmpty()) {
                const ProtectedRegistry::Loaded loaded = ProtectedRegistry::load(*key, file);
                result.items = loaded.items;
                result.unreadable = loaded.unreadable;
                result.saved.ok = true;
            } else {
                // The change is handed over as a function, to be applied to the list in the file
                // rather than to the rows on screen, which may be empty when the list was locked.
                result = ProtectedRegistry::update(
                    *key, [made](QList<ProtectedItem>& list) { putFirst(list, made); }, file);
            }
            const int locked = int(made.size());
            publish(self, [key = *key, result, locked](VaultState& s) { s.finishQuickLock(key, result, locked); });
        });
    });
}

// Last step of a quick lock, reached only when the list's key was obtained. `locked` counts the
// zips made, whether or not their records were saved.
void VaultState::finishQuickLock(const QByteArray& key, const ProtectedRegistry::Updated& result, int locked)
{
    showRegistry(key, result.items);
    setQuickLocking(false);
    setQuickPassword(QString());
    if (locked == 0) {
        setQuickStatus(QStringLiteral("Couldn't lock — is the folder writable?"));
        m_context.flashFailure(QStringLiteral("Couldn't lock the selected item(s)."));
        reportRegistryFile(result.unreadable, QString());
        return;
    }
    const QString n = QStringLiteral("Locked ") + itemsText(locked);
    // The zips exist by now even when the save failed, so the count is reported either way and the
    // failure text asks the user to note the password.
    if (result.saved.ok) {
        setQuickStatus(n + QStringLiteral(" — password saved to your list."));
        m_context.flashToast(n + QStringLiteral(" — a password-protected .zip is saved beside each original."));
    } else {
        setQuickStatus(n + QStringLiteral(" — the password couldn’t be saved to your list."));
        m_context.flashFailure(n + QStringLiteral(", but the password couldn’t be saved to your list — keep a note of it."));
    }
    // The list's own trouble matters more than the lock's toast.
    reportRegistryFile(false, result.saved.setAside);
}

// Adds records for zips made elsewhere. `done` may be empty; otherwise it gets false when no key
// was obtained, else whether the list was saved. A missing key shows no message here, as that is
// left to `done`. On success the list is also opened on screen.
void VaultState::recordProtected(const QList<ProtectedItem>& items, std::function<void(bool saved)> done)
{
    const auto held = m_registryKey;
    const auto keys = m_services.keys;
    const auto presence = m_services.presence;
    const QString file = registryFile();
    QPointer<VaultState> self(this);
    inBackground([self, items, done, held, keys, presence, file] {
        // No `trouble` is asked for, because the two reasons for a missing key are treated alike
        // here.
        const std::optional<QByteArray> key = listKey(held, keys, presence, saveReason);
        if (!key) {
            publish(self, [done](VaultState&) {
                if (done)
                    done(false);
            });
            return;
        }
        const ProtectedRegistry::Updated result =
            ProtectedRegistry::update(*key, [items](QList<ProtectedItem>& list) { putFirst(list, items); }, file);
        publish(self, [key = *key, result, done](VaultState& s) {
            s.showRegistry(key, result.items);
            s.reportRegistryFile(false, result.saved.setAside);
            if (done)
                done(result.saved.ok);
        });
    });
}

// ---- the list's rows ----

void VaultState::openProtected(const QString& lockPath)
{
    // A locked list has no rows, so this does nothing until the list is open.
    const std::optional<ProtectedItem> item = listedItem(lockPath);
    if (!item || !m_services.prompter)
        return;
    touchRegistry();
    Prompt p = Prompt::open(QStringLiteral("Unlock Here"),
                            QStringLiteral("Where should ") + quoted(item->name) + QStringLiteral(" be unlocked to?"),
                            Prompt::Pick::folders, false);
    p.buttons = {QStringLiteral("Unlock Here"), QStringLiteral("Cancel")};
    p.createFolders = true;
    // Where the locked copy (and so the original) lies.
    p.folder = QFileInfo(item->lockPath).absolutePath();
    QPointer<VaultState> self(this);
    // The record is captured by value: the list may lock itself while the picker is open, and the
    // password is still needed afterwards.
    m_services.prompter->ask(p, [self, item = *item](const PromptAnswer& a) {
        if (!self || !a.confirmed() || a.paths.isEmpty() || a.paths.first().isEmpty())
            return;
        const QString chosen = a.paths.first();
        inBackground([self, item, chosen] {
            // A new folder, so that the original beside the zip is never written over.
            const QString into = VaultPaths::makeFreshFolder(chosen, unpackName(item.lockPath));
            const bool ok = !into.isEmpty() && VidaverEraru::unzipLock(item.lockPath, item.password, into);
            if (!ok && !into.isEmpty())
                QDir().rmdir(into); // only when nothing was unpacked
            publish(self, [ok, into, item](VaultState& s) {
                if (!ok) {
                    s.m_context.flashFailure(QStringLiteral("Couldn't unlock ") + quoted(item.name)
                                             + QStringLiteral(" — the .zip may be missing."));
                    return;
                }
                if (s.m_services.reveal)
                    s.m_services.reveal(into);
                // The toast names the folder really made, which can be "Photos 2" when "Photos"
                // was taken.
                s.m_context.flashToast(QStringLiteral("Unlocked ") + quoted(item.name) + QStringLiteral(" into ")
                                       + quoted(QFileInfo(into).fileName()));
            });
        });
    });
}

// Works from the path alone, without needing a record, and counts as use of the list even when the
// zip turns out to be missing.
void VaultState::revealProtected(const QString& lockPath)
{
    touchRegistry();
    if (!QFileInfo::exists(lockPath)) {
        m_context.flashFailure(QStringLiteral("The locked copy is no longer at its saved location."));
        return;
    }
    if (m_services.reveal)
        m_services.reveal(lockPath);
}

void VaultState::removeProtected(const QString& lockPath, bool trashLock)
{
    // Tests the key rather than the unlocked flag, because the key is needed below to rewrite the
    // list.
    if (!m_registryKey) {
        m_context.flashFailure(QStringLiteral("Unlock the list first."));
        return;
    }
    touchRegistry();
    const std::optional<ProtectedItem> listed = listedItem(lockPath);
    // Without a record the zip's own file name stands in for the messages.
    const QString name = listed ? listed->name : QFileInfo(lockPath).fileName();
    // A missing trash service counts as a failed move. With `trashLock` false nothing is moved:
    // the zip stays on disk and only its record goes.
    if (trashLock && !(m_services.trash && m_services.trash(lockPath))) {
        // Its password may be nowhere else: the record stays.
        m_context.flashFailure(QStringLiteral("Couldn’t move the locked copy of ") + quoted(name)
                               + QStringLiteral(" to the Trash — it stays in your list."));
        return;
    }
    // The row disappears at once, ahead of the write; the rows the background update returns then
    // replace this provisional list.
    QList<ProtectedItem> rows = m_protected.rows();
    rows.removeIf([&](const ProtectedItem& r) { return r.lockPath == lockPath; });
    m_protected.show(rows);
    Q_EMIT protectedItemsChanged();
    m_context.flashToast(trashLock ? QStringLiteral("Removed ") + quoted(name)
                                         + QStringLiteral(" and trashed its locked copy")
                                   : QStringLiteral("Removed ") + quoted(name) + QStringLiteral(" from the list"));

    // Applied to the list as the file now holds it, so that records written
    // meanwhile by anyone else stay.
    const QByteArray key = *m_registryKey;
    const QString file = registryFile();
    QPointer<VaultState> self(this);
    inBackground([self, key, lockPath, file] {
        const ProtectedRegistry::Updated result = ProtectedRegistry::update(
            key,
            [lockPath](QList<ProtectedItem>& list) {
                list.removeIf([&](const ProtectedItem& r) { return r.lockPath == lockPath; });
            },
            file);
        publish(self, [key, result](VaultState& s) {
            // Showing the result after a lock would put passwords back on a locked list. The key
            // is compared as well, in case the list was locked and reopened under another one
            // meanwhile.
            if (!s.m_registryKey || *s.m_registryKey != key)
                return; // locked meanwhile
            s.m_protected.show(result.items);
            Q_EMIT s.protectedItemsChanged();
            if (!result.saved.ok)
                s.m_context.flashFailure(QStringLiteral("Couldn’t save your list of protected files."));
            else
                s.reportRegistryFile(false, result.saved.setAside);
        });
    });
}

void VaultState::copyProtectedPassword(const QString& lockPath)
{
    if (!m_registryKey) {
        m_context.flashFailure(QStringLiteral("Unlock the list first."));
        return;
    }
    const std::optional<ProtectedItem> item = listedItem(lockPath);
    if (!item || !m_services.copySecret)
        return;
    touchRegistry();
    m_services.copySecret(item->password);
    m_context.flashToast(QStringLiteral("Password copied"));
    // Each copy takes a new number, so the full wait runs from the latest one: after copies 1 and
    // 2, the first timer finds `m_copies` at 2 and does nothing, and the second clears.
    const quint64 copy = ++m_copies;
    QPointer<VaultState> self(this);
    timers().singleShot(clipboardMs, this, [self, copy] {
        // Only the last copy's wait clears; the helper leaves anything copied since.
        if (self && self->m_copies == copy && self->m_services.clearSecret)
            self->m_services.clearSecret();
    });
}
