/*
 * Turns collections and their items into what a screen shows, through functions that keep no state
 * of their own: filtering and ordering, English texts for counts and ages, and the choice of the
 * file to preview. Menu labels and the Sort enum are tied together by position alone. The two
 * preview functions walk the items in list order, so the default preview and the start of a move
 * both land on the first item that has a file.
 */
#include "Model/Collections/CollectionsView.h"

#include "Model/Models/Format.h"

#include <QCollator>

#include <algorithm>

namespace CollectionsView {

QStringList sortLabels()
{
    // The order has to match the enumerators of Sort, because sortFromLabel casts the index found
    // here: "Name" is at 1, which is Sort::name.
    return {QStringLiteral("Recently updated"), QStringLiteral("Name"), QStringLiteral("Size")};
}

std::optional<Sort> sortFromLabel(const QString& label)
{
    const int i = sortLabels().indexOf(label);
    if (i < 0)
        return std::nullopt;
    return Sort(i);
}

QList<FileCollection> visible(const QList<FileCollection>& collections, const QString& query, Sort sort)
{
    QList<FileCollection> out;
    for (const FileCollection& c : collections)
        if (query.isEmpty() || c.name.contains(query, Qt::CaseInsensitive))
            out << c;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare as equal under this collator and so keep their
    // incoming order. The comparisons have to stay strict (`>`, `< 0`); with `>=` equal elements
    // would break the ordering the sort relies on.
    std::stable_sort(out.begin(), out.end(), [&](const FileCollection& a, const FileCollection& b) {
        switch (sort) {
        case Sort::recent:
            return a.updatedAt > b.updatedAt;
        case Sort::name:
            return collator.compare(a.name, b.name) < 0;
        case Sort::size:
            return a.totalSize > b.totalSize;
        }
        return false;
    });
    return out;
}

QString countLine(qint64 itemCount, qint64 totalSize)
{
    return groupedNumber(itemCount) + (itemCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
        + QStringLiteral(" · ") + byteSizeOrDash(totalSize);
}

QString missingText(qint64 missing) { return QString::number(missing) + QStringLiteral(" missing"); }

QString linkCountLine(qint64 count)
{
    return groupedNumber(count) + (count == 1 ? QStringLiteral(" linked item") : QStringLiteral(" linked items"));
}

QString updatedLine(double updatedAt, const QDateTime& now)
{
    // A time ahead of `now` counts as 0 seconds. Each branch below divides and drops the rest,
    // with months of 30 days and years of 365: 13 days give "1 wk. ago", 364 days "12 mo. ago".
    const qint64 secs = std::max<qint64>(0, now.toSecsSinceEpoch() - qint64(updatedAt));
    QString ago;
    if (secs < 60)
        ago = QString::number(secs) + QStringLiteral(" sec. ago");
    else if (secs < 3600)
        ago = QString::number(secs / 60) + QStringLiteral(" min. ago");
    else if (secs < 86400)
        ago = QString::number(secs / 3600) + QStringLiteral(" hr. ago");
    else if (secs < 7 * 86400)
        ago = QString::number(secs / 86400) + (secs / 86400 == 1 ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
    else if (secs < 30 * 86400)
        ago = QString::number(secs / (7 * 86400)) + QStringLiteral(" wk. ago");
    else if (secs < 365 * 86400)
        ago = QString::number(secs / (30 * 86400)) + QStringLiteral(" mo. ago");
    else
        ago = QString::number(secs / (365 * 86400)) + QStringLiteral(" yr. ago");
    return QStringLiteral("Updated ") + ago;
}

namespace {

std::optional<ScannedFile> fileAt(const QList<CollectionItem>& items, const QString& path)
{
    // The result is also empty when the item is found but carries no file.
    for (const CollectionItem& item : items)
        if (item.path == path)
            return item.file;
    return std::nullopt;
}

} // namespace

std::optional<ScannedFile> activePreviewFile(const QList<CollectionItem>& items, const QSet<QString>& ticked,
                                             const std::optional<QString>& activePath)
{
    // A set path decides alone: when it leads to no file, neither the ticked items nor the first
    // available one step in.
    if (activePath)
        return fileAt(items, *activePath);
    // A QSet has no defined order, so with several paths ticked it is unspecified which one is
    // taken.
    if (!ticked.isEmpty())
        return fileAt(items, *ticked.begin());
    for (const CollectionItem& item : items)
        if (item.file)
            return item.file;
    return std::nullopt;
}

std::optional<QString> moveActivePreview(const QList<CollectionItem>& items, const std::optional<QString>& activePath,
                                         int step)
{
    // These paths come from the files, while fileAt matches the items' own paths; the two have to
    // agree for the result to be found again.
    QStringList paths;
    for (const CollectionItem& item : items)
        if (item.file)
            paths << item.file->path;
    if (paths.isEmpty())
        return std::nullopt;
    // An unknown path gives -1, raised to 0. With three files and no active path, step 1 leads to
    // index 1; from index 2 it stays at 2.
    const qsizetype base = activePath ? std::max<qsizetype>(0, paths.indexOf(*activePath)) : 0;
    const qsizetype target = std::clamp<qsizetype>(base + step, 0, paths.size() - 1);
    return paths.at(target);
}

} // namespace CollectionsView
