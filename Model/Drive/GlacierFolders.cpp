#include "Model/Drive/GlacierFolders.h"

#include "Platform/FolderScope.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace GlacierFolders {

QString glacierDir() { return Paths::dataFolder() + QStringLiteral("/Glacier"); }

QString glacierDirFor(const QString& sourcePath, const QStringList& drivePaths, bool keepOnSourceDrive,
                      const QString& defaultDir)
{
    if (keepOnSourceDrive)
        for (const QString& drive : drivePaths)
            if (!drive.isEmpty() && FolderScope::contains(drive, sourcePath))
                return QDir(drive).filePath(QStringLiteral("Vesperin Glacier"));
    return defaultDir;
}

QString uniqueName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const auto taken = [](const QString& path) {
        const QFileInfo f(path);
        return f.exists() || f.isSymLink();
    };
    QString candidate = dir.filePath(name);
    if (!taken(candidate))
        return candidate;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        candidate = dir.filePath(stem + QLatin1Char('-') + QString::number(n) + ext);
        if (!taken(candidate))
            return candidate;
    }
}

std::optional<QString> moveToFreeName(const QString& source, const QString& folder, const QString& name)
{
    // Only a name taken between the choice and the move is worth another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = uniqueName(folder, name);
        int error = 0;
        if (SafeMove::move(source, target, &error))
            return target;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace GlacierFolders
