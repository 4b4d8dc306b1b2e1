#include "Platform/SourceFilesystem.h"

std::optional<SourceFilesystem> SourceFilesystem::of(const QList<MountTable::Mount>& mounts, const QString& path)
{
    const MountTable::Mount* m = MountTable::mountFor(mounts, path);
    if (!m)
        return std::nullopt;
    return SourceFilesystem{m->device, m->mountPoint, m->fsType, m->source};
}

bool SourceFilesystem::same(const SourceFilesystem& before, const SourceFilesystem& now)
{
    if (before.mountPoint != now.mountPoint || before.fsType != now.fsType)
        return false;
    return !MountTable::isRemoteOrFuse(now.fsType) || before.source == now.source;
}

QString SourceFilesystem::describe() const
{
    return fsType + QLatin1Char(' ') + source + QStringLiteral(" (") + device + QStringLiteral(") at ") + mountPoint;
}
