// Every operation that removes an original after copying it, run for real
// (real tar/zstd, the real Trash of a temporary home, a real index store)
// with the original changed between the read and the removal: new bytes at
// the same size, with the old modification time put back, so that only the
// change time tells. Each must keep the original and name it. The table is
// held against the list of operations the one check knows, so a removing
// operation added there without a row here fails.
#include "Model/FileActions/SelectionJobs.h"
#include "Model/Drive/CompressText.h"
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/FolderArchive.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/FileIdentity.h"
#include "Platform/Originals.h"
#include "Platform/SafeMove.h"
#include "tests/Drive/CompressFixture.h"
#include "tests/Drive/DriveTree.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Overwrites `file` in place with other bytes of the same length and puts its
// old access and modification times back. Written again until the change
// time has moved: the kernel stamps it from a clock that ticks every few
// milliseconds, and a real editor's save comes later than that anyway.
QByteArray rewriteKeepingTimes(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat before {};
    if (::lstat(path.constData(), &before) != 0)
        return {};
    QByteArray bytes = DriveTree::get(file);
    for (char& c : bytes)
        c = c == 'Z' ? 'Y' : 'Z';
    struct stat after {};
    do {
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
            return {};
        ::close(fd);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
        ::lstat(path.constData(), &after);
    } while (sameTime(after.st_ctim, before.st_ctim));
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_TRUE(sameTime(after.st_mtim, before.st_mtim));
    return bytes;
}

// Records which operations asked the check, and rewrites each original (every
// file of a folder) right before the comparison.
struct Editor {
    QMutex lock;
    QList<Originals::Operation> asked;
    QStringList originals; // the paths the check was asked about
    QMap<QString, QByteArray> edited; // file → the bytes it holds now

    Editor()
    {
        Originals::setBeforeCheck([this](Originals::Operation op, const QString& path) {
            QMutexLocker locked(&lock);
            asked << op;
            originals << path;
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
                QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QString file = it.next();
                    edited.insert(file, rewriteKeepingTimes(file));
                }
            } else {
                edited.insert(path, rewriteKeepingTimes(path));
            }
        });
    }
    ~Editor() { Originals::setBeforeCheck({}); }
};

class OriginalsGateTest : public CompressTest {
public:
    QString trashFiles() const { return home.dataHome() + QStringLiteral("/Trash/files"); }
    QStringList inTrash() const { return QDir(trashFiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Each operation run on its own originals; gives what its result says.
    QString glacier()
    {
        const QString drive = home.root() + "/Backup";
        DriveTree::put(drive + "/Docs/a.txt", QByteArray(4000, 'a'));
        DriveTree::put(drive + "/Docs/Sub/b.txt", QByteArray(3000, 'b'));
        DriveTree::put(drive + "/loose.txt", QByteArray(2000, 'l'));
        DriveGlacierRun::Hooks hooks;
        // The real Trash, as the app runs it: the batch's records are
        // written before the check, and the kept originals' go again.
        const DriveGlacierRun::Result r = DriveGlacierRun::run(drive, tools, hooks);
        EXPECT_TRUE(QDir(home.dataHome() + "/Trash/info").isEmpty() || !QFileInfo::exists(home.dataHome() + "/Trash/info"))
            << "no record is left for an original that stayed";
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        QStringList changed = r.changed;
        changed.sort();
        EXPECT_EQ(changed, QStringList({drive + "/Docs", drive + "/loose.txt"}));
        EXPECT_EQ(r.done, 2);
        // The record on the drive no longer points at the older bytes.
        for (const DriveManifest::Archive& a : DriveManifestStore::load(drive).archives)
            EXPECT_TRUE(a.entries.isEmpty()) << a.label.toStdString();
        QStringList said;
        for (const GlacierLeftOut& l : r.leftOut)
            said << l.path + ": " + l.reason;
        return said.join("\n");
    }

    QString compress()
    {
        const ScannedFile a = textFile("a.csv");
        CompressState& c = make();
        c.runCompress({a}, Compressor::Codec::zstd);
        finish();
        EXPECT_FALSE(QFileInfo::exists(a.path + ".zst"));
        EXPECT_TRUE(openStore().fileRow(a.path).has_value());
        return c.compressStatus();
    }

    QString folderArchive()
    {
        const QString source = home.root() + "/Projects/Old";
        DriveTree::put(source + "/a.txt", QByteArray(20000, 'a'));
        indexed(source + "/a.txt", QByteArray(20000, 'a'));
        CompressState& c = make();
        prompter.folder = home.root() + "/chosen";
        QDir().mkpath(prompter.folder);
        prompter.confirm = true;
        bool answered = false, ok = true;
        QObject::connect(&c, &CompressState::archivedFolderTrashed, [&](const QString&, bool went) {
            answered = true;
            ok = went;
        });
        c.openArchiveSheet(source);
        c.runArchive(false);
        EXPECT_TRUE(waitUntil([&] { return answered; }, 60000));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(forgotten.isEmpty());
        EXPECT_TRUE(openStore().fileRow(source + "/a.txt").has_value());
        return toasts.isEmpty() ? QString() : toasts.last();
    }

    QString selectionGlacier()
    {
        const QString notes = home.root() + "/Notes";
        EXPECT_TRUE(writeFile(notes + "/a.txt", QByteArray(5000, 'a')));
        const SelectionJobs::GlacierOutcome out = SelectionJobs::archiveToGlacier(
            {fileEntry(notes + "/a.txt", 5000)}, openStore(), [](const QString& p) { return Trash::moveItem(p); },
            Compressor::Toolbox::system());
        EXPECT_EQ(out.archived, 0);
        EXPECT_TRUE(openStore().glacierItems().isEmpty());
        return out.changed.join(", ") + ": " + Originals::changedReason();
    }

    // A move to another file system: the rename answers EXDEV, so the item is
    // copied and the source removed.
    QString crossDeviceMove()
    {
        const SafeMove::SystemCalls real = SafeMove::systemCalls();
        SafeMove::SystemCalls crossing = real;
        crossing.renameNoReplace = [](const char*, const char*) { return errno = EXDEV, -1; };
        SafeMove::setSystemCalls(crossing);
        const QString from = home.root() + "/Here";
        DriveTree::put(from + "/file.txt", QByteArray(3000, 'f'));
        DriveTree::put(from + "/Folder/inner.txt", QByteArray(3000, 'i'));
        QDir().mkpath(home.root() + "/There");
        QStringList said;
        for (const QString& name : {QStringLiteral("file.txt"), QStringLiteral("Folder")}) {
            int error = 0;
            EXPECT_FALSE(SafeMove::move(from + "/" + name, home.root() + "/There/" + name, &error));
            EXPECT_EQ(error, SafeMove::changedError);
            said << from + "/" + name + ": " + SafeMove::describe(error);
        }
        SafeMove::setSystemCalls(real);
        EXPECT_TRUE(DriveTree::listing(home.root() + "/There").isEmpty());
        return said.join("\n");
    }
};

} // namespace

TEST_F(OriginalsGateTest, EveryRemovingOperationKeepsAnOriginalThatChangedAfterItWasRead)
{
    struct Row {
        Originals::Operation op;
        QString (OriginalsGateTest::*run)();
        QString named; // what the result must say
    };
    const QString archived = Originals::changedReason();
    const QList<Row> rows = {
        {Originals::Operation::glacier, &OriginalsGateTest::glacier, archived},
        {Originals::Operation::compress, &OriginalsGateTest::compress, "kept “a.csv”: it " + archived},
        {Originals::Operation::folderArchive, &OriginalsGateTest::folderArchive, FolderArchive::changedText("Old")},
        {Originals::Operation::selectionGlacier, &OriginalsGateTest::selectionGlacier, archived},
        {Originals::Operation::crossDeviceMove, &OriginalsGateTest::crossDeviceMove,
         Originals::changedWhileMovedReason()},
    };

    // One row for each operation the check knows, and no other.
    QStringList covered, known;
    for (const Row& row : rows)
        covered << Originals::name(row.op);
    for (const Originals::Operation op : Originals::operations())
        known << Originals::name(op);
    std::sort(covered.begin(), covered.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(covered, known);

    for (const Row& row : rows) {
        SCOPED_TRACE(Originals::name(row.op).toStdString());
        const QStringList trashBefore = inTrash();
        Editor editor;
        const QString said = (this->*row.run)();
        // It went through the one check, and every original it read is still
        // in its place with the newer bytes.
        EXPECT_TRUE(editor.asked.contains(row.op));
        for (const Originals::Operation op : editor.asked)
            EXPECT_EQ(op, row.op);
        ASSERT_FALSE(editor.edited.isEmpty());
        for (auto it = editor.edited.cbegin(); it != editor.edited.cend(); ++it) {
            EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
            EXPECT_EQ(DriveTree::get(it.key()), it.value()) << it.key().toStdString();
        }
        // ...and each is named in the result.
        for (const QString& original : editor.originals)
            EXPECT_TRUE(said.contains(QFileInfo(original).fileName()))
                << said.toStdString() << " does not name " << original.toStdString();
        EXPECT_TRUE(said.contains(row.named)) << said.toStdString();
        EXPECT_EQ(inTrash(), trashBefore);
    }
}

// The second net: a source file that both copies a user's items (archives,
// compresses, zips, seals, copies) and removes or trashes something either
// goes through the one check or says here why what it removes is no original
// it copied. A new removing operation elsewhere shows up as a file named
// neither way.
TEST(OriginalsGate, EveryFileThatCopiesAndRemovesGoesThroughTheCheck)
{
    const QRegularExpression copies(
        R"(archiveItems|archiveDirectory|StreamedPack::pack|Compressor::compress\(|SafeMove::copy|copyTree\(|)"
        R"(FolderArchive::archive\(|ZipWriter::write|zipLock\(|seal\()");
    const QRegularExpression removes(R"(trash\(|Trash::move|QFile::remove\(|removeRecursively|::unlink\(|::rmdir\()");
    const QMap<QString, QString> notOriginals = {
        {"Model/AssistantTools/ActionExecution.cpp", "its Trash action trashes what the user named; nothing is copied first"},
        {"Model/Bundles/BundleJobs.cpp", "removes its own temporary files"},
        {"Model/Vault/VaultQuickLock.cpp", "trashes a locked copy, never its original"},
        {"Model/Vault/VaultState.cpp", "moves a vault the user chose to the Trash"},
        {"Model/Vault/VaultFile.cpp", "removes its own partial vault"},
        {"Model/Studio/StudioProjectStore.cpp", "removes its own half-made clones; a project goes on request"},
    };
    const QString root = QStringLiteral(KORVANE_SOURCE_DIR);
    QStringList unchecked, stale = notOriginals.keys();
    for (const QString& folder : {QStringLiteral("Model"), QStringLiteral("Platform")}) {
        QDirIterator it(root + "/" + folder, {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            const QString text = QString::fromUtf8(DriveTree::get(path));
            if (!text.contains(copies) || !text.contains(removes))
                continue;
            stale.removeAll(rel);
            if (!text.contains("Originals::") && !notOriginals.contains(rel))
                unchecked << rel;
        }
    }
    EXPECT_TRUE(unchecked.isEmpty()) << "copies and removes without the check: " << unchecked.join(", ").toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "named here but no longer copying and removing: " << stale.join(", ").toStdString();
}
