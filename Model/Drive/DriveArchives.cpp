#include "Model/Drive/DriveArchives.h"

#include "Model/Drive/DriveReorganize.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "Platform/SafeMove.h"

#include <cerrno>

#include <sys/stat.h>

namespace DriveArchives {

namespace {

const QString kTarZst = QStringLiteral(".tar.zst");
const QString kArchiveFolder = QStringLiteral("Vesperin Glacier");
const QString kArrow = QStringLiteral(" → ");

} // namespace

QString localVolumeName() { return QStringLiteral("Glacier Archive"); }

QList<DriveArchive> scanFolder(const QString& folder, const QString& volume, bool isLocal, int room)
{
    QList<DriveArchive> out;
    if (room <= 0)
        return out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    const QFileInfoList children = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& child : children) {
        if (out.size() >= room)
            break;
        if (!child.fileName().endsWith(kTarZst) || child.isDir())
            continue;
        out << DriveArchive{child.fileName(), child.filePath(), child.isFile() ? child.size() : 0, volume, isLocal};
    }
    return out;
}

QList<DriveArchive> find(const QString& localFolder, const QList<DriveInfo>& drives)
{
    QList<DriveArchive> out = scanFolder(localFolder, localVolumeName(), true, maxListed);
    for (const DriveInfo& d : drives) {
        const QString name = d.name.isEmpty() ? QFileInfo(QDir::cleanPath(d.path)).fileName() : d.name;
        out += scanFolder(d.path, name, false, maxListed - out.size());
        out += scanFolder(QDir(d.path).filePath(kArchiveFolder), name, false, maxListed - out.size());
    }
    return out;
}

qint64 folderBytes(const QString& folder, const std::atomic_bool* stop)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (stop && stop->load())
            break;
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        total += st.st_blocks > 0 ? qint64(st.st_blocks) * 512 : qint64(st.st_size);
    }
    return total;
}

double unGlacierFraction(qint64 restoredBytes, qint64 archiveSize)
{
    const qint64 expected = qMax(archiveSize * 3, archiveSize);
    const double denominator = expected < 2 ? 1.0 : double(expected);
    return qBound(0.0, double(qMax<qint64>(0, restoredBytes)) / denominator, 0.97);
}

QString unitFolder(const QString& driveRoot, const DriveManifest::Archive& archive)
{
    const QString root = QDir::cleanPath(driveRoot);
    QString folder;
    for (const DriveManifest::Entry& e : archive.entries) {
        QString rel;
        if (e.origRel == e.entryPath)
            rel = QString();
        else if (e.origRel.endsWith(QLatin1Char('/') + e.entryPath))
            rel = e.origRel.left(e.origRel.size() - e.entryPath.size() - 1);
        else
            return QString();
        const QString here = rel.isEmpty() ? root : root + QLatin1Char('/') + rel;
        if (!folder.isEmpty() && here != folder)
            return QString();
        folder = here;
    }
    return folder;
}

QString notInRecordText(const QString& name)
{
    return QStringLiteral("“%1” isn't in this drive's recovery record, so Korvane doesn't know where its files "
                          "were — restore it into a folder instead.")
        .arg(name);
}

UnitRestore restoreUnit(const QString& driveRoot, const QString& archivePath, const KorvaneArchive::Toolbox& tools)
{
    UnitRestore out;
    out.archive = archivePath;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const QString name = QFileInfo(archivePath).fileName();
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(root);
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        out.error = QStringLiteral("The recovery record on this drive can't be read, so “%1” can't be put back in "
                                   "place. It is left as it is in “.korvane/manifest.json”.")
                        .arg(name);
        return out;
    }
    const QString rel = DriveManifestStore::relative(root, QDir::cleanPath(archivePath));
    const DriveManifest::Archive* record = nullptr;
    for (const DriveManifest::Archive& a : loaded.manifest.archives)
        if (a.archiveRel == rel) {
            record = &a;
            break;
        }
    if (!record || record->entries.isEmpty()) {
        out.error = notInRecordText(name);
        return out;
    }
    const QString folder = unitFolder(root, *record);
    if (folder.isEmpty()) {
        out.error = notInRecordText(name);
        return out;
    }
    if (!QDir().mkpath(folder)) {
        out.error = QStringLiteral("Couldn't restore “%1”.").arg(name);
        return out;
    }

    // Everything is unpacked into a work folder beside the unit's place; only
    // the files the record still lists move out of it, none over a file
    // that stands there now.
    Leftovers::ScratchFolder work(folder + QStringLiteral("/.korvane-unglacier-XXXXXX"));
    if (!work.isValid()) {
        out.error = QStringLiteral("Couldn't restore “%1”.").arg(name);
        return out;
    }
    const KorvaneArchive::Extraction x = KorvaneArchive::unarchiveDirectory(archivePath, work.path(), tools);
    out.skipped = x.skipped;
    DriveManifest next = loaded.manifest;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool allMoved = true;
    for (const DriveManifest::Entry& e : record->entries) {
        const QString from = work.path() + QLatin1Char('/') + e.entryPath;
        const QFileInfo item(from);
        if (!KorvaneArchive::safeMemberPath(e.entryPath) || item.isSymLink() || !item.isFile())
            continue;
        const QString target = folder + QLatin1Char('/') + e.entryPath;
        if (!QDir().mkpath(QFileInfo(target).path())) {
            allMoved = false;
            continue;
        }
        int error = 0;
        std::optional<QString> placed;
        if (SafeMove::move(from, target, &error)) {
            placed = target;
        } else if (error == EEXIST) {
            placed = SafeMove::moveToFirstFree(
                from, [&target](int n) { return SafeMove::numberedName(target, n + 1); }, &error);
            if (placed)
                out.conflicts << target + kArrow + *placed;
        }
        if (!placed) {
            allMoved = false;
            continue;
        }
        out.files << qMakePair(root + QLatin1Char('/') + e.origRel, *placed);
        next.removeEntry(rel, e.origRel, now);
    }
    // Folders that were empty when packed come back empty.
    QDirIterator dirs(work.path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext()) {
        const QString dir = dirs.next();
        if (!dirs.fileInfo().isSymLink() && QDir(dir).isEmpty())
            QDir().mkpath(folder + QLatin1Char('/') + QDir(work.path()).relativeFilePath(dir));
    }
    if (!allMoved) {
        work.setAutoRemove(false);
        out.keptWorkFolder = work.path();
    }

    QString why;
    if (!out.files.isEmpty() && !DriveManifestStore::save(next, root, &why)) {
        out.error = QStringLiteral("The files of “%1” are back, but the recovery record could not be updated: %2")
                        .arg(name, why);
        return out;
    }
    if (!x.ok || !allMoved) {
        out.error = !x.ok && !x.error.isEmpty() ? x.error
            : !allMoved ? QStringLiteral("Some files of “%1” could not be put back; they are kept in %2.")
                              .arg(name, out.keptWorkFolder)
                        : QStringLiteral("Couldn't restore “%1”.").arg(name);
        return out;
    }
    out.ok = true;
    return out;
}

DriveRestore restoreDrive(const QString& driveRoot, const KorvaneArchive::Toolbox& tools,
                          const std::function<bool()>& cancelled,
                          const std::function<void(int done, int total)>& progress)
{
    DriveRestore out;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(root);
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        out.error = QStringLiteral("The recovery record on this drive can't be read, so its archives can't be put "
                                   "back in place. It is left as it is in “.korvane/manifest.json”.");
        return out;
    }
    QStringList archives;
    for (const DriveManifest::Archive& a : loaded.manifest.archives)
        archives << (QDir::isAbsolutePath(a.archiveRel) ? a.archiveRel : root + QLatin1Char('/') + a.archiveRel);
    for (int i = 0; i < archives.size(); ++i) {
        if (cancelled && cancelled()) {
            out.stopped = true;
            break;
        }
        if (progress)
            progress(i, archives.size());
        UnitRestore u = restoreUnit(root, archives[i], tools);
        if (!u.ok) {
            ++out.failed;
            if (out.error.isEmpty())
                out.error = u.error;
        }
        out.units << std::move(u);
    }
    if (progress && !out.stopped)
        progress(archives.size(), archives.size());
    out.ok = !out.stopped && out.failed == 0;
    return out;
}

} // namespace DriveArchives
