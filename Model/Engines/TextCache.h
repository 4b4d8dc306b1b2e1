// The extracted texts of the files that scope manifests quote, kept between
// manifests so that the turns of one conversation read each unchanged file
// once. Least recently used entries go first when either limit is passed: a
// number of entries and a total cost in UTF-16 code units. Safe from any
// thread; one instance serves the whole process.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>
#include <utility>

class TextCache {
public:
    static constexpr qsizetype defaultCountLimit = 32;
    static constexpr qsizetype defaultCostLimit = 64 * 1024 * 1024; // UTF-16 code units

    explicit TextCache(qsizetype countLimit = defaultCountLimit, qsizetype costLimit = defaultCostLimit);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The process-wide cache, created on first use.
    static TextCache& shared();

    // "path|mtime": the modification time in seconds since 1970 as the
    // shortest decimal that reads back to the same value, always with a
    // decimal point ("1700000000.0", "1700000000.25"). A changed file is
    // looked up under a new key, so its old text is never returned.
    static QString key(const QString& path, double mtime);

    // The text stored under `key`, which becomes the most recently used.
    std::optional<QString> find(const QString& key);
    // Stores `text` (cost: its length in UTF-16 code units), replacing what
    // `key` held, then drops the least recently used entries until both
    // limits hold. An empty text, or one costing more than the whole cost
    // limit, is not stored.
    void insert(const QString& key, const QString& text);

    qsizetype count() const;
    qsizetype totalCost() const;
    qsizetype countLimit() const { return m_countLimit; }
    qsizetype costLimit() const { return m_costLimit; }

private:
    using Entry = std::pair<QString, QString>; // key, text
    void eraseLocked(std::list<Entry>::iterator it);

    const qsizetype m_countLimit;
    const qsizetype m_costLimit;
    mutable QMutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_cost = 0;
};
