#include "Model/Drive/GlacierPlan.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace GlacierPlan {

namespace {

struct Walker {
    int maxDepth;
    int fanout;
    const std::function<void(const GlacierUnit&)>& onUnit;
    QList<GlacierUnit> units;

    void add(const GlacierUnit& u)
    {
        units << u;
        if (onUnit)
            onUnit(u);
    }

    void walk(const QString& folder, int depth, const QString& prefix, const QSet<QString>& skip)
    {
        const QDir dir(folder);
        if (!dir.exists() || !QFileInfo(folder).isReadable())
            return;
        const QFileInfoList children = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QStringList loose;
        qint64 looseBytes = 0;
        QFileInfoList folders;
        for (const QFileInfo& c : children) {
            if (c.fileName().startsWith(QLatin1Char('.')) || skip.contains(c.fileName()))
                continue;
            if (c.isDir() && !c.isSymLink()) {
                folders << c;
                continue;
            }
            if (alreadyCompressedExts().contains(c.suffix().toLower()) && c.fileName().contains(QLatin1Char('.')))
                continue;
            loose << c.fileName();
            looseBytes += c.isSymLink() ? 0 : qMax<qint64>(0, c.size());
        }
        if (!loose.isEmpty()) {
            std::sort(loose.begin(), loose.end());
            add({folder, loose, prefix.isEmpty() ? QStringLiteral("Files") : prefix + QStringLiteral(" · files"),
                 looseBytes});
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(folders.begin(), folders.end(), [&](const QFileInfo& a, const QFileInfo& b) {
            return collator.compare(a.fileName(), b.fileName()) < 0;
        });
        for (const QFileInfo& f : folders) {
            const QString label = prefix.isEmpty() ? f.fileName() : prefix + QStringLiteral("__") + f.fileName();
            const qsizetype count =
                QDir(f.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
            if (depth < maxDepth && count > fanout)
                walk(f.filePath(), depth + 1, label, {});
            else
                add({folder, {f.fileName()}, label, 0});
        }
    }
};

} // namespace

const QSet<QString>& alreadyCompressedExts()
{
    static const QSet<QString> exts{
        "zip",  "7z",   "rar",  "gz",   "tgz",  "bz2",   "tbz",  "xz",   "txz",  "zst",  "lz",
        "lzma", "lz4",  "br",   "cab",  "arj",  "z",     "parquet", "orc", "avro", "jpg",  "jpeg",
        "png",  "gif",  "webp", "heic", "heif", "avif",  "jp2",  "mp4",  "m4v",  "mov",  "mkv",
        "avi",  "webm", "wmv",  "flv",  "mpg",  "mpeg",  "3gp",  "mp3",  "aac",  "m4a",  "ogg",
        "oga",  "opus", "flac", "wma",  "pdf",  "docx",  "xlsx", "pptx", "odt",  "ods",  "odp",
        "epub", "key",  "pages", "numbers", "dmg", "pkg", "appx", "jar", "apk",  "crx",  "iso"};
    return exts;
}

QList<GlacierUnit> planUnits(const QString& driveRoot, const QString& skipTop, int maxDepth, int fanout,
                             const std::function<void(const GlacierUnit&)>& onUnit)
{
    Walker w{maxDepth, fanout, onUnit, {}};
    QSet<QString> skip;
    if (!skipTop.isEmpty())
        skip.insert(skipTop);
    w.walk(QDir::cleanPath(driveRoot), 0, QString(), skip);
    return w.units;
}

} // namespace GlacierPlan
