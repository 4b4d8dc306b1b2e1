#include "Model/Cleanup/DuplicatesView.h"

#include "Model/Models/Format.h"

#include <algorithm>

namespace DuplicatesView {

QString bytes(qint64 n) { return byteSizeOrDash(n); }

QString setsTitle(qint64 sets)
{
    return groupedNumber(sets) + (sets == 1 ? QStringLiteral(" duplicate set") : QStringLiteral(" duplicate sets"));
}

QString reclaimableRun(qint64 n) { return QStringLiteral("  ·  ") + bytes(n) + QStringLiteral(" reclaimable"); }

QString recoverableRun(qint64 n) { return QStringLiteral("  ·  ") + bytes(n) + QStringLiteral(" recoverable"); }

ExactCard exactCard(qint64 sets, bool scanning, const std::optional<QString>& status)
{
    ExactCard c;
    c.summary = sets > 0;
    if (!c.summary)
        c.leftText = status.value_or(
            QStringLiteral("Scan every indexed file for byte-for-byte identical copies (SHA-256 verified)."));
    c.scanning = scanning;
    if (scanning) {
        c.scanningText = status.value_or(QStringLiteral("Scanning…"));
        return c;
    }
    c.removeAll = sets > 0;
    c.scanTitle = sets > 0 ? QStringLiteral("Re-scan") : QStringLiteral("Find duplicates");
    c.scanGhost = sets > 0;
    return c;
}

QString exactNote(qint64 sets)
{
    if (sets <= kShownSets)
        return {};
    return QStringLiteral("Showing the 60 largest sets of ") + groupedNumber(sets)
        + QStringLiteral(" — “Remove all extras” clears them all.");
}

QString exactRowLine(qint64 copies, qint64 size)
{
    return QString::number(copies) + QStringLiteral(" copies · ") + bytes(size) + QStringLiteral(" each · ")
        + bytes(size * std::max<qint64>(copies - 1, 0)) + QStringLiteral(" reclaimable");
}

QString removeTitle(qint64 copies) { return QStringLiteral("Remove ") + QString::number(copies - 1); }

QString removeHint(const QStringList& paths)
{
    if (paths.size() < 2)
        return {};
    // A long set names its first few extras; the rest are counted.
    constexpr qsizetype kNamed = 5;
    QString text = QStringLiteral("Keeps the oldest copy: ") + abbreviatedPath(paths.first())
        + QStringLiteral("\nMoves to the Trash: ");
    const qsizetype extras = paths.size() - 1;
    for (qsizetype i = 1; i < paths.size() && i <= kNamed; ++i)
        text += (i > 1 ? QStringLiteral(", ") : QString()) + abbreviatedPath(paths[i]);
    if (extras > kNamed)
        text += QStringLiteral(" and ") + groupedNumber(extras - kNamed) + QStringLiteral(" more");
    return text;
}

SimilarCard similarCard(qint64 sets, bool scanning, bool scanned, qint64 extraCopies)
{
    SimilarCard c;
    if (scanned && sets > 0) {
        c.left = SimilarCard::Left::summary;
        c.extraText = groupedNumber(extraCopies)
            + (extraCopies == 1 ? QStringLiteral(" extra copy") : QStringLiteral(" extra copies"))
            + QStringLiteral(" — keeping the newest of each frees the space above.");
    } else if (scanned) {
        c.left = SimilarCard::Left::nothingFound;
    }
    c.scanning = scanning;
    c.scanTitle = scanned ? QStringLiteral("Re-scan") : QStringLiteral("Find duplicates");
    return c;
}

QString similarNote(qint64 sets)
{
    if (sets <= kShownSets)
        return {};
    return QStringLiteral("Showing the 60 largest sets of ") + groupedNumber(sets) + QLatin1Char('.');
}

QString pillTone(const SemDupGroup& g)
{
    if (g.identical)
        return QStringLiteral("signal");
    return g.byName ? QStringLiteral("sky") : QStringLiteral("solar");
}

QString copiesText(qint64 files) { return QString::number(files) + QStringLiteral(" copies"); }

} // namespace DuplicatesView
