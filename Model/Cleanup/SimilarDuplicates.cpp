/*
 * Groups files that look alike by name, joins those groups with sets found by content, and checks
 * by reading bytes which members really are the same. In clusterByName, files of one folder and
 * extension are sorted and split into runs of similar names; merge then decides which sets survive
 * and which may be removed. The first file of a set is the one kept, and the later steps compare
 * the others with it, so the order within a set matters. The byte checks open files and can take
 * long, so markIdentical looks at `cancel` between sets.
 */
#include "Model/Cleanup/SimilarDuplicates.h"

#include "Model/Models/KeyedSort.h"
#include "Model/Models/Format.h"

#include "Platform/FolderScope.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <functional>

namespace SimilarDuplicates {

namespace {

// Splits into characters as a reader sees them, so that a letter with a combining accent counts as
// one and not as two.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // Skips a boundary that would add an empty piece.
        if (end > start)
            out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

SemDupGroup closeRun(QList<ScannedFile> run)
{
    // Newest first, which makes the most recently modified file the one that is kept.
    keyedSort(run, [](const ScannedFile& f) { return f.modified; }, std::greater<double>());
    SemDupGroup g;
    g.files = run;
    g.similarity = 0.99f;
    g.byName = true;
    // Starts at 1 because the kept file frees nothing.
    for (qsizetype i = 1; i < run.size(); ++i)
        g.wastedBytes += run[i].size;
    return g;
}

void sortByWaste(QList<SemDupGroup>& groups)
{
    keyedSort(groups, [](const SemDupGroup& g) { return g.wastedBytes; }, std::greater<qint64>());
}

} // namespace

QString stem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is not an extension and neither is a trailing one: ".profile" and "notes."
    // stay whole, while "a.tar.gz" becomes "a.tar".
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

int graphemeCount(const QString& text) { return int(graphemes(text).size()); }

int commonPrefix(const QString& a, const QString& b)
{
    const QStringList ga = graphemes(a);
    const QStringList gb = graphemes(b);
    int p = 0;
    while (p < ga.size() && p < gb.size() && ga[p] == gb[p])
        ++p;
    return p;
}

// `m` is the length of the shorter stem and `p` the shared prefix. For m = 12, 70% gives 8 and the
// floor of 10 applies; for m = 25 it gives 17, so 17 shared characters are needed.
bool joins(int m, int p) { return m >= 8 && p >= std::max(10, int(std::floor(0.7 * m))); }

QList<SemDupGroup> clusterByName(const QList<ScannedFile>& files, const std::atomic<bool>* cancel)
{
    QHash<QString, QList<ScannedFile>> buckets;
    for (const ScannedFile& f : files) {
        const QString folder = f.path.left(f.path.lastIndexOf(QLatin1Char('/')));
        // Similar names in different folders, or with different extensions, never meet; the case
        // of the extension does not matter.
        buckets[folder + QLatin1Char('|') + f.ext.toLower()] << f;
    }
    QList<SemDupGroup> out;
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        // A cancelled run still returns the sets found so far, sorted.
        if (cancel && cancel->load())
            break;
        QList<ScannedFile>& bucket = it.value();
        if (bucket.size() < 2)
            continue;
        // Sorting brings names with a common beginning next to each other, so one pass over
        // neighbours is enough.
        keyedSort(bucket, [](const ScannedFile& f) { return f.name.toLower(); }, std::less<QString>());
        QList<ScannedFile> run{bucket.first()};
        for (qsizetype i = 1; i < bucket.size(); ++i) {
            // Each file is compared with the last one of the run, not the first, so a run can
            // drift: its two ends may share less than joins asks for.
            const QString a = stem(run.last().name).toLower();
            const QString b = stem(bucket[i].name).toLower();
            const int m = std::min(graphemeCount(a), graphemeCount(b));
            if (joins(m, commonPrefix(a, b))) {
                run << bucket[i];
                continue;
            }
            if (run.size() >= 2)
                out << closeRun(run);
            run = {bucket[i]};
        }
        // The loop closes a run only when a name breaks it, so the last one is closed here.
        if (run.size() >= 2)
            out << closeRun(run);
    }
    sortByWaste(out);
    return out;
}

bool Area::contains(const QString& path) const
{
    if (scope && !FolderScope::contains(*scope, path))
        return false;
    // The outside areas matter only without a scope; a chosen scope inside one of them is still
    // searched.
    if (!scope) {
        for (const QString& a : outsideAreas)
            if (FolderScope::contains(a, path))
                return false;
    }
    // Only what lies below an excluded path is left out, not that path itself.
    for (const QString& e : excluded)
        if (path != e && FolderScope::contains(e, path))
            return false;
    return true;
}

QList<SemDupGroup> merge(const QList<SemDupGroup>& nameSets,
                         const QList<std::pair<QList<ScannedFile>, float>>& contentSets, const Area& area)
{
    QSet<QString> named;
    for (const SemDupGroup& g : nameSets)
        for (const ScannedFile& f : g.files)
            named.insert(f.path);
    // Which content set each path is in, for the check of name sets.
    QHash<QString, int> contentOf;
    for (int i = 0; i < contentSets.size(); ++i)
        for (const ScannedFile& f : contentSets[i].first)
            contentOf.insert(f.path, i);

    QList<SemDupGroup> out;
    for (SemDupGroup g : nameSets) {
        const ScannedFile& kept = g.files.first();
        // The defaults differ, -1 here and -2 below, so two files that are in no content set do
        // not pass for members of the same one.
        const int keptSet = contentOf.value(kept.path, -1);
        g.removable = true;
        for (qsizetype i = 1; i < g.files.size(); ++i) {
            const ScannedFile& f = g.files[i];
            const bool sameSize = f.size == kept.size;
            const bool sameContent = keptSet >= 0 && contentOf.value(f.path, -2) == keptSet;
            // One extra that matches the kept file neither in size nor in content set makes the
            // whole set not removable.
            g.removable = g.removable && (sameSize || sameContent);
        }
        out << g;
    }
    for (const auto& [files, similarity] : contentSets) {
        bool overlaps = false;
        // A single shared path drops the whole content set, so no file turns up both in a name set
        // and in a content set.
        for (const ScannedFile& f : files)
            overlaps = overlaps || named.contains(f.path);
        if (overlaps)
            continue;
        QList<ScannedFile> inside;
        for (const ScannedFile& f : files)
            if (area.contains(f.path))
                inside << f;
        // Files outside the area may have left one file or none, which is no longer a set.
        if (inside.size() < 2)
            continue;
        SemDupGroup g;
        g.files = inside;
        g.similarity = similarity;
        qint64 total = 0, largest = 0;
        for (const ScannedFile& f : inside) {
            total += f.size;
            largest = std::max(largest, f.size);
        }
        // Counts as if the largest file stays: sizes 50, 30 and 20 give 50. Name sets instead
        // leave out their first file.
        g.wastedBytes = total - largest;
        out << g;
    }
    sortByWaste(out);
    return out;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    // Different sizes settle it without reading any content.
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (true) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        if (x != y)
            return false;
        // Both reads came back empty here, which happens at the end but also on a read error; only
        // when both files are at their end do they count as the same.
        if (x.isEmpty())
            return fa.atEnd() && fb.atEnd();
    }
}

void markIdentical(QList<SemDupGroup>& groups, const std::atomic<bool>* cancel)
{
    for (SemDupGroup& g : groups) {
        // Stopping here leaves the remaining sets with the mark they came in with.
        if (cancel && cancel->load())
            return;
        g.identical = g.files.size() >= 2;
        // Sizes are compared first to avoid reading, and the loop ends at the first file that
        // differs.
        for (qsizetype i = 1; i < g.files.size() && g.identical; ++i)
            g.identical = g.files[i].size == g.files.first().size && sameBytes(g.files.first().path, g.files[i].path);
    }
}

// Reads the files afresh instead of relying on `identical`, so a copy that has changed or cannot
// be opened is left out.
QStringList copiesOfKept(const SemDupGroup& g)
{
    QStringList out;
    for (qsizetype i = 1; i < g.files.size(); ++i)
        if (sameBytes(g.files.first().path, g.files[i].path))
            out << g.files[i].path;
    return out;
}

QString label(const SemDupGroup& g)
{
    // Proven equality comes before the way the set was found, so a name set with equal bytes is
    // called identical.
    if (g.identical)
        return QStringLiteral("identical");
    if (g.byName)
        return QStringLiteral("similar names");
    // In single precision, as the similarity is kept: 0.96f × 100 is 96 there,
    // while the same product in double precision falls just short of 96.
    // Files whose bytes differ are never called 100% alike.
    const float percent = g.similarity * 100.0f;
    // The conversion cuts off rather than rounds: 0.875 shows as 87%.
    return QString::number(std::min(99, int(percent))) + QStringLiteral("% similar");
}

QString foundText(const QList<SemDupGroup>& groups)
{
    if (groups.isEmpty())
        return QStringLiteral("No near-duplicates found");
    qint64 wasted = 0;
    for (const SemDupGroup& g : groups)
        wasted += g.wastedBytes;
    const qsizetype n = groups.size();
    return QStringLiteral("Found ") + groupedNumber(n) + QStringLiteral(" near-duplicate set")
        + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · ")
        + byteSizeOrDash(wasted) + QStringLiteral(" recoverable");
}

} // namespace SimilarDuplicates
