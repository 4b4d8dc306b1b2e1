/*
 * The wording and small decisions of the clean-up screen are made here by free functions that take
 * plain values and keep no state. Numbers, sizes and dates go through the shared formatters, so
 * the functions mostly choose words and cases around them. The Bin and duplicate texts depend on
 * the order of their checks, as loading, scanning or an unreadable folder can coincide with a
 * count that would suggest another text. The filter bar is rebuilt whole from a `FilterState`,
 * each chip carrying its value and whether it is on.
 */
#include "Model/Cleanup/CleanupScreenView.h"

#include "Model/Models/Format.h"

namespace CleanupScreenView {

namespace {

// Only exactly 1 takes the singular: 1 gives "1 item", 0 gives "0 items".
QString counted(qint64 n, const QString& one, const QString& many)
{
    return groupedNumber(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace

QString systemDisk() { return QStringLiteral("System disk"); }

QString bytes(qint64 n) { return byteSizeOrDash(n); }

// ---- Frame ----

QList<Metric> metrics(qint64 used, qint64 total, qint64 free, const std::optional<QString>& scope,
                      const QString& scopeName, qint64 rows)
{
    return {{QStringLiteral("Used"), bytes(used), QStringLiteral("of ") + bytes(total)},
            {QStringLiteral("Free"), bytes(free), scope ? scopeName : systemDisk()},
            {QStringLiteral("Showing"), groupedNumber(rows), QStringLiteral("matching files")}};
}

QString listLabel() { return QStringLiteral("Files — select to act · drag, Shift-click range, Ctrl-click multi"); }

QString emptyList() { return QStringLiteral("No files match these filters."); }

// ---- Scope picker ----

QString scopeLabel(const std::optional<QString>& scope, const QString& scopeName)
{
    // Without a scope the name is ignored, so a name left over from an earlier choice can't label
    // the system disk.
    if (!scope)
        return systemDisk();
    return scopeName.isEmpty() ? QStringLiteral("Selected") : scopeName;
}

QString scopeIcon(const std::optional<QString>& scope)
{
    return scope ? QStringLiteral("externaldrive") : QStringLiteral("internaldrive");
}

QList<MenuItem> scopeMenu(const QList<Drive>& drives)
{
    using K = MenuItem::Kind;
    QList<MenuItem> out{{K::systemDisk, systemDisk(), QStringLiteral("internaldrive"), QString()}};
    // The separator belongs to the drive block, so without drives the menu has three entries and
    // no doubled line. Two drives make six: system disk, separator, two drives, separator, folder.
    if (!drives.isEmpty()) {
        out << MenuItem{K::separator, {}, {}, {}};
        for (const Drive& d : drives)
            out << MenuItem{K::drive, d.name, QStringLiteral("externaldrive"), d.path};
    }
    out << MenuItem{K::separator, {}, {}, {}};
    out << MenuItem{K::folder, QStringLiteral("Choose folder…"), QStringLiteral("folder"), QString()};
    return out;
}

// ---- File rows ----

QString openedText(double accessed) { return fileDateText(accessed); }

QString folderText(const QString& path, const QString& home)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/home/ann/a.txt" gives "/home/ann". A slash at position 0 needs its own case, because
    // cutting there would leave nothing for a file directly under the root. A path without a slash
    // has no folder to show.
    QString folder = slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
    // With "/" as the home folder, the root itself would be shown as "~", so no shortening is
    // done.
    if (!home.isEmpty() && home != QLatin1String("/")) {
        if (folder == home)
            return QStringLiteral("~");
        // The added slash makes the match stop at a whole folder name: with home "/home/ann",
        // "/home/ann/docs" becomes "~/docs" while "/home/anna" stays as it is.
        if (folder.startsWith(home + QLatin1Char('/')))
            return QStringLiteral("~") + folder.mid(home.size());
    }
    return folder;
}

QString extText(const QString& ext) { return ext.toUpper(); }

std::optional<qint64> rowAt(const QList<RowRange>& ranges, double y)
{
    // Both edges count as inside and the first match wins. With ranges 0 to 40 and 40 to 80, a `y`
    // of 40 gives the first row. A point in a gap or outside the ranges gives no row.
    for (const RowRange& r : ranges)
        if (r.top <= y && y <= r.bottom)
            return r.id;
    return std::nullopt;
}

// ---- Filter bar ----

QString groupKey(ChipGroup g)
{
    switch (g) {
    case ChipGroup::sort: return QStringLiteral("sort");
    case ChipGroup::notOpened: return QStringLiteral("notOpened");
    case ChipGroup::size: return QStringLiteral("size");
    case ChipGroup::type: return QStringLiteral("type");
    case ChipGroup::duplicates: return QStringLiteral("duplicates");
    }
    return {};
}

std::optional<ChipGroup> groupFromKey(const QString& key)
{
    // The lookup runs `groupKey` backwards, so the strings are written in one place only. A new
    // group must also join this list, or its key won't be found.
    for (ChipGroup g : {ChipGroup::sort, ChipGroup::notOpened, ChipGroup::size, ChipGroup::type, ChipGroup::duplicates})
        if (groupKey(g) == key)
            return g;
    return std::nullopt;
}

QList<ChipRow> filterRows(const FilterState& s, const QStringList& typeGroups)
{
    using AppStateTypes::DupMode;
    QList<ChipRow> rows;

    ChipRow sort{ChipGroup::sort, QStringLiteral("SORT"), {}};
    const QStringList sortLabels{QStringLiteral("Largest"), QStringLiteral("Oldest"), QStringLiteral("Least used")};
    // Labels and sorts are paired by position, so `sortLabels` must have the order and at least
    // the length of `allCleanupSorts`. A sort added there without a label would index past the
    // end.
    for (size_t i = 0; i < allCleanupSorts.size(); ++i)
        sort.chips << Chip{sortLabels[qsizetype(i)], rawValue(allCleanupSorts[i]), s.sort == allCleanupSorts[i]};
    rows << sort;

    ChipRow months{ChipGroup::notOpened, QStringLiteral("NOT OPENED"), {}};
    const QList<std::pair<QString, int>> monthChoices{
        {QStringLiteral("Any"), 0}, {QStringLiteral("3 mo+"), 3}, {QStringLiteral("6 mo+"), 6}, {QStringLiteral("1 yr+"), 12}};
    // 0 means no limit. The match is exact, so a month count that isn't offered, such as 4, lights
    // no chip.
    for (const auto& [label, value] : monthChoices)
        months.chips << Chip{label, value, s.notOpenedMonths == value};
    rows << months;

    ChipRow size{ChipGroup::size, QStringLiteral("SIZE"), {}};
    const QList<std::pair<QString, double>> sizeChoices{{QStringLiteral("Any"), 0},
                                                        {QStringLiteral("> 100 MB"), 0.1},
                                                        {QStringLiteral("> 1 GB"), 1},
                                                        {QStringLiteral("> 5 GB"), 5}};
    // Comparing doubles with `==` works while `minGB` is a chip's own value handed back, as QML
    // numbers are doubles too. A computed value close to 0.1 could leave the row without a lit
    // chip.
    for (const auto& [label, value] : sizeChoices)
        size.chips << Chip{label, value, s.minGB == value};
    rows << size;

    // The applications list is its own flag, so a type group that happens to
    // be called "Apps" is still a type group.
    ChipRow type{ChipGroup::type, QStringLiteral("TYPE"), {}};
    // An invalid value stands for no type filter. `showsApps` overrides the type in the whole row,
    // so a type still set under the applications list doesn't light a second chip.
    type.chips << Chip{QStringLiteral("All"), QVariant(), !s.showsApps && !s.typeFilter};
    for (const QString& name : typeGroups)
        type.chips << Chip{name, name, !s.showsApps && s.typeFilter == name};
    // This chip has the same invalid value as "All"; only the final flag tells the two apart.
    type.chips << Chip{QStringLiteral("Apps"), QVariant(), s.showsApps, true};
    rows << type;

    ChipRow dups{ChipGroup::duplicates, QStringLiteral("DUPLICATES"), {}};
    dups.chips << Chip{QStringLiteral("Off"), QVariant(), !s.dupMode};
    for (DupMode m : {DupMode::exact, DupMode::similar})
        dups.chips << Chip{rawValue(m), rawValue(m), s.dupMode == m};
    rows << dups;
    return rows;
}

// ---- Bin ----

QString binTooltip() { return QStringLiteral("Files in the Trash — click to list them"); }

QString binValue(bool loading, qint64 entries, qint64 total)
{
    // Loading matters only while nothing is listed. During a reload with entries present, the
    // known total stays visible instead of flickering to "…".
    if (loading && entries == 0)
        return QStringLiteral("…");
    return bytes(total);
}

QString binCount(qint64 entries)
{
    if (entries == 0)
        return QStringLiteral("Trash is empty");
    return counted(entries, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" — click to view");
}

QString binHeard(bool loading, qint64 entries, qint64 total)
{
    // With entries present the loading flag is ignored, and three items read as their size
    // followed by " in 3 items". The tooltip is appended in each case, so the text also says what
    // a click does.
    const QString what = entries == 0 ? (loading ? QStringLiteral("Reading the Trash…") : binCount(0))
                                      : bytes(total) + QStringLiteral(" in ")
                                            + counted(entries, QStringLiteral("item"), QStringLiteral("items"));
    return what + QStringLiteral(". ") + binTooltip();
}

QString binMore(qint64 entries)
{
    // A list of exactly `kBinRows` entries fits and gets no line; two more than that give "+ 2
    // more in the Bin".
    if (entries <= kBinRows)
        return {};
    return QStringLiteral("+ ") + groupedNumber(entries - kBinRows) + QStringLiteral(" more in the Bin");
}

QString binEmptyTitle(qint64 total) { return QStringLiteral("Empty Bin — free ") + bytes(total); }

QString binBody(bool unreadable, qint64 entries, bool loading)
{
    // This comes first because an unreadable folder can also yield no entries, which would
    // otherwise be reported as an empty Bin.
    if (unreadable)
        return QStringLiteral("Korvane can't read the Trash folder. Check that your user can open "
                              "~/.local/share/Trash.");
    if (entries > 0)
        return {};
    return loading ? QStringLiteral("Reading the Bin…") : QStringLiteral("The Bin is empty.");
}

QString binDate(double deleted)
{
    // 0 stands for a deletion time the Trash does not know.
    if (deleted == 0)
        return {};
    return fileDateText(deleted);
}

// ---- Action bar ----

QString selectedText(qint64 n) { return groupedNumber(n) + QStringLiteral(" selected"); }

QString trashToast(qint64 moved, qint64 failed, bool allFiles)
{
    const QString one = allFiles ? QStringLiteral("file") : QStringLiteral("item");
    const QString many = allFiles ? QStringLiteral("files") : QStringLiteral("items");
    if (moved == 0)
        return QStringLiteral("Couldn't move ") + counted(failed, one, many) + QStringLiteral(" to Trash");
    QString text = QStringLiteral("Moved ") + counted(moved, one, many) + QStringLiteral(" to Trash");
    // The noun isn't repeated for the failures: 3 moved and 1 failed of all files reads "Moved 3
    // files to Trash · 1 couldn't be moved".
    if (failed > 0)
        text += QStringLiteral(" · ") + groupedNumber(failed) + QStringLiteral(" couldn't be moved");
    return text;
}

// ---- Duplicate results ----

DupHeader dupHeader(AppStateTypes::DupMode mode, qint64 sets, bool scanning)
{
    using AppStateTypes::DupMode;
    DupHeader h;
    h.title = mode == DupMode::exact ? QStringLiteral("Exact duplicates") : QStringLiteral("Similar files");
    h.count = groupedNumber(sets);
    // A running scan goes first, so sets already found don't offer removal before it ends; the
    // button cancels instead.
    if (scanning)
        h.action = DupAction::cancel;
    else if (sets > 0)
        h.action = mode == DupMode::exact ? DupAction::removeAll : DupAction::keepNewestOfEach;
    return h;
}

QString dupStatusLine(AppStateTypes::DupMode mode, qint64 sets, bool scanning, const std::optional<QString>& status)
{
    if (!scanning) {
        // A finished exact scan that found sets keeps its line under the
        // header: it says which sizes were compared (small files are left
        // out without a size filter), so the copies not listed are not
        // taken for none.
        return mode == AppStateTypes::DupMode::exact && sets > 0 && status ? *status : QString();
    }
    // A similar scan shows this fixed line whatever the status says; only an exact scan puts its
    // status on screen.
    if (mode == AppStateTypes::DupMode::similar)
        return QStringLiteral("Scanning for near-duplicates by name and content…");
    return status ? *status : QStringLiteral("Scanning…");
}

QString dupEmptyText(AppStateTypes::DupMode mode, qint64 sets, bool scanning, const std::optional<QString>& status,
                     bool scanned, bool nothingSearchable)
{
    // With sets the list itself is shown, and during a scan `dupStatusLine` speaks, so this text
    // stays out of both.
    if (sets > 0 || scanning)
        return {};
    if (mode == AppStateTypes::DupMode::exact)
        return status ? *status : QStringLiteral("No exact duplicates among files above the size filter.");
    // Before a similar scan has finished, saying that nothing was found would be untrue, so the
    // area stays blank. Exact mode has returned by now and doesn't look at `scanned`.
    if (!scanned)
        return {};
    QString text = QStringLiteral("No near-duplicates found in this area.");
    if (nothingSearchable)
        text += QLatin1Char(' ') + QString::fromUtf8(kSimilarNeedsSearchable);
    return text;
}

} // namespace CleanupScreenView
