#include "Model/Assistant/TurnRouting.h"

#include "Model/Assistant/FolderOperations.h"
#include "Model/Assistant/NamedTargets.h"
#include "Model/Assistant/PlannerContext.h"
#include "Model/Assistant/Refinement.h"
#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Engines/Retrieval.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

namespace TurnRouting {

const QString noMatchReply = QStringLiteral(
    "I found no indexed files matching those filters. I kept the search deterministic rather than "
    "substituting unrelated results.");
const QString workingSetGoneReply =
    QStringLiteral("That working set has changed. Please choose the files again before I continue.");

namespace {

constexpr int kStructuredRows = 5000;
constexpr int kContentRows = 24;
constexpr int kPlaceNames = 200;
constexpr int kLeastContentScope = 2;

QString plural(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }

ChatMsg userMessage(const QString& text)
{
    ChatMsg m;
    m.role = ChatMsg::Role::user;
    m.text = text;
    return m;
}

bool containsAny(const QString& lower, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (lower.contains(QLatin1String(w)))
            return true;
    return false;
}

// A constraint the structured search can answer; keywords alone are none.
bool hasConstraint(const AssistantSearchFilters& f)
{
    return f.group || !f.extensions.isEmpty() || (f.sourcePrefix && !f.sourcePrefix->isEmpty()) || f.modifiedAfter
        || f.modifiedBefore || f.accessedAfter || f.accessedBefore || f.photoTakenAfter || f.photoTakenBefore
        || !f.places.isEmpty() || f.minBytes || f.maxBytes;
}

std::optional<QString> overviewWord(const QString& lower)
{
    for (const QString& w : folderOverviewWords())
        if (lower.contains(w))
            return w;
    return std::nullopt;
}

void folderOverview(AssistantChat& chat, const AssistantWorld& world, const QString& prefix)
{
    SQLiteStore::FolderInventory inv;
    if (world.store)
        inv = world.store->folderInventory(prefix);
    chat.resultSet.reset();
    chat.resultFiles.clear();
    const QString name = FolderOperations::folderName(prefix);
    if (inv.files > 0) {
        chat.reply(QStringLiteral("Your ") + name + QStringLiteral(" contains ") + groupedNumber(inv.folders)
                   + QStringLiteral(" indexed folder") + plural(inv.folders) + QStringLiteral(" and ")
                   + groupedNumber(inv.files) + QStringLiteral(" file") + plural(inv.files)
                   + QStringLiteral(", using ") + byteSizeText(inv.bytes)
                   + QStringLiteral(" across all indexed subfolders.\n\n"
                                    "What would you like to do next? I can show the largest files, identify "
                                    "duplicates and stale items, group files by type, or prepare a safe "
                                    "organization plan for your review."));
    } else {
        chat.reply(QStringLiteral("I don't have any indexed files under your ") + name
                   + QStringLiteral(", so I can't analyze it accurately yet. Add ") + name
                   + QStringLiteral(" as a source or refresh its index, then try again."));
    }
    chat.thinking = false;
}

// The words a request is searched by in the library: its content words, with
// a file name it types kept whole, so "what does budget.txt say about rent?"
// looks for budget.txt, not for every file whose name or extension holds "txt".
// The verbs of such a question ask; they are not what the files say.
QStringList contentSearchTerms(const QString& request)
{
    static const QStringList asking = {
        QStringLiteral("say"),     QStringLiteral("says"),      QStringLiteral("said"),
        QStringLiteral("mention"), QStringLiteral("mentions"),  QStringLiteral("mentioned"),
        QStringLiteral("mentioning"),
    };
    const QStringList names = NamedTargets::fileNames(request);
    QString rest = request;
    QStringList terms;
    for (const QString& name : names) {
        rest.replace(name, QStringLiteral(" "));
        terms << name.toLower();
    }
    for (const QString& term : Retrieval::contentTerms(rest))
        if (!asking.contains(term))
            terms << term;
    return terms;
}

// Steps 5 and 7.1: a metadata question, answered by its owner in the background.
bool metadataRoute(const QString& lower, const QString& request, const RouteOwners& owners)
{
    const std::optional<QuestionRoutes::MetadataIntent> intent = QuestionRoutes::metadataIntent(lower);
    if (!intent || !owners.metadata)
        return false;
    owners.metadata(*intent, request);
    return true;
}

// The outside assistant a share request names; Claude when it names none.
QString shareTargetOf(const QString& lower)
{
    if (lower.contains(QLatin1String("chatgpt")))
        return QStringLiteral("ChatGPT");
    if (lower.contains(QLatin1String("gemini")))
        return QStringLiteral("Gemini");
    return QStringLiteral("Claude");
}

bool dispatch(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlan& plan,
              const QString& request, const RouteOwners& owners)
{
    chat.lastInterpretation = plan;
    // A share planned by the fast rules names its assistant as the follow-up
    // route does, so "share these with Gemini" never goes to Claude.
    DispatchOwners dispatchOwners = owners.dispatch;
    dispatchOwners.prepareAction = [&chat, &owners](AssistantActionKind kind, const QString& request) {
        if (kind == AssistantActionKind::shareAI)
            chat.shareTarget = shareTargetOf(request.toLower());
        if (owners.dispatch.prepareAction)
            owners.dispatch.prepareAction(kind, request);
    };
    return dispatchAssistantPlan(chat, world, plan, request, dispatchOwners);
}

} // namespace

const QStringList& folderOverviewWords()
{
    static const QStringList words{
        QStringLiteral("analyze"),   QStringLiteral("analyse"),    QStringLiteral("explore"),
        QStringLiteral("review"),    QStringLiteral("overview"),   QStringLiteral("summarize"),
        QStringLiteral("summarise"), QStringLiteral("clean"),      QStringLiteral("organize"),
        QStringLiteral("organise"),  QStringLiteral("reorganize"), QStringLiteral("tidy"),
        QStringLiteral("what's on"), QStringLiteral("what is on"),
    };
    return words;
}

RetrievalLimits retrievalLimits(bool onDeviceEngine)
{
    return onDeviceEngine ? RetrievalLimits{12, 6} : RetrievalLimits{24, 18};
}

void sendChat(AssistantChat& chat, const AssistantWorld& world, const AssistantTurnPlanner::RequestReading& reading,
              const QString& text, const RouteOwners& owners)
{
    if (chat.pendingClarification) {
        const AssistantPendingClarification question = *chat.pendingClarification;
        chat.pendingClarification.reset();
        chat.session.clarification.reset();
        if (question.resultSetID && (!chat.resultSet || chat.resultSet->id != *question.resultSetID)) {
            chat.session.phase = AssistantPhase::idle;
            chat.messages << userMessage(text);
            chat.reply(workingSetGoneReply);
            return;
        }
        const QString resumed =
            AssistantTurnPlanner::resumedRequest(question.originalRequest, question.missingField, text);
        routeMessage(chat, world, reading, resumed, std::nullopt, text, owners);
        return;
    }
    const std::optional<AssistantTurnPlan> plan =
        AssistantTurnPlanner::sessionPlan(text, chat.session, assistantPlannerContext(chat, world));
    if (!plan) {
        routeMessage(chat, world, reading, text, std::nullopt, std::nullopt, owners);
        return;
    }
    // The session plans the follow-up by itself; a blank one is still nothing.
    if (text.trimmed().isEmpty())
        return;
    chat.messages << userMessage(text);
    chat.activity.clear();
    chat.thinking = true;
    chat.lastRequest = text;
    routeMessage(chat, world, reading, text, plan, std::nullopt, owners);
}

void routeMessage(AssistantChat& chat, const AssistantWorld& world,
                  const AssistantTurnPlanner::RequestReading& reading, const QString& text,
                  const std::optional<AssistantTurnPlan>& preplanned, const std::optional<QString>& displayText,
                  const RouteOwners& owners, bool fallback)
{
    // 1–4: the request, the busy guard and the user's message.
    const QString request = text.trimmed();
    if (request.isEmpty())
        return;
    if (!preplanned && chat.thinking)
        return;
    if (!preplanned) {
        chat.messages << userMessage(displayText.value_or(request));
        // Lines a declined plan left behind belong to an earlier turn.
        chat.activity.clear();
        chat.thinking = true;
        chat.lastRequest = request;
    }
    const bool groundedPlan = preplanned && preplanned->intent == AssistantIntent::groundedQuestion && !fallback;
    const QString lower = request.toLower();

    // 5: an early metadata question, unless the request speaks of folders or an order.
    if (!preplanned && !containsAny(lower, {"folder", "directory", " by "}) && metadataRoute(lower, request, owners))
        return;

    // 6: the turn's plan, run by the dispatcher.
    if (preplanned) {
        if (dispatch(chat, world, *preplanned, request, owners))
            return;
    } else {
        const AssistantPlannerContext context = assistantPlannerContext(chat, world);
        const std::optional<AssistantTurnPlan> fast = AssistantTurnPlanner::fastPlan(request, context, reading);
        if (!fast) {
            if (owners.planWithModel) {
                owners.planWithModel(request, context);
                return;
            }
            // Without a planning engine the deterministic fallback decides,
            // and the deterministic routes below still come first.
            if (dispatch(chat, world, AssistantTurnPlanner::fallback(request, context, reading), request, owners))
                return;
        } else {
            const AssistantTurnPlan plan = AssistantTurnPlanner::validated(*fast, request, context, reading);
            if (dispatch(chat, world, plan, request, owners))
                return;
        }
    }

    // 7: follow-ups on what the conversation already shows.
    if (!groundedPlan) {
        if (metadataRoute(lower, request, owners))
            return;
        if (refineAssistantResults(chat, world, request)) {
            chat.thinking = false;
            return;
        }
        if (chat.resultSet) {
            if (const std::optional<AssistantActionKind> kind = QuestionRoutes::assistantActionIntent(lower)) {
                if (*kind == AssistantActionKind::shareAI)
                    chat.shareTarget = shareTargetOf(lower);
                chat.thinking = false;
                if (owners.dispatch.prepareAction)
                    owners.dispatch.prepareAction(*kind, request);
                return;
            }
        }
        const QList<ScannedFile> picked = QuestionRoutes::summarizeFollowUp(request, chat.resultFiles);
        if (!picked.isEmpty() && owners.summarizeFiles) {
            owners.summarizeFiles(picked);
            return;
        }
    }

    // 8–9: the parsed filters.
    const bool photoIntent = !groundedPlan && QuestionRoutes::photoLocationIntent(lower);
    const QuestionRoutes::FileShowIntent fileShow =
        groundedPlan ? QuestionRoutes::FileShowIntent{} : QuestionRoutes::fileShowIntent(request);
    AssistantSearchFilters filters = reading.parse(request);
    if (fileShow.group)
        filters.group = fileShow.group;

    // 10: photo places the request names.
    if (photoIntent && world.store) {
        QStringList names;
        for (const auto& place : world.store->photoLocations(kPlaceNames).places)
            names << place.first;
        const QStringList hits = AssistantQueryParser::placeHits(request, names);
        if (!hits.isEmpty()) {
            filters.places = hits;
            filters.keywords.clear();
            filters.group = QStringLiteral("Images");
        }
    }

    // 11–12: a folder overview, also for a grounded plan.
    const bool structured = !groundedPlan && (hasConstraint(filters) || filters.probableDuplicatesOnly);
    if (filters.sourcePrefix && !filters.sourcePrefix->isEmpty() && overviewWord(lower)) {
        folderOverview(chat, world, *filters.sourcePrefix);
        return;
    }

    // 13: the structured search, with no looser fallback. A request to see
    // files that carries no filter ("which files mention zebra?") searches
    // by its words alone, which are no constraint: finding nothing by name,
    // it goes on to the search by content rather than saying no file matches.
    bool searchedByName = false;
    if (fileShow.show || structured) {
        QList<ScannedFile> found;
        if (world.store) {
            const std::vector<ScannedFile> rows = world.store->assistantSearch(filters, kStructuredRows);
            found = QList<ScannedFile>(rows.begin(), rows.end());
        }
        if (found.isEmpty() && !structured) {
            searchedByName = true;
        } else if (found.isEmpty()) {
            chat.reply(noMatchReply);
        } else {
            setAssistantResults(chat, world, request, found, filters);
            chat.reply(QStringLiteral("I found ") + groupedNumber(found.size()) + QStringLiteral(" matching file")
                           + plural(found.size())
                           + QStringLiteral(". Select the files you want, then I can inspect, copy, move, "
                                            "package, share, or organize them."),
                       found);
        }
        if (!searchedByName) {
            chat.thinking = false;
            return;
        }
    }

    // 14: a search by content words over the library.
    const QStringList terms = contentSearchTerms(request);
    if (!groundedPlan && chat.scopeFiles.size() >= kLeastContentScope && !photoIntent && !terms.isEmpty()
        && owners.contentSearch) {
        const QString joined = terms.join(QLatin1Char(' '));
        QList<ScannedFile> found;
        for (const ScannedFile& f : owners.contentSearch(joined, kContentRows))
            if (!f.isDir)
                found << f;
        if (!found.isEmpty()) {
            setAssistantResults(chat, world, request, found, filters);
            chat.reply(QStringLiteral("I found ") + groupedNumber(found.size()) + QStringLiteral(" file")
                           + plural(found.size()) + QStringLiteral(" matching \u201C") + joined
                           + QStringLiteral("\u201D. Select files to summarize, package, share, copy, move, "
                                            "or organize."),
                       found);
            chat.thinking = false;
            return;
        }
    }

    // 15: an answer written from the files' content.
    if (owners.groundedAnswer)
        owners.groundedAnswer({request, chat.scopeFiles, filters, photoIntent, fileShow, false});
    else
        chat.thinking = false;
}

void runSuggestion(AssistantChat& chat, const AssistantWorld& world,
                   const AssistantTurnPlanner::RequestReading& reading, const QString& id,
                   const RouteOwners& owners)
{
    if (chat.thinking)
        return;
    for (const AssistantSuggestedAction& s : chat.session.suggestions) {
        if (s.id != id)
            continue;
        const AssistantSuggestedAction suggestion = s; // the dispatch replaces the list
        chat.messages << userMessage(suggestion.label);
        chat.thinking = true;
        chat.lastRequest = suggestion.label;
        routeMessage(chat, world, reading, suggestion.label, suggestion.plan, std::nullopt, owners);
        return;
    }
}

void exploreFolder(AssistantChat& chat, const AssistantWorld& world,
                   const AssistantTurnPlanner::RequestReading& reading, const QString& path,
                   const RouteOwners& owners)
{
    if (chat.thinking)
        return;
    const QString request = QStringLiteral("Explore ") + path;
    chat.messages << userMessage(QStringLiteral("Explore ") + FolderOperations::folderName(path));
    chat.thinking = true;
    chat.lastRequest = request;
    AssistantTurnPlan plan;
    plan.intent = AssistantIntent::folderInventory;
    plan.confidence = 1.0;
    plan.rationale = QStringLiteral("Explore the selected folder.");
    plan.source = path;
    routeMessage(chat, world, reading, request, plan, std::nullopt, owners);
}

void correctInterpretation(AssistantChat& chat)
{
    if (!chat.lastInterpretation)
        return;
    AssistantPendingClarification q;
    q.originalRequest = chat.lastRequest.isEmpty() ? chat.lastInterpretation->rationale : chat.lastRequest;
    q.question = QStringLiteral("What should I do instead?");
    q.missingField = QStringLiteral("correct interpretation");
    q.choices = {QStringLiteral("Find files"), QStringLiteral("Explore a folder"), QStringLiteral("Answer a question"),
                 QStringLiteral("Plan a file action")};
    if (chat.resultSet)
        q.resultSetID = chat.resultSet->id;
    chat.pendingClarification = q;
}

} // namespace TurnRouting
