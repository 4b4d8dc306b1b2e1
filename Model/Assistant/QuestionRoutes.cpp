#include "Model/Assistant/QuestionRoutes.h"

#include "Model/Engines/Retrieval.h"
#include "Model/Models/TypeGroups.h"

#include <QHash>
#include <QSet>

#include <initializer_list>

namespace QuestionRoutes {

namespace {

// Words for kinds of file, each with an extension that stands for the kind;
// the extension's group follows the user's custom groups too.
const QHash<QString, QString>& typeWords()
{
    static const QHash<QString, QString> words = {
        {"pdf", "pdf"},
        {"pdfs", "pdf"},
        {"word", "docx"},
        {"docx", "docx"},
        {"spreadsheet", "xlsx"},
        {"spreadsheets", "xlsx"},
        {"excel", "xlsx"},
        {"csv", "csv"},
        {"csvs", "csv"},
        {"presentation", "pptx"},
        {"presentations", "pptx"},
        {"powerpoint", "pptx"},
        {"image", "jpg"},
        {"images", "jpg"},
        {"photo", "jpg"},
        {"photos", "jpg"},
        {"picture", "jpg"},
        {"pictures", "jpg"},
        {"video", "mp4"},
        {"videos", "mp4"},
        {"movie", "mov"},
        {"movies", "mov"},
        {"audio", "mp3"},
        {"music", "mp3"},
        {"song", "mp3"},
        {"songs", "mp3"},
        {"zip", "zip"},
        {"archive", "zip"},
        {"archives", "zip"},
        {"keynote", "key"},
    };
    return words;
}

// Words only a request to show files uses for a kind ("the xls files").
const QHash<QString, QString>& showOnlyTypeWords()
{
    static const QHash<QString, QString> words = {
        {"xls", "xlsx"},
        {"xlsx", "xlsx"},
        {"slides", "pptx"},
        {"ppt", "pptx"},
    };
    return words;
}

std::optional<QString> typeWordExtension(const QString& word, bool withShowOnly)
{
    if (auto it = typeWords().constFind(word); it != typeWords().constEnd())
        return *it;
    if (withShowOnly)
        if (auto it = showOnlyTypeWords().constFind(word); it != showOnlyTypeWords().constEnd())
            return *it;
    return std::nullopt;
}

std::optional<QString> firstTypeGroup(const QStringList& words, bool withShowOnly)
{
    for (const QString& w : words)
        if (const auto ext = typeWordExtension(w, withShowOnly))
            if (auto group = TypeGroups::group(*ext))
                return group;
    return std::nullopt;
}

bool containsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* n : needles)
        if (text.contains(QLatin1String(n)))
            return true;
    return false;
}

// Maximal runs of the characters `inWord` accepts.
template <class Pred>
QStringList runs(const QString& text, Pred inWord)
{
    QStringList out;
    QString current;
    for (const QChar c : text) {
        if (inWord(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

QStringList alphanumericWords(const QString& text)
{
    return runs(text, [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

QStringList letterWords(const QString& text)
{
    return runs(text, [](QChar c) { return c.isLetter(); });
}

std::optional<QString> metaTypeGroup(const QString& text)
{
    return firstTypeGroup(letterWords(text), false);
}

std::optional<MetadataIntent> metadataIntent(const QString& text)
{
    const QString t = text.toLower();
    MetaQuery kind;
    // "Tell me about my largest files" asks about contents, not sizes.
    if (containsAny(t, {"about", "regarding"}))
        return std::nullopt;
    if (containsAny(t, {"largest", "biggest", "heaviest"}))
        kind = MetaQuery::largest;
    else if (containsAny(t, {"smallest", "tiniest"}))
        kind = MetaQuery::smallest;
    else if (containsAny(t, {"oldest", "earliest"}))
        kind = MetaQuery::oldest;
    else if (containsAny(t, {"newest", "most recent", "latest", "recently modified"}))
        kind = MetaQuery::newest;
    else if (containsAny(t, {"total size", "how much space", "how much disk", "total space"}))
        kind = MetaQuery::totalSize;
    else if (containsAny(t, {"how many", "number of"}))
        kind = MetaQuery::count;
    else if (t.contains(QLatin1String("count")) && t.contains(QLatin1String("file")))
        kind = MetaQuery::count;
    else
        return std::nullopt;

    MetadataIntent intent{kind, metaTypeGroup(t)};
    if (intent.group)
        return intent;
    // "What is the biggest one?" could be about anything.
    static const QSet<QString> fileWords = {"file", "files", "disk", "drive", "folder",
                                            "folders", "document", "documents", "doc", "docs"};
    for (const QString& w : letterWords(t))
        if (fileWords.contains(w))
            return intent;
    return std::nullopt;
}

bool photoLocationIntent(const QString& text)
{
    const QString t = text.toLower();
    return containsAny(t, {"photo", "photos", "picture", "pictures", "image", "images", "pic", "pics", "camera",
                           "shot", "shots", "selfie"})
           || containsAny(t, {"cities", "countries", "gps", "geotag", "traveled", "travelled", "locations",
                              "where was i", "where have i"});
}

std::optional<AssistantActionKind> assistantActionIntent(const QString& text)
{
    const QString t = text.toLower();
    const bool namesAnAssistant = containsAny(t, {"claude", "chatgpt", "gemini", " ai"});
    if (containsAny(t, {"password", "protect", "encrypted"}) && t.contains(QLatin1String("zip")))
        return AssistantActionKind::passwordZip;
    if (containsAny(t, {".korvane", "korvane package", "transfer bundle"}))
        return AssistantActionKind::korvanePackage;
    if (containsAny(t, {"zip", "archive these"}))
        return AssistantActionKind::zip;
    if (containsAny(t, {"send", "share"}) && namesAnAssistant)
        return AssistantActionKind::shareAI;
    if (t.contains(QLatin1String("copy")))
        return AssistantActionKind::copy;
    if (t.contains(QLatin1String("rename")))
        return AssistantActionKind::rename;
    if (containsAny(t, {"new folder", "create folder", "make a folder"}))
        return AssistantActionKind::newFolder;
    // "move these to trash" moves; "remove these" goes on to the trash rule.
    if (t.contains(QLatin1String("move")) && !t.contains(QLatin1String("remove")))
        return AssistantActionKind::move;
    if (containsAny(t, {"organize", "organise", "reorganize", "tidy"}))
        return AssistantActionKind::reorganize;
    if (containsAny(t, {"trash", "delete these", "remove these"}))
        return AssistantActionKind::trash;
    return std::nullopt;
}

QList<ScannedFile> summarizeFollowUp(const QString& text, const QList<ScannedFile>& results)
{
    if (results.isEmpty())
        return {};
    // Accents folded away whatever the locale, so "resume" finds "Résumé".
    const QString t = Retrieval::normalized(text);
    const QStringList words = alphanumericWords(t);
    if (words.isEmpty())
        return {};

    static const QSet<QString> assent = {"yes",  "yeah", "yep",   "sure",  "ok",    "okay",
                                         "please", "do", "it",    "them",  "that",  "those",
                                         "these", "go",  "ahead", "thanks", "thank", "you"};
    const bool cue = containsAny(t, {"summarize", "summarise", "summary", "summaries", "overview", "brief me", "digest"});
    if (!cue) {
        // "yes please" after a list means the first file; anything else is a new request.
        for (const QString& w : words)
            if (!assent.contains(w))
                return {};
        return {results.first()};
    }

    static const QSet<QString> notContent = {
        "summarize", "summarise", "summary", "summaries", "overview", "brief", "digest", "the", "one",
        "ones",      "file",      "files",   "document",  "documents", "and", "for",   "first", "second",
        "third",     "fourth",    "fifth",   "last",      "all",       "both", "top"};
    QStringList content;
    for (const QString& w : words)
        if (w.size() > 2 && !assent.contains(w) && !notContent.contains(w))
            content << w;

    if (!content.isEmpty()) {
        QList<ScannedFile> named;
        for (const ScannedFile& f : results) {
            const QString name = Retrieval::normalized(f.name);
            bool all = true;
            for (const QString& w : content)
                all = all && name.contains(w);
            if (all)
                named << f;
        }
        return named.mid(0, 3);
    }

    if (words.contains(QLatin1String("all")) || words.contains(QLatin1String("both")))
        return results.size() < 4 ? results : results.mid(0, 3);

    static const QHash<QString, int> ordinals = {
        {"first", 1}, {"1", 1},     {"one", 1},    {"second", 2}, {"2", 2},     {"two", 2},
        {"third", 3}, {"3", 3},     {"three", 3},  {"fourth", 4}, {"4", 4},     {"fifth", 5}, {"5", 5},
    };
    for (const QString& w : words)
        if (const int n = ordinals.value(w); n > 0 && n <= results.size())
            return {results.at(n - 1)};

    if (words.contains(QLatin1String("last")))
        return {results.last()};
    return {results.first()};
}

FileShowIntent fileShowIntent(const QString& text)
{
    const QString t = text.toLower();
    const QStringList words = letterWords(t);
    const QSet<QString> wordSet(words.begin(), words.end());

    const bool verb = containsAny(t, {"show", "list", "find", "display", "pull up", "give me", "which files",
                                      "what files", "where are"});
    static const QSet<QString> plurals = {"pdfs",   "docs",   "documents", "spreadsheets", "presentations", "images",
                                          "photos", "pictures", "videos",  "csvs",         "files"};
    if (!verb && !wordSet.intersects(plurals))
        return {};

    static const QSet<QString> stop = {"show", "me",   "my",    "the",  "all",     "any",  "list",       "find",
                                       "pull", "up",   "give",  "display", "open", "where", "are",       "is",
                                       "of",   "please", "with", "about", "that",  "containing", "contain", "for",
                                       "to",   "from", "and",   "do",   "have",    "got",  "get",        "named",
                                       "called", "related", "on", "in"};
    static const QSet<QString> genericNouns = {"doc",   "docs",  "document", "documents", "file",
                                               "files", "note",  "notes",    "stuff",     "things"};
    QStringList terms;
    for (const QString& w : words)
        if (w.size() > 1 && !stop.contains(w) && !typeWordExtension(w, true) && !genericNouns.contains(w))
            terms << w;
    return {true, firstTypeGroup(words, true), terms.join(QLatin1Char(' '))};
}

} // namespace QuestionRoutes
