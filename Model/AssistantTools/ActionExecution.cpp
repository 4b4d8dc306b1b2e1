// Carrying out a stored plan: the common frame (take the plan, work item by
// item with a cancellation check between items, write the receipt) and the
// work of each kind except the package.
#include "Model/AssistantTools/FileAssistantTools.h"

#include "Model/AssistantTools/ActionJson.h"
#include "Model/AssistantTools/ActionWork.h"
#include "Platform/Originals.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Media/ZipWriter.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString receiptMessage(AssistantActionKind kind, int succeeded, int failed, bool cancelled)
{
    QString m = title(kind) + QStringLiteral(": ") + QString::number(succeeded) + QStringLiteral(" succeeded");
    if (failed > 0)
        m += QStringLiteral(", ") + QString::number(failed) + QStringLiteral(" failed");
    if (cancelled)
        m += QStringLiteral(" · Cancelled");
    return m;
}

bool needsDestination(AssistantActionKind kind)
{
    return kind == AssistantActionKind::newFolder || kind == AssistantActionKind::zip
           || kind == AssistantActionKind::passwordZip || kind == AssistantActionKind::korvanePackage;
}

} // namespace

void FileAssistantTools::requestCancel(const QUuid& planID)
{
    std::lock_guard guard(m_lock);
    m_cancelled.insert(planID);
}

bool FileAssistantTools::cancelRequested(const QUuid& planID) const
{
    std::lock_guard guard(m_lock);
    return m_cancelled.contains(planID);
}

ToolResult<AssistantOperationReceipt> FileAssistantTools::execute(const QUuid& planID,
                                                                  const std::optional<QString>& password)
{
    AssistantActionPlan plan;
    {
        std::lock_guard guard(m_lock);
        const auto it = m_plans.find(planID);
        if (it == m_plans.end())
            return ToolError::invalidPlan();
        // Refused while the plan is still stored, so a better password can follow.
        if (it->requiresPassword && (!password || password->toUcs4().size() < minimumPasswordLength))
            return ToolError::failed(QStringLiteral("Use a password of at least four characters."));
        plan = *it;
        m_plans.erase(it);
    }
    if (needsDestination(plan.kind) && (!plan.destination || plan.destination->isEmpty())) {
        std::lock_guard guard(m_lock);
        m_cancelled.remove(planID);
        return ToolError::missingDestination();
    }

    Work work;
    switch (plan.kind) {
    case AssistantActionKind::copy: runMoves(plan, true, work); break;
    case AssistantActionKind::move:
    case AssistantActionKind::rename: runMoves(plan, false, work); break;
    case AssistantActionKind::reorganize: {
        const std::optional<QString> record = writePlanRecord(plan);
        runMoves(plan, false, work);
        if (record)
            work.outputs << *record;
        break;
    }
    case AssistantActionKind::newFolder: runNewFolder(plan, work); break;
    case AssistantActionKind::zip: runZip(plan, std::nullopt, work); break;
    case AssistantActionKind::passwordZip: runZip(plan, password, work); break;
    case AssistantActionKind::korvanePackage: runPackage(plan, work); break;
    case AssistantActionKind::trash: runTrash(plan, work); break;
    case AssistantActionKind::shareAI: runShare(plan, work); break;
    }

    bool cancelled = false;
    {
        std::lock_guard guard(m_lock);
        cancelled = m_cancelled.contains(planID);
    }
    {
        std::lock_guard guard(m_lock);
        m_cancelled.remove(planID);
    }

    AssistantOperationReceipt r;
    r.planID = plan.id;
    r.kind = plan.kind;
    r.createdAt = QDateTime::currentDateTimeUtc();
    r.succeeded = work.succeeded;
    r.failed = work.failed;
    r.outputs = work.outputs;
    r.moves = work.moves;
    r.sourcePaths = plan.sources;
    r.message = receiptMessage(plan.kind, work.succeeded, work.failed, cancelled);
    for (const QString& kept : std::as_const(work.changed))
        r.message += QStringLiteral(" · kept “") + QFileInfo(kept).fileName() + QStringLiteral("”: it ")
            + Originals::changedWhileMovedReason();
    r.undoable = plan.kind != AssistantActionKind::trash && work.failed == 0 && work.succeeded >= 1;
    r.outputStamps = work.stamps;
    r.addedShares = work.addedShares;
    r.contentGrants = work.contentGrants;
    record(r);
    return r;
}

void FileAssistantTools::runMoves(const AssistantActionPlan& plan, bool copy, Work& work)
{
    for (const AssistantPlannedMove& m : plan.moves) {
        if (cancelRequested(plan.id))
            break;
        // Checked again now: a link may have been pointed elsewhere since the preview.
        if (!safe(m.from) || !safe(m.to) || !QDir().mkpath(QFileInfo(m.to).path())) {
            ++work.failed;
            continue;
        }
        // Never replaces: an item already at the target makes this move fail.
        int error = 0;
        const bool ok = copy ? SafeMove::copy(m.from, m.to) : SafeMove::move(m.from, m.to, &error);
        if (!ok) {
            ++work.failed;
            if (error == SafeMove::changedError)
                work.changed << m.from;
            continue;
        }
        ++work.succeeded;
        work.moves << m;
        if (copy) {
            work.produced(m.to);
        } else {
            work.outputs << m.to;
            if (m_index.moveRows)
                m_index.moveRows(m.from, m.to);
        }
    }
}

std::optional<QString> FileAssistantTools::writePlanRecord(const AssistantActionPlan& plan)
{
    if (!plan.destination || !safe(*plan.destination))
        return std::nullopt;
    const QString folder = *plan.destination + QStringLiteral("/.korvane");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/assistant-") + ActionJson::uuidText(plan.id) + QStringLiteral(".json");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return std::nullopt;
    out.write(ActionJson::pretty(plan.toJson()));
    if (!out.commit())
        return std::nullopt;
    return path;
}

void FileAssistantTools::runNewFolder(const AssistantActionPlan& plan, Work& work)
{
    const QString target = *plan.destination;
    // mkdir without parents, and never over anything already there.
    if (safe(target) && ::mkdir(QFile::encodeName(target).constData(), 0777) == 0) {
        ++work.succeeded;
        work.produced(target);
    } else {
        ++work.failed;
    }
}

void FileAssistantTools::runZip(const AssistantActionPlan& plan, const std::optional<QString>& password, Work& work)
{
    bool allSafe = safe(*plan.destination);
    for (const QString& s : plan.sources)
        allSafe = allSafe && safe(s);
    // Written in process; the password never reaches a command line.
    const std::optional<QString> written =
        allSafe ? ZipWriter::write(plan.sources, *plan.destination, password.value_or(QString())) : std::nullopt;
    if (written) {
        work.succeeded = int(plan.sources.size());
        work.produced(*written);
    } else {
        work.failed = int(plan.sources.size());
    }
}

void FileAssistantTools::runTrash(const AssistantActionPlan& plan, Work& work)
{
    QStringList trashed;
    QStringList trashedFolders;
    for (const QString& source : plan.sources) {
        if (cancelRequested(plan.id))
            break;
        const bool folder = isFolder(source);
        QString location;
        if (!safe(source) || !Trash::moveItem(source, &location)) {
            ++work.failed;
            continue;
        }
        ++work.succeeded;
        trashed << source;
        if (folder)
            trashedFolders << source;
        if (!location.isEmpty())
            work.outputs << location;
    }
    if (!trashed.isEmpty() && m_index.deleteByPaths)
        m_index.deleteByPaths(trashed);
    // A trashed folder takes everything below it: its rows go too.
    if (m_index.deleteUnder)
        for (const QString& folder : trashedFolders)
            m_index.deleteUnder(folder);
}

void FileAssistantTools::runShare(const AssistantActionPlan& plan, Work& work)
{
    for (const QString& source : plan.sources) {
        if (!safe(source)) {
            ++work.failed;
            continue;
        }
        const std::optional<bool> before = m_index.exposure ? m_index.exposure(source) : std::nullopt;
        if (!before)
            work.addedShares << source;
        else if (!*before)
            work.contentGrants << source;
        if ((!before || !*before) && m_index.setExposure)
            m_index.setExposure(source, true);
        ++work.succeeded;
        work.outputs << source;
    }
}
