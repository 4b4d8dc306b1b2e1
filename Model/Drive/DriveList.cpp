/*
 * Finds the mounted drives to offer as external ones, in two steps. systemVolumes() reads the
 * kernel's mount table and adds sysfs and storage facts to each mount below the usual prefixes;
 * externalDrives() works only on the list it is handed, filtering and sorting it.
 */
#include "Model/Drive/DriveList.h"

#include "Platform/FolderScope.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace DriveList {

namespace {

// The mount table writes spaces and other special characters as a backslash and three octal
// digits: "My\040Disk" becomes "My Disk", since octal 40 is 32, a space.
QString unescapeMount(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QFile::decodeName(out);
}

bool underAny(const QString& path, const QStringList& folders)
{
    for (const QString& f : folders)
        if (!f.isEmpty() && FolderScope::contains(f, path))
            return true;
    return false;
}

// sysfs facts of the block device MAJ:MIN: removable, and the bus it hangs off.
void deviceFacts(const QString& majorMinor, Volume& v)
{
    // This sysfs entry links to the device's real folder, whose path names the buses above it. A
    // mount with no block device behind it has no entry, and both facts stay unset.
    const QString dev = QStringLiteral("/sys/dev/block/") + majorMinor;
    const QString real = QFileInfo(dev).canonicalFilePath();
    if (real.isEmpty())
        return;
    // A partition's "removable" lives on its disk, one folder up.
    QString disk = real;
    if (QFileInfo::exists(real + QStringLiteral("/partition")))
        disk = QFileInfo(real).path();
    QFile flag(disk + QStringLiteral("/removable"));
    bool removable = false;
    if (flag.open(QIODevice::ReadOnly))
        removable = flag.readAll().trimmed() == "1";
    const bool externalBus = real.contains(QLatin1String("/usb")) || real.contains(QLatin1String("/firewire"))
        || real.contains(QLatin1String("/mmc"));
    v.removable = removable || externalBus;
    v.internal = !externalBus;
}

} // namespace

QStringList mountPrefixes()
{
    const QString user = qEnvironmentVariable("USER");
    QStringList p;
    if (!user.isEmpty())
        p << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    p << QStringLiteral("/mnt");
    return p;
}

QList<Volume> systemVolumes()
{
    QList<Volume> out;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return out;
    const QStringList prefixes = mountPrefixes();
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5)
            continue;
        // Field 2 is the device's major:minor pair, field 4 the mount point.
        Volume v;
        v.path = unescapeMount(f[4]);
        bool under = false;
        for (const QString& p : prefixes)
            under = under || (v.path != p && FolderScope::contains(p, v.path));
        if (!under)
            continue;
        deviceFacts(QString::fromLatin1(f[2]), v);
        // A folder starting with a dot anywhere in the path makes the mount hidden.
        v.browsable = !v.path.contains(QLatin1String("/."));
        const QStorageInfo storage(v.path);
        v.name = storage.name();
        if (storage.isValid() && storage.isReady()) {
            v.total = qMax<qint64>(0, storage.bytesTotal());
            v.free = qMax<qint64>(0, storage.bytesAvailable());
        }
        out << v;
    }
    return out;
}

QList<DriveInfo> externalDrives(const QList<Volume>& volumes, const QStringList& cloudFolders,
                                const QStringList& prefixes)
{
    QList<DriveInfo> drives;
    for (const Volume& v : volumes) {
        bool under = false;
        for (const QString& p : prefixes)
            under = under || (v.path != p && FolderScope::contains(p, v.path));
        if (!under || underAny(v.path, cloudFolders) || !v.browsable)
            continue;
        // Unknown facts count as internal and not removable, so a volume without a block device is
        // left out.
        const bool internal = v.internal.value_or(true);
        const bool removable = v.removable.value_or(false);
        // Either fact is enough: a disk on an internal bus still passes when its removable flag is
        // set.
        if (internal && !removable)
            continue;
        const QString name = v.name.isEmpty() ? QFileInfo(v.path).fileName() : v.name;
        drives << DriveInfo{name, v.path, v.total, v.free};
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names differing only in case compare equal, and the stable sort then keeps their mount
    // order.
    std::stable_sort(drives.begin(), drives.end(),
                     [&](const DriveInfo& a, const DriveInfo& b) { return collator.compare(a.name, b.name) < 0; });
    return drives;
}

} // namespace DriveList
