// Preparing a file action: the files it acts on, what its kind asks of the
// user, the plan built by the tools and its publication as the preview.
#include "Model/Assistant/ActionFlow.h"

#include "Model/Models/Format.h"

#include <QFileInfo>
#include <QLocale>

namespace {

QString allFilesText(qsizetype n)
{
    return n == 1 ? QStringLiteral("the 1 file") : QStringLiteral("all %1 files").arg(groupedNumber(n));
}

QString packageExtension(AssistantActionKind kind)
{
    return kind == AssistantActionKind::korvanePackage ? QStringLiteral("korvane") : QStringLiteral("zip");
}

QString folderPrompt(AssistantActionKind kind)
{
    switch (kind) {
    case AssistantActionKind::reorganize: return QStringLiteral("Organize here");
    case AssistantActionKind::move: return QStringLiteral("Move here");
    default: return QStringLiteral("Copy here");
    }
}

} // namespace

void AssistantActionFlow::prepare(AssistantActionKind kind, const AssistantActionTargets& named)
{
    std::weak_ptr<bool> alive = m_alive;
    if (kind == AssistantActionKind::newFolder) {
        m_prompter.chooseFolder(
            FolderQuestion{QStringLiteral("Choose parent"), {}, std::nullopt},
            [this, alive](const std::optional<QString>& parent) {
                if (alive.expired() || !parent || parent->isEmpty())
                    return;
                const TextQuestion name{
                    QStringLiteral("Create a new folder"),
                    QStringLiteral("Enter the folder name. You'll preview the final path before creation."),
                    QStringLiteral("Preview"), QStringLiteral("Cancel"), QStringLiteral("New Folder"), {}};
                m_prompter.askText(name, [this, alive, parent](const std::optional<QString>& typed) {
                    if (alive.expired() || !typed)
                        return;
                    publishPlan(m_tools->makeNewFolderPlan(*parent, *typed),
                                QStringLiteral("I couldn't prepare that folder: "), std::nullopt);
                });
            });
        return;
    }

    // The files the request named are the ones it means. Otherwise an action
    // that changes files takes the picked files; with nothing picked it may
    // take the whole list only when the user says so.
    const ChangeSelection selection = !named.files.isEmpty() ? ChangeSelection{named.files, false}
        : m_chat.resultSet                                   ? m_chat.resultSet->selectionForChange()
                                                             : ChangeSelection{};
    if (selection.files.isEmpty()) {
        m_services.toast(QStringLiteral("Select at least one file first."), ToastKind::failure);
        return;
    }
    if (kind == AssistantActionKind::rename && selection.files.size() != 1) {
        m_services.toast(QStringLiteral("Select exactly one file to rename."), ToastKind::failure);
        return;
    }
    if (!selection.needsAllConfirmation) {
        prepareOn(kind, selection.files, named);
        return;
    }
    const qsizetype n = selection.files.size();
    const TextQuestion question{
        QStringLiteral("No files are picked"),
        QStringLiteral("Nothing is picked in the list, so “%1” would act on %2. Pick files first, or go on with %2.")
            .arg(title(kind), allFilesText(n)),
        QStringLiteral("Use %1").arg(allFilesText(n)),
        QStringLiteral("Cancel"),
        {},
        {}};
    const QList<ScannedFile> files = selection.files;
    m_prompter.confirm(question, [this, alive, kind, files, named](bool accepted) {
        if (!alive.expired() && accepted)
            prepareOn(kind, files, named);
    });
}

void AssistantActionFlow::prepareOn(AssistantActionKind kind, const QList<ScannedFile>& files,
                                    const AssistantActionTargets& named)
{
    std::weak_ptr<bool> alive = m_alive;
    const int count = int(files.size());
    auto planWith = [this, alive, kind, files, count](const std::optional<QString>& destination) {
        if (alive.expired())
            return;
        publishPlan(m_tools->makePlan(kind, files, destination), QStringLiteral("I couldn't prepare that action: "),
                    count);
    };

    switch (kind) {
    case AssistantActionKind::newFolder: return; // asked for in prepare()
    case AssistantActionKind::rename: {
        const ScannedFile file = files.first();
        const TextQuestion question{QStringLiteral("Rename ") + file.name,
                                    QStringLiteral("Review the rename plan before it is applied."),
                                    QStringLiteral("Preview"),
                                    QStringLiteral("Cancel"),
                                    {},
                                    file.name};
        m_prompter.askText(question, [this, alive, file](const std::optional<QString>& typed) {
            if (alive.expired() || !typed)
                return;
            publishPlan(m_tools->makeRenamePlan(file, *typed), QStringLiteral("I couldn't prepare that rename: "),
                        std::nullopt);
        });
        return;
    }
    case AssistantActionKind::zip:
    case AssistantActionKind::passwordZip:
    case AssistantActionKind::korvanePackage: {
        const QString ext = packageExtension(kind);
        const QDate today = m_services.today ? m_services.today() : QDate::currentDate();
        const QString date = QLocale().toString(today, QLocale::ShortFormat).replace(QLatin1Char('/'), QLatin1Char('-'));
        const SaveQuestion question{QStringLiteral("Preview package"),
                                    QStringLiteral("Korvane Package ") + date + QLatin1Char('.') + ext};
        m_prompter.chooseSaveFile(question, [planWith, ext](const std::optional<QString>& chosen) {
            if (!chosen || chosen->isEmpty())
                return;
            QString destination = *chosen;
            if (QFileInfo(destination).suffix().toLower() != ext)
                destination += QLatin1Char('.') + ext;
            planWith(destination);
        });
        return;
    }
    case AssistantActionKind::trash:
    case AssistantActionKind::shareAI: planWith(std::nullopt); return;
    case AssistantActionKind::copy:
    case AssistantActionKind::move:
    case AssistantActionKind::reorganize: {
        if (named.folder) {
            planWith(named.folder);
            return;
        }
        if (named.refusedFolder) {
            m_chat.reply(QChar(0x201C) + *named.refusedFolder
                         + QStringLiteral("\u201D isn't a folder in your library, so choose where the files go."));
            changed();
        }
        std::optional<QString> start;
        if (kind == AssistantActionKind::reorganize && m_chat.resultSet && m_chat.resultSet->filters.sourcePrefix
            && !m_chat.resultSet->filters.sourcePrefix->isEmpty())
            start = m_chat.resultSet->filters.sourcePrefix;
        const FolderQuestion question{
            folderPrompt(kind),
            QStringLiteral("Choose a destination. You'll review every planned change before anything happens."), start};
        m_prompter.chooseFolder(question, [planWith](const std::optional<QString>& chosen) {
            if (!chosen)
                return;
            planWith(chosen->isEmpty() ? std::nullopt : chosen);
        });
        return;
    }
    }
}

void AssistantActionFlow::publishPlan(const ToolResult<AssistantActionPlan>& result, const QString& failurePrefix,
                                      std::optional<int> previewCount)
{
    if (!result) {
        m_chat.reply(failurePrefix + result.error().description());
        changed();
        return;
    }
    m_state.plan = result.value();
    m_chat.session.phase = AssistantPhase::actionPreview;
    if (previewCount) {
        AssistantArtifact card;
        card.kind = AssistantArtifactKind::actionPreview;
        card.title = title(result->kind);
        if (m_chat.resultSet && m_chat.resultSet->filters.sourcePrefix
            && !m_chat.resultSet->filters.sourcePrefix->isEmpty())
            card.scope = m_chat.resultSet->filters.sourcePrefix;
        card.summary = countText(*previewCount, QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" · preview only");
        card.totalRows = *previewCount;
        card.truncated = false;
        m_chat.session.artifact = card;
    }
    changed();
}
