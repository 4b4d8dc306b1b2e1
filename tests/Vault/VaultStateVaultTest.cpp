// The vault tab's operations: choosing items, building, listing, removing and
// unlocking vaults, on real files and real vaults.
#include "tests/Vault/VaultStateFixture.h"

#include "Model/Vault/RetiredVaultKeys.h"

namespace {

// Takes vaults from choosing items through building, listing, unlocking and removal, and compares
// what the user is told with what ends up on disk. Where fingerprint support matters it is set
// before make(); then a test writes files and acts on the state. What the fixture records (toasts,
// prompts, stored keys) piles up over a test, so later steps depend on earlier ones and counts
// include earlier rounds. Builds, listings and unlocks finish after the call that starts them,
// hence the waits before their results are read.
const QString fourPlus = QStringLiteral("Enter all three passwords (4+ characters each).");

} // namespace

// A path counts once, whether repeated in one call or in a later one, and a missing path gets no
// row. A file inside a chosen folder is a path of its own, so p1.jpg has a row beside Photos.
TEST_F(VaultStateTest, AddingKeepsOneEntryPerPathWithFolderSizes)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/a.txt", "12345"));
    ASSERT_TRUE(writeFile(work() + "/Photos/p1.jpg", QByteArray(300, 'x')));
    ASSERT_TRUE(writeFile(work() + "/Photos/deep/p2.jpg", QByteArray(200, 'y')));
    add({work() + "/a.txt", work() + "/Photos", work() + "/a.txt"});
    add({work() + "/Photos", work() + "/b-missing.txt", work() + "/Photos/p1.jpg"});

    const QList<EncItem> rows = state->encItemModel()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, "a.txt");
    EXPECT_EQ(rows[0].size, 5);
    EXPECT_TRUE(rows[1].isDir);
    EXPECT_EQ(rows[1].size, 500);
    EXPECT_EQ(rows[2].name, "p1.jpg");
    // The sum of the rows, 5 + 500 + 300: the bytes of p1.jpg count twice, once inside Photos and
    // once for its own row.
    EXPECT_EQ(state->encBytes(), 805);

    // The panel is the way in from the screen.
    prompter.chosen = {work() + "/a.txt"};
    state->addEncFilesPanel();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].buttons.first(), "Add to vault");
    EXPECT_EQ(prompter.asked[0].message, "Choose files or folders to encrypt");
    EXPECT_TRUE(prompter.asked[0].multiple);
    EXPECT_EQ(prompter.asked[0].pick, Prompt::Pick::filesAndFolders);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->encCount(), 3);
}

TEST_F(VaultStateTest, BuildRefusesBadInputsBeforeWritingAnything)
{
    struct Case {
        const char* what;
        QString method;
        QStringList passwords;
        QString toast;
    };
    // Two rows pin which check answers. With abc, abc, efgh the passwords are both too short and
    // repeated, and the length message has to win. The touchID row leaves them empty, so the
    // message about four characters there would mean the method was ignored.
    const QList<Case> cases = {
        {"one short", "passwords", {"abcd", "efg", "hijk"}, fourPlus},
        {"all empty", "passwords", {"", "", ""}, fourPlus},
        {"two equal", "passwords", {"abcd", "abcd", "efgh"}, "Use three different passwords."},
        {"short before equal", "passwords", {"abc", "abc", "efgh"}, fourPlus},
        {"no fingerprint", "touchID", {"", "", ""},
         QStringLiteral("Fingerprint isn’t available on this computer — use three passwords.")},
    };
    presence->biometrics = false;
    make();
    ASSERT_TRUE(writeFile(work() + "/report.pdf", "pdf"));
    add({work() + "/report.pdf"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        state->setEncMethod(c.method);
        state->setEncPasswords(c.passwords);
        state->buildVault();
        // Both halves are needed: the toast tells that the refusal came, and encrypting() being
        // false that the next case does not start while this one still runs.
        ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() && !state->encrypting(); }));
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_EQ(state->encPasswords(), c.passwords); // a refusal keeps what was typed
        EXPECT_EQ(state->encCount(), 1);
        EXPECT_TRUE(state->encStatus().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(vaultDir()));
    EXPECT_TRUE(presence->reasons.isEmpty()); // no check was asked for
    EXPECT_EQ(keys->writes, 0);

    // Nothing chosen: nothing to say.
    toasts.clear();
    state->clearEncItems();
    state->setEncPasswords({"abcd", "efgh", "ijkl"});
    state->buildVault();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty());
}

// A vault takes the base name of its item. When that name is taken a number from 2 up follows it,
// so building report.pdf twice leaves report and report 2 side by side.
TEST_F(VaultStateTest, BuildsNameVaultsAfterTheFirstItemAndNeverReplaceOne)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/report.pdf", QByteArray(2000, 'r')));
    build({work() + "/report.pdf"});
    EXPECT_TRUE(QFileInfo::exists(vaultDir() + "/report.korvanevault"));
    EXPECT_EQ(toasts.last(),
              QStringLiteral("Encrypted “report” — unlock with your three passwords. Saved to your vaults. "
                             "The originals are still where they were."));
    EXPECT_TRUE(state->encStatus().startsWith(QStringLiteral("Encrypted “report” · ")));
    EXPECT_EQ(state->encCount(), 0);
    EXPECT_EQ(state->encPasswords(), (QStringList{"", "", ""}));

    build({work() + "/report.pdf"});
    EXPECT_TRUE(QFileInfo::exists(vaultDir() + "/report 2.korvanevault"));
    EXPECT_TRUE(state->encStatus().startsWith(QStringLiteral("Encrypted “report 2” · ")));
    ASSERT_TRUE(waitUntil([&] { return state->vaultModel()->rows().size() == 2; }));
    EXPECT_EQ(vaultNames(), (QStringList{"report", "report 2"}));

    // The number always follows the given base; an empty base is "Vault".
    EXPECT_EQ(state->uniqueVaultURL("report"), vaultDir() + "/report 3.korvanevault");
    // The 2 in the base is part of the name, not a counter: report 2 is taken, so the next is
    // report 2 2 and not report 3.
    EXPECT_EQ(state->uniqueVaultURL("report 2"), vaultDir() + "/report 2 2.korvanevault");
    EXPECT_EQ(state->uniqueVaultURL(""), vaultDir() + "/Vault.korvanevault");
}

// A build that starts and then fails differs from a refused one: the item stays for another try,
// but the passwords are wiped, while a refusal leaves them in the fields.
TEST_F(VaultStateTest, FailedBuildKeepsTheItemsButNotThePasswords)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/report.pdf", "pdf"));
    // The vault folder cannot be made: a file stands where it would go.
    ASSERT_TRUE(writeFile(vaultDir(), "in the way"));
    build({work() + "/report.pdf"});
    EXPECT_EQ(toasts.last(), "Encryption failed.");
    EXPECT_EQ(state->encStatus(), "Couldn't build the vault.");
    EXPECT_EQ(state->encCount(), 1);
    EXPECT_EQ(state->encPasswords(), (QStringList{"", "", ""}));
}

// The items come back into the chosen folder with the folders they were
// sealed with, beside what is there already, which stays as it is.
TEST_F(VaultStateTest, VaultRestoresIntoTheChosenFolderAsItWasSealed)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/x/Docs/a.pdf", "the a file"));
    // build() without passwords of its own seals with alpha, bravo and charlie, the three typed
    // below. The file is sealed as Docs/a.pdf: the folder it sits in is kept, the x above it is
    // not.
    build({work() + "/x/Docs/a.pdf"});
    refresh();
    const QString vault = vaultDir() + "/a.korvanevault";
    ASSERT_EQ(vaultNames(), QStringList{"a"});
    EXPECT_EQ(state->vaultModel()->rows()[0].method, "pw");
    EXPECT_EQ(state->vaultModel()->rows()[0].files, 1);

    state->openVault(vault);
    EXPECT_EQ(state->unlockVaultPath(), vault);
    EXPECT_EQ(state->unlockVaultName(), "a");
    state->setUnlockPassword(0, "alpha");
    state->setUnlockPassword(1, "bravo");
    state->setUnlockPassword(2, "charlie");

    // The chosen folder already holds a Docs folder, with a file of the same name.
    const QString into = work() + "/restore";
    ASSERT_TRUE(writeFile(into + "/Docs/keep.txt", "mine"));
    ASSERT_TRUE(writeFile(into + "/Docs/a.pdf", "my own a"));
    prompter.folder = into;
    const int panelsBefore = prompter.panels();
    state->confirmUnlock();
    // The sheet closes at once while the check runs on. unlocking() stays true from here through
    // the folder question and is false by the time the result is toasted.
    EXPECT_TRUE(state->unlockVaultPath().isEmpty());
    EXPECT_TRUE(state->unlocking()) << "the passwords are being checked";
    // The folder is asked for once the passwords proved right.
    ASSERT_TRUE(waitUntil([&] { return prompter.panels() > panelsBefore; }, 60000));
    const Prompt& panel = prompter.asked.last();
    EXPECT_EQ(panel.folder, vaultDir()) << "the panel starts beside the vault";
    EXPECT_EQ(panel.buttons.first(), "Decrypt Here");
    EXPECT_EQ(panel.message, QStringLiteral("Where should the contents of “a” be restored to?"));
    EXPECT_EQ(panel.pick, Prompt::Pick::folders);
    EXPECT_TRUE(panel.createFolders);
    EXPECT_TRUE(state->unlocking());
    ASSERT_TRUE(nextToast());

    EXPECT_FALSE(state->unlocking());
    EXPECT_EQ(toasts.last(), QStringLiteral("Unlocked “a”"));
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"", "", ""})) << "unlocked: the passwords are forgotten";
    EXPECT_EQ(QDir(into).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Docs"});
    // The two Docs folders are merged and just the clashing file is renamed, with the number
    // before the extension: a.pdf from the vault becomes a 2.pdf.
    EXPECT_EQ(QDir(into + "/Docs").entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name),
              (QStringList{"a 2.pdf", "a.pdf", "keep.txt"}));
    EXPECT_EQ(read(into + "/Docs/a 2.pdf"), "the a file");
    EXPECT_EQ(read(into + "/Docs/a.pdf"), "my own a");
    EXPECT_EQ(read(into + "/Docs/keep.txt"), "mine");
    EXPECT_EQ(revealed, QStringList{into});

    // Into an empty folder it restores as Docs/a.pdf and nothing else.
    state->openVault(vault);
    state->setUnlockPasswords({"alpha", "bravo", "charlie"});
    const QString fresh = work() + "/fresh";
    QDir().mkpath(fresh);
    prompter.folder = fresh;
    state->confirmUnlock();
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Unlocked “a”"));
    EXPECT_EQ(QDir(fresh).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Docs"});
    EXPECT_EQ(read(fresh + "/Docs/a.pdf"), "the a file");
}

TEST_F(VaultStateTest, UnlockSheetChecksFieldsAndWrongPasswordsSaySo)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/notes.txt", "notes"));
    build({work() + "/notes.txt"});
    refresh();
    const QString vault = vaultDir() + "/notes.korvanevault";
    state->openVault(vault);

    // One empty field: the sheet stays with what was typed.
    state->setUnlockPasswords({"x", "", "z"});
    toasts.clear();
    state->confirmUnlock();
    EXPECT_EQ(toasts, QStringList{"Enter all three passwords."});
    EXPECT_EQ(state->unlockError(), "Enter all three passwords.") << "said in the sheet too";
    EXPECT_EQ(state->unlockVaultPath(), vault);
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"x", "", "z"}));
    EXPECT_EQ(prompter.panels(), 0);

    // Cancelling the folder panel after the right passwords: nothing more happens.
    state->setUnlockPasswords({"alpha", "bravo", "charlie"});
    prompter.folder.clear();
    state->confirmUnlock();
    ASSERT_TRUE(waitUntil([&] { return prompter.panels() == 1 && !state->unlocking(); }, 20000));
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"", "", ""})) << "given up: the passwords are forgotten";

    // Wrong passwords are told as such before any folder is asked for, and
    // leave nothing behind.
    state->openVault(vault);
    state->setUnlockPasswords({"x", "y", "z"});
    const QString into = work() + "/restore";
    QDir().mkpath(into);
    prompter.folder = into;
    state->confirmUnlock();
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Wrong password(s) — couldn't unlock “notes”."));
    EXPECT_EQ(prompter.panels(), 1) << "no folder was asked for with wrong passwords";
    EXPECT_TRUE(QDir(into).isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
    // The sheet is back with the three typed passwords, to mend the wrong
    // one, saying why.
    EXPECT_EQ(state->unlockVaultPath(), vault);
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(state->unlockError(), QStringLiteral("Wrong password(s) — couldn't unlock “notes”."));

    // The right passwords, a folder that cannot be written into: the
    // passwords were right, so that is not what is said; the sheet is back
    // with them, to choose another folder.
    state->setUnlockPasswords({"alpha", "bravo", "charlie"});
    ASSERT_TRUE(writeFile(work() + "/a-file", "in the way"));
    prompter.folder = work() + "/a-file/Restore";
    state->confirmUnlock();
    EXPECT_EQ(state->unlockError(), "") << "a new attempt starts with nothing to say";
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't restore “notes” into “Restore”."));
    EXPECT_EQ(state->unlockVaultPath(), vault);
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"alpha", "bravo", "charlie"}));
    EXPECT_EQ(state->unlockError(), toasts.last());
    // Opening the sheet anew says nothing of the last attempt.
    state->openVault(vault);
    EXPECT_EQ(state->unlockError(), "");
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"", "", ""}));

    // Dismissing the sheet forgets the typed passwords as well.
    state->openVault(vault);
    state->setUnlockPasswords({"typed", "", ""});
    state->confirmUnlock();
    state->dismissUnlock();
    EXPECT_TRUE(state->unlockVaultPath().isEmpty());
    EXPECT_EQ(state->unlockPasswords(), (QStringList{"", "", ""}));
    EXPECT_EQ(state->unlockError(), "");
}

// A row needs a file name ending in exactly .korvanevault. Readable content is not required: a
// damaged vault is listed with method ? and no files, so the user can still see it and its size.
TEST_F(VaultStateTest, ListingKeepsExactExtensionAndShowsDamagedVaults)
{
    make();
    ASSERT_TRUE(writeFile(work() + "/b.txt", "b"));
    build({work() + "/b.txt"});
    ASSERT_TRUE(writeFile(vaultDir() + "/Damaged.korvanevault", "not a vault at all"));
    // A byte-for-byte copy of a real vault, so the capital letters in its ending are the one thing
    // that can keep it off the list.
    ASSERT_TRUE(writeFile(vaultDir() + "/caps.KORVANEVAULT", read(vaultDir() + "/b.korvanevault")));
    ASSERT_TRUE(writeFile(vaultDir() + "/notes.txt", "x"));
    ASSERT_TRUE(writeFile(vaultDir() + "/alpha.korvanevault.bak", "x"));
    refresh();

    const QList<VaultInfo> rows = state->vaultModel()->rows();
    // The order ignores case: b comes before Damaged, although a capital D sorts before a small b
    // by character code.
    ASSERT_EQ(vaultNames(), (QStringList{"b", "Damaged"}));
    EXPECT_EQ(rows[1].method, "?");
    EXPECT_EQ(rows[1].files, 0);
    EXPECT_EQ(rows[1].size, 18);
    EXPECT_EQ(rows[0].method, "pw");

    // A damaged vault asks for passwords like any other.
    state->openVault(rows[1].path);
    EXPECT_EQ(state->unlockVaultPath(), rows[1].path);

    // A folder that cannot be listed lists nothing.
    QDir(vaultDir()).removeRecursively();
    refresh();
    EXPECT_TRUE(vaultNames().isEmpty());
}

// A vault sealed without passwords is opened by the presence check, so openVault() goes straight
// to unlocking and the sheet's path stays empty.
TEST_F(VaultStateTest, FingerprintVaultOpensWithoutTheSheet)
{
    presence->biometrics = true;
    make();
    ASSERT_TRUE(writeFile(work() + "/Photos/p.jpg", "jpg"));
    build({work() + "/Photos"}, {});
    EXPECT_EQ(toasts.last(),
              QStringLiteral("Encrypted “Photos” — unlock with your fingerprint. Saved to your vaults. "
                             "The originals are still where they were."));
    refresh();
    ASSERT_EQ(state->vaultModel()->rows().size(), 1);
    EXPECT_EQ(state->vaultModel()->rows()[0].method, "bio");

    // The folder has to be set before openVault(), because no confirmUnlock() follows that would
    // give another chance.
    prompter.folder = work() + "/out";
    QDir().mkpath(prompter.folder);
    state->openVault(vaultDir() + "/Photos.korvanevault");
    EXPECT_TRUE(state->unlockVaultPath().isEmpty());
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Unlocked “Photos”"));
    // A single folder keeps its parent folder in its member name.
    EXPECT_EQ(read(work() + "/out/work/Photos/p.jpg"), "jpg");
    EXPECT_EQ(QDir(work() + "/out").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"work"});

    // A refused fingerprint: the message names no passwords.
    presence->answer = false;
    state->openVault(vaultDir() + "/Photos.korvanevault");
    ASSERT_TRUE(nextToast());
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't unlock “Photos”."));
}

// The key outlives the vault's move to the Trash, since a vault put back without it could not be
// opened. A note in the settings remembers the key meanwhile, and a listing that finds the vault
// gone from both places deletes key and note together.
TEST_F(VaultStateTest, RemovingAFingerprintVaultKeepsItsKeyUntilTheTrashLetsGo)
{
    presence->biometrics = true;
    make();
    ASSERT_TRUE(writeFile(work() + "/secret.txt", "s"));
    build({work() + "/secret.txt"}, {});
    refresh();
    const QString vault = vaultDir() + "/secret.korvanevault";
    ASSERT_EQ(keys->keys.size(), 1);

    // Declined: nothing moves.
    prompter.confirm = false;
    state->removeVaultEntry(vault);
    // A reference into the list of prompts: read it before another prompt is added, which may move
    // the entries.
    const Prompt& alert = prompter.asked.last();
    EXPECT_EQ(alert.title, QStringLiteral("Move “secret” to the Trash?"));
    EXPECT_EQ(alert.buttons, (QStringList{"Move to Trash", "Cancel"}));
    EXPECT_TRUE(alert.warning);
    EXPECT_TRUE(alert.message.contains("fingerprint key is kept while the vault is in the Trash"));
    EXPECT_TRUE(QFileInfo::exists(vault));

    // Confirmed: the vault goes to the Trash and its key stays.
    prompter.confirm = true;
    // Taken before the removal, because the removal brings on a listing of its own and the wait
    // below has to notice that one.
    const int before = vaultLists;
    state->removeVaultEntry(vault);
    EXPECT_EQ(toasts.last(), QStringLiteral("Moved “secret” to the Trash"));
    ASSERT_TRUE(waitUntil([&] { return vaultLists > before; }));
    EXPECT_FALSE(QFileInfo::exists(vault));
    EXPECT_TRUE(vaultNames().isEmpty());
    EXPECT_EQ(keys->keys.size(), 1);
    refresh();
    EXPECT_EQ(keys->keys.size(), 1);
    EXPECT_EQ(RetiredVaultKeys::read(settings).size(), 1);

    // The Trash is emptied: the key goes at the next listing, and so does the note.
    ASSERT_TRUE(QDir(trashDir()).removeRecursively());
    refresh();
    EXPECT_TRUE(keys->keys.isEmpty());
    EXPECT_TRUE(RetiredVaultKeys::read(settings).isEmpty());
}

// Covers a move that fails and a vault brought back after a move that worked. In both the vault
// ends up at its old path, so its key has to stay and no note may remain in the settings.
TEST_F(VaultStateTest, VaultPutBackFromTheTrashOrNeverMovedKeepsItsKey)
{
    presence->biometrics = true;
    make();
    ASSERT_TRUE(writeFile(work() + "/secret.txt", "s"));
    build({work() + "/secret.txt"}, {});
    refresh();
    const QString vault = vaultDir() + "/secret.korvanevault";

    // The move fails: the vault stays listed, with its key.
    trashWorks = false;
    state->removeVaultEntry(vault);
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn’t move “secret” to the Trash."));
    refresh();
    EXPECT_EQ(vaultNames(), QStringList{"secret"});
    EXPECT_EQ(keys->keys.size(), 1);
    EXPECT_TRUE(RetiredVaultKeys::read(settings).isEmpty());

    // Moved, then put back by hand: it still opens later.
    trashWorks = true;
    state->removeVaultEntry(vault);
    refresh();
    // The name in the Trash is read from the folder, not assumed, since a trash may store a file
    // under another name.
    const QStringList trashed = QDir(trashDir() + "/files").entryList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    ASSERT_TRUE(QFile::rename(trashDir() + "/files/" + trashed[0], vault));
    QDir(trashDir()).removeRecursively();
    // The listing now finds the Trash empty but the vault back at its old path. That the vault is
    // there decides: the key stays and the note is dropped, whereas in the test above the same
    // empty Trash cost the key.
    refresh();
    EXPECT_EQ(vaultNames(), QStringList{"secret"});
    EXPECT_EQ(keys->keys.size(), 1);
    EXPECT_TRUE(RetiredVaultKeys::read(settings).isEmpty());
}
