#include "Model/Engines/ToolAccess.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"
#include "Platform/SensitivePaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

ToolAccess::ToolAccess(SQLiteStore& store, std::function<QStringList()> roots)
    : m_store(store), m_roots(std::move(roots))
{
}

QString ToolAccess::refusal(const QString& path)
{
    return path + QStringLiteral(" is not accessible: only indexed files in your chosen sources can be read.");
}

std::optional<ToolAccess::Granted> ToolAccess::readable(const QString& path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString given = QDir::cleanPath(path);
    const QString real = QFileInfo(given).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt; // missing, or a dangling link
    if (SensitivePaths::isSensitive(given) || SensitivePaths::isSensitiveText(real))
        return std::nullopt;
    // Both the path as given and the file it leads to must be inside one
    // chosen source (whose own links are resolved the same way).
    const QStringList roots = m_roots ? m_roots() : QStringList();
    const bool inside = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        if (root.isEmpty() || !QDir::isAbsolutePath(root))
            return false;
        const QString cleanRoot = QDir::cleanPath(root);
        const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
        return FolderScope::contains(cleanRoot, given) && !realRoot.isEmpty() && FolderScope::contains(realRoot, real);
    });
    if (!inside)
        return std::nullopt;
    std::optional<ScannedFile> row = m_store.fileRow(given);
    if (!row && real != given)
        row = m_store.fileRow(real);
    if (!row)
        return std::nullopt;
    return Granted{*row, real};
}
