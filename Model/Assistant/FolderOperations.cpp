#include "Model/Assistant/FolderOperations.h"

#include "Model/Assistant/ResultArtifacts.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/FolderScope.h"


#include <algorithm>

namespace FolderOperations {

namespace {

QString plural(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }

// A path the conversation remembered; an empty one names no folder.
std::optional<QString> remembered(const std::optional<QString>& path)
{
    return path && !path->isEmpty() ? path : std::nullopt;
}

// The folder follow-ups, less the one that would repeat this answer.
QList<AssistantSuggestedAction> followUps(const QString& folder, const QString& without = {})
{
    QList<AssistantSuggestedAction> out = folderAssistantSuggestions(folder);
    out.removeIf([&](const AssistantSuggestedAction& s) { return s.id == without; });
    return out;
}

// A folder answer offers follow-ups and waits for the user to pick one.
void offer(AssistantChat& chat, QList<AssistantSuggestedAction> suggestions)
{
    chat.session.phase = AssistantPhase::awaitingChoice;
    chat.session.suggestions = std::move(suggestions);
}

// "<size> · <n> files", the figures of one child folder.
QString childFigures(const DirChild& child)
{
    return byteSizeText(child.bytes) + QStringLiteral(" · ")
           + countText(child.fileCount, QStringLiteral("file"), QStringLiteral("files"));
}

AssistantArtifactRow childRow(const DirChild& child)
{
    return {child.path, child.name, childFigures(child), child.path, int(child.fileCount), child.bytes};
}

AssistantArtifact folderCard(AssistantArtifactKind kind, const QString& title, const QString& folder,
                             const QString& summary, QList<AssistantArtifactRow> rows, qsizetype total)
{
    AssistantArtifact card;
    card.kind = kind;
    card.title = title;
    card.scope = folder;
    card.summary = summary;
    card.rows = std::move(rows);
    card.totalRows = int(total);
    card.truncated = total > card.rows.size();
    return card;
}

bool inventory(DispatchTurn& turn, const QString& folder)
{
    AssistantChat& chat = turn.chat;
    const SQLiteStore::FolderInventory inv =
        turn.world.store ? turn.world.store->folderInventory(folder) : SQLiteStore::FolderInventory{};
    chat.currentFolderPath = folder;
    chat.session.activeFolder = folder;
    chat.resultSet.reset();
    chat.resultFiles.clear();

    const QString name = folderName(folder);
    const QString size = byteSizeText(inv.bytes);
    const QString reply =
        inv.files > 0
            ? QStringLiteral("Your %1 contains %2 indexed folder%3 and %4 file%5, using %6 across all indexed "
                             "subfolders.\n\nWhat would you like to do next? I can show the largest files, identify "
                             "duplicates and stale items, group files by type, or prepare a safe organization plan.")
                  .arg(name, groupedNumber(inv.folders), plural(inv.folders), groupedNumber(inv.files),
                       plural(inv.files), size)
            : QStringLiteral("I don't have indexed files under %1. Add or refresh that source, then I can explore "
                             "it accurately.")
                  .arg(name);
    offer(chat, inv.files > 0 ? followUps(folder) : QList<AssistantSuggestedAction>{});
    const QList<AssistantArtifactRow> rows = {
        {QStringLiteral("folders"), QStringLiteral("Folders"), groupedNumber(inv.folders), std::nullopt,
         int(inv.folders), std::nullopt},
        {QStringLiteral("files"), QStringLiteral("Files"), groupedNumber(inv.files), std::nullopt, int(inv.files),
         std::nullopt},
        {QStringLiteral("bytes"), QStringLiteral("Storage"), size, std::nullopt, std::nullopt, inv.bytes},
    };
    chat.session.artifact = folderCard(AssistantArtifactKind::folderSummary, name + QStringLiteral(" overview"),
                                       folder, reply, rows, rows.size());
    turn.trace(QStringLiteral("%1 files, %2 folders").arg(inv.files).arg(inv.folders), folder);
    return turn.answer(reply);
}

bool listing(DispatchTurn& turn, const QString& folder)
{
    AssistantChat& chat = turn.chat;
    chat.currentFolderPath = folder;
    chat.session.activeFolder = folder;
    const QList<DirChild> children =
        turn.world.store ? turn.world.store->assistantFolderListing(folder, kChildren) : QList<DirChild>{};

    const QString name = folderName(folder);
    QStringList lines;
    QList<AssistantArtifactRow> rows;
    for (const DirChild& child : children.first(std::min<qsizetype>(children.size(), kListed))) {
        lines << child.name + QStringLiteral(" — ") + childFigures(child);
        rows << childRow(child);
    }
    QString reply;
    if (children.isEmpty()) {
        reply = QStringLiteral("I found no indexed folders directly under %1.").arg(name);
    } else {
        reply = QStringLiteral("Folders directly under %1:\n\n").arg(name) + lines.join(QLatin1Char('\n'));
        if (children.size() > kListed)
            reply += QStringLiteral("\n\nShowing the first %1 of %2 folders.")
                         .arg(kListed)
                         .arg(groupedNumber(children.size()));
    }
    offer(chat, followUps(folder));
    chat.session.artifact = folderCard(AssistantArtifactKind::folderRanking, QStringLiteral("Folders in ") + name,
                                       folder, reply, rows, children.size());
    turn.trace(QString::number(children.size()) + QStringLiteral(" immediate child folders"), folder);
    return turn.answer(reply);
}

bool breakdown(DispatchTurn& turn, const QString& folder)
{
    AssistantChat& chat = turn.chat;
    chat.currentFolderPath = folder;
    chat.session.activeFolder = folder;
    QList<DirChild> children;
    if (turn.world.store)
        for (const DirChild& child : turn.world.store->directoryChildren(folder, kChildren, 0))
            if (child.isDir)
                children << child;

    const QString asked = turn.request.toLower();
    const bool byFileCount = asked.contains(QStringLiteral("file count")) && !asked.contains(QStringLiteral("size"));
    // Stable, so equal figures keep the store's order (largest first).
    std::stable_sort(children.begin(), children.end(), [byFileCount](const DirChild& a, const DirChild& b) {
        return byFileCount ? a.fileCount > b.fileCount : a.bytes > b.bytes;
    });

    const QString name = folderName(folder);
    QStringList lines;
    QList<AssistantArtifactRow> rows;
    for (const DirChild& child : children.first(std::min<qsizetype>(children.size(), kRanked))) {
        lines << QString::number(lines.size() + 1) + QStringLiteral(". ") + child.name + QStringLiteral(" — ")
                     + childFigures(child);
        rows << childRow(child);
    }
    QString reply;
    if (children.isEmpty()) {
        reply = QStringLiteral("I found no indexed child folders directly under %1.").arg(name);
    } else {
        reply = QStringLiteral("Folders in %1, ranked %2:\n\n")
                    .arg(name, byFileCount ? QStringLiteral("by file count") : QStringLiteral("by size"))
                + lines.join(QLatin1Char('\n'));
        if (children.size() > kRanked)
            reply += QStringLiteral("\n\nShowing the first %1 of %2 folders.")
                         .arg(kRanked)
                         .arg(groupedNumber(children.size()));
    }
    offer(chat, followUps(folder, QStringLiteral("largest-folders")));
    chat.session.artifact =
        folderCard(AssistantArtifactKind::folderRanking, QStringLiteral("Largest folders in ") + name, folder, reply,
                   rows, children.size());
    turn.trace(QString::number(children.size()) + QStringLiteral(" child folders ranked"), folder);
    return turn.answer(reply);
}

bool types(DispatchTurn& turn, const QString& folder)
{
    AssistantChat& chat = turn.chat;
    const QList<AStat> groups = turn.world.store ? turn.world.store->typeBreakdown(folder) : QList<AStat>{};

    const QString name = folderName(folder);
    QStringList lines;
    QList<AssistantArtifactRow> rows;
    for (const AStat& group : groups) {
        const QString figures = groupedNumber(group.count) + QStringLiteral(" files · ") + byteSizeText(group.size);
        lines << group.name + QStringLiteral(" — ") + figures;
        rows << AssistantArtifactRow{group.name, group.name, figures, std::nullopt, int(group.count), group.size};
    }
    const QString reply = groups.isEmpty()
                              ? QStringLiteral("I found no typed files under %1.").arg(name)
                              : QStringLiteral("Files in %1, grouped by type:\n\n").arg(name)
                                    + lines.join(QLatin1Char('\n'));
    chat.session.activeFolder = folder;
    offer(chat, followUps(folder, QStringLiteral("types")));
    chat.session.artifact = folderCard(AssistantArtifactKind::typeBreakdown, QStringLiteral("Types in ") + name,
                                       folder, reply, rows, groups.size());
    turn.trace(QString::number(groups.size()) + QStringLiteral(" file type groups"), folder);
    return turn.answer(reply);
}

// One calendar year before now; where the calendar has no such date, a cutoff
// so early that nothing counts as stale.
QDateTime staleCutoff(const QDateTime& now)
{
    const QDateTime cutoff = now.addYears(-1);
    return cutoff.isValid() ? cutoff : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

bool scopedSearch(DispatchTurn& turn, const QString& folder)
{
    AssistantChat& chat = turn.chat;
    chat.session.activeFolder = folder;
    AssistantSearchFilters filters;
    filters.sourcePrefix = folder;

    SQLiteStore* store = turn.world.store;
    std::vector<ScannedFile> rows;
    QString label;
    switch (turn.plan.intent) {
    case AssistantIntent::scopedStale:
        label = QStringLiteral("stale or least recently used");
        if (store)
            rows = store->scopedStaleFiles(folder, staleCutoff(turn.world.now), kScopedFiles);
        break;
    case AssistantIntent::scopedDuplicates:
        label = QStringLiteral("probable duplicate");
        filters.probableDuplicatesOnly = true;
        if (store)
            rows = store->scopedProbableDuplicateFiles(folder, kScopedFiles);
        break;
    default:
        label = QStringLiteral("largest");
        if (store)
            rows = store->scopedLargestFiles(folder, kScopedFiles);
        break;
    }
    const QList<ScannedFile> found(rows.begin(), rows.end());
    const QString name = folderName(folder);
    turn.trace(QStringLiteral("%1 %2 files").arg(found.size()).arg(label), folder);
    if (found.isEmpty()) {
        offer(chat, followUps(folder));
        return turn.answer(QStringLiteral("I found no %1 files in %2.").arg(label, name));
    }
    setAssistantResults(chat, turn.world, turn.request, found, filters);
    return turn.answer(QStringLiteral("I found %1 %2 file%3 in %4. This is now your working set.")
                           .arg(groupedNumber(found.size()), label, plural(found.size()), name),
                       found);
}

} // namespace

QString folderName(const QString& path)
{
    const QString trimmed = FolderScope::bindValue(path);
    const QString last = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    return last.isEmpty() ? path : last;
}

bool run(DispatchTurn& turn)
{
    const std::optional<QString> source = turn.resolvedSource();
    const AssistantSession& session = turn.chat.session;
    std::optional<QString> folder;
    switch (turn.plan.intent) {
    case AssistantIntent::folderInventory:
        folder = source;
        break;
    case AssistantIntent::folderBreakdown:
        // The folder of the last inventory, listing or breakdown: a type
        // breakdown or scoped search elsewhere does not move it.
        folder = source ? source : remembered(turn.chat.currentFolderPath);
        break;
    default:
        folder = source ? source : remembered(session.activeFolder);
        break;
    }
    if (!folder)
        return turn.ask();

    switch (turn.plan.intent) {
    case AssistantIntent::folderInventory:
        return inventory(turn, *folder);
    case AssistantIntent::folderListing:
        return listing(turn, *folder);
    case AssistantIntent::folderBreakdown:
        return breakdown(turn, *folder);
    case AssistantIntent::typeBreakdown:
        return types(turn, *folder);
    default:
        return scopedSearch(turn, *folder);
    }
}

} // namespace FolderOperations
