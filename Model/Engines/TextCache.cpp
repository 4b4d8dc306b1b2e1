#include "Model/Engines/TextCache.h"

#include <QLocale>
#include <QMutexLocker>

TextCache::TextCache(qsizetype countLimit, qsizetype costLimit)
    : m_countLimit(countLimit), m_costLimit(costLimit)
{
}

TextCache& TextCache::shared()
{
    static TextCache cache;
    return cache;
}

QString TextCache::key(const QString& path, double mtime)
{
    QString seconds = QString::number(mtime, 'f', QLocale::FloatingPointShortest);
    if (!seconds.contains(QLatin1Char('.')))
        seconds += QStringLiteral(".0");
    return path + QLatin1Char('|') + seconds;
}

std::optional<QString> TextCache::find(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const auto hit = m_index.constFind(key);
    if (hit == m_index.constEnd())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *hit);
    return m_entries.front().second;
}

void TextCache::insert(const QString& key, const QString& text)
{
    if (text.isEmpty() || text.size() > m_costLimit || m_countLimit <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    if (const auto old = m_index.constFind(key); old != m_index.constEnd())
        eraseLocked(*old);
    m_entries.emplace_front(key, text);
    m_index.insert(key, m_entries.begin());
    m_cost += text.size();
    while (qsizetype(m_entries.size()) > m_countLimit || m_cost > m_costLimit)
        eraseLocked(std::prev(m_entries.end()));
}

void TextCache::eraseLocked(std::list<Entry>::iterator it)
{
    m_cost -= it->second.size();
    m_index.remove(it->first);
    m_entries.erase(it);
}

qsizetype TextCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return qsizetype(m_entries.size());
}

qsizetype TextCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cost;
}
