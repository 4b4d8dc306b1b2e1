#include "Model/Drive/GlacierPlan.h"

#include "Model/Drive/GlacierSurvey.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace GlacierPlan {

namespace {

// The drive's own entries at its root that are not the user's files.
bool systemEntry(const QString& name)
{
    return name == QLatin1String(".korvane") || name == QLatin1String(".Trash")
        || name.startsWith(QLatin1String(".Trash-"));
}

struct Walker {
    int maxDepth;
    int fanout;
    const std::function<void(const GlacierUnit&)>& onUnit;
    QList<GlacierLeftOut>* leftOut;
    QList<GlacierUnit> units;

    void add(const GlacierUnit& u)
    {
        units << u;
        if (onUnit)
            onUnit(u);
    }

    void leave(const QString& path, bool folder, const QString& reason)
    {
        if (leftOut)
            *leftOut << GlacierLeftOut{path, reason, folder ? GlacierSurvey::fileCountBelow(path) : 1};
    }

    void walk(const QString& folder, int depth, const QString& prefix, const QSet<QString>& skip)
    {
        QList<GlacierSurvey::Child> children;
        if (!GlacierSurvey::children(folder, children))
            return;
        std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
            const int c = a.name.compare(b.name, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.name < b.name;
        });
        QStringList loose;
        qint64 looseBytes = 0;
        QStringList folders;
        for (const GlacierSurvey::Child& c : children) {
            const QString path = folder + QLatin1Char('/') + c.name;
            if (skip.contains(c.name))
                continue;
            if (!c.decodable) {
                leave(path, c.folder, GlacierSurvey::undecodableReason());
                continue;
            }
            if (c.name.startsWith(QLatin1Char('.'))) {
                if (!(depth == 0 && systemEntry(c.name)))
                    leave(path, c.folder, GlacierSurvey::hiddenReason());
                continue;
            }
            if (c.folder) {
                folders << c.name;
                continue;
            }
            const qsizetype dot = c.name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && alreadyCompressedExts().contains(c.name.mid(dot + 1).toLower())) {
                leave(path, false, GlacierSurvey::compressedReason());
                continue;
            }
            loose << c.name;
            looseBytes += c.size;
        }
        if (!loose.isEmpty()) {
            std::sort(loose.begin(), loose.end());
            add({folder, loose, prefix.isEmpty() ? QStringLiteral("Files") : prefix + QStringLiteral(" · files"),
                 looseBytes});
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(folders.begin(), folders.end(),
                         [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        for (const QString& name : folders) {
            const QString path = folder + QLatin1Char('/') + name;
            const QString label = prefix.isEmpty() ? name : prefix + QStringLiteral("__") + name;
            if (depth < maxDepth && GlacierSurvey::entryCount(path) > fanout)
                walk(path, depth + 1, label, {});
            else
                add({folder, {name}, label, 0});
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
                             const std::function<void(const GlacierUnit&)>& onUnit, QList<GlacierLeftOut>* leftOut)
{
    Walker w{maxDepth, fanout, onUnit, leftOut, {}};
    QSet<QString> skip;
    if (!skipTop.isEmpty())
        skip.insert(skipTop);
    w.walk(QDir::cleanPath(driveRoot), 0, QString(), skip);
    return w.units;
}

} // namespace GlacierPlan
