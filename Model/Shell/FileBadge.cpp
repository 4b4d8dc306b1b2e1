#include "Model/Shell/FileBadge.h"

#include "Model/Models/Vesperin.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

namespace FileBadge {

Kind kind(const QString& ext, bool isDir)
{
    if (isDir)
        return {QStringLiteral("DIR"), QStringLiteral("fgMuted"), {}};
    const QString e = ext.toLower();
    const QString upper = ext.toUpper();
    if (e == QLatin1String("pdf"))
        return {QStringLiteral("PDF"), QStringLiteral("signal"), {}};
    static const QStringList sheets{"csv", "tsv", "xlsx", "numbers", "parquet"};
    static const QStringList slides{"key", "pptx"};
    static const QStringList docs{"doc", "docx", "pages", "txt", "md"};
    static const QStringList video{"mov", "mp4", "m4v", "avi"};
    if (sheets.contains(e))
        return {upper, QStringLiteral("aurora"), {}};
    if (slides.contains(e))
        return {upper, QString(), ColorHex::parse(QStringLiteral("C77DFF"), 1)};
    if (docs.contains(e))
        return {upper, QStringLiteral("sky"), {}};
    if (video.contains(e))
        return {upper, QStringLiteral("solar"), {}};
    if (e.isEmpty())
        return {QStringLiteral("?"), QStringLiteral("fgMuted"), {}};
    return {upper, QStringLiteral("fgMuted"), {}};
}

QColor color(const Kind& k, bool dark)
{
    if (k.token.isEmpty())
        return k.fixed;
    const auto t = Vesperin::token(k.token);
    return t ? t->resolve(dark) : QColor();
}

} // namespace FileBadge

namespace TypeIconCache {

QString iconName(const QString& ext)
{
    static QHash<QString, QString> cache;
    const QString key = ext.toLower();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QString result;
    if (!key.isEmpty()) {
        QMimeDatabase db;
        const QMimeType mime = db.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
        // The default type is what the database answers for unknown extensions.
        if (mime.isValid() && !mime.isDefault()) {
            for (const QString& name : {mime.iconName(), mime.genericIconName()})
                if (QIcon::hasThemeIcon(name)) {
                    result = name;
                    break;
                }
        }
    }
    cache.insert(key, result);
    return result;
}

} // namespace TypeIconCache
