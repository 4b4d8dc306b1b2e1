// Carrying out plans of every kind on a real tree and a real index, and
// undoing them.
#include "tests/AssistantTools/ToolsFixture.h"

#include "Model/AssistantTools/ActionJson.h"
#include "Model/AssistantTools/AssistantPackage.h"
#include "Platform/FileIdentity.h"
#include "Platform/Originals.h"
#include "Platform/SafeMove.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/NoPrograms.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/SystemUnzip.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

using ActionExecuteTest = ToolsFixture;

TEST_F(ActionExecuteTest, CopyAndItsUndo)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto r = run(tools->makePlan(AssistantActionKind::copy, {a, b}, at("dest")));
    EXPECT_EQ(r.message, QStringLiteral("Copy to folder: 2 succeeded"));
    EXPECT_EQ(r.outputs, (QStringList{at("dest/a.txt"), at("dest/b.txt")}));
    EXPECT_EQ(r.moves.size(), 2);
    EXPECT_EQ(r.sourcePaths, (QStringList{a.path, b.path}));
    EXPECT_EQ(r.actor, QStringLiteral("Ask Korvane"));
    EXPECT_TRUE(r.undoable);
    EXPECT_EQ(read(at("dest/b.txt")), "beta");
    EXPECT_EQ(read(a.path), "alpha");

    const auto undone = tools->undo(r.id);
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(undone->receipt.message, QStringLiteral("Copy to folder: 2 succeeded · Undone"));
    EXPECT_TRUE(undone->trashedInstead.isEmpty());
    EXPECT_FALSE(exists(at("dest/a.txt")));
    EXPECT_FALSE(exists(at("dest/b.txt")));
    EXPECT_TRUE(exists(a.path));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_EQ(tools->undo(r.id).error().kind, ToolError::Kind::invalidPlan);
}

TEST_F(ActionExecuteTest, UndoSendsAnEditedCopyToTheTrashInsteadOfDeletingIt)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto r = run(tools->makePlan(AssistantActionKind::copy, {a, b}, at("dest")));
    ASSERT_TRUE(writeFile(at("dest/a.txt"), "alpha, edited by the user"));

    const auto undone = tools->undo(r.id);
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(undone->trashedInstead, QStringList{at("dest/a.txt")});
    EXPECT_FALSE(exists(at("dest/a.txt")));
    EXPECT_FALSE(exists(at("dest/b.txt")));
    EXPECT_EQ(trashed(), QStringList{"a.txt"});
    EXPECT_EQ(read(home.dataHome() + "/Trash/files/a.txt"), "alpha, edited by the user");
}

TEST_F(ActionExecuteTest, MoveRenameAndTheirUndo)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto moved = run(tools->makePlan(AssistantActionKind::move, {a, b}, at("dest")));
    EXPECT_EQ(moved.message, QStringLiteral("Move to folder: 2 succeeded"));
    EXPECT_FALSE(exists(a.path));
    EXPECT_EQ(read(at("dest/a.txt")), "alpha");
    // The rows went with the files: the same rows, found where they are now.
    EXPECT_FALSE(store.fileRow(a.path).has_value());
    ASSERT_TRUE(store.fileRow(at("dest/a.txt")).has_value());
    EXPECT_EQ(store.fileRow(at("dest/a.txt"))->id, a.id);

    // The user moves one of them on; undo passes it over and still counts as done.
    ASSERT_TRUE(QFile::rename(at("dest/b.txt"), at("elsewhere.txt")));
    const auto undone = tools->undo(moved.id);
    ASSERT_TRUE(undone.ok());
    EXPECT_TRUE(undone->receipt.undone);
    EXPECT_EQ(read(a.path), "alpha");
    EXPECT_FALSE(exists(b.path));
    EXPECT_TRUE(exists(at("elsewhere.txt")));
    // Undone, a's row is back at its place; b's stays where the move left it.
    ASSERT_TRUE(store.fileRow(a.path).has_value());
    EXPECT_EQ(store.fileRow(a.path)->id, a.id);
    EXPECT_FALSE(store.fileRow(at("dest/a.txt")).has_value());
    EXPECT_TRUE(store.fileRow(at("dest/b.txt")).has_value());

    const ScannedFile c = file("src/c.txt", "gamma");
    const auto renamed = run(tools->makeRenamePlan(c, QStringLiteral("d.txt")));
    EXPECT_EQ(renamed.message, QStringLiteral("Rename file: 1 succeeded"));
    EXPECT_EQ(renamed.outputs, QStringList{at("src/d.txt")});
    ASSERT_TRUE(store.fileRow(at("src/d.txt")).has_value());
    EXPECT_EQ(store.fileRow(at("src/d.txt"))->name, QStringLiteral("d.txt"));
    EXPECT_FALSE(store.fileRow(c.path).has_value());
    ASSERT_TRUE(tools->undo(renamed.id).ok());
    EXPECT_EQ(read(c.path), "gamma");
    EXPECT_FALSE(exists(at("src/d.txt")));
    ASSERT_TRUE(store.fileRow(c.path).has_value());
    EXPECT_EQ(store.fileRow(c.path)->name, QStringLiteral("c.txt"));
}

TEST_F(ActionExecuteTest, AMoveOntoATakenPathFailsAndLeavesBothAlone)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const auto plan = tools->makePlan(AssistantActionKind::move, {a}, at("dest"));
    ASSERT_TRUE(plan.ok());
    // Someone takes the planned name after the preview.
    ASSERT_TRUE(writeFile(at("dest/a.txt"), "theirs"));
    const auto r = run(plan);
    EXPECT_EQ(r.message, QStringLiteral("Move to folder: 0 succeeded, 1 failed"));
    EXPECT_FALSE(r.undoable);
    EXPECT_EQ(read(at("dest/a.txt")), "theirs");
    EXPECT_EQ(read(a.path), "alpha");
    EXPECT_EQ(tools->undo(r.id).error().kind, ToolError::Kind::invalidPlan);
}

namespace {
int crossDevice(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}
} // namespace

TEST_F(ActionExecuteTest, ACrossDeviceMoveCopiesWithoutReplacingAnExistingTarget)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto plan = tools->makePlan(AssistantActionKind::move, {a, b}, at("dest"));
    ASSERT_TRUE(plan.ok());
    ASSERT_TRUE(writeFile(at("dest/b.txt"), "theirs"));

    const SafeMove::SystemCalls real = SafeMove::systemCalls();
    SafeMove::SystemCalls other = real;
    other.renameNoReplace = crossDevice; // as if ~/work/dest were another file system
    SafeMove::setSystemCalls(other);
    const auto r = tools->execute(plan->id, std::nullopt);
    SafeMove::setSystemCalls(real);

    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->message, QStringLiteral("Move to folder: 1 succeeded, 1 failed"));
    EXPECT_EQ(read(at("dest/a.txt")), "alpha");
    EXPECT_FALSE(exists(a.path));
    EXPECT_EQ(read(at("dest/b.txt")), "theirs");
    EXPECT_EQ(read(b.path), "beta");
}

TEST_F(ActionExecuteTest, ACrossDeviceMoveKeepsASourceThatChangedWhileItWasCopied)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto plan = tools->makePlan(AssistantActionKind::move, {a, b}, at("dest"));
    ASSERT_TRUE(plan.ok());

    const SafeMove::SystemCalls real = SafeMove::systemCalls();
    SafeMove::SystemCalls other = real;
    other.renameNoReplace = crossDevice;
    SafeMove::setSystemCalls(other);
    // b.txt is saved again (same size) after it was copied, before it goes.
    Originals::setBeforeCheck([&](Originals::Operation, const QString& path) {
        if (path != b.path)
            return;
        // Written until the change time moves (its clock ticks every few ms).
        const auto read = FileIdentity::of(path);
        do
            writeFile(path, "BETA");
        while (FileIdentity::of(path)->ctimeNs == read->ctimeNs);
    });
    const auto before = FileIdentity::of(b.path);
    const auto r = tools->execute(plan->id, std::nullopt);
    Originals::setBeforeCheck({});
    SafeMove::setSystemCalls(real);

    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->message, QStringLiteral("Move to folder: 1 succeeded, 1 failed · kept “b.txt”: it changed while it "
                                         "was being moved"));
    EXPECT_EQ(read(at("dest/a.txt")), "alpha");
    EXPECT_FALSE(exists(a.path));
    EXPECT_EQ(read(b.path), "BETA");
    EXPECT_NE(FileIdentity::of(b.path), before);
    EXPECT_FALSE(exists(at("dest/b.txt"))) << "the copy of the older bytes goes again";
}

TEST_F(ActionExecuteTest, NewFolderUndoRemovesOnlyAnEmptyFolder)
{
    const auto first = run(tools->makeNewFolderPlan(work(), QStringLiteral("Fresh")));
    EXPECT_EQ(first.message, QStringLiteral("Create folder: 1 succeeded"));
    EXPECT_TRUE(QFileInfo(at("Fresh")).isDir());
    ASSERT_TRUE(tools->undo(first.id).ok());
    EXPECT_FALSE(exists(at("Fresh")));

    const auto second = run(tools->makeNewFolderPlan(work(), QStringLiteral("Kept")));
    ASSERT_TRUE(writeFile(at("Kept/mine.txt"), "the user's"));
    const auto refused = tools->undo(second.id);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().description(), QStringLiteral("“Kept” is no longer empty, so it was left in place."));
    EXPECT_EQ(read(at("Kept/mine.txt")), "the user's");
    EXPECT_FALSE(tools->receipts().last().undone);
}

TEST_F(ActionExecuteTest, ZipAndPasswordZipAndTheirUndo)
{
    const ScannedFile a = file("src/a.txt", "alpha");
    const ScannedFile b = file("src/b.txt", "beta");
    const auto zip = run(tools->makePlan(AssistantActionKind::zip, {a, b}, at("out/plain.zip")));
    EXPECT_EQ(zip.message, QStringLiteral("Make ZIP package: 2 succeeded"));
    EXPECT_EQ(zip.outputs, QStringList{at("out/plain.zip")});
    const auto plain = MediaFixtures::unzip(at("out/plain.zip"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->entries.value("a.txt"), "alpha");
    EXPECT_FALSE(plain->encrypted);

    const auto plan = tools->makePlan(AssistantActionKind::passwordZip, {a, b}, at("out/locked.zip"));
    ASSERT_TRUE(plan.ok());
    // A short password is refused and the plan stays for a second try.
    EXPECT_EQ(tools->execute(plan->id, QStringLiteral("abc")).error(),
              ToolError::failed(QStringLiteral("Use a password of at least four characters.")));
    EXPECT_EQ(tools->execute(plan->id, std::nullopt).error().kind, ToolError::Kind::failed);
    // Written where no program can be started: the password reaches no
    // child's command line or environment.
    AssistantOperationReceipt locked;
    ASSERT_EQ(NoPrograms::run([&] { locked = run(plan, QStringLiteral("abcd")); }), NoPrograms::Outcome::ran);
    EXPECT_EQ(locked.message, QStringLiteral("Make password ZIP: 2 succeeded"));
    // The receiver's own unzip opens it with the password, and only with it.
    ASSERT_FALSE(SystemUnzip::program().isEmpty());
    const QMap<QString, QByteArray> both{{"a.txt", "alpha"}, {"b.txt", "beta"}};
    EXPECT_EQ(SystemUnzip::unpacked(at("out/locked.zip"), QStringLiteral("abcd")), both)
        << qPrintable(SystemUnzip::lastOutput());
    EXPECT_EQ(SystemUnzip::unpacked(at("out/locked.zip"), QStringLiteral("abce")), std::nullopt);
    EXPECT_EQ(SystemUnzip::unpacked(at("out/locked.zip")), std::nullopt);
    EXPECT_EQ(SystemUnzip::encryptedEntries(at("out/locked.zip")),
              (QMap<QString, bool>{{"a.txt", true}, {"b.txt", true}}));
    // Carried out once.
    EXPECT_EQ(tools->execute(plan->id, QStringLiteral("abcd")).error().kind, ToolError::Kind::invalidPlan);
    // The password is in no record.
    EXPECT_FALSE(read(FileAssistantTools::defaultJournalPath()).contains("abcd"));

    ASSERT_TRUE(tools->undo(zip.id).ok());
    ASSERT_TRUE(tools->undo(locked.id).ok());
    EXPECT_FALSE(exists(at("out/plain.zip")));
    EXPECT_FALSE(exists(at("out/locked.zip")));
}

TEST_F(ActionExecuteTest, AZipThatCannotBeWrittenFailsEveryItem)
{
    const ScannedFile a = file("src/a.txt");
    const ScannedFile b = file("src/b.txt");
    const auto plan = tools->makePlan(AssistantActionKind::zip, {a, b}, at("out/x.zip"));
    ASSERT_TRUE(plan.ok());
    QFile::remove(b.path);
    const auto r = run(plan);
    EXPECT_EQ(r.message, QStringLiteral("Make ZIP package: 0 succeeded, 2 failed"));
    EXPECT_TRUE(r.outputs.isEmpty());
    EXPECT_FALSE(r.undoable);
}

TEST_F(ActionExecuteTest, PackageHoldsCopiesManifestAndIndexRows)
{
    const ScannedFile a = file("one/a.txt", "alpha");
    const ScannedFile a2 = file("two/a.txt", "alpha two");
    const auto r = run(tools->makePlan(AssistantActionKind::korvanePackage, {a, a2}, at("out/Bundle.korvane")));
    EXPECT_EQ(r.message, QStringLiteral("Make .korvane package: 2 succeeded"));
    EXPECT_EQ(r.outputs, QStringList{at("out/Bundle.korvane")});
    EXPECT_TRUE(r.undoable);

    const auto contents = MediaFixtures::unzip(at("out/Bundle.korvane"));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->entries.value("files/a.txt"), "alpha");
    EXPECT_EQ(contents->entries.value("files/a 2.txt"), "alpha two");
    const QJsonObject manifest = QJsonDocument::fromJson(contents->entries.value("manifest.json")).object();
    EXPECT_TRUE(AssistantPackage::isAssistantPackage(manifest));
    EXPECT_EQ(manifest.value("formatVersion").toInt(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000$")
                    .match(manifest.value("createdAt").toString())
                    .hasMatch());
    const QJsonArray files = manifest.value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1].toObject().value("sourcePath").toString(), a2.path);
    EXPECT_EQ(files[1].toObject().value("storedPath").toString(), QStringLiteral("files/a 2.txt"));

    // The index subset is a database of its own with the two rows.
    const QString db = home.root() + "/subset.sqlite";
    ASSERT_TRUE(writeFile(db, contents->entries.value("korvane.sqlite")));
    EXPECT_EQ(SqliteFile::queryColumn(db, "SELECT path FROM file ORDER BY path"), (QStringList{a.path, a2.path}));
    // No work folder is left behind.
    EXPECT_TRUE(QDir::temp().entryList({"korvane-assistant-*"}, QDir::Dirs).isEmpty());

    ASSERT_TRUE(tools->undo(r.id).ok());
    EXPECT_FALSE(exists(at("out/Bundle.korvane")));
}

TEST_F(ActionExecuteTest, TrashRemovesTheRowsOfTrashedFoldersAndTheirContents)
{
    const ScannedFile dir = folder("old");
    const ScannedFile inner = file("old/inner.txt");
    const ScannedFile deeper = file("old/sub/deeper.txt");
    const ScannedFile loose = file("loose.txt");
    const ScannedFile kept = file("kept.txt");
    const auto r = run(tools->makePlan(AssistantActionKind::trash, {dir, loose}, std::nullopt));
    EXPECT_EQ(r.message, QStringLiteral("Move to Trash: 2 succeeded"));
    EXPECT_FALSE(r.undoable);
    EXPECT_EQ(r.outputs.size(), 2);
    EXPECT_EQ(trashed(), (QStringList{"loose.txt", "old"}));
    EXPECT_EQ(IndexRows::paths(store, "file"), QStringList{kept.path});
    EXPECT_EQ(tools->undo(r.id).error().kind, ToolError::Kind::invalidPlan);
    Q_UNUSED(inner);
    Q_UNUSED(deeper);
}

TEST_F(ActionExecuteTest, ShareUndoWithdrawsOnlyWhatTheShareAdded)
{
    const ScannedFile fresh = file("fresh.txt");
    const ScannedFile earlier = file("earlier.txt");
    const ScannedFile namesOnly = file("names-only.txt");
    store.setExposure(earlier.path, true);
    store.setExposure(namesOnly.path, false);

    const auto r = run(tools->makePlan(AssistantActionKind::shareAI, {fresh, earlier, namesOnly}, std::nullopt));
    EXPECT_EQ(r.message, QStringLiteral("Share with Claude / AI: 3 succeeded"));
    EXPECT_EQ(r.outputs, (QStringList{fresh.path, earlier.path, namesOnly.path}));
    EXPECT_EQ(store.exposure(fresh.path), true);
    EXPECT_EQ(store.exposure(namesOnly.path), true);

    ASSERT_TRUE(tools->undo(r.id).ok());
    EXPECT_EQ(store.exposure(fresh.path), std::nullopt);
    EXPECT_EQ(store.exposure(earlier.path), true);
    EXPECT_EQ(store.exposure(namesOnly.path), false);
}

TEST_F(ActionExecuteTest, ReorganizeWritesItsRecordAndUndoTidiesUp)
{
    const ScannedFile pdf = file("in/report.pdf", "pdf", QStringLiteral("PDF"));
    const ScannedFile txt = file("in/notes.txt", "txt", QStringLiteral("Documents"));
    const auto r = run(tools->makePlan(AssistantActionKind::reorganize, {pdf, txt}, at("in")));
    EXPECT_EQ(r.message, QStringLiteral("Organize into folders: 2 succeeded"));
    ASSERT_EQ(r.outputs.size(), 3);
    EXPECT_EQ(r.outputs[0], at("in/PDF/report.pdf"));
    EXPECT_EQ(r.outputs[2], at("in/.korvane/assistant-") + ActionJson::uuidText(r.planID) + ".json");
    const auto record = AssistantActionPlan::fromJson(QJsonDocument::fromJson(read(r.outputs[2])).object());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, r.planID);

    const auto undone = tools->undo(r.id);
    ASSERT_TRUE(undone.ok());
    EXPECT_TRUE(undone->receipt.message.endsWith(" · Undone"));
    EXPECT_EQ(read(pdf.path), "pdf");
    EXPECT_EQ(read(txt.path), "txt");
    EXPECT_FALSE(exists(at("in/PDF")));
    EXPECT_FALSE(exists(at("in/Documents")));
    EXPECT_FALSE(exists(r.outputs[2]));
    EXPECT_TRUE(QFileInfo(at("in/.korvane")).isDir());
}

TEST_F(ActionExecuteTest, APlanRunsOnceAndAProtectedPathFailsAtExecutionToo)
{
    const ScannedFile a = file("a.txt");
    const auto plan = tools->makePlan(AssistantActionKind::copy, {a}, at("dest"));
    ASSERT_TRUE(plan.ok());
    // After the preview the destination is swapped for a link into ~/.ssh.
    ASSERT_TRUE(QDir().mkpath(home.home() + "/.ssh"));
    ASSERT_TRUE(QFile::link(home.home() + "/.ssh", at("dest")));
    const auto r = run(plan);
    EXPECT_EQ(r.message, QStringLiteral("Copy to folder: 0 succeeded, 1 failed"));
    EXPECT_FALSE(exists(home.home() + "/.ssh/a.txt"));
    EXPECT_EQ(tools->execute(plan->id, std::nullopt).error().kind, ToolError::Kind::invalidPlan);
}

namespace {
FileAssistantTools* cancelTools = nullptr;
QUuid cancelPlan;
int renames = 0;
int cancelAfter = 0;
// Renames as the system does, and asks for the stop once `cancelAfter` items moved.
int renameThenCancel(const char* from, const char* to)
{
    const int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (rc == 0 && ++renames == cancelAfter)
        cancelTools->requestCancel(cancelPlan);
    return rc;
}
} // namespace

TEST_F(ActionExecuteTest, ACancelledMoveStopsBetweenItemsAndKeepsWhatIsDone)
{
    QList<ScannedFile> files;
    for (int i = 0; i < 5; ++i)
        files << file(QStringLiteral("src/%1.txt").arg(i));
    const auto plan = tools->makePlan(AssistantActionKind::move, files, at("dest"));
    ASSERT_TRUE(plan.ok());

    cancelTools = tools.get();
    cancelPlan = plan->id;
    renames = 0;
    cancelAfter = 2;
    const SafeMove::SystemCalls real = SafeMove::systemCalls();
    SafeMove::SystemCalls counting = real;
    counting.renameNoReplace = renameThenCancel;
    SafeMove::setSystemCalls(counting);
    const auto r = tools->execute(plan->id, std::nullopt);
    SafeMove::setSystemCalls(real);

    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->message, QStringLiteral("Move to folder: 2 succeeded · Cancelled"));
    EXPECT_TRUE(r->undoable);
    EXPECT_EQ(QDir(at("dest")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(at("src")).entryList(QDir::Files).size(), 3);
}
