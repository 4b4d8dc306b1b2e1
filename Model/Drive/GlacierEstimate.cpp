#include "Model/Drive/GlacierEstimate.h"

#include "Model/Drive/DriveReorganize.h"
#include "Model/Drive/GlacierPlan.h"
#include "Model/Models/Format.h"
#include "Model/Models/TypeGroups.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace GlacierEstimate {

double ratio(const QString& fileName)
{
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? last.mid(dot + 1).toLower() : QString();
    if (GlacierPlan::alreadyCompressedExts().contains(ext))
        return 0.98;
    const QString group = ext.isEmpty() ? QString() : TypeGroups::map().value(ext);
    if (group == QLatin1String("Documents") || group == QLatin1String("Spreadsheets") || group == QLatin1String("Code")
        || group == QLatin1String("Data"))
        return 0.28;
    if (group == QLatin1String("PDF"))
        return 0.90;
    if (group == QLatin1String("Images"))
        return 0.97;
    if (group == QLatin1String("RAW"))
        return 0.70;
    if (group == QLatin1String("Design"))
        return 0.80;
    if (group == QLatin1String("Archives"))
        return 0.98;
    return 0.60;
}

Totals estimate(const QString& driveRoot, const std::atomic_bool* stop)
{
    Totals t;
    double expected = 0;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const QStringList& skip = DriveReorganize::protectedNames();
    const QFileInfoList top = QDir(root).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const auto count = [&](const QFileInfo& f) {
        if (f.isSymLink() || !f.isFile() || f.size() < 1)
            return;
        t.total += f.size();
        expected += ratio(f.fileName()) * double(f.size());
    };
    for (const QFileInfo& item : top) {
        if (skip.contains(item.fileName()))
            continue;
        if (stop && stop->load())
            break;
        if (!item.isDir() || item.isSymLink()) {
            count(item);
            continue;
        }
        QDirIterator it(item.filePath(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (stop && stop->load())
                break;
            it.next();
            count(it.fileInfo());
        }
    }
    t.compressed = qint64(expected);
    return t;
}

QString text(const Totals& totals)
{
    if (totals.total < 1)
        return QStringLiteral("Nothing to glacierize on this drive.");
    const auto bytes = [](qint64 n) { return byteSizeOrDash(n); };
    return QStringLiteral("Estimated ~%1 saved  ·  %2 → ~%3")
        .arg(bytes(totals.total - totals.compressed), bytes(totals.total), bytes(totals.compressed));
}

} // namespace GlacierEstimate
