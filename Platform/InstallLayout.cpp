#include "Platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace InstallLayout {

namespace {
constexpr char kHelperSubfolder[] = "libexec/korvane";
}

QString prefix(const QString& exeDir)
{
    const QString dir = QDir::cleanPath(exeDir);
    if (dir.endsWith(QLatin1Char('/') + QLatin1String(kHelperSubfolder)))
        return QDir::cleanPath(dir + QStringLiteral("/../.."));
    return QDir::cleanPath(dir + QStringLiteral("/.."));
}

QString helperFolder(const QString& exeDir) { return prefix(exeDir) + QLatin1Char('/') + QLatin1String(kHelperSubfolder); }

QString mcpServerPathIn(const QString& exeDir)
{
    const QString beside = exeDir + QStringLiteral("/korvane-mcp");
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    return helperFolder(exeDir) + QStringLiteral("/korvane-mcp");
}

QString mcpServerPath() { return mcpServerPathIn(runningExecutableDir()); }

QString libraryFolder(const QString& exeDir) { return prefix(exeDir) + QStringLiteral("/lib/korvane"); }

QString resourceFolder(const QString& exeDir) { return prefix(exeDir) + QStringLiteral("/share/korvane"); }

QString desktopEntry(const QString& exeDir)
{
    return prefix(exeDir) + QStringLiteral("/share/applications/korvane.desktop");
}

bool isBuildTree(const QString& exeDir)
{
#ifdef KORVANE_BUILD_BIN_DIR
    const QString here = QFileInfo(exeDir).canonicalFilePath();
    const QString build = QFileInfo(QStringLiteral(KORVANE_BUILD_BIN_DIR)).canonicalFilePath();
    return !here.isEmpty() && here == build;
#else
    Q_UNUSED(exeDir);
    return false;
#endif
}

QString runningExecutableDir() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

QStringList moduleSearchPath(const QString& exeDir, const QString& fileName)
{
    QStringList places;
    const auto add = [&](const QString& folder) {
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + fileName);
        if (!places.contains(path))
            places << path;
    };
    if (!exeDir.isEmpty()) {
        add(exeDir);
        add(libraryFolder(exeDir));
    }
    return places;
}

} // namespace InstallLayout
