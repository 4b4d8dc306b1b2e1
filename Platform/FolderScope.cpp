#include "Platform/FolderScope.h"

namespace FolderScope {

QString bindValue(const QString& folder)
{
    QString p = folder;
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString clause(const QString& column, int param)
{
    const QString n = QString::number(param);
    return QStringLiteral("(%1 = ?%2 OR (%1 >= ?%2 || '/' AND %1 < ?%2 || '0'))").arg(column, n);
}

bool contains(const QString& folder, const QString& path)
{
    const QString p = bindValue(folder);
    if (path == p)
        return true;
    return path.size() > p.size() && path.startsWith(p) && path.at(p.size()) == QLatin1Char('/');
}

QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

} // namespace FolderScope
