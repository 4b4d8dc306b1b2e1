// Quick lock and the protected list: password zips beside the items, the
// list behind the owner check, its removals, its auto-lock and copied passwords.
#include "tests/Vault/VaultStateFixture.h"

#include "Model/Vault/ZipLock.h"
#include "tests/support/SystemUnzip.h"

#include <QScopeGuard>

namespace {

const QString saveReason = QStringLiteral("Save the password for your protected files");

ProtectedItem record(const QString& name, const QString& lockPath, const QString& password = "pw-1234")
{
    return ProtectedItem{name, "/elsewhere/" + name, lockPath, false, QDateTime::currentDateTimeUtc(), password};
}

} // namespace

TEST_F(VaultStateTest, QuickLockRefusesAShortPasswordBeforeAnyPanel)
{
    make();
    state->setQuickPassword("abc");
    state->quickLock(false);
    EXPECT_EQ(toasts, QStringList{"Enter a password (4+ characters) first."});
    EXPECT_EQ(prompter.panels(), 0);
    EXPECT_EQ(state->quickPassword(), "abc");
    EXPECT_FALSE(state->quickLocking());
}

TEST_F(VaultStateTest, QuickLockWritesAFreeZipAndRecordsIt)
{
    make();
    const QString item = work() + "/report.pdf";
    ASSERT_TRUE(writeFile(item, "the report"));
    ASSERT_TRUE(writeFile(work() + "/report.zip", "someone else's zip"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {item};
    state->quickLock(false);

    const Prompt& panel = prompter.asked.last();
    EXPECT_EQ(panel.buttons.first(), "Lock");
    EXPECT_EQ(panel.message, "Choose files to password-protect");
    EXPECT_EQ(panel.pick, Prompt::Pick::files);
    EXPECT_TRUE(panel.multiple);
    EXPECT_TRUE(state->quickLocking());
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Locking 1 item…"));
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));

    // No key yet: one is made without asking, and the list opens.
    EXPECT_TRUE(presence->ownerReasons.isEmpty());
    EXPECT_TRUE(state->registryUnlocked());
    EXPECT_EQ(read(work() + "/report.zip"), "someone else's zip");
    ASSERT_EQ(shownItems().size(), 1);
    const ProtectedItem made = shownItems()[0];
    EXPECT_EQ(made.lockPath, work() + "/report 2.zip");
    EXPECT_EQ(made.name, "report.pdf");
    EXPECT_EQ(made.originalPath, item);
    EXPECT_EQ(made.password, "s3cret");
    EXPECT_FALSE(made.isDir);
    EXPECT_EQ(lockPaths(stored()), lockPaths(shownItems()));
    EXPECT_TRUE(state->quickPassword().isEmpty());
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Locked 1 item — password saved to your list."));
    EXPECT_EQ(toasts.last(),
              QStringLiteral("Locked 1 item — a password-protected .zip is saved beside each original."));

    // The zip opens with the password and holds the item, in Korvane and in
    // the receiver's own unzip, which no other password opens.
    const QString out = work() + "/check";
    ASSERT_TRUE(VidaverEraru::unzipLock(made.lockPath, "s3cret", out));
    EXPECT_EQ(read(out + "/report.pdf"), "the report");
    ASSERT_FALSE(SystemUnzip::program().isEmpty());
    EXPECT_EQ(SystemUnzip::unpacked(made.lockPath, "s3cret"), (QMap<QString, QByteArray>{{"report.pdf", "the report"}}))
        << qPrintable(SystemUnzip::lastOutput());
    EXPECT_EQ(SystemUnzip::unpacked(made.lockPath, "s3cred"), std::nullopt);
    EXPECT_EQ(SystemUnzip::unpacked(made.lockPath), std::nullopt);
}

TEST_F(VaultStateTest, QuickLockCountsOnlyTheItemsLocked)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/Folder A/a.txt", "a"));
    state->setQuickPassword("s3cret");
    // The second folder is gone by the time the lock runs.
    prompter.chosen = {work() + "/Folder A", work() + "/Folder B"};
    state->quickLock(true);
    EXPECT_EQ(prompter.asked.last().message, "Choose folders to password-protect");
    EXPECT_EQ(prompter.asked.last().pick, Prompt::Pick::folders);
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Locking 2 items…"));
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Locked 1 item — password saved to your list."));
    ASSERT_EQ(shownItems().size(), 1);
    EXPECT_TRUE(shownItems()[0].isDir);
    EXPECT_EQ(shownItems()[0].lockPath, work() + "/Folder A.zip");

    // Nothing locked at all.
    state->setQuickPassword("s3cret");
    prompter.chosen = {work() + "/Folder B"};
    state->quickLock(true);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Couldn't lock — is the folder writable?"));
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't lock the selected item(s)."));
    EXPECT_EQ(shownItems().size(), 1);
}

TEST_F(VaultStateTest, QuickLockNeverSaysThePasswordWasSavedWhenItWasNot)
{
    // The list's folder cannot be made: a file stands in its place.
    ASSERT_TRUE(writeFile(work() + "/blocker", "x"));
    registryFile = work() + "/blocker/protected.registry";
    make();
    ASSERT_TRUE(writeFile(work() + "/a.txt", "a"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {work() + "/a.txt"};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    EXPECT_TRUE(QFileInfo::exists(work() + "/a.zip"));
    EXPECT_EQ(state->quickStatus(), QStringLiteral("Locked 1 item — the password couldn’t be saved to your list."));
    EXPECT_FALSE(toasts.last().contains("saved beside"));
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("couldn’t be saved")));
    EXPECT_TRUE(shownItems().isEmpty());
}

TEST_F(VaultStateTest, QuickLockWithADeclinedOwnerCheckWritesNothing)
{
    make();
    keys->keys.insert(QString::fromLatin1(ProtectedRegistry::keyAccount), QByteArray(32, 'k'));
    presence->answer = false;
    const QString item = work() + "/report.pdf";
    ASSERT_TRUE(writeFile(item, "the report"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {item};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));

    EXPECT_EQ(presence->ownerReasons, QStringList{saveReason});
    EXPECT_EQ(toasts.last(), QStringLiteral("Confirm it’s you to save the password."));
    EXPECT_EQ(QDir(work()).entryList(QDir::Files), QStringList{"report.pdf"});
    EXPECT_FALSE(QFileInfo::exists(registry()));
    EXPECT_FALSE(state->registryUnlocked());
    EXPECT_TRUE(state->quickStatus().isEmpty());
    // The password is still there to try again.
    EXPECT_EQ(state->quickPassword(), "s3cret");
}

// No key for the list because of the keyring (it cannot be asked, keeps no
// new key, or gives back no stored one after the check): nothing is locked,
// which the status and the failure say as a keyring's trouble, not as a
// check to be confirmed; the password stays typed.
TEST_F(VaultStateTest, QuickLockWithoutAKeyringSaysSoAndKeepsThePassword)
{
    const QString account = QString::fromLatin1(ProtectedRegistry::keyAccount);
    const struct Case {
        const char* what;
        std::function<void(MemoryKeyStore&)> arrange;
        QStringList checks;
    } cases[] = {
        {"unreachable", [](MemoryKeyStore& k) { k.unreachable = true; }, {}},
        {"keeps no key", [](MemoryKeyStore& k) { k.failWrites = true; }, {}},
        {"gives back nothing", [&](MemoryKeyStore& k) { k.keys.insert(account, QByteArray(5, 'k')); }, {saveReason}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys = std::make_shared<MemoryKeyStore>();
        presence = std::make_shared<ScriptedPresence>();
        c.arrange(*keys);
        make();
        const QString item = work() + "/report.pdf";
        ASSERT_TRUE(writeFile(item, "the report"));
        state->setQuickPassword("s3cret");
        prompter.chosen = {item};
        state->quickLock(false);
        ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));

        EXPECT_EQ(presence->ownerReasons, c.checks);
        EXPECT_EQ(QDir(work()).entryList(QDir::Files), QStringList{"report.pdf"});
        EXPECT_FALSE(QFileInfo::exists(registry()));
        EXPECT_FALSE(state->registryUnlocked());
        EXPECT_EQ(state->quickStatus(), QStringLiteral("Nothing locked — the keyring couldn’t save the password."));
        ASSERT_FALSE(toasts.isEmpty());
        EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("Nothing was locked: the password couldn’t be saved")))
            << toasts.last().toStdString();
        EXPECT_EQ(state->quickPassword(), "s3cret");
    }
}

TEST_F(VaultStateTest, UnlockingTheListNeedsTheOwner)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/a.txt", "a"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {work() + "/a.txt"};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    state->lockRegistry();
    EXPECT_FALSE(state->registryUnlocked());
    EXPECT_TRUE(shownItems().isEmpty());

    // While the check runs (a wrong password takes the system seconds to
    // refuse) the list says it is opening; asking again then asks nothing more.
    presence->holding = true;
    // However the test ends, no check is left waiting.
    const auto unhold = qScopeGuard([p = presence] {
        p->holding = false;
        p->letGo.release(8);
    });
    presence->answer = false;
    state->unlockRegistry();
    EXPECT_TRUE(state->registryOpening());
    state->unlockRegistry();
    presence->letGo.release();
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Confirm it’s you to view your protected files."));
    EXPECT_FALSE(state->registryUnlocked());
    EXPECT_FALSE(state->registryOpening());
    EXPECT_EQ(presence->ownerReasons.size(), 1);

    presence->answer = true;
    state->unlockRegistry();
    EXPECT_TRUE(state->registryOpening());
    presence->letGo.release();
    ASSERT_TRUE(waitUntil([&] { return state->registryUnlocked(); }));
    EXPECT_FALSE(state->registryOpening());
    EXPECT_EQ(presence->ownerReasons.last(), "View your protected files & their passwords");
    ASSERT_EQ(shownItems().size(), 1);
    EXPECT_EQ(shownItems()[0].lockPath, work() + "/a.zip");
}

TEST_F(VaultStateTest, AListThatDoesNotOpenIsKeptAsideAndSaid)
{
    make();
    // A list written under a key that is no longer in the keyring.
    ASSERT_TRUE(ProtectedRegistry::save({record("old.txt", "/somewhere/old.zip")}, QByteArray(32, 'o'), registry()).ok);
    const QByteArray before = read(registry());
    unlockList();
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("Your list of protected files couldn’t be opened with this key")));
    EXPECT_EQ(read(registry()), before); // opening writes nothing

    ASSERT_TRUE(writeFile(work() + "/a.txt", "a"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {work() + "/a.txt"};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("it was kept aside as “")));
    // The old file is still somewhere, whole.
    const QDir data(QFileInfo(registry()).path());
    const QStringList files = data.entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(std::any_of(files.cbegin(), files.cend(),
                            [&](const QString& f) { return f != "protected.registry" && read(data.filePath(f)) == before; }))
        << files.join(", ").toStdString();
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(VaultStateTest, RemovingFromTheListNeedsItOpenAndKeepsOthersRecords)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(work() + "/b.txt", "b"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {work() + "/a.txt", work() + "/b.txt"};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    ASSERT_EQ(shownItems().size(), 2);
    EXPECT_EQ(shownItems()[0].name, "b.txt"); // newest first
    const QString aZip = work() + "/a.zip";
    const QString bZip = work() + "/b.zip";

    // Locked: nothing changes.
    state->lockRegistry();
    const QByteArray file = read(registry());
    state->removeProtected(aZip, false);
    EXPECT_EQ(toasts.last(), "Unlock the list first.");
    EXPECT_EQ(read(registry()), file);

    // Another feature records a zip after the list was opened.
    unlockList();
    const QByteArray key = *keys->read(QString::fromLatin1(ProtectedRegistry::keyAccount));
    ProtectedRegistry::update(key, [](QList<ProtectedItem>& l) { l.prepend(record("c.txt", "/elsewhere/c.zip")); },
                              registry());

    state->removeProtected(aZip, false);
    EXPECT_EQ(toasts.last(), QStringLiteral("Removed “a.txt” from the list"));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
    QStringList kept;
    for (const ProtectedItem& r : stored())
        kept << r.name;
    EXPECT_EQ(kept, (QStringList{"c.txt", "b.txt"}));
    ASSERT_TRUE(waitUntil([&] { return shownItems().size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(aZip)); // without trashLock the zip stays

    // The zip cannot go to the Trash: its record stays.
    trashWorks = false;
    state->removeProtected(bZip, true);
    EXPECT_EQ(toasts.last(),
              QStringLiteral("Couldn’t move the locked copy of “b.txt” to the Trash — it stays in your list."));
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(shownItems().size(), 2);

    trashWorks = true;
    state->removeProtected(bZip, true);
    EXPECT_EQ(toasts.last(), QStringLiteral("Removed “b.txt” and trashed its locked copy"));
    EXPECT_FALSE(QFileInfo::exists(bZip));
    EXPECT_TRUE(QFileInfo::exists(work() + "/b.txt")); // the original is never touched
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
}

TEST_F(VaultStateTest, ProtectedRowsOpenIntoANewFolderAndRevealTheirZip)
{
    make();
    const QString item = work() + "/report.pdf";
    ASSERT_TRUE(writeFile(item, "the report"));
    state->setQuickPassword("s3cret");
    prompter.chosen = {item};
    state->quickLock(false);
    ASSERT_TRUE(waitUntil([&] { return !state->quickLocking(); }));
    const QString zip = work() + "/report.zip";

    // Unlocking next to the original writes a new folder, never over the original.
    ASSERT_TRUE(writeFile(item, "edited since"));
    prompter.chosen.clear();
    prompter.folder = work();
    state->openProtected(zip);
    EXPECT_EQ(prompter.asked.last().buttons.first(), "Unlock Here");
    EXPECT_EQ(prompter.asked.last().message, QStringLiteral("Where should “report.pdf” be unlocked to?"));
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Unlocked “report.pdf” into “report”"));
    EXPECT_EQ(read(work() + "/report/report.pdf"), "the report");
    EXPECT_EQ(read(item), "edited since");
    EXPECT_EQ(revealed.last(), work() + "/report");

    state->revealProtected(zip);
    EXPECT_EQ(revealed.last(), zip);

    QFile::remove(zip);
    state->revealProtected(zip);
    EXPECT_EQ(toasts.last(), QStringLiteral("The locked copy is no longer at its saved location."));
    state->openProtected(zip);
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't unlock “report.pdf” — the .zip may be missing."));
    EXPECT_FALSE(QFileInfo::exists(work() + "/report 2"));
}

TEST_F(VaultStateTest, TheListLocksItselfAfterFiveMinutesUnused)
{
    make();
    unlockList();
    timers->advance(VaultState::autoLockMs - 1000);
    state->touchRegistry();
    timers->advance(VaultState::autoLockMs - 1000);
    EXPECT_TRUE(state->registryUnlocked());

    timers->advance(1000);
    EXPECT_FALSE(state->registryUnlocked());
    state->removeProtected("/elsewhere/x.zip", false);
    EXPECT_EQ(toasts.last(), "Unlock the list first.");

    // Locking by hand drops the wait as well.
    unlockList();
    state->lockRegistry();
    unlockList();
    timers->advance(VaultState::autoLockMs - 1);
    EXPECT_TRUE(state->registryUnlocked());
}

TEST_F(VaultStateTest, ACopiedPasswordLeavesTheClipboardAfter45Seconds)
{
    make();
    recordFirst({record("a.txt", "/elsewhere/a.zip", "first-pw"), record("b.txt", "/elsewhere/b.zip", "second-pw")});
    state->copyProtectedPassword("/elsewhere/a.zip");
    EXPECT_EQ(clipboard, "first-pw");
    EXPECT_EQ(toasts.last(), "Password copied");
    timers->advance(30 * 1000);
    state->copyProtectedPassword("/elsewhere/b.zip");
    EXPECT_EQ(clipboard, "second-pw");

    // The first copy's wait ends without taking the second one off.
    timers->advance(15 * 1000);
    EXPECT_EQ(clipboard, "second-pw");
    EXPECT_EQ(clears, 0);
    timers->advance(30 * 1000);
    EXPECT_TRUE(clipboard.isEmpty());
    EXPECT_EQ(clears, 1);

    state->lockRegistry();
    state->copyProtectedPassword("/elsewhere/a.zip");
    EXPECT_EQ(toasts.last(), "Unlock the list first.");
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(VaultStateTest, RecordingFromElsewhereGoesThroughTheList)
{
    make();
    keys->keys.insert(QString::fromLatin1(ProtectedRegistry::keyAccount), QByteArray(32, 'k'));
    ASSERT_TRUE(ProtectedRegistry::save({record("a.txt", "/elsewhere/a.zip", "old")}, QByteArray(32, 'k'), registry()).ok);

    // Declined: nothing is written and the caller hears so.
    presence->answer = false;
    std::optional<bool> saved;
    state->recordProtected({record("b.txt", "/elsewhere/b.zip")}, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(stored().size(), 1);

    presence->answer = true;
    saved.reset();
    state->recordProtected({record("b.txt", "/elsewhere/b.zip"), record("a.txt", "/elsewhere/a.zip", "new")},
                           [&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(presence->ownerReasons.last(), saveReason);
    EXPECT_TRUE(state->registryUnlocked());
    ASSERT_EQ(shownItems().size(), 2);
    EXPECT_EQ(shownItems()[0].lockPath, "/elsewhere/a.zip");
    EXPECT_EQ(shownItems()[0].password, "new");
    EXPECT_EQ(shownItems()[1].lockPath, "/elsewhere/b.zip");
    EXPECT_EQ(lockPaths(stored()), lockPaths(shownItems()));
}
