#include "Model/Assistant/Refinement.h"

#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Engines/Retrieval.h"
#include "Model/Models/KeyedSort.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// Words that name the refinement itself or a filter the parser already reads;
// as file-name words they would wrongly demand e.g. "pdfs" in every name.
const QSet<QString>& droppedTerms()
{
    static const QSet<QString> words = {
        "only",   "keep",   "just",    "exclude",   "remove",   "without",     "pdf",          "pdfs",
        "photo",  "photos", "image",   "images",    "document", "documents",   "spreadsheet",  "spreadsheets",
        "video",  "videos", "audio",   "music",     "code",     "last",        "week",         "month",
        "year",   "today",  "yesterday", "summer",  "autumn",   "fall",        "winter",       "spring",
        "larger", "smaller", "under",  "over",      "than",
    };
    return words;
}

std::optional<qint64> msecs(const std::optional<QDateTime>& t)
{
    return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
}

// At or after the lower bound and strictly before the upper one.
bool inRange(qint64 ms, const std::optional<qint64>& after, const std::optional<qint64>& before)
{
    return (!after || ms >= *after) && (!before || ms < *before);
}

qint64 secondsToMs(double seconds)
{
    return qint64(seconds * 1000.0);
}

// Whether a file of the working set matches an exclude or keep request, with
// the bounds turned into numbers once.
class RefinementMatch {
public:
    explicit RefinementMatch(const RefinementFilter& filter)
        : m_filters(filter.filters),
          m_terms(filter.terms),
          m_modifiedAfter(msecs(m_filters.modifiedAfter)),
          m_modifiedBefore(msecs(m_filters.modifiedBefore)),
          m_accessedAfter(msecs(m_filters.accessedAfter)),
          m_accessedBefore(msecs(m_filters.accessedBefore)),
          m_takenAfter(msecs(m_filters.photoTakenAfter)),
          m_takenBefore(msecs(m_filters.photoTakenBefore))
    {
        for (const QString& place : std::as_const(m_filters.places))
            m_places << place.toLower();
    }

    bool needsPhotoMeta() const { return m_takenAfter || m_takenBefore || !m_places.isEmpty(); }

    bool matchesRow(const ScannedFile& f) const
    {
        if (m_filters.group && f.group != m_filters.group)
            return false;
        if (!m_filters.extensions.isEmpty() && !m_filters.extensions.contains(f.ext.toLower()))
            return false;
        if (!inRange(secondsToMs(f.modified), m_modifiedAfter, m_modifiedBefore))
            return false;
        if (!inRange(secondsToMs(f.accessed), m_accessedAfter, m_accessedBefore))
            return false;
        if (m_filters.minBytes && f.size < *m_filters.minBytes)
            return false;
        if (m_filters.maxBytes && f.size > *m_filters.maxBytes)
            return false;
        if (m_terms.isEmpty())
            return true;
        const QString text =
            (f.name + QLatin1Char(' ') + f.ext + QLatin1Char(' ') + f.group.value_or(QString())).toLower();
        return std::all_of(m_terms.cbegin(), m_terms.cend(), [&](const QString& t) { return text.contains(t); });
    }

    bool matchesPhoto(const std::optional<ImageMeta>& meta) const
    {
        if (!meta)
            return false;
        // A photo without a capture time fails either bound.
        if ((m_takenAfter || m_takenBefore)
            && (!meta->takenAt || !inRange(secondsToMs(*meta->takenAt), m_takenAfter, m_takenBefore)))
            return false;
        if (m_places.isEmpty())
            return true;
        const QString place = meta->place.value_or(QString()).toLower();
        return std::any_of(m_places.cbegin(), m_places.cend(), [&](const QString& p) { return place.contains(p); });
    }

private:
    AssistantSearchFilters m_filters;
    QStringList m_terms;
    std::optional<qint64> m_modifiedAfter, m_modifiedBefore;
    std::optional<qint64> m_accessedAfter, m_accessedBefore;
    std::optional<qint64> m_takenAfter, m_takenBefore;
    QStringList m_places;
};

void sortForRequest(QList<ScannedFile>& files, const QString& t)
{
    if (t.contains(QLatin1String("largest")) || t.contains(QLatin1String("size"))) {
        keyedSort(files, [](const ScannedFile& f) { return f.size; }, std::greater<>());
    } else if (t.contains(QLatin1String("oldest"))) {
        keyedSort(files, [](const ScannedFile& f) { return f.modified; }, std::less<>());
    } else if (t.contains(QLatin1String("name")) || t.contains(QLatin1String("alphabet"))) {
        // Qt's C locale compares raw code points and ignores the case setting,
        // so English collation stands in for it.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        keyedSort(
            files, [&](const ScannedFile& f) { return collator.sortKey(f.name); },
            [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
    } else {
        // No ascending size order here: "smallest first" lands on newest first.
        keyedSort(files, [](const ScannedFile& f) { return f.modified; }, std::greater<>());
    }
}

QString lastComponent(const QString& path)
{
    return path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

} // namespace

RefinementFilter refinementFilter(const QString& request, const QDateTime& now)
{
    RefinementFilter out{AssistantQueryParser::parse(request, now), {}};
    for (const QString& term : Retrieval::contentTerms(request))
        if (!droppedTerms().contains(term))
            out.terms << term;
    return out;
}

QList<ScannedFile> refinementMatches(const QList<ScannedFile>& files, const RefinementFilter& filter,
                                     SQLiteStore* store)
{
    const RefinementMatch match(filter);
    QList<ScannedFile> out;
    for (const ScannedFile& f : files)
        if (match.matchesRow(f))
            out.append(f);
    if (!match.needsPhotoMeta() || out.isEmpty())
        return out;
    // Only the files that passed the row's own fields, in one batched read:
    // thousands of single reads would hold up the main thread.
    QStringList paths;
    paths.reserve(out.size());
    for (const ScannedFile& f : std::as_const(out))
        paths << f.path;
    const QHash<QString, ImageMeta> metas = store ? store->imageMetas(paths) : QHash<QString, ImageMeta>();
    out.removeIf([&](const ScannedFile& f) {
        const auto it = metas.constFind(f.path);
        return !match.matchesPhoto(it == metas.cend() ? std::nullopt : std::optional<ImageMeta>(*it));
    });
    return out;
}

RefinementKind refinementKind(const QString& request)
{
    const QString t = request.toLower();
    if (t.startsWith(QLatin1String("sort ")) || t.contains(QLatin1String(" first")))
        return RefinementKind::sort;
    if (t.startsWith(QLatin1String("exclude ")) || t.startsWith(QLatin1String("remove "))
        || t.contains(QLatin1String("without ")))
        return RefinementKind::exclude;
    if (t.startsWith(QLatin1String("only ")) || t.startsWith(QLatin1String("keep only"))
        || t.startsWith(QLatin1String("just ")))
        return RefinementKind::keep;
    return RefinementKind::none;
}

bool refineAssistantResults(AssistantChat& chat, const AssistantWorld& world, const QString& request)
{
    if (!chat.resultSet)
        return false;
    const RefinementKind kind = refinementKind(request);
    if (kind == RefinementKind::none)
        return false;

    AssistantResultSet set = *chat.resultSet;
    if (kind == RefinementKind::sort) {
        sortForRequest(set.files, request.toLower());
    } else {
        const RefinementFilter filter = refinementFilter(request, world.now);
        if (kind == RefinementKind::exclude) {
            // Files already excluded cannot be excluded again.
            for (const ScannedFile& f : refinementMatches(set.visibleFiles(), filter, world.store))
                set.exclude(f.id);
        } else {
            // A keep looks at every file, so an excluded one that matches returns.
            set.files = refinementMatches(set.files, filter, world.store);
            set.excludedIDs.clear();
            set.selectedIDs.clear();
            set.noneChosen = false; // the kept files are picked again
            for (const ScannedFile& f : std::as_const(set.files))
                set.selectedIDs.insert(f.id);
            set.totalMatches = int(set.files.size());
        }
    }

    const QList<ScannedFile> visible = set.visibleFiles();
    const int n = int(visible.size());
    set.displayLimit = std::min(n, AssistantResultSet::pageSize);
    chat.resultSet = std::move(set);
    chat.resultFiles = visible;
    if (world.setToolScope)
        world.setToolScope(visible);
    chat.reply(QStringLiteral("Updated the working set \u2014 ") + groupedNumber(n) + QStringLiteral(" file")
                   + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" remain selected."),
               visible);
    return true;
}

std::optional<QString> resolveAssistantSource(const std::optional<QString>& name, const QString& request,
                                              const AssistantWorld& world)
{
    if (name) {
        const QString wanted = name->toLower();
        for (const SuggestedRoot& root : world.roots) {
            if (!root.selected)
                continue;
            if (root.name.toLower() == wanted || root.path.toLower() == wanted
                || lastComponent(root.path).toLower() == wanted)
                return root.path;
        }
        if (name->startsWith(QLatin1Char('/')))
            return *name;
    }
    return AssistantQueryParser::parse(request, world.now).sourcePrefix;
}
