// What the clean-up screen ("Free Disk Space") writes and decides: the metric
// tiles, the scope picker's label and menu, the list label, a file row's
// texts, which row lies under a point of the list, the filter bar's chips and
// their states, the Bin card and section, the action bar and the compact
// duplicate results. Pure functions of the published clean-up state, so the
// screen only places them.
#pragma once

#include "Model/Models/Enums.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace CleanupScreenView {

// Caps of what the screen draws; totals and bulk actions cover every item.
inline constexpr int kDrawnRows = 120;
inline constexpr int kBinRows = 200;
inline constexpr int kExactRows = 80;
inline constexpr int kSimilarCards = 60;
inline constexpr int kSimilarFiles = 5;

// The name of the default scope, the disk the system runs from.
QString systemDisk();

// "—" below one byte, else the file-style byte text.
QString bytes(qint64 n);

// ---- Frame ----

struct Metric {
    QString k;
    QString v;
    QString note;
    bool operator==(const Metric&) const = default;
};
// "Used", "Free" and "Showing", in this order. `scope` is the chosen drive
// or folder (none for the system disk).
QList<Metric> metrics(qint64 used, qint64 total, qint64 free, const std::optional<QString>& scope,
                      const QString& scopeName, qint64 rows);
QString listLabel();
QString emptyList();

// ---- Scope picker ----

// The system disk's name without a scope; the scope's name; else "Selected".
QString scopeLabel(const std::optional<QString>& scope, const QString& scopeName);
// "internaldrive" without a scope, else "externaldrive".
QString scopeIcon(const std::optional<QString>& scope);

struct MenuItem {
    enum class Kind { systemDisk, separator, drive, folder };
    Kind kind = Kind::separator;
    QString title;
    QString icon;
    QString path; // a drive's path
    bool operator==(const MenuItem&) const = default;
};
struct Drive {
    QString name;
    QString path;
};
// The system disk, the drives between two separators (none without drives),
// a separator and "Choose folder…".
QList<MenuItem> scopeMenu(const QList<Drive>& drives);

// ---- File rows ----

// The last opening as "MM-dd · HH:mm"; "—" when not known.
QString openedText(double accessed);
// The folder holding `path`, the home folder written "~".
QString folderText(const QString& path, const QString& home);
QString extText(const QString& ext);

// A drawn row's vertical extent in the list, both ends included.
struct RowRange {
    qint64 id = 0;
    double top = 0;
    double bottom = 0;
};
// The first row whose range holds `y`; none between and outside the rows.
std::optional<qint64> rowAt(const QList<RowRange>& ranges, double y);

// ---- Filter bar ----

enum class ChipGroup { sort, notOpened, size, type, duplicates };
struct Chip {
    QString label;
    QVariant value; // what a click sets; null for "All" and "Off"
    bool on = false;
    bool apps = false; // the "Apps" chip (the applications list)
};
struct ChipRow {
    ChipGroup group;
    QString label; // upper case
    QList<Chip> chips;
};
struct FilterState {
    CleanupSort sort = CleanupSort::largest;
    int notOpenedMonths = 0;
    double minGB = 0;
    std::optional<QString> typeFilter;
    bool showsApps = false;
    std::optional<AppStateTypes::DupMode> dupMode;
};
// SORT, NOT OPENED, SIZE, TYPE ("All", the groups, "Apps") and DUPLICATES.
QList<ChipRow> filterRows(const FilterState& state, const QStringList& typeGroups);
QString groupKey(ChipGroup g);
std::optional<ChipGroup> groupFromKey(const QString& key);

// ---- Bin ----

QString binTooltip();
// "…" while the first listing runs, else the Bin's size.
QString binValue(bool loading, qint64 entries, qint64 bytes);
QString binCount(qint64 entries);
// What a screen reader hears of the tile beside its name: the figures, then
// what a press does.
QString binHeard(bool loading, qint64 entries, qint64 bytes);
// "+ N more in the Bin" past the drawn rows; empty otherwise.
QString binMore(qint64 entries);
QString binEmptyTitle(qint64 bytes);
// The section body: empty when the rows show, else its one message.
QString binBody(bool unreadable, qint64 entries, bool loading);
// The deletion date; empty when there is none (the row has no date box).
QString binDate(double deleted);

// ---- Action bar ----

QString selectedText(qint64 n);
// The toast after a move to the Trash has finished.
QString trashToast(qint64 moved, qint64 failed, bool allFiles);

// ---- Duplicate results ----

enum class DupAction { none, cancel, removeAll, keepNewestOfEach };
struct DupHeader {
    QString title;
    QString count;
    DupAction action = DupAction::none;
};
DupHeader dupHeader(AppStateTypes::DupMode mode, qint64 sets, bool scanning);
// Empty while no scan runs.
QString dupStatusLine(AppStateTypes::DupMode mode, qint64 sets, bool scanning, const std::optional<QString>& status);
// Empty when nothing is to be said. `nothingSearchable`: the last
// near-duplicate scan found no file of its area made searchable, so nothing
// could be compared by content.
QString dupEmptyText(AppStateTypes::DupMode mode, qint64 sets, bool scanning, const std::optional<QString>& status,
                     bool scanned, bool nothingSearchable = false);
// What a near-duplicate scan needs when none of its files were made searchable.
inline constexpr char kSimilarNeedsSearchable[] =
    "Similar (AI) compares files by their content only once they have been made searchable, and none here have "
    "been yet. Make them searchable first, then scan again.";

} // namespace CleanupScreenView
