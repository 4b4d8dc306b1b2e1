/*
 * Formats storage figures into the titles, tiles and bars of a health screen. Whether `scope` is
 * set decides the wording and which figures are read: the folder's own, or those of the
 * whole-library summary. For the type card, byType picks the list and typeRows scales it.
 */
#include "Model/Cleanup/LibraryHealth.h"

#include "Model/Models/Format.h"

#include <algorithm>

namespace LibraryHealth {

QList<Tile> tiles(const Inputs& in)
{
    // A dash stands for an estimate that is not there yet, which keeps it apart from a known
    // amount.
    const QString reclaim = in.reclaimable ? byteSizeOrDash(*in.reclaimable) : QStringLiteral("—");
    const QString reclaimNote = QStringLiteral("large & duplicate files");
    if (in.scope)
        return {{QStringLiteral("Files here"), groupedNumber(in.libraryFiles), in.scopeName},
                {QStringLiteral("On disk"), byteSizeOrDash(in.libraryBytes), QStringLiteral("in this folder")},
                {QStringLiteral("Could reclaim"), reclaim, reclaimNote}};
    // Before the summary is published, both figures are taken as 0.
    const qint64 total = in.data ? in.data->totalBytes : 0;
    const qint64 free = in.data ? in.data->freeBytes : 0;
    return {{QStringLiteral("Findable files"), groupedNumber(in.totalIndexed),
             QStringLiteral("across your watched folders")},
            {QStringLiteral("On disk"), byteSizeOrDash(total), byteSizeOrDash(free) + QStringLiteral(" free")},
            {QStringLiteral("Could reclaim"), reclaim, reclaimNote}};
}

QString title(const Inputs& in)
{
    return in.scope ? QStringLiteral("Library health · ") + in.scopeName : QStringLiteral("Library health");
}

QString subtitle(const Inputs& in)
{
    return in.scope ? QStringLiteral("A breakdown of this folder — what's taking up room, and what you can reclaim.")
                    : QStringLiteral("A quick read on what's taking up room. Tidy up whenever — never required.");
}

QString reclaimTitle(const Inputs& in)
{
    return in.scope ? QStringLiteral("Clean up ") + in.scopeName : QStringLiteral("Find space to reclaim");
}

QList<AStat> byType(const Inputs& in, const QList<AStat>& scopedTypes)
{
    if (in.scope)
        return scopedTypes;
    return in.data ? in.data->byType : QList<AStat>();
}

QList<TypeRow> typeRows(const QList<AStat>& types)
{
    qint64 largest = 0;
    // Types past the shown ones count here too, so a larger one among them shortens every bar. The
    // rows keep the order of `types`.
    for (const AStat& t : types)
        largest = std::max(largest, t.size);
    // At least 1, so that types that are all empty do not divide by zero. Sizes 400 and 100 give
    // fractions 1.0 and 0.25.
    const double scale = double(std::max<qint64>(largest, 1));
    QList<TypeRow> rows;
    for (qsizetype i = 0; i < types.size() && i < kShownTypes; ++i) {
        const AStat& t = types[i];
        rows << TypeRow{t.name, std::clamp(double(t.size) / scale, 0.0, 1.0), byteSizeOrDash(t.size), groupedNumber(t.count)};
    }
    return rows;
}

} // namespace LibraryHealth
