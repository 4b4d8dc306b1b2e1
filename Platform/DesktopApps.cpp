#include "Platform/DesktopApps.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace DesktopApps {
namespace {

// The keys of the [Desktop Entry] group, first occurrence kept; nothing when
// the file cannot be read.
std::optional<QHash<QString, QString>> mainGroup(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&f);
    bool inMain = false;
    QHash<QString, QString> keys;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

Entry entryOf(const QHash<QString, QString>& keys, const QString& path)
{
    return Entry{keys.value(QStringLiteral("Name")), path, keys.value(QStringLiteral("Exec")),
                 keys.value(QStringLiteral("Icon"))};
}

bool isTrue(const QHash<QString, QString>& keys, const char* key)
{
    return keys.value(QLatin1String(key)) == QLatin1String("true");
}

// Where an id may live below one folder: the id as a file name, then with
// each '-' from the left standing for a sub-folder ("kde-foo.desktop" may be
// kde/foo.desktop), as desktop-file ids are made from paths.
QStringList candidatePaths(const QString& folder, const QString& id)
{
    QStringList out{folder + QLatin1Char('/') + id};
    QString rel = id;
    for (qsizetype at = rel.indexOf(QLatin1Char('-')); at > 0; at = rel.indexOf(QLatin1Char('-'), at + 1)) {
        rel[at] = QLatin1Char('/');
        out << folder + QLatin1Char('/') + rel;
    }
    return out;
}

} // namespace

QStringList applicationFolders()
{
    return Paths::applicationFolders()
        << Paths::userDataRoot() + QStringLiteral("/flatpak/exports/share/applications")
        << QStringLiteral("/var/lib/flatpak/exports/share/applications");
}

std::optional<Entry> readEntry(const QString& path)
{
    const auto keys = mainGroup(path);
    if (!keys)
        return std::nullopt;
    if (keys->value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    if (isTrue(*keys, "NoDisplay") || isTrue(*keys, "Hidden"))
        return std::nullopt;
    if (keys->value(QStringLiteral("Name")).isEmpty())
        return std::nullopt;
    return entryOf(*keys, path);
}

std::optional<Entry> findEntry(const QString& id, const QStringList& folders)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    for (const QString& folder : folders) {
        const QString root = QDir::cleanPath(folder);
        for (const QString& path : candidatePaths(root, id)) {
            if (!QFileInfo(path).isFile())
                continue;
            // The first folder that has the id decides, even when its entry
            // hides the application (that is how a user uninstalls one).
            const auto keys = mainGroup(path);
            if (!keys || keys->value(QStringLiteral("Type")) != QLatin1String("Application") || isTrue(*keys, "Hidden"))
                return std::nullopt;
            return entryOf(*keys, path);
        }
    }
    return std::nullopt;
}

QStringList programFolders()
{
    QStringList out;
    for (const QString& d : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Only absolute folders: a relative one would make the answer depend
        // on the working folder.
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    }
    const QString home = Paths::homeFolder();
    out << home + QStringLiteral("/.local/bin") << home + QStringLiteral("/bin");
    out.removeDuplicates();
    return out;
}

std::optional<QString> findProgram(const QString& name, const QStringList& folders)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return std::nullopt;
}

} // namespace DesktopApps
