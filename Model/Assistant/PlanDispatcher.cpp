#include "Model/Assistant/PlanDispatcher.h"

#include "Model/Assistant/FolderOperations.h"
#include "Model/Assistant/QuestionRoutes.h"
#include "Model/Assistant/ToolTrace.h"
#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int kSearchLimit = 5000;
constexpr int kPhotoPlaces = 200;
constexpr int kFolderChoices = 4;

// What the user is asked when an intent lacks what it needs.
struct Question {
    QString question;
    QString missingField;
    QStringList choices;
    bool aboutWorkingSet = false; // the question carries the working set's id
    bool recordedInSession = false;
};

Question questionFor(const AssistantTurnPlan& plan, const AssistantWorld& world)
{
    const QStringList folders = world.selectedRootNames(kFolderChoices);
    const QString folder = QStringLiteral("folder");
    const QString targetFiles = QStringLiteral("target files");
    const QStringList searchForFiles = {QStringLiteral("Search for files")};
    switch (plan.intent) {
    case AssistantIntent::folderInventory:
        return {QStringLiteral("Which indexed folder should I explore?"), folder, folders, true, false};
    case AssistantIntent::folderListing:
        return {QStringLiteral("Which folder should I list?"), folder, folders, false, true};
    case AssistantIntent::folderBreakdown:
        return {QStringLiteral("Which folder should I break down by size and file count?"), folder, folders, false,
                false};
    case AssistantIntent::typeBreakdown:
        return {QStringLiteral("Which indexed folder should I group by type?"), folder, folders, false, true};
    case AssistantIntent::scopedLargest:
    case AssistantIntent::scopedStale:
    case AssistantIntent::scopedDuplicates:
        return {QStringLiteral("Which indexed folder should I use?"), folder, folders, false, true};
    case AssistantIntent::summarizeFiles:
        return {QStringLiteral("Which files should I summarize?"), targetFiles, searchForFiles, false, false};
    case AssistantIntent::compareFiles:
        return {QStringLiteral("Which two or more files should I compare?"), targetFiles, searchForFiles, true,
                false};
    default:
        break;
    }
    // The plan's own question; a blank one is never posted as it is.
    const auto given = [](const std::optional<QString>& text, const char* fallback) {
        return text && !text->trimmed().isEmpty() ? *text : QString::fromUtf8(fallback);
    };
    return {given(plan.clarificationQuestion, "What should I focus on?"),
            given(plan.missingField, "request details"), plan.choices, true, true};
}

// Photo places: a request for images that names places the photos were taken
// at searches those places instead of the same words in names and summaries.
void applyPhotoPlaces(AssistantSearchFilters& filters, SQLiteStore& store, const QString& request)
{
    if (filters.group != QStringLiteral("Images") && !QuestionRoutes::photoLocationIntent(request))
        return;
    QStringList names;
    for (const auto& place : store.photoLocations(kPhotoPlaces).places)
        names << place.first;
    const QStringList hits = AssistantQueryParser::placeHits(request, names);
    if (hits.isEmpty())
        return;
    filters.places = hits;
    filters.keywords = keywordsWithoutPlaces(filters.keywords, hits);
}

bool searchFiles(DispatchTurn& turn)
{
    AssistantSearchFilters filters = AssistantQueryParser::parse(turn.request, turn.world.now);
    if (turn.plan.keywords)
        filters.keywords = *turn.plan.keywords;
    if (turn.plan.typeGroup)
        filters.group = *turn.plan.typeGroup;
    if (const std::optional<QString> folder = turn.resolvedSource())
        filters.sourcePrefix = *folder;

    QList<ScannedFile> found;
    if (SQLiteStore* store = turn.world.store) {
        applyPhotoPlaces(filters, *store, turn.request);
        const std::vector<ScannedFile> rows = store->assistantSearch(filters, kSearchLimit);
        found = QList<ScannedFile>(rows.begin(), rows.end());
    }
    if (found.isEmpty())
        return turn.answer(QStringLiteral("I found no indexed files matching that interpretation. "
                                          "I did not substitute unrelated results."));
    setAssistantResults(turn.chat, turn.world, turn.request, found, filters);
    const qsizetype n = found.size();
    return turn.answer(QStringLiteral("I found %1 matching file%2. You can refine or act on this working set.")
                           .arg(groupedNumber(n), n == 1 ? QString() : QStringLiteral("s")),
                       found);
}

bool refineResults(DispatchTurn& turn)
{
    if (!turn.owners.refine || !turn.owners.refine(turn.request))
        return turn.answer(QStringLiteral("What refinement should I apply to the current results?"));
    // The refinement posted its own reply; it carries this turn's interpretation.
    // The refinement leaves the busy flag to its caller: the turn ends here,
    // or the chat would stay busy and refuse every later request.
    if (!turn.chat.messages.isEmpty())
        turn.chat.messages.last().activity = turn.interpretation;
    return turn.finish();
}

// Hands the working set to a step that answers later with its own replies.
bool handOver(DispatchTurn& turn, const std::function<void()>& step)
{
    turn.chat.activity += turn.interpretation;
    turn.chat.thinking = false;
    if (step)
        step();
    return true;
}

bool planAction(DispatchTurn& turn)
{
    if (!turn.plan.action)
        return turn.finish();
    const AssistantActionKind kind = *turn.plan.action;
    turn.answer(QStringLiteral("I'll prepare a %1 preview. Nothing changes until you confirm it.")
                    .arg(title(kind).toLower()));
    if (turn.owners.prepareAction)
        turn.owners.prepareAction(kind, turn.request);
    return true;
}

} // namespace

DispatchTurn::DispatchTurn(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlan& plan,
                           const QString& request, const DispatchOwners& owners)
    : chat(chat), world(world), plan(plan), request(request), owners(owners),
      interpretation({QStringLiteral("Interpreted as: ") + plan.rationale,
                      QStringLiteral("Planned tool: ") + plan.toolSummary()}),
      m_started(world.now)
{
    m_clock.start();
}

std::optional<QString> DispatchTurn::resolvedSource() const
{
    if (!owners.resolveSource)
        return std::nullopt;
    std::optional<QString> folder = owners.resolveSource(plan.source, request);
    // An empty path would scope the whole index, which nobody asked for.
    if (folder && folder->isEmpty())
        return std::nullopt;
    return folder;
}

bool DispatchTurn::finish()
{
    chat.thinking = false;
    return true;
}

bool DispatchTurn::answer(const QString& text, const QList<ScannedFile>& files)
{
    chat.reply(text, files, interpretation);
    return finish();
}

bool DispatchTurn::ask()
{
    const Question q = questionFor(plan, world);
    AssistantPendingClarification clarification;
    clarification.originalRequest = request;
    clarification.question = q.question;
    clarification.missingField = q.missingField;
    clarification.choices = q.choices;
    if (q.aboutWorkingSet && chat.resultSet)
        clarification.resultSetID = chat.resultSet->id;
    chat.pendingClarification = clarification;
    if (q.recordedInSession) {
        chat.session.phase = AssistantPhase::awaitingClarification;
        chat.session.clarification = clarification;
    }
    return answer(q.question);
}

void DispatchTurn::trace(const QString& resultSummary, const std::optional<QString>& scope)
{
    AssistantToolTraces::record(chat.session.traces, plan.intent, resultSummary, scope, m_started,
                                m_started.addMSecs(m_clock.elapsed()));
}

bool dispatchAssistantPlan(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlan& plan,
                           const QString& request, const DispatchOwners& owners)
{
    DispatchTurn turn(chat, world, plan, request, owners);
    chat.session.phase = AssistantPhase::planning;
    chat.session.lastGoal = request;
    chat.session.lastIntent = plan.intent;

    switch (plan.intent) {
    case AssistantIntent::searchFiles:
        return searchFiles(turn);
    case AssistantIntent::folderInventory:
    case AssistantIntent::folderListing:
    case AssistantIntent::folderBreakdown:
    case AssistantIntent::typeBreakdown:
    case AssistantIntent::scopedLargest:
    case AssistantIntent::scopedStale:
    case AssistantIntent::scopedDuplicates:
        return FolderOperations::run(turn);
    case AssistantIntent::refineResults:
        return refineResults(turn);
    case AssistantIntent::summarizeFiles:
        if (!chat.resultSet)
            return turn.ask();
        return handOver(turn, owners.summarizeSelection);
    case AssistantIntent::compareFiles:
        if (!chat.resultSet || chat.resultSet->selectedFiles().size() < 2)
            return turn.ask();
        return handOver(turn, owners.compareSelection);
    case AssistantIntent::planAction:
        return planAction(turn);
    case AssistantIntent::groundedQuestion:
        chat.activity += turn.interpretation;
        return false;
    case AssistantIntent::clarify:
        chat.session.suggestions.clear();
        return turn.ask();
    }
    return turn.finish();
}

void setAssistantResults(AssistantChat& chat, const AssistantWorld& world, const QString& query,
                         const QList<ScannedFile>& files, const AssistantSearchFilters& filters)
{
    chat.resultFiles = files;

    AssistantResultSet set;
    set.query = query;
    set.files = files;
    for (const ScannedFile& file : files)
        set.selectedIDs.insert(file.id);
    set.filters = filters;
    set.totalMatches = int(files.size());
    set.displayLimit = AssistantResultSet::pageSize;
    set.createdAt = world.now;
    chat.resultSet = set;

    if (world.setToolScope)
        world.setToolScope(files);

    chat.session.phase = AssistantPhase::workingSetReady;
    chat.session.resultSetID = set.id;
    chat.session.suggestions.clear();

    AssistantArtifact card;
    card.kind = filters.probableDuplicatesOnly ? AssistantArtifactKind::duplicateSet
                                               : AssistantArtifactKind::fileWorkingSet;
    card.title = filters.probableDuplicatesOnly ? QStringLiteral("Probable duplicates")
                                                : QStringLiteral("File working set");
    card.scope = filters.sourcePrefix;
    card.summary = countText(files.size(), QStringLiteral("file"), QStringLiteral("files"));
    card.totalRows = int(files.size());
    card.truncated = false;
    chat.session.artifact = card;
}

QString keywordsWithoutPlaces(const QString& keywords, const QStringList& places)
{
    QSet<QString> dropped;
    for (const QString& place : places)
        dropped.insert(place.toLower());
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList kept;
    for (const QString& word : keywords.split(space, Qt::SkipEmptyParts))
        if (!dropped.contains(word.toLower()))
            kept << word;
    return kept.join(QLatin1Char(' '));
}
