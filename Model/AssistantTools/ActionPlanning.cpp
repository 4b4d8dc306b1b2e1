// Plan making of the file tools: the checks every plan passes, the final
// path of every planned move and the plan table.
#include "Model/AssistantTools/FileAssistantTools.h"

#include "Platform/FolderScope.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"
#include "Platform/SensitivePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Anything at the path, a dangling link included.
bool occupied(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString lastComponent(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString& folder, const QString& name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// Places of other platforms' secrets, matched anywhere in the lower-cased path.
const QStringList& protectedFragments()
{
    static const QStringList fragments = {
        QStringLiteral("/.ssh/"),           QStringLiteral("/keychains/"),       QStringLiteral("/.aws/"),
        QStringLiteral("/.gnupg/"),         QStringLiteral("/library/safari/"), QStringLiteral("/library/messages/"),
    };
    return fragments;
}

// The system's own folders: never the assistant's to change.
const QStringList& systemFolders()
{
    static const QStringList folders = {QStringLiteral("/etc"), QStringLiteral("/proc"), QStringLiteral("/sys"),
                                        QStringLiteral("/dev"), QStringLiteral("/boot")};
    return folders;
}

bool hasProtectedFragment(const QString& path)
{
    // A trailing "/" lets ".../.ssh" itself match "/.ssh/".
    const QString lower = path.toLower() + QLatin1Char('/');
    for (const QString& f : protectedFragments())
        if (lower.contains(f))
            return true;
    return false;
}

} // namespace

bool FileAssistantTools::safe(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return false;
    const QString real = SensitivePaths::resolved(path);
    if (real.isEmpty())
        return false;
    if (hasProtectedFragment(path) || hasProtectedFragment(real))
        return false;
    if (SensitivePaths::isSensitive(path) || SensitivePaths::isSensitiveText(real))
        return false;
    const QString data = SensitivePaths::resolved(Paths::dataFolder());
    if (!data.isEmpty() && FolderScope::contains(data, real))
        return false;
    for (const QString& folder : systemFolders())
        if (FolderScope::contains(folder, real))
            return false;
    return real != QStringLiteral("/");
}

QString FileAssistantTools::category(const ScannedFile& file)
{
    if (file.group && !file.group->isEmpty())
        return *file.group;
    if (!file.ext.isEmpty())
        return file.ext.toUpper();
    return QStringLiteral("Other");
}

QString FileAssistantTools::uniqueDestination(const QString& folder, const QString& source,
                                              const QSet<QString>& reserved)
{
    const QString name = lastComponent(source);
    for (int n = 1;; ++n) {
        const QString candidate = joined(folder, SafeMove::numberedName(name, n));
        if (!occupied(candidate) && !reserved.contains(candidate))
            return candidate;
    }
}

void FileAssistantTools::store(const AssistantActionPlan& plan)
{
    std::lock_guard guard(m_lock);
    m_plans.insert(plan.id, plan);
}

std::optional<AssistantActionPlan> FileAssistantTools::storedPlan(const QUuid& planID) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_plans.constFind(planID);
    if (it == m_plans.cend())
        return std::nullopt;
    return *it;
}

ToolResult<AssistantActionPlan> FileAssistantTools::makePlan(AssistantActionKind kind,
                                                             const QList<ScannedFile>& files,
                                                             const std::optional<QString>& destination)
{
    if (files.isEmpty())
        return ToolError::nothingToDo();
    AssistantActionPlan plan;
    plan.kind = kind;
    for (const ScannedFile& f : files) {
        if (!occupied(f.path) || !safe(f.path) || !m_index.fileRow || !m_index.fileRow(f.path))
            return ToolError::unsafePath();
        plan.sources << f.path;
        plan.totalBytes += f.size;
    }
    const bool needsDestination = kind != AssistantActionKind::trash && kind != AssistantActionKind::shareAI;
    if (needsDestination && (!destination || destination->isEmpty()))
        return ToolError::missingDestination();
    if (needsDestination) {
        plan.destination = QDir::cleanPath(*destination);
        // The place the action writes to is held to the same rule as its sources.
        if (!safe(*plan.destination))
            return ToolError::unsafePath();
    }
    const bool relocates = kind == AssistantActionKind::copy || kind == AssistantActionKind::move
                           || kind == AssistantActionKind::reorganize;
    if (relocates && plan.destination) {
        QSet<QString> reserved;
        for (const ScannedFile& f : files) {
            const QString folder = kind == AssistantActionKind::reorganize ? joined(*plan.destination, category(f))
                                                                           : *plan.destination;
            const QString to = uniqueDestination(folder, f.path, reserved);
            if (!safe(to))
                return ToolError::unsafePath();
            reserved.insert(to);
            plan.moves << AssistantPlannedMove{f.path, to};
        }
    }
    plan.warning = assistantActionWarning(kind);
    plan.requiresPassword = kind == AssistantActionKind::passwordZip;
    plan.createdAt = QDateTime::currentDateTimeUtc();
    store(plan);
    return plan;
}

ToolResult<AssistantActionPlan> FileAssistantTools::makeRenamePlan(const ScannedFile& file, const QString& newName)
{
    const QString name = newName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".")
        || name == QStringLiteral(".."))
        return ToolError::failed(QStringLiteral("Enter a valid filename without slashes."));
    if (!safe(file.path) || !m_index.fileRow || !m_index.fileRow(file.path))
        return ToolError::unsafePath();
    const QString target = joined(QFileInfo(file.path).path(), name);
    if (occupied(target))
        return ToolError::failed(QStringLiteral("A file with that name already exists."));
    if (!safe(target))
        return ToolError::unsafePath();
    AssistantActionPlan plan;
    plan.kind = AssistantActionKind::rename;
    plan.sources = {file.path};
    plan.destination = target;
    plan.moves = {AssistantPlannedMove{file.path, target}};
    plan.totalBytes = file.size;
    plan.warning = assistantActionWarning(plan.kind);
    plan.createdAt = QDateTime::currentDateTimeUtc();
    store(plan);
    return plan;
}

ToolResult<AssistantActionPlan> FileAssistantTools::makeNewFolderPlan(const QString& parent, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed == QStringLiteral(".")
        || trimmed == QStringLiteral(".."))
        return ToolError::failed(QStringLiteral("Enter a valid folder name without slashes."));
    const QString target = joined(parent, trimmed);
    if (!safe(target) || occupied(target))
        return ToolError::failed(QStringLiteral("That folder already exists or isn't a safe destination."));
    AssistantActionPlan plan;
    plan.kind = AssistantActionKind::newFolder;
    plan.destination = target;
    plan.warning = assistantActionWarning(plan.kind);
    plan.createdAt = QDateTime::currentDateTimeUtc();
    store(plan);
    return plan;
}
