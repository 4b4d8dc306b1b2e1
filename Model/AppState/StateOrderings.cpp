/*
 * Puts the application's lists into the order they are shown in. Each function picks a key for its
 * items and passes it, through a few small helpers, to keyedSort. Names meant for people are
 * compared by the user's locale, while the plain orders compare code points and so do not change
 * with the locale. Most functions reorder the caller's list in place; oldestFirst and sortedTexts
 * return a new one. No state is kept between calls.
 */
#include "Model/AppState/StateOrderings.h"
#include "Model/Models/KeyedSort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace StateOrderings {

namespace {

// The comparison must stay strict: with >= two equal keys would each claim to come first, which is
// not a valid sort order.
template <class T, class KeyFn>
void sortDescending(QList<T>& list, KeyFn keyOf)
{
    keyedSort(list, keyOf, [](const auto& a, const auto& b) { return a > b; });
}

template <class T, class KeyFn>
void sortAscending(QList<T>& list, KeyFn keyOf)
{
    keyedSort(list, keyOf, [](const auto& a, const auto& b) { return a < b; });
}

// The user's locale, ignoring case. Qt's C locale compares raw code points
// and ignores the case setting, so English collation stands in for it.
QCollator localizedCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

template <class T, class TextFn>
void sortLocalized(QList<T>& list, TextFn textOf)
{
    // One collator serves the whole sort, because sort keys can be compared only when they come
    // from the same collator.
    const QCollator collator = localizedCollator();
    keyedSort(list, [&](const T& item) { return collator.sortKey(textOf(item)); },
              [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
}

// Composing first makes "é" equal to "e" plus a combining accent. Whole code points then keep
// characters above U+FFFF last: U+1F600 follows U+FF21, whereas its UTF-16 form starts with 0xD83D
// and would precede it.
QList<uint> plainKey(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

// Gives -1, 0 or 1. A shorter text precedes a longer one it begins, so "ab" comes before "abc",
// and 0 can also mean two spellings of the same composed text.
int plainCompare(const QString& a, const QString& b)
{
    const QList<uint> ka = plainKey(a);
    const QList<uint> kb = plainKey(b);
    if (ka < kb)
        return -1;
    return kb < ka ? 1 : 0;
}

void sortAssistantResults(QList<ScannedFile>& files, ResultOrder order)
{
    switch (order) {
    case ResultOrder::largest:
        sortDescending(files, [](const ScannedFile& f) { return f.size; });
        return;
    case ResultOrder::oldest:
        sortAscending(files, [](const ScannedFile& f) { return f.modified; });
        return;
    case ResultOrder::name:
        sortLocalized(files, [](const ScannedFile& f) { return f.name; });
        return;
    case ResultOrder::newest:
        sortDescending(files, [](const ScannedFile& f) { return f.modified; });
        return;
    }
}

void sortBreakdown(QList<DirChild>& children, bool byFileCount)
{
    if (byFileCount)
        sortDescending(children, [](const DirChild& c) { return c.fileCount; });
    else
        sortDescending(children, [](const DirChild& c) { return c.bytes; });
}

void sortDirChildren(QList<DirChild>& children, bool byGrowth)
{
    // Total size only breaks ties in recent growth: (5, 100) comes before (5, 40), and both before
    // (0, 900).
    if (byGrowth)
        sortDescending(children, [](const DirChild& c) { return std::pair(c.recentBytes, c.bytes); });
    else
        sortDescending(children, [](const DirChild& c) { return c.bytes; });
}

void sortCleanupRows(QList<ScannedFile>& rows, CleanupSort sort)
{
    switch (sort) {
    case CleanupSort::largest:
        sortDescending(rows, [](const ScannedFile& f) { return f.size; });
        return;
    case CleanupSort::oldest:
        sortAscending(rows, [](const ScannedFile& f) { return f.modified; });
        return;
    case CleanupSort::leastUsed:
        sortAscending(rows, [](const ScannedFile& f) { return f.accessed; });
        return;
    }
}

// Works on a copy and looks each path up on disk. A missing file gets the largest possible key and
// so ends up last, never taken for the oldest.
QStringList oldestFirst(const QStringList& paths)
{
    QStringList out = paths;
    sortAscending(out, [](const QString& path) {
        const QFileInfo info(path);
        const QDateTime t = info.exists() ? info.lastModified() : QDateTime();
        // Unreadable times count as the distant future.
        return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    });
    return out;
}

void sortDupGroups(QList<DupGroup>& groups)
{
    sortDescending(groups, [](const DupGroup& g) {
        // The key is the space the extra copies take, with one copy kept: three copies of 10 MB
        // count 20 MB and rank above two of 15 MB, which count 15. An empty group is given 0,
        // since the formula would make it negative.
        return g.paths.isEmpty() ? qint64(0) : g.size * qint64(g.paths.size() - 1);
    });
}

void sortSemDupGroups(QList<SemDupGroup>& groups)
{
    sortDescending(groups, [](const SemDupGroup& g) { return g.wastedBytes; });
}

void sortByLowerName(QList<ScannedFile>& files)
{
    // Lowering the case first puts "a.txt" before "B.txt"; sortByPlainName gives the reverse, as
    // "B" is 66 and "a" is 97.
    sortAscending(files, [](const ScannedFile& f) { return plainKey(f.name.toLower()); });
}

void sortNewestFirst(QList<ScannedFile>& files)
{
    sortDescending(files, [](const ScannedFile& f) { return f.modified; });
}

void sortByPlainName(QList<ScannedFile>& files)
{
    sortAscending(files, [](const ScannedFile& f) { return plainKey(f.name); });
}

void sortSharedGroups(QList<AppStateTypes::SharedDisplayGroup>& groups)
{
    sortDescending(groups, [](const AppStateTypes::SharedDisplayGroup& g) { return g.files.size(); });
}

void sortFoldersByLastComponent(QList<QUrl>& folders)
{
    // Only the last path component counts, so "/srv/b/alpha" comes before "/srv/a/beta".
    sortLocalized(folders, [](const QUrl& u) { return QFileInfo(u.path()).fileName(); });
}

void sortInstalledApps(QList<std::pair<QString, QString>>& apps)
{
    sortLocalized(apps, [](const std::pair<QString, QString>& a) { return a.first; });
}

void sortDrives(QList<DriveInfo>& drives)
{
    sortLocalized(drives, [](const DriveInfo& d) { return d.name; });
}

void sortVaults(QList<AppStateTypes::VaultInfo>& vaults)
{
    sortLocalized(vaults, [](const AppStateTypes::VaultInfo& v) { return v.name; });
}

void sortBrowseEntries(QList<AppStateTypes::BrowseEntry>& entries)
{
    const QCollator collator = localizedCollator();
    keyedSort(
        entries,
        [&](const AppStateTypes::BrowseEntry& e) {
            // The leading 0 or 1 keeps folders ahead of files whatever their names; names are
            // compared only within the same kind, so folder "zoo" precedes file "apple".
            return std::pair<int, QCollatorSortKey>(e.file.isDir ? 0 : 1, collator.sortKey(e.file.name));
        },
        [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second.compare(b.second) < 0;
        });
}

void sortTrash(QList<AppStateTypes::TrashEntry>& entries)
{
    sortDescending(entries, [](const AppStateTypes::TrashEntry& e) { return e.size; });
}

QStringList sortedTexts(const QSet<QString>& texts)
{
    // A QSet has no dependable iteration order, so the sort is what makes the result repeatable.
    QStringList out(texts.cbegin(), texts.cend());
    sortAscending(out, [](const QString& t) { return plainKey(t); });
    return out;
}

} // namespace StateOrderings
