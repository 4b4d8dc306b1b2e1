#include "Model/Engines/ScopeManifest.h"

#include "Model/Engines/TextCache.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/PlainText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

namespace ScopeManifest {

namespace {

QString header(const ScannedFile& f, int i, int n, const QTimeZone& zone)
{
    const QString sep = QStringLiteral(" \u00B7 ");
    const QString day = QDateTime::fromSecsSinceEpoch(qint64(f.modified), zone).toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("### DOCUMENT %1 of %2: ").arg(i).arg(n) + f.name + QStringLiteral("\nPath: ") + f.path
        + QStringLiteral("\nType: ") + (f.ext.isEmpty() ? QStringLiteral("unknown") : f.ext) + sep
        + byteSizeText(f.size) + sep + QStringLiteral("modified ") + day;
}

// The whole text of the file at `realPath`, from the cache while the file is
// unchanged on disk.
QString fileText(const QString& realPath, const QString& ext, const Readers& r)
{
    TextCache& cache = r.cache ? *r.cache : TextCache::shared();
    const QFileInfo info(realPath);
    const QString key = TextCache::key(realPath, double(info.lastModified().toMSecsSinceEpoch()) / 1000.0);
    if (std::optional<QString> kept = cache.find(key))
        return *kept;
    if (!r.extractText)
        return {};
    const QString text = r.extractText(realPath, ext).value_or(QString());
    cache.insert(key, text);
    return text;
}

} // namespace

int excerptBudget(int n, bool cloud)
{
    if (n <= 0)
        return cloud ? 8000 : 1200;
    if (cloud)
        return n < 7 ? 8000 : 48000 / n;
    if (n < 5)
        return 1200;
    return n <= 16 ? 5000 / n : 300;
}

QString documentManifest(const QList<ScannedFile>& files, const Readers& r, bool cloud)
{
    const qsizetype total = files.size();
    const int n = int(std::min<qsizetype>(total, maxFiles));
    const int budget = excerptBudget(n, cloud);
    QStringList blocks;
    for (int i = 1; i <= n; ++i) {
        const ScannedFile& f = files[i - 1];
        QString block = header(f, i, n, r.dates.zone);
        const std::optional<ToolAccess::Granted> granted = r.access.readable(f.path);
        if (granted) {
            if (const auto a = r.store.analysis(f.path); a && !a->summary.isEmpty()) {
                block += QStringLiteral("\nIndexed summary: ") + a->summary;
                if (!a->entities.isEmpty())
                    block += QStringLiteral("\nTags: ") + a->entities.mid(0, maxTags).join(QStringLiteral(", "));
            }
            if (SQLiteStore::vlmImageExts.contains(f.ext.toLower())) {
                if (const auto sentence = ChatGrounding::imagePassage(f, r.store.imageMeta(f.path), r.dates))
                    block += QLatin1Char('\n') + *sentence;
            } else if (i <= excerptFiles && f.size <= maxExcerptBytes) {
                const QString text = fileText(granted->realPath, f.ext, r);
                if (!text.isEmpty()) {
                    const QString excerpt = PlainText::leftGraphemes(text, budget);
                    block += QStringLiteral("\nText (first %1 of %2 chars):\n")
                                 .arg(PlainText::graphemeCount(excerpt))
                                 .arg(PlainText::graphemeCount(text))
                        + excerpt;
                }
            }
        }
        blocks << block;
    }
    if (total > n)
        blocks << QStringLiteral("\u2026 plus %1 more files in scope (use list_scope / retrieve_passages to reach them).")
                      .arg(total - n);
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace ScopeManifest
