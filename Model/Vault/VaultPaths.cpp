/*
 * Chooses names for vaults, archive members and unpack folders, and finds trashed files again,
 * keeping no state between calls. Only makeFreshFolder() changes the disk; trashedCopies() reads
 * the Trash's info files to learn where each trashed file came from.
 */
#include "Model/Vault/VaultPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace VaultPaths {

QString baseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is part of the name, so the test is > 0: "a.tar.gz" gives "a.tar".
    const QString base = dot > 0 ? name.left(dot) : name;
    return base.isEmpty() ? QStringLiteral("Vault") : base;
}

Members members(const QStringList& paths, const QString& prefix)
{
    Members m;
    m.parent = prefix.isEmpty() ? QStringLiteral("/") : prefix;
    for (const QString& path : paths) {
        // The prefix must come without a closing "/": "/home/u" has 7 characters, so
        // "/home/u/a.pdf" is cut by 8 and gives "a.pdf".
        if (prefix.isEmpty())
            m.names << (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
        else
            m.names << path.mid(prefix.size() + 1);
    }
    return m;
}

QString makeFreshFolder(const QString& parent, const QString& name)
{
    const QDir dir(parent);
    const QString stem = name.isEmpty() ? QStringLiteral("Unlocked") : name;
    // mkdir fails on anything already there, so the folder made is new.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? stem : stem + QLatin1Char(' ') + QString::number(n);
        const QString path = dir.filePath(candidate);
        // exists() follows links and is false for a dangling one, so the link itself is asked
        // about too.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (dir.mkdir(candidate))
            return path;
        // If the name is there now, something took it after the look above, and the next number is
        // tried.
        if (!QFileInfo::exists(path))
            return QString(); // the parent cannot take a folder
    }
    return QString();
}

QStringList trashedCopies(const QString& trashDir, const QString& originalPath)
{
    QStringList copies;
    const QDir info(trashDir + QStringLiteral("/info"));
    const QString want = QDir::cleanPath(originalPath);
    const QStringList entries = info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        QFile f(info.filePath(entry));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.startsWith("Path="))
                continue;
            const QString path = QUrl::fromPercentEncoding(line.mid(5));
            // A volume's Trash records paths relative to the volume's top.
            const QString absolute = path.startsWith(QLatin1Char('/'))
                                         ? path
                                         : QFileInfo(trashDir).dir().filePath(path);
            if (QDir::cleanPath(absolute) == want) {
                // The copy's name comes from the info file, "a.2.pdf.trashinfo" for files/a.2.pdf,
                // since the Trash may have renamed it.
                const QString file = trashDir + QStringLiteral("/files/") + entry.chopped(QStringLiteral(".trashinfo").size());
                if (QFileInfo::exists(file))
                    copies << file;
            }
            // The first Path line settles the entry, matching or not.
            break;
        }
    }
    return copies;
}

} // namespace VaultPaths
