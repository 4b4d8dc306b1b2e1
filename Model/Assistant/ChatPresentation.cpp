#include "Model/Assistant/ChatPresentation.h"

#include "Model/Models/Format.h"

#include <QFileInfo>
#include <QVariantMap>

namespace ChatPresentation {

QString inputPlaceholder(const QString& chatKind)
{
    return chatKind == QLatin1String("Chat with file") ? QStringLiteral("Ask a question about this file…")
                                                       : QStringLiteral("Ask anything across your files…");
}

OnDeviceStatus onDeviceStatus(LocalModel::Availability availability)
{
    switch (availability) {
    case LocalModel::Availability::available:
        return {LocalModel::message(availability), false, true};
    // What the user mends in the model settings: choosing a model file.
    case LocalModel::Availability::noModel:
    case LocalModel::Availability::modelUnreadable:
        return {LocalModel::message(availability), true, false};
    case LocalModel::Availability::notEnoughMemory:
        break;
    }
    return {LocalModel::message(availability), false, false};
}

QString interpretationLine(AssistantIntent intent)
{
    return QStringLiteral("Interpreted as ") + title(intent);
}

bool showsCard(AssistantArtifactKind kind)
{
    return kind == AssistantArtifactKind::folderSummary || kind == AssistantArtifactKind::folderRanking
        || kind == AssistantArtifactKind::typeBreakdown;
}

QString countLine(int totalRows)
{
    return totalRows > cardRowLimit ? QStringLiteral("Showing %1 of %2").arg(cardRowLimit).arg(totalRows) : QString();
}

namespace {

QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

} // namespace

QVariant folderCard(const std::optional<AssistantArtifact>& artifact)
{
    if (!artifact || !showsCard(artifact->kind))
        return QVariant::fromValue(nullptr);
    QVariantList rows;
    for (const AssistantArtifactRow& row : artifact->rows.mid(0, cardRowLimit))
        rows << QVariantMap{{QStringLiteral("id"), row.id},
                            {QStringLiteral("title"), row.title},
                            {QStringLiteral("detail"), row.detail},
                            {QStringLiteral("path"), orNull(row.path)}};
    return QVariantMap{
        {QStringLiteral("id"), artifact->id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("title"), artifact->title},
        {QStringLiteral("scope"), orNull(artifact->scope)},
        {QStringLiteral("symbol"), artifact->kind == AssistantArtifactKind::folderRanking
                                       ? QStringLiteral("folder.badge.gearshape")
                                       : QStringLiteral("chart.bar.xaxis")},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("countLine"), countLine(artifact->totalRows)},
    };
}

QString planCountText(const AssistantActionPlan& plan)
{
    return groupedNumber(plan.sources.size()) + QStringLiteral(" items · ") + byteSizeText(plan.totalBytes);
}

QStringList planLines(const AssistantActionPlan& plan)
{
    QStringList lines;
    if (!plan.moves.isEmpty()) {
        for (const AssistantPlannedMove& move : plan.moves.mid(0, previewLineLimit))
            lines << QFileInfo(move.from).fileName() + QStringLiteral("  →  ") + move.to;
        return lines;
    }
    return plan.sources.mid(0, previewLineLimit);
}

QString confirmLabel(const AssistantActionPlan& plan)
{
    return isDestructive(plan.kind) ? QStringLiteral("Confirm ") + title(plan.kind) : QStringLiteral("Confirm");
}

QString selectionLine(const std::optional<AssistantResultSet>& set)
{
    const QList<ScannedFile> files = set ? set->selectedFiles() : QList<ScannedFile>();
    qint64 bytes = 0;
    for (const ScannedFile& f : files)
        bytes += std::max<qint64>(f.size, 0);
    return groupedNumber(files.size()) + QStringLiteral(" selected · ") + byteSizeText(bytes);
}

QString pagingText(int count, int limit)
{
    if (count <= limit)
        return {};
    return QStringLiteral("+%1 more · Load next %2").arg(count - limit).arg(AssistantResultSet::pageSize);
}

const QList<RefineItem>& refineMenu()
{
    static const QList<RefineItem> items{
        {QStringLiteral("Only PDFs"), QStringLiteral("only PDFs")},
        {QStringLiteral("Only images"), QStringLiteral("only images")},
        {QStringLiteral("Only documents"), QStringLiteral("only documents")},
        {},
        {QStringLiteral("Only last week"), QStringLiteral("only last week")},
        {QStringLiteral("Only last month"), QStringLiteral("only last month")},
        {QStringLiteral("Exclude screenshots"), QStringLiteral("exclude screenshots")},
        {},
        {QStringLiteral("Sort newest"), QStringLiteral("sort newest first")},
        {QStringLiteral("Sort oldest"), QStringLiteral("sort oldest first")},
        {QStringLiteral("Sort largest"), QStringLiteral("sort largest first")},
        {QStringLiteral("Sort by name"), QStringLiteral("sort by name")},
    };
    return items;
}

const QList<StripButton>& actionStrip()
{
    static const QList<StripButton> buttons{
        {QStringLiteral("Summarize"), QStringLiteral("text.alignleft"), QStringLiteral("summarize")},
        {QStringLiteral("Compare"), QStringLiteral("arrow.left.arrow.right"), QStringLiteral("compare")},
        {QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), rawValue(AssistantActionKind::copy)},
        {QStringLiteral("Move"), QStringLiteral("folder"), rawValue(AssistantActionKind::move)},
        {QStringLiteral("Rename"), QStringLiteral("pencil"), rawValue(AssistantActionKind::rename)},
        {QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"), rawValue(AssistantActionKind::newFolder)},
        {QStringLiteral("ZIP"), QStringLiteral("archivebox"), rawValue(AssistantActionKind::zip)},
        {QStringLiteral("Password ZIP"), QStringLiteral("lock"), rawValue(AssistantActionKind::passwordZip)},
        {QStringLiteral("Package"), QStringLiteral("shippingbox"), rawValue(AssistantActionKind::korvanePackage)},
        {QStringLiteral("Claude"), QStringLiteral("sparkles"), QStringLiteral("share:Claude")},
        {QStringLiteral("ChatGPT"), QStringLiteral("sparkles"), QStringLiteral("share:ChatGPT")},
        {QStringLiteral("Gemini"), QStringLiteral("sparkles"), QStringLiteral("share:Gemini")},
        {QStringLiteral("Organize"), QStringLiteral("square.grid.3x3"), rawValue(AssistantActionKind::reorganize)},
        {QStringLiteral("Trash"), QStringLiteral("trash"), rawValue(AssistantActionKind::trash)},
    };
    return buttons;
}

} // namespace ChatPresentation
