#include "Model/Drive/GlacierScreenTexts.h"

#include "Model/Models/Format.h"

#include <QCollator>
#include <QHash>
#include <QVariantMap>

#include <algorithm>

namespace GlacierScreenTexts {

namespace {

QCollator nameOrder()
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    return c;
}

QVariantMap archiveRow(const DriveArchive& a, bool indented, const QString& unGlaciering)
{
    return QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("archive")},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("path"), a.path},
        {QStringLiteral("size"), a.size},
        {QStringLiteral("volume"), a.volume},
        {QStringLiteral("isLocal"), a.isLocal},
        {QStringLiteral("line"), archiveLine(a.volume, a.size)},
        {QStringLiteral("indented"), indented},
        {QStringLiteral("restoring"), !unGlaciering.isEmpty() && unGlaciering == a.path},
    };
}

} // namespace

QString bytes(qint64 n)
{
    return byteSizeOrDash(n);
}

QVariantList metrics(qint64 count, qint64 origBytes, qint64 compBytes)
{
    const auto tile = [](const QString& k, const QString& v, const QString& note) {
        return QVariantMap{{QStringLiteral("k"), k}, {QStringLiteral("v"), v}, {QStringLiteral("note"), note}};
    };
    return {
        tile(QStringLiteral("In the glacier"), groupedNumber(count), QStringLiteral("compressed files")),
        tile(QStringLiteral("Space saved"), bytes(origBytes - compBytes), QStringLiteral("vs. original size")),
        tile(QStringLiteral("Restore"), QStringLiteral("Anytime"), QStringLiteral("one click, no quality loss")),
    };
}

QString fileCount(qint64 count)
{
    return groupedNumber(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString emptyText(qint64 archives)
{
    if (archives > 0)
        return QStringLiteral("No single files here — ") + (archives == 1 ? QStringLiteral("the folder archive below holds")
                                                                         : QStringLiteral("the folder archives below hold"))
            + QStringLiteral(" what was archived. Compressed files sent with “Move to Glacier Archive” are listed here.");
    return QStringLiteral("Empty. Compress files and choose “Move to Glacier Archive” — they land here, and you "
                          "can uncompress them anytime.");
}

QString itemFolder(const QString& origPath, const QString& home)
{
    const int slash = origPath.lastIndexOf(QLatin1Char('/'));
    QString folder = slash > 0 ? origPath.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    if (!home.isEmpty() && home != QLatin1String("/")) {
        if (folder == home)
            return QStringLiteral("~");
        if (folder.startsWith(home + QLatin1Char('/')))
            return QLatin1Char('~') + folder.mid(home.size());
    }
    return folder;
}

QList<VolGroup> volumeGroups(const QList<DriveArchive>& archives)
{
    QList<VolGroup> groups;
    QHash<QString, int> at;
    for (const DriveArchive& a : archives) {
        auto found = at.constFind(a.volume);
        if (found == at.constEnd()) {
            found = at.insert(a.volume, int(groups.size()));
            groups.push_back(VolGroup{a.volume, false, {}});
        }
        groups[*found].archives.push_back(a);
    }
    const QCollator order = nameOrder();
    for (VolGroup& g : groups) {
        std::stable_sort(g.archives.begin(), g.archives.end(), [&](const DriveArchive& x, const DriveArchive& y) {
            return order.compare(x.name, y.name) < 0;
        });
        g.isLocal = g.archives.first().isLocal;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const VolGroup& x, const VolGroup& y) { return order.compare(x.volume, y.volume) < 0; });
    return groups;
}

QString groupLine(qint64 count, qint64 total)
{
    return groupedNumber(count) + (count == 1 ? QStringLiteral(" archive · ") : QStringLiteral(" archives · "))
           + bytes(total);
}

QString toggleText(bool expanded, qint64 count)
{
    return expanded ? QStringLiteral("Hide") : QStringLiteral("Show ") + groupedNumber(count);
}

QString archiveLine(const QString& volume, qint64 size)
{
    return volume + QStringLiteral(" · ") + bytes(size);
}

QString restoringText(qint64 n)
{
    return QStringLiteral("Restoring… ") + bytes(n);
}

QVariantList archiveRows(const QList<DriveArchive>& archives, const QSet<QString>& expanded,
                         const QString& unGlaciering)
{
    QVariantList rows;
    for (const VolGroup& g : volumeGroups(archives)) {
        if (g.archives.size() == 1) {
            rows.push_back(archiveRow(g.archives.first(), false, unGlaciering));
            continue;
        }
        qint64 total = 0;
        for (const DriveArchive& a : g.archives)
            total += std::max<qint64>(0, a.size);
        const bool open = expanded.contains(g.volume);
        rows.push_back(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("group")},
            {QStringLiteral("volume"), g.volume},
            {QStringLiteral("isLocal"), g.isLocal},
            {QStringLiteral("title"), g.volume},
            {QStringLiteral("line"), groupLine(g.archives.size(), total)},
            {QStringLiteral("toggle"), toggleText(open, g.archives.size())},
            {QStringLiteral("expanded"), open},
        });
        if (open)
            for (const DriveArchive& a : g.archives)
                rows.push_back(archiveRow(a, true, unGlaciering));
    }
    return rows;
}

QStringList filterEntries(const QStringList& entries, const QString& query)
{
    qsizetype from = 0, to = query.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(query.at(from)))
        ++from;
    while (to > from && blank(query.at(to - 1)))
        --to;
    const QString q = query.mid(from, to - from).toLower();
    if (q.isEmpty())
        return entries;
    QStringList kept;
    for (const QString& e : entries)
        if (e.toLower().contains(q))
            kept.push_back(e);
    return kept;
}

QString browseHeader(bool loading, qint64 total)
{
    if (loading)
        return QStringLiteral("Reading archive…");
    return groupedNumber(total) + (total == 1 ? QStringLiteral(" item · pick one to restore")
                                              : QStringLiteral(" items · pick one to restore"));
}

QString cappedNote(qint64 shown, qint64 matched)
{
    if (matched <= shown)
        return QString();
    return QStringLiteral("Showing ") + groupedNumber(shown) + QStringLiteral(" of ") + groupedNumber(matched)
           + QStringLiteral(" — narrow the filter to see the rest");
}

} // namespace GlacierScreenTexts
