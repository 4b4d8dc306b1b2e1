/*
 * Builds the places offered as sources in two independent passes, one over the standard home
 * folders and one over the mount table. For volumes, mount points are first filtered by where they
 * lie, then facts are gathered for each from the storage info and sysfs, and a function that
 * touches no device turns those facts into a name, kind and size.
 */
#include "Model/Scanning/SystemLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cmath>

namespace SystemLocations {

// Works in decimal units with one decimal place below 10, dropped when it is zero: 1.5e12 bytes
// give "1.5 TB" and 2e9 give "2 GB".
QString byteFmt(qint64 bytes)
{
    const bool tera = bytes >= 1000LL * 1000 * 1000 * 1000;
    const double value = double(bytes) / (tera ? 1e12 : 1e9);
    const int decimals = value < 10 ? 1 : 0;
    QString number = QLocale().toString(value, 'f', decimals);
    // Rounding can carry into the next whole number: 9.96 formats as "10.0" and is then rewritten
    // as "10". The zero digit is the locale's own because the number was formatted with that
    // locale.
    if (decimals && number.endsWith(QLocale().zeroDigit()))
        number = QLocale().toString(std::round(value), 'f', 0);
    return number + (tera ? QStringLiteral(" TB") : QStringLiteral(" GB"));
}

QList<Place> homeFolders()
{
    struct Row {
        QStandardPaths::StandardLocation location;
        const char* name;
        const char* icon;
    };
    static const Row rows[] = {
        {QStandardPaths::DesktopLocation, "Desktop", "menubar.dock.rectangle"},
        {QStandardPaths::DocumentsLocation, "Documents", "doc.fill"},
        {QStandardPaths::DownloadLocation, "Downloads", "arrow.down.circle.fill"},
        {QStandardPaths::PicturesLocation, "Pictures", "photo.fill"},
        {QStandardPaths::MoviesLocation, "Videos", "film.fill"}, // ~/Videos on this desktop
        {QStandardPaths::MusicLocation, "Music", "music.note"},
    };
    const QString home = QDir::homePath();
    QList<Place> out;
    for (const Row& row : rows) {
        const QString path = QStandardPaths::writableLocation(row.location);
        // Without an XDG entry some locations fall back to the home folder itself.
        if (path.isEmpty() || QDir::cleanPath(path) == QDir::cleanPath(home) || !QFileInfo(path).isDir())
            continue;
        out.append({QString::fromUtf8(row.name), QUrl::fromLocalFile(QDir::cleanPath(path)),
                    QStringLiteral("home folder"), QString::fromUtf8(row.icon), false});
    }
    return out;
}

QStringList volumeMountPoints(const QList<MountTable::Mount>& mounts, const QString& user)
{
    QStringList parents = {QStringLiteral("/mnt")};
    if (!user.isEmpty())
        parents << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    QStringList out;
    for (const MountTable::Mount& m : mounts) {
        const QString point = QDir::cleanPath(m.mountPoint);
        // For "/media/ana/USB" the parent is "/media/ana"; for the root "/" it is empty and
        // matches nothing.
        const QString parent = point.left(point.lastIndexOf(QLatin1Char('/')));
        // A volume may sit directly in /media, but the user's own folder there is a parent of
        // volumes, so it is left out.
        const bool underMedia = parent == QStringLiteral("/media") && point != QStringLiteral("/media/") + user;
        if ((parents.contains(parent) || underMedia) && !out.contains(point))
            out << point;
    }
    return out;
}

Place volumePlace(const VolumeFacts& f)
{
    Place p;
    p.url = QUrl::fromLocalFile(f.mountPoint);
    p.name = f.name.isEmpty() ? QFileInfo(f.mountPoint).fileName() : f.name;
    p.isVolume = true;
    // Removable wins over internal and an unknown flag counts as false, so a volume with neither
    // fact is a plain "volume".
    if (f.removable.value_or(false)) {
        p.meta = QStringLiteral("external volume");
        p.icon = QStringLiteral("externaldrive.fill");
    } else if (f.internal.value_or(false)) {
        p.meta = QStringLiteral("internal volume");
        p.icon = QStringLiteral("internaldrive.fill");
    } else {
        p.meta = QStringLiteral("volume");
        p.icon = QStringLiteral("externaldrive.connected.to.line.below.fill");
    }
    // An unknown or zero capacity leaves the kind without a size.
    if (f.capacity && *f.capacity >= 1)
        p.meta += QStringLiteral(" \u00B7 ") + byteFmt(*f.capacity);
    return p;
}

namespace {

// Removable flag of the block device behind `source` (/dev/sdb1 -> sdb), from sysfs.
std::optional<bool> removableOf(const QString& source)
{
    if (!source.startsWith(QStringLiteral("/dev/")))
        return std::nullopt;
    // Follows links such as those under /dev/mapper to the real device node; a source that does
    // not exist gives an empty name.
    const QString dev = QFileInfo(QFileInfo(source).canonicalFilePath()).fileName();
    if (dev.isEmpty())
        return std::nullopt;
    // A partition's name begins with its disk's name, so nvme0n1p2 finds nvme0n1.
    for (const QString& disk : QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!dev.startsWith(disk))
            continue;
        QFile f(QStringLiteral("/sys/block/") + disk + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return std::nullopt;
}

} // namespace

QList<Place> volumes()
{
    const QList<MountTable::Mount> mounts = MountTable::current();
    const QString user = qEnvironmentVariable("USER");
    QList<Place> out;
    for (const QString& point : volumeMountPoints(mounts, user)) {
        VolumeFacts f;
        f.mountPoint = point;
        const MountTable::Mount* m = MountTable::mountFor(mounts, point);
        const QStorageInfo info(point);
        if (info.isValid()) {
            f.name = info.name();
            f.capacity = info.bytesTotal();
        }
        if (m) {
            f.removable = removableOf(m->source);
            // A /dev source whose flag could not be read counts as internal; a network share, with
            // no /dev source, is neither.
            f.internal = m->source.startsWith(QStringLiteral("/dev/")) && !f.removable.value_or(false);
        }
        f.browsable = QFileInfo(point).isDir();
        if (f.browsable == false)
            continue;
        out.append(volumePlace(f));
    }
    return out;
}

} // namespace SystemLocations
