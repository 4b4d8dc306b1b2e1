#include "Model/Drive/DriveGlacierRun.h"

#include "Platform/Desktop/Trash.h"

#include "Model/Drive/GlacierSurvey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DriveGlacierRun {

namespace {

const QString kArchiveFolder = QStringLiteral("Vesperin Glacier");

qint64 sum(const QList<QPair<QString, qint64>>& files)
{
    qint64 total = 0;
    for (const auto& f : files)
        total += f.second;
    return total;
}

// The files of a unit that stays where it is, each item with its reason.
void keep(const GlacierUnit& unit, const GlacierSurvey::Survey& survey, const QString& reason,
          QList<GlacierLeftOut>& out)
{
    for (const QString& name : survey.names) {
        const QString path = unit.parentPath + QLatin1Char('/') + name;
        qint64 files = 0;
        for (const auto& f : survey.files)
            if (f.first == name || f.first.startsWith(name + QLatin1Char('/')))
                ++files;
        out << GlacierLeftOut{path, reason, qMax<qint64>(files, 1)};
    }
}

} // namespace

qint64 Result::leftOutFiles() const
{
    qint64 n = 0;
    for (const GlacierLeftOut& l : leftOut)
        n += l.files;
    return n;
}

QString archiveFolderName() { return kArchiveFolder; }

Result run(const QString& driveRoot, const KorvaneArchive::Toolbox& tools, const Hooks& hooks)
{
    Result result;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const auto now = [&hooks] { return hooks.now ? hooks.now() : QDateTime::currentDateTimeUtc(); };
    const auto trash = hooks.trash ? hooks.trash : [](const QString& p) { return Trash::moveItem(p); };

    const QList<GlacierUnit> units =
        GlacierPlan::planUnits(root, kArchiveFolder, 2, 12, hooks.planned, &result.leftOut);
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
        const GlacierSurvey::Survey survey = GlacierSurvey::survey(unit);
        result.leftOut << survey.leftOut;
        // The planned size of loose files, unless some of them stay behind.
        const qint64 bytes = unit.bytes > 0 && survey.names.size() == unit.names.size() ? unit.bytes
                                                                                         : sum(survey.files);
        if (hooks.started)
            hooks.started(i, unit, bytes);
        const auto fail = [&](const QString& reason) {
            keep(unit, survey, reason, result.leftOut);
            ++result.failed;
            if (hooks.finished)
                hooks.finished(i, unit, false);
        };
        if (survey.names.isEmpty()) {
            // Nothing of it can be archived; its files are named already.
            ++result.failed;
            if (hooks.finished)
                hooks.finished(i, unit, false);
            continue;
        }
        QDir().mkpath(folder);
        QString name = unit.label;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString archive = KorvaneArchive::uniqueURL(folder, name + QStringLiteral(".tar.zst"));

        // Packed, tested, and holding every file with its size.
        const bool written = KorvaneArchive::archiveItems(unit.parentPath, survey.names, archive, tools);
        const KorvaneArchive::Listing listing =
            written ? KorvaneArchive::listMembers(archive, tools) : KorvaneArchive::Listing{};
        QString why;
        if (!written)
            why = QStringLiteral("kept: its archive could not be written");
        else if (!listing.complete || !KorvaneArchive::verifyArchive(archive, tools))
            why = QStringLiteral("kept: its archive failed the integrity check");
        else if (!KorvaneArchive::missingFiles(listing, survey.files).isEmpty())
            why = QStringLiteral("kept: its archive does not hold every file with its size");
        if (why.isEmpty()) {
            // Looked at again: a file added, grown or made unreadable while
            // the archive was written is not in it, so nothing goes yet.
            const GlacierSurvey::Survey again = GlacierSurvey::survey(unit);
            if (again.names != survey.names || !KorvaneArchive::missingFiles(listing, again.files).isEmpty()
                || again.files.size() != survey.files.size())
                why = QStringLiteral("kept: it changed while it was being archived");
        }
        if (!why.isEmpty()) {
            if (written)
                QFile::remove(archive);
            fail(why);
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
        if (!DriveManifestStore::save(next, root, &why, now())) {
            QFile::remove(archive);
            result.error = QStringLiteral("The recovery record can't be written on this drive, so the originals "
                                          "were kept. %1")
                               .arg(why);
            result.stopped = true;
            fail(QStringLiteral("kept: the drive's recovery record could not be written"));
            break;
        }
        result.manifest = next;
        QStringList kept;
        for (const QString& item : survey.names) {
            const QString path = unit.parentPath + QLatin1Char('/') + item;
            if (!trash(path)) {
                result.notTrashed << path;
                kept << item;
            }
        }
        {
            GlacierSurvey::Survey stayed = survey;
            stayed.names = kept;
            keep(unit, stayed, QStringLiteral("archived, but it could not be moved to the Trash; kept in place"),
                 result.leftOut);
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
        if (kept.size() < survey.names.size())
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
