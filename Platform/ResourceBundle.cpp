#include "Platform/ResourceBundle.h"

#include "Platform/InstallLayout.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace ResourceBundle {

namespace {
constexpr char kBundleName[] = "Korvane_Korvane.bundle";
}

QStringList candidates(const QString& executableDir)
{
    QStringList list{InstallLayout::resourceFolder(executableDir),
                     QDir::cleanPath(executableDir + QLatin1Char('/') + QLatin1String(kBundleName))};
#ifdef KORVANE_SOURCE_RESOURCES
    // The source tree only for a program run from its own build tree.
    if (InstallLayout::isBuildTree(executableDir))
        list << QStringLiteral(KORVANE_SOURCE_RESOURCES);
#endif
    return list;
}

QString firstExisting(const QStringList& list)
{
    for (const QString& c : list)
        if (QFileInfo(c).isDir())
            return c;
    return {};
}

QString korvaneResources()
{
    static const QString found = [] {
        const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                         : InstallLayout::runningExecutableDir();
        const QStringList list = candidates(dir);
        const QString f = firstExisting(list);
        if (f.isEmpty())
            Log::write(QStringLiteral("Korvane: resource folder not found (looked in %1)")
                           .arg(list.join(QStringLiteral(", "))));
#ifdef KORVANE_SOURCE_RESOURCES
        else if (f == QLatin1String(KORVANE_SOURCE_RESOURCES))
            Log::write(QStringLiteral("Korvane: the build's resource folder is missing; using the source tree's %1")
                           .arg(f));
#endif
        return f;
    }();
    return found;
}

QString file(const QString& relative)
{
    const QString root = korvaneResources();
    const QString path = root.isEmpty() ? QString() : root + QLatin1Char('/') + relative;
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (!reported.contains(relative)) {
        reported.insert(relative);
        Log::write(QStringLiteral("Korvane: missing resource %1").arg(relative));
    }
    return {};
}

} // namespace ResourceBundle
