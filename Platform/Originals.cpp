#include "Platform/Originals.h"

#include "Platform/Log.h"

#include <QMutex>

namespace Originals {
namespace {

QMutex g_hookLock;
std::function<void(Operation, const QString&)> g_beforeCheck;

} // namespace

QList<Operation> operations()
{
    return {Operation::glacier, Operation::compress, Operation::folderArchive, Operation::selectionGlacier,
            Operation::crossDeviceMove};
}

QString name(Operation op)
{
    switch (op) {
    case Operation::glacier:
        return QStringLiteral("glacier");
    case Operation::compress:
        return QStringLiteral("compress");
    case Operation::folderArchive:
        return QStringLiteral("folderArchive");
    case Operation::selectionGlacier:
        return QStringLiteral("selectionGlacier");
    case Operation::crossDeviceMove:
        return QStringLiteral("crossDeviceMove");
    }
    return QString();
}

QString changedReason() { return QStringLiteral("changed while it was being archived"); }
QString changedWhileMovedReason() { return QStringLiteral("changed while it was being moved"); }

Read read(const QString& path) { return Read{path, FileIdentity::treeOf(path)}; }

Removal remove(Operation op, const Read& original, const std::function<bool(const QString&)>& remover)
{
    std::function<void(Operation, const QString&)> hook;
    {
        QMutexLocker lock(&g_hookLock);
        hook = g_beforeCheck;
    }
    if (hook)
        hook(op, original.path);
    Removal out;
    out.changed = FileIdentity::firstChange(original.tree, original.path);
    if (out.changed) {
        Log::write(QStringLiteral("originals: %1 kept %2, it changed after it was read").arg(name(op), *out.changed));
        return out;
    }
    out.removed = remover(original.path);
    return out;
}

void setBeforeCheck(std::function<void(Operation, const QString&)> hook)
{
    QMutexLocker lock(&g_hookLock);
    g_beforeCheck = std::move(hook);
}

} // namespace Originals
