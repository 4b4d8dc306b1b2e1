/*
 * Values from QML are unpacked here into the typed arguments of the view functions, and their
 * results are packed back into strings, lists and maps that a binding can read. The object keeps
 * no state, so each answer follows from the arguments, the view functions and, for folder texts,
 * the user's home folder. Two helpers settle how loose input is read: `optText` turns a missing
 * value into an empty optional, and `modeFrom` turns a raw mode string into a mode. Wording and
 * choices are left to the view functions; enum results leave as string keys that QML compares.
 */
#include "Model/Cleanup/CleanupScreenTexts.h"

#include "Model/Cleanup/CleanupScreenView.h"
#include "Model/Cleanup/DuplicatesView.h"

#include <QDir>

#include <algorithm>

namespace V = CleanupScreenView;

namespace {

// QML's undefined arrives as an invalid variant and its null as one holding a null pointer; both
// must mean "not set". Without this check `toString` would turn them into an empty string, which
// the view would take for a chosen scope, type or status.
std::optional<QString> optText(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || v.metaType().id() == QMetaType::Nullptr)
        return std::nullopt;
    return v.toString();
}

// An unknown mode string falls back to exact, so the duplicate texts always have a mode to work
// with. `filterRows` doesn't use this fallback, because there an absent mode is a state of its own
// ("Off").
AppStateTypes::DupMode modeFrom(const QString& raw)
{
    return AppStateTypes::dupModeFromRaw(raw).value_or(AppStateTypes::DupMode::exact);
}

} // namespace

int CleanupScreenTexts::drawnRows() const { return V::kDrawnRows; }
int CleanupScreenTexts::binRows() const { return V::kBinRows; }
int CleanupScreenTexts::exactRows() const { return V::kExactRows; }
int CleanupScreenTexts::similarCards() const { return V::kSimilarCards; }
int CleanupScreenTexts::similarFiles() const { return V::kSimilarFiles; }
QString CleanupScreenTexts::systemDisk() const { return V::systemDisk(); }
QString CleanupScreenTexts::listLabel() const { return V::listLabel(); }
QString CleanupScreenTexts::emptyList() const { return V::emptyList(); }
QString CleanupScreenTexts::binTooltip() const { return V::binTooltip(); }

QString CleanupScreenTexts::bytes(qint64 n) const { return V::bytes(n); }

QVariantList CleanupScreenTexts::metrics(const QVariantMap& stats, const QVariant& scope, const QString& scopeName,
                                         qint64 rows) const
{
    QVariantList out;
    // A key missing from `stats` reads as 0, since an invalid variant converts to 0.
    for (const V::Metric& m :
         V::metrics(stats.value(QStringLiteral("used")).toLongLong(), stats.value(QStringLiteral("total")).toLongLong(),
                    stats.value(QStringLiteral("free")).toLongLong(), optText(scope), scopeName, rows))
        out << QVariantMap{{QStringLiteral("k"), m.k}, {QStringLiteral("v"), m.v}, {QStringLiteral("note"), m.note}};
    return out;
}

QString CleanupScreenTexts::scopeLabel(const QVariant& scope, const QString& scopeName) const
{
    return V::scopeLabel(optText(scope), scopeName);
}

QString CleanupScreenTexts::scopeIcon(const QVariant& scope) const { return V::scopeIcon(optText(scope)); }

QVariantList CleanupScreenTexts::scopeMenu(const QVariantList& drives) const
{
    QList<V::Drive> list;
    // The order of the drives is kept, and a missing name or path becomes an empty string instead
    // of dropping the drive.
    for (const QVariant& d : drives) {
        const QVariantMap m = d.toMap();
        list << V::Drive{m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("path")).toString()};
    }
    QVariantList out;
    for (const V::MenuItem& item : V::scopeMenu(list)) {
        QString kind;
        // These strings are what QML branches on, so they must match the kinds listed in the
        // header. There is no default case: a kind added to the enum without a line here would
        // reach QML as an empty string.
        switch (item.kind) {
        case V::MenuItem::Kind::systemDisk: kind = QStringLiteral("systemDisk"); break;
        case V::MenuItem::Kind::separator: kind = QStringLiteral("separator"); break;
        case V::MenuItem::Kind::drive: kind = QStringLiteral("drive"); break;
        case V::MenuItem::Kind::folder: kind = QStringLiteral("folder"); break;
        }
        out << QVariantMap{{QStringLiteral("kind"), kind},
                           {QStringLiteral("title"), item.title},
                           {QStringLiteral("icon"), item.icon},
                           {QStringLiteral("path"), item.path}};
    }
    return out;
}

QString CleanupScreenTexts::openedText(double accessed) const { return V::openedText(accessed); }

// The home folder is looked up here and passed in, which keeps the view function free of the
// environment.
QString CleanupScreenTexts::folderText(const QString& path) const { return V::folderText(path, QDir::homePath()); }

QString CleanupScreenTexts::extText(const QString& ext) const { return V::extText(ext); }

QVariant CleanupScreenTexts::rowAt(const QVariantList& ranges, double y) const
{
    // The ranges keep the caller's order, which decides the answer when two of them touch or
    // overlap.
    QList<V::RowRange> list;
    list.reserve(ranges.size());
    for (const QVariant& r : ranges) {
        const QVariantMap m = r.toMap();
        list << V::RowRange{m.value(QStringLiteral("id")).toLongLong(), m.value(QStringLiteral("top")).toDouble(),
                            m.value(QStringLiteral("bottom")).toDouble()};
    }
    const auto id = V::rowAt(list, y);
    // The test is on the optional, not on the number in it, so a row whose id is 0 is still
    // returned as a hit.
    return id ? QVariant(*id) : QVariant();
}

QVariantList CleanupScreenTexts::filterRows(const QString& sort, int notOpenedMonths, double minGB,
                                            const QVariant& typeFilter, bool showsApps, const QVariant& dupMode,
                                            const QStringList& typeGroups) const
{
    V::FilterState s;
    // An unrecognised sort string lights the "Largest" chip, so the sort row still has one chip
    // on.
    s.sort = cleanupSortFromRaw(sort).value_or(CleanupSort::largest);
    s.notOpenedMonths = notOpenedMonths;
    s.minGB = minGB;
    s.typeFilter = optText(typeFilter);
    s.showsApps = showsApps;
    // A null mode leaves `dupMode` empty, which lights "Off". A string that `dupModeFromRaw`
    // doesn't know ends the same way.
    if (const auto raw = optText(dupMode))
        s.dupMode = AppStateTypes::dupModeFromRaw(*raw);
    // The library's type groups in code-point order.
    QStringList groups = typeGroups;
    // The parameter is const, so a copy is sorted. The order is case-sensitive: "Video" comes
    // before "audio".
    std::sort(groups.begin(), groups.end());
    QVariantList out;
    for (const V::ChipRow& row : V::filterRows(s, groups)) {
        QVariantList chips;
        // The chip's value is passed on as it is. It may be a string, a number or an invalid
        // variant, the last meaning that the chip stands for no value.
        for (const V::Chip& c : row.chips)
            chips << QVariantMap{{QStringLiteral("label"), c.label},
                                 {QStringLiteral("value"), c.value},
                                 {QStringLiteral("on"), c.on},
                                 {QStringLiteral("apps"), c.apps}};
        out << QVariantMap{{QStringLiteral("group"), V::groupKey(row.group)},
                           {QStringLiteral("label"), row.label},
                           {QStringLiteral("chips"), chips}};
    }
    return out;
}

QString CleanupScreenTexts::binValue(bool loading, qint64 entries, qint64 n) const
{
    return V::binValue(loading, entries, n);
}
QString CleanupScreenTexts::binCount(qint64 entries) const { return V::binCount(entries); }
QString CleanupScreenTexts::binHeard(bool loading, qint64 entries, qint64 bytes) const
{
    return V::binHeard(loading, entries, bytes);
}
QString CleanupScreenTexts::binMore(qint64 entries) const { return V::binMore(entries); }
QString CleanupScreenTexts::binEmptyTitle(qint64 n) const { return V::binEmptyTitle(n); }
QString CleanupScreenTexts::binBody(bool unreadable, qint64 entries, bool loading) const
{
    return V::binBody(unreadable, entries, loading);
}
QString CleanupScreenTexts::binDate(double deleted) const { return V::binDate(deleted); }

QString CleanupScreenTexts::selectedText(qint64 n) const { return V::selectedText(n); }

QVariantMap CleanupScreenTexts::dupHeader(const QString& mode, qint64 sets, bool scanning) const
{
    const V::DupHeader h = V::dupHeader(modeFrom(mode), sets, scanning);
    QString action;
    // `none` leaves the string empty, which QML reads as a header without a button.
    switch (h.action) {
    case V::DupAction::none: break;
    case V::DupAction::cancel: action = QStringLiteral("cancel"); break;
    case V::DupAction::removeAll: action = QStringLiteral("removeAll"); break;
    case V::DupAction::keepNewestOfEach: action = QStringLiteral("keepNewestOfEach"); break;
    }
    return {{QStringLiteral("title"), h.title}, {QStringLiteral("count"), h.count}, {QStringLiteral("action"), action}};
}

QString CleanupScreenTexts::dupStatusLine(const QString& mode, qint64 sets, bool scanning, const QVariant& status) const
{
    // The status goes through `optText` so that a null one gets the view's own wording, such as
    // "Scanning…" during an exact scan, instead of a blank line.
    return V::dupStatusLine(modeFrom(mode), sets, scanning, optText(status));
}

QString CleanupScreenTexts::dupEmptyText(const QString& mode, qint64 sets, bool scanning, const QVariant& status,
                                         bool scanned, bool nothingSearchable) const
{
    return V::dupEmptyText(modeFrom(mode), sets, scanning, optText(status), scanned, nothingSearchable);
}

// The note is stored as UTF-8 bytes, so it is decoded here just as `dupEmptyText` does when it
// appends the same note.
QString CleanupScreenTexts::similarNeedsSearchable() const { return QString::fromUtf8(V::kSimilarNeedsSearchable); }

QString CleanupScreenTexts::exactRowLine(qint64 copies, qint64 size) const
{
    return DuplicatesView::exactRowLine(copies, size);
}

QString CleanupScreenTexts::removeTitle(qint64 copies) const { return DuplicatesView::removeTitle(copies); }
