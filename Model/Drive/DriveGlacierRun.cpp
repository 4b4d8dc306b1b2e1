#include "Model/Drive/DriveGlacierRun.h"

#include "Platform/Desktop/Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace DriveGlacierRun {

namespace {

const QString kArchiveFolder = QStringLiteral("Vesperin Glacier");

// The regular files below the unit's items (hidden ones too, as tar packs
// them), as entry paths relative to the parent with their sizes.
QList<QPair<QString, qint64>> expectedFiles(const GlacierUnit& unit)
{
    QList<QPair<QString, qint64>> files;
    const QDir parent(unit.parentPath);
    for (const QString& name : unit.names) {
        const QFileInfo item(parent.filePath(name));
        if (item.isSymLink())
            continue;
        if (item.isFile()) {
            files << qMakePair(name, item.size());
            continue;
        }
        QDirIterator it(item.filePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo f = it.fileInfo();
            if (!f.isSymLink() && f.isFile())
                files << qMakePair(parent.relativeFilePath(f.filePath()), f.size());
        }
    }
    return files;
}

qint64 sum(const QList<QPair<QString, qint64>>& files)
{
    qint64 total = 0;
    for (const auto& f : files)
        total += f.second;
    return total;
}

} // namespace

QString archiveFolderName() { return kArchiveFolder; }

Result run(const QString& driveRoot, const KorvaneArchive::Toolbox& tools, const Hooks& hooks)
{
    Result result;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const auto now = [&hooks] { return hooks.now ? hooks.now() : QDateTime::currentDateTimeUtc(); };
    const auto trash = hooks.trash ? hooks.trash : [](const QString& p) { return Trash::moveItem(p); };

    const QList<GlacierUnit> units = GlacierPlan::planUnits(root, kArchiveFolder, 2, 12, hooks.planned);
    result.manifest = DriveManifestStore::load(root, now());
    if (units.isEmpty())
        return result;
    result.planned = true;
    const QString folder = root + QLatin1Char('/') + kArchiveFolder;
    QDir().mkpath(folder);

    for (int i = 0; i < units.size(); ++i) {
        if (hooks.cancelled && hooks.cancelled()) {
            result.stopped = true;
            break;
        }
        const GlacierUnit& unit = units[i];
        const QList<QPair<QString, qint64>> expected = expectedFiles(unit);
        const qint64 bytes = unit.bytes > 0 ? unit.bytes : sum(expected);
        if (hooks.started)
            hooks.started(i, unit, bytes);
        QDir().mkpath(folder);
        QString name = unit.label;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString archive = KorvaneArchive::uniqueURL(folder, name + QStringLiteral(".tar.zst"));

        // Packed, tested, and holding every file with its size.
        const bool written = KorvaneArchive::archiveItems(unit.parentPath, unit.names, archive, tools);
        const KorvaneArchive::Listing listing =
            written ? KorvaneArchive::listMembers(archive, tools) : KorvaneArchive::Listing{};
        const bool packed = written && listing.complete && KorvaneArchive::verifyArchive(archive, tools)
            && KorvaneArchive::missingFiles(listing, expected).isEmpty();
        if (!packed) {
            if (written)
                QFile::remove(archive);
            ++result.failed;
            if (hooks.finished)
                hooks.finished(i, unit, false);
            continue;
        }
        QStringList entries;
        for (const KorvaneArchive::Member& m : listing.members)
            if (m.kind != KorvaneArchive::Member::Kind::folder)
                entries << m.path;

        const qint64 comp = QFileInfo(archive).size();
        DriveManifest::Archive record;
        record.archiveRel = DriveManifestStore::relative(root, archive);
        record.label = unit.label;
        record.origBytes = bytes;
        record.compBytes = comp;
        for (const QString& entry : entries)
            record.entries << DriveManifest::Entry{
                entry, DriveManifestStore::relative(root, unit.parentPath + QLatin1Char('/') + entry), 0};
        DriveManifest next = result.manifest;
        next.archives << record;
        next.state = DriveManifest::State::glacierized;
        next.updatedAt = QDateTime::fromSecsSinceEpoch(now().toSecsSinceEpoch(), Qt::UTC);

        // The record reaches the drive before any original leaves.
        QString why;
        if (!DriveManifestStore::save(next, root, &why, now())) {
            QFile::remove(archive);
            ++result.failed;
            result.error = QStringLiteral("The recovery record can't be written on this drive, so the originals "
                                          "were kept. %1")
                               .arg(why);
            result.stopped = true;
            if (hooks.finished)
                hooks.finished(i, unit, false);
            break;
        }
        result.manifest = next;
        QStringList kept;
        for (const QString& item : unit.names) {
            const QString path = unit.parentPath + QLatin1Char('/') + item;
            if (!trash(path)) {
                result.notTrashed << path;
                kept << item;
            }
        }
        // A file still in its place is not archived: it gets no index mark,
        // and the record drops its entries again.
        const auto stillThere = [&kept](const QString& entry) {
            for (const QString& item : kept)
                if (entry == item || entry.startsWith(item + QLatin1Char('/')))
                    return true;
            return false;
        };
        if (hooks.markArchived)
            for (const QString& entry : entries)
                if (!stillThere(entry))
                    hooks.markArchived(unit.parentPath + QLatin1Char('/') + entry, archive, entry);
        if (!kept.isEmpty()) {
            DriveManifest trimmed = result.manifest;
            for (const DriveManifest::Entry& e : record.entries)
                if (stillThere(e.entryPath))
                    trimmed.removeEntry(record.archiveRel, e.origRel, now());
            if (DriveManifestStore::save(trimmed, root, nullptr, now()))
                result.manifest = trimmed;
        }
        ++result.done;
        if (kept.size() < unit.names.size())
            result.reclaimed += qMax<qint64>(0, bytes - comp);
        if (hooks.finished)
            hooks.finished(i, unit, true);
    }
    if (!result.error.isEmpty())
        return result;
    QString why;
    if (!DriveManifestStore::save(result.manifest, root, &why, now()))
        result.error = QStringLiteral("The recovery record could not be saved: %1").arg(why);
    return result;
}

} // namespace DriveGlacierRun
