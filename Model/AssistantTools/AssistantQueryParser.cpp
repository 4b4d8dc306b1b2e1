#include "Model/AssistantTools/AssistantQueryParser.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace AssistantQueryParser {

namespace {

// Letter-and-number words, lowercased.
QStringList words(const QString& text)
{
    QStringList out;
    QString current;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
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

// Lower-cased runs of letters (digits and punctuation separate them) of at
// least four characters: short words ("new", "san") name too many places.
QSet<QString> longLetterWords(const QString& text)
{
    QSet<QString> out;
    QString current;
    const auto take = [&] {
        if (current.size() >= 4)
            out.insert(current);
        current.clear();
    };
    for (const QChar c : text.toLower()) {
        if (c.isLetter())
            current.append(c);
        else
            take();
    }
    take();
    return out;
}

const QStringList& videoExts()
{
    static const QStringList e = {"mp4", "mov", "m4v", "mkv", "avi", "webm", "wmv", "mpg", "mpeg"};
    return e;
}

const QStringList& audioExts()
{
    static const QStringList e = {"mp3", "m4a", "wav", "flac", "aac", "ogg", "opus", "aiff", "wma"};
    return e;
}

// Words of a request that ask rather than name what is wanted.
const QSet<QString>& fillers()
{
    static const QSet<QString> s = {
        "a", "an", "the", "my", "me", "i", "all", "any", "some", "of", "in", "on", "at", "from", "to", "for", "with",
        "and", "or", "show", "find", "list", "get", "give", "search", "look", "which", "what", "where", "are",
        "is", "that", "than", "file", "files", "folder", "last", "this", "please", "mb", "gb", "over", "under",
        "above", "below", "larger", "bigger", "smaller", "more", "less", "used", "least", "by", "size",
    };
    return s;
}

} // namespace

QStringList sortNames()
{
    return {"newest", "oldest", "largest", "smallest", "name", "leastUsed"};
}

std::optional<AssistantSearchSort> sortNamed(const QString& name)
{
    const QStringList names = sortNames();
    const qsizetype i = names.indexOf(name);
    if (i < 0)
        return std::nullopt;
    return AssistantSearchSort(i);
}

AssistantSearchFilters parse(const QString& request, const QDateTime& now)
{
    AssistantSearchFilters f;
    const QString lower = request.toLower();
    const QStringList ws = words(request);
    QSet<QString> used;
    auto has = [&](std::initializer_list<const char*> any) {
        for (const char* w : any) {
            if (ws.contains(QLatin1String(w))) {
                used.insert(QLatin1String(w));
                return true;
            }
        }
        return false;
    };

    if (has({"video", "videos", "movie", "movies", "clip", "clips"}))
        f.extensions << videoExts();
    if (has({"audio", "music", "song", "songs", "recording", "recordings"}))
        f.extensions << audioExts();
    if (has({"photo", "photos", "image", "images", "picture", "pictures", "pic", "pics"}))
        f.group = QStringLiteral("Images");

    if (has({"desktop"}))
        f.sourcePrefix = QDir::homePath() + QStringLiteral("/Desktop");
    else if (has({"downloads", "download"}))
        f.sourcePrefix = QDir::homePath() + QStringLiteral("/Downloads");

    if (has({"duplicate", "duplicates", "dupes", "duplicated"}))
        f.probableDuplicatesOnly = true;

    // Sizes: "over 100 MB", "bigger than 1.5 gb", "under 20mb".
    static const QRegularExpression sizeRe(
        QStringLiteral("\\b(over|above|larger than|bigger than|more than|under|below|smaller than|less than)\\s*"
                       "(\\d+(?:\\.\\d+)?)\\s*(mb|gb)\\b"));
    for (auto it = sizeRe.globalMatch(lower); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double unit = m.captured(3) == QLatin1String("gb") ? 1e9 : 1e6;
        const qint64 bytes = qint64(std::llround(m.captured(2).toDouble() * unit));
        const QString how = m.captured(1);
        const bool atLeast = how == QLatin1String("over") || how == QLatin1String("above")
            || how.startsWith(QLatin1String("larger")) || how.startsWith(QLatin1String("bigger"))
            || how.startsWith(QLatin1String("more"));
        (atLeast ? f.minBytes : f.maxBytes) = bytes;
        used.insert(m.captured(2));
    }

    // Relative dates, from the start of the local day where a day is meant.
    QDateTime today = now;
    today.setTime(QTime(0, 0));
    if (has({"today"})) {
        f.modifiedAfter = today;
    } else if (has({"yesterday"})) {
        f.modifiedAfter = today.addDays(-1);
        f.modifiedBefore = today;
    } else if (lower.contains(QLatin1String("last week")) || lower.contains(QLatin1String("past week"))) {
        f.modifiedAfter = now.addDays(-7);
        used.insert(QStringLiteral("week"));
    } else if (lower.contains(QLatin1String("last month")) || lower.contains(QLatin1String("past month"))) {
        f.modifiedAfter = now.addMonths(-1);
        used.insert(QStringLiteral("month"));
    } else if (lower.contains(QLatin1String("last year")) || lower.contains(QLatin1String("past year"))) {
        f.modifiedAfter = now.addYears(-1);
        used.insert(QStringLiteral("year"));
    }

    if (lower.contains(QLatin1String("least used")) || lower.contains(QLatin1String("least opened"))) {
        f.sort = AssistantSearchSort::leastUsed;
        used.insert(QStringLiteral("opened"));
    } else if (has({"largest", "biggest", "large", "big", "huge"})) {
        f.sort = AssistantSearchSort::largest;
    } else if (has({"smallest", "small", "tiny"})) {
        f.sort = AssistantSearchSort::smallest;
    } else if (has({"oldest"})) {
        f.sort = AssistantSearchSort::oldest;
    } else if (has({"alphabetical", "alphabetically"})) {
        f.sort = AssistantSearchSort::name;
    } else {
        has({"newest", "latest", "recent"});
    }

    QStringList keywords;
    for (const QString& w : ws) {
        // A lone letter is what an apostrophe leaves ("yesterday's").
        if (w.size() > 1 && !used.contains(w) && !fillers().contains(w))
            keywords << w;
    }
    f.keywords = keywords.join(QLatin1Char(' '));
    return f;
}

QStringList placeHits(const QString& text, const QStringList& places)
{
    const QSet<QString> textWords = longLetterWords(text);
    if (textWords.isEmpty())
        return {};
    // Words every place name carries that would match far too many photos.
    static const QSet<QString> generic = {"united", "states", "city", "centre", "center", "kingdom"};
    QSet<QString> hits;
    for (const QString& place : places)
        for (const QString& w : longLetterWords(place))
            if (textWords.contains(w) && !generic.contains(w))
                hits.insert(w);
    QStringList out(hits.begin(), hits.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace AssistantQueryParser
