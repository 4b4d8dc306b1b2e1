#include "Model/Drive/GlacierScreenKit.h"

#include "Model/Drive/DriveState.h"
#include "Model/Drive/GlacierScreenTexts.h"
#include "Model/Drive/GlacierizeTreeLayout.h"
#include "Model/Drive/SnowfallRules.h"

#include <QDir>
#include <QSet>

QString GlacierScreenKit::bytes(qint64 n) const { return GlacierScreenTexts::bytes(n); }

QVariantList GlacierScreenKit::metrics(qint64 count, qint64 origBytes, qint64 compBytes) const
{
    return GlacierScreenTexts::metrics(count, origBytes, compBytes);
}

QString GlacierScreenKit::fileCount(qint64 count) const { return GlacierScreenTexts::fileCount(count); }

QString GlacierScreenKit::emptyText(qint64 archives) const { return GlacierScreenTexts::emptyText(archives); }

QString GlacierScreenKit::itemFolder(const QString& origPath) const
{
    return GlacierScreenTexts::itemFolder(origPath, QDir::homePath());
}

QString GlacierScreenKit::restoringText(qint64 bytes) const { return GlacierScreenTexts::restoringText(bytes); }

QVariantList GlacierScreenKit::archiveRows(QObject* archives, const QStringList& expanded,
                                           const QString& unGlaciering, int) const
{
    const auto* model = qobject_cast<DriveArchiveModel*>(archives);
    if (!model)
        return {};
    return GlacierScreenTexts::archiveRows(model->rows(), QSet<QString>(expanded.begin(), expanded.end()),
                                           unGlaciering);
}

QStringList GlacierScreenKit::filterEntries(const QStringList& entries, const QString& query) const
{
    return GlacierScreenTexts::filterEntries(entries, query);
}

QString GlacierScreenKit::browseHeader(bool loading, qint64 total) const
{
    return GlacierScreenTexts::browseHeader(loading, total);
}

QString GlacierScreenKit::cappedNote(qint64 shown, qint64 matched) const
{
    return GlacierScreenTexts::cappedNote(shown, matched);
}

QVariantList GlacierScreenKit::flakes(int count) const { return SnowfallRules::flakes(count); }

QVariantMap GlacierScreenKit::treeLayout(const QVariantList& units, const QString& driveName) const
{
    return GlacierizeTreeLayout::toVariant(
        GlacierizeTreeLayout::layout(GlacierizeTreeLayout::unitsFrom(units), driveName));
}

QString GlacierScreenKit::driveName(const QVariantList& drives, const QString& chosenPath) const
{
    if (chosenPath.isEmpty())
        return QString();
    for (const QVariant& d : drives) {
        const QVariantMap m = d.toMap();
        if (m.value(QStringLiteral("path")).toString() == chosenPath)
            return m.value(QStringLiteral("name")).toString();
    }
    return QString();
}

double GlacierScreenKit::barWidth(double frac, double available) const
{
    return GlacierizeTreeLayout::barWidth(frac, available);
}
