#include "Model/Assistant/TurnPlanner.h"

#include "Model/Assistant/AssistantSession.h"
#include "Model/Assistant/NamedTargets.h"
#include "Model/Assistant/QuestionRoutes.h"

#include <QChar>
#include <QStringList>

#include <initializer_list>

namespace AssistantTurnPlanner {

namespace {

using Words = std::initializer_list<const char*>;

const Words folderWords = {"folder", "folders", "directory", "directories", "subfolder", "subfolders"};
const Words searchLeads = {"find ", "show ", "list ", "where are "};
const Words listingWords = {"list", "show", "display", "what folders", "which folders", "what directories"};
const Words overviewWords = {"explore", "analyze",  "analyse", "review",   "overview",
                             "summarize", "summarise", "what's on", "what is on"};
const Words rankingWords = {"size", "largest", "biggest", "file count", "most files", "recent"};
const Words referenceWords = {" this", " these", " them", " it"};
const Words changeWords = {"clean", "organize", "organise", "move", "trash", "delete", "zip", "share"};

bool containsAny(const QString& text, Words words)
{
    for (const char* w : words)
        if (text.contains(QLatin1String(w)))
            return true;
    return false;
}

bool startsWithAny(const QString& text, Words words)
{
    for (const char* w : words)
        if (text.startsWith(QLatin1String(w)))
            return true;
    return false;
}

// Whether one of the letter runs of `text` is a folder word ("sub-folders"
// gives "sub" and "folders"; digits split words too).
bool hasFolderWord(const QString& text)
{
    QString word;
    auto isFolderWord = [](const QString& w) {
        for (const char* f : folderWords)
            if (w == QLatin1String(f))
                return true;
        return false;
    };
    for (const QChar c : text) {
        if (c.isLetter()) {
            word += c;
            continue;
        }
        if (isFolderWord(word))
            return true;
        word.clear();
    }
    return isFolderWord(word);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

QString lastComponent(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

// The folder a folder request is about: the one the request names, else the
// one the conversation is in.
std::optional<QString> namedOrCurrent(const AssistantSearchFilters& filters, const AssistantPlannerContext& context)
{
    if (auto named = nonEmpty(filters.sourcePrefix))
        return named;
    return context.currentFolder;
}

AssistantTurnPlan plan(AssistantIntent intent, const char* rationale, std::optional<QString> source = std::nullopt,
                       double confidence = 1.0)
{
    AssistantTurnPlan p;
    p.intent = intent;
    p.confidence = confidence;
    p.rationale = QString::fromUtf8(rationale);
    p.source = std::move(source);
    return p;
}

AssistantTurnPlan question(const char* rationale, const char* text, const char* field, QStringList choices)
{
    AssistantTurnPlan p = plan(AssistantIntent::clarify, rationale);
    p.clarificationQuestion = QString::fromUtf8(text);
    p.missingField = QString::fromUtf8(field);
    p.choices = std::move(choices);
    return p;
}

// The names of the first four chosen sources (entries that are not paths).
QStringList firstLabels(const AssistantPlannerContext& context)
{
    QStringList labels;
    for (const QString& entry : context.knownSources) {
        if (labels.size() == 4)
            break;
        if (!entry.startsWith(QLatin1Char('/')))
            labels << entry;
    }
    return labels;
}

bool insideKnownSource(const QString& folder, const AssistantPlannerContext& context)
{
    for (const QString& entry : context.knownSources) {
        if (!entry.startsWith(QLatin1Char('/')))
            continue;
        if (folder == entry || folder.startsWith(entry + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool namesSourceLabel(const QString& lowered, const AssistantPlannerContext& context)
{
    for (const QString& entry : context.knownSources)
        if (!entry.startsWith(QLatin1Char('/')) && lowered.contains(entry.toLower()))
            return true;
    return false;
}

std::optional<AssistantTurnPlan> childFolderPlan(const QString& t, const std::optional<QString>& folder)
{
    if (!folder)
        return std::nullopt;
    if (containsAny(t, rankingWords))
        return plan(AssistantIntent::folderBreakdown, "You asked for child folders ranked by file metadata.", folder);
    return plan(AssistantIntent::folderListing, "You asked to list the immediate child folders.", folder);
}

bool asksLargestFolders(const QString& text)
{
    return containsAny(text, {"largest", "biggest"}) && containsAny(text, {"folder", "director"});
}

std::optional<AssistantTurnPlan> currentFolderPlan(const QString& t, const QString& current)
{
    if (containsAny(t, {"largest file", "biggest file"}))
        return plan(AssistantIntent::scopedLargest, "You asked for the largest files in the current folder.", current);
    if (containsAny(t, {"stale", "least used", "not opened"}))
        return plan(AssistantIntent::scopedStale, "You asked for stale files in the current folder.", current);
    if (t.contains(QLatin1String("duplicate")))
        return plan(AssistantIntent::scopedDuplicates, "You asked for probable duplicates in the current folder.",
                    current);
    if ((t.contains(QLatin1String("group")) && t.contains(QLatin1String("type")))
        || t.contains(QLatin1String("type breakdown")))
        return plan(AssistantIntent::typeBreakdown, "You asked for a file type breakdown of the current folder.",
                    current);
    return std::nullopt;
}

std::optional<AssistantTurnPlan> specificFilesPlan(const AssistantSearchFilters& f)
{
    const std::optional<QString> folder = nonEmpty(f.sourcePrefix);
    // Dates, sizes and an order alone are not a set of files worth a fast search.
    if (!f.group && f.extensions.isEmpty() && !folder && f.keywords.isEmpty() && !f.probableDuplicatesOnly)
        return std::nullopt;
    AssistantTurnPlan p = plan(AssistantIntent::searchFiles, "You asked for a specific set of files.");
    if (!f.keywords.isEmpty())
        p.keywords = f.keywords;
    p.typeGroup = f.group;
    if (folder)
        p.source = lastComponent(*folder);
    return p;
}

std::optional<AssistantTurnPlan> workingSetPlan(const QString& query, const QString& t)
{
    if (const std::optional<AssistantActionKind> kind = QuestionRoutes::assistantActionIntent(query)) {
        // A request that names its files is about those, whatever the working
        // set holds; the action is prepared on them (NamedTargets).
        const bool namesFiles = !NamedTargets::read(query).files.isEmpty();
        AssistantTurnPlan p = plan(AssistantIntent::planAction, namesFiles ? "You asked to act on the files you named."
                                                                           : "You asked to act on the current working set.");
        p.action = kind;
        p.useCurrentResults = !namesFiles;
        return p;
    }
    std::optional<AssistantTurnPlan> p;
    if (t.startsWith(QLatin1String("summarize ")))
        p = plan(AssistantIntent::summarizeFiles, "You asked to summarize the selected files.");
    else if (t.startsWith(QLatin1String("compare ")))
        p = plan(AssistantIntent::compareFiles, "You asked to compare the selected files.");
    if (p)
        p->useCurrentResults = true;
    return p;
}

} // namespace

RequestReading RequestReading::system(const QDateTime& now)
{
    return {now, QTimeZone::systemTimeZone(), AssistantQueryParser::systemHomeFolders()};
}

AssistantSearchFilters RequestReading::parse(const QString& request) const
{
    return AssistantQueryParser::parse(request, now, zone, folders);
}

std::optional<AssistantTurnPlan> fastPlan(const QString& query, const AssistantPlannerContext& context,
                                          const RequestReading& reading)
{
    const QString t = query.toLower().trimmed();
    const bool searchLead = startsWithAny(t, searchLeads);
    std::optional<AssistantSearchFilters> parsed;
    auto filters = [&]() -> const AssistantSearchFilters& {
        if (!parsed)
            parsed = reading.parse(query);
        return *parsed;
    };

    if (searchLead && hasFolderWord(t))
        if (auto p = childFolderPlan(t, namedOrCurrent(filters(), context)))
            return p;
    if (asksLargestFolders(t))
        if (const auto folder = namedOrCurrent(filters(), context))
            return plan(AssistantIntent::folderBreakdown, "You asked for folders ranked by size.", folder);
    if (context.currentFolder)
        if (auto p = currentFolderPlan(t, *context.currentFolder))
            return p;
    if (context.currentFolder && t.contains(QLatin1String("folder")) && containsAny(t, {"size", "file count"}))
        return plan(AssistantIntent::folderBreakdown,
                    "You asked for the folders in the current location ranked with size and file counts.",
                    context.currentFolder);
    if (searchLead)
        if (auto p = specificFilesPlan(filters()))
            return p;
    if (context.hasResultSet)
        return workingSetPlan(query, t);
    return std::nullopt;
}

AssistantTurnPlan validated(const AssistantTurnPlan& p, const QString& query, const AssistantPlannerContext& context,
                            const RequestReading& reading)
{
    if (isAffirmation(query) && context.pendingSuggestions.isEmpty()) {
        const QStringList choices = context.hasResultSet
            ? QStringList{QStringLiteral("Summarize files"), QStringLiteral("Refine results"),
                          QStringLiteral("Plan a file action")}
            : QStringList{QStringLiteral("Explore a folder"), QStringLiteral("Find files"),
                          QStringLiteral("Answer a question")};
        return question("There is no pending action for that continuation.", "What would you like me to do next?",
                        "next action", choices);
    }
    if (p.confidence < 0.35)
        return question("The requested operation is not clear enough to choose safely.",
                        "What outcome do you want from your files?", "intended outcome",
                        {QStringLiteral("Explore a folder"), QStringLiteral("Find files"),
                         QStringLiteral("Answer a question"), QStringLiteral("Plan a file action")});
    if (p.source && p.source->startsWith(QLatin1Char('/')) && p.source != context.currentFolder
        && !insideKnownSource(*p.source, context))
        return question("The proposed folder is outside the current indexed sources.",
                        "Which indexed source should I use?", "indexed source", firstLabels(context));
    return enforceMaterialClarification(p, query, context, reading);
}

AssistantTurnPlan enforceMaterialClarification(const AssistantTurnPlan& p, const QString& query,
                                               const AssistantPlannerContext& context,
                                               const RequestReading& reading)
{
    const QString l = query.toLower();
    const AssistantSearchFilters filters = reading.parse(query);
    const std::optional<QString> named = nonEmpty(filters.sourcePrefix);
    const std::optional<QString> folder = namedOrCurrent(filters, context);

    if (folder && containsAny(l, listingWords) && hasFolderWord(l)) {
        if (containsAny(l, rankingWords))
            return plan(AssistantIntent::folderBreakdown, "You asked for child folders ranked by metadata.", folder);
        return plan(AssistantIntent::folderListing, "You asked to list immediate child folders.", folder);
    }
    if (named && containsAny(l, overviewWords) && !startsWithAny(l, searchLeads))
        return plan(AssistantIntent::folderInventory, "You asked for an overview of a named folder.",
                    lastComponent(*named));
    if (folder && asksLargestFolders(l))
        return plan(AssistantIntent::folderBreakdown, "You asked for folders ranked by size.", folder);

    const bool folderOperation =
        p.intent == AssistantIntent::folderInventory || p.intent == AssistantIntent::folderBreakdown;
    const bool unnamedFolder = containsAny(l, {"a folder", "the folder"}) || l.trimmed() == u"explore folder";
    if (unnamedFolder && !named && !namesSourceLabel(l, context) && folderOperation)
        return question("The folder was not named, so choosing one would be a guess.",
                        "Which folder would you like me to explore?", "folder", firstLabels(context));
    const bool listing = p.intent == AssistantIntent::folderListing || p.intent == AssistantIntent::folderBreakdown;
    if (listing && !p.source && !context.currentFolder)
        return question("A folder breakdown needs a specific folder.",
                        "Which folder should I list by size and file count?", "folder", firstLabels(context));
    return p;
}

AssistantTurnPlan fallback(const QString& query, const AssistantPlannerContext& context,
                           const RequestReading& reading)
{
    const QString l = query.toLower();
    AssistantSession fresh;
    fresh.activeFolder = context.currentFolder;
    if (auto p = sessionPlan(query, fresh, context))
        return *p;
    if (context.currentFolder && l.contains(QLatin1String("folder")) && containsAny(l, {"size", "file count"}))
        return plan(AssistantIntent::folderBreakdown, "You asked for a breakdown of the current folder.",
                    context.currentFolder, 0.9);

    const std::optional<QString> named = nonEmpty(reading.parse(query).sourcePrefix);
    if (containsAny(l, {"explore a folder", "explore folder"}) && !named)
        return question("The folder to explore is not specified.", "Which folder would you like me to explore?",
                        "folder", firstLabels(context));
    if (containsAny(l, changeWords) && containsAny(l, referenceWords) && !context.hasResultSet)
        return question("The target files are not clear enough to proceed safely.",
                        "Which files or folder should I use?", "target files or folder",
                        {QStringLiteral("Desktop"), QStringLiteral("Downloads"), QStringLiteral("Search for files")});
    if (named)
        return plan(AssistantIntent::folderInventory, "I interpreted this as an overview of that folder.",
                    lastComponent(*named), 0.7);
    return plan(AssistantIntent::groundedQuestion, "I interpreted this as a question about your indexed files.",
                std::nullopt, 0.5);
}

} // namespace AssistantTurnPlanner
