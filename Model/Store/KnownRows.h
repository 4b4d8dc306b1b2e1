// The file rows a scan starts from, by path, for comparing its entries in
// memory: the rows side by side in the order they came, their paths' bytes in
// one string, and an open-addressing table of 4-byte row numbers over them,
// so that a look-up touches a slot, a row and one path instead of a node and
// a string of its own, and the half-empty table costs 4 bytes a slot rather
// than a whole row (at a million rows about 85 MB less than slots holding the
// rows themselves).
#pragma once

#include <QtGlobal>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KnownRows {
public:
    struct Row {
        qint64 rowid = 0;
        qint64 modified = 0;
        qint64 size = 0;
        qint64 scanId = 0; // 0 for none
        bool isDir = false;
    };

    // Empties the table and hands its memory back. Assigning an empty value
    // would not: the containers would keep their capacity (a string even when
    // a whole empty string is moved in), some 20 MB of paths at 200,000 rows
    // held from one scan to the next.
    void clear()
    {
        std::vector<quint32>().swap(m_slots);
        std::vector<Entry>().swap(m_rows);
        std::string().swap(m_paths);
    }
    // The bytes held for rows and paths, filled or not (0 once cleared).
    size_t heldBytes() const
    {
        return m_slots.capacity() * sizeof(quint32) + m_rows.capacity() * sizeof(Entry)
            + (m_paths.capacity() > std::string().capacity() ? m_paths.capacity() : 0);
    }
    // Makes room for `rows` rows of `pathBytes` path bytes in all, so that
    // filling the table does not move it.
    void reserve(size_t rows, size_t pathBytes)
    {
        size_t wanted = 1024;
        while ((rows + 1) * 2 > wanted)
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
        m_rows.reserve(rows);
        m_paths.reserve(pathBytes);
    }
    bool empty() const { return m_rows.empty(); }
    size_t size() const { return m_rows.size(); }

    // Adds a row; a path already present keeps its first row.
    void insert(std::string_view path, const Row& row)
    {
        if ((m_rows.size() + 1) * 2 > m_slots.size())
            grow();
        const quint64 h = hash(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            quint32& slot = m_slots[i];
            if (slot == kEmpty) {
                m_rows.push_back(Entry{h, quint32(m_paths.size()), quint32(path.size()), row});
                m_paths.append(path);
                slot = quint32(m_rows.size() - 1);
                return;
            }
            const Entry& e = m_rows[slot];
            if (e.hash == h && same(e, path))
                return;
        }
    }

    // The row stored for `path`, or null (valid until the next insert).
    const Row* find(std::string_view path) const
    {
        if (m_slots.empty())
            return nullptr;
        const quint64 h = hash(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const quint32 slot = m_slots[i];
            if (slot == kEmpty)
                return nullptr;
            const Entry& e = m_rows[slot];
            if (e.hash == h && same(e, path))
                return &e.row;
        }
    }

    // Calls f(path, row) for every row, in no particular order.
    template <class F>
    void forEach(F&& f) const
    {
        for (const Entry& e : m_rows)
            f(std::string_view(m_paths.data() + e.offset, e.length), e.row);
    }

    // Whether `path` is `folder` or lies below it (both UTF-8, the folder
    // without a trailing slash, "" for the root), as FolderScope::contains.
    static bool within(std::string_view folder, std::string_view path)
    {
        return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0
            && (path.size() == folder.size() || path[folder.size()] == '/');
    }

private:
    struct Entry {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 length = 0;
        Row row;
    };
    static constexpr quint32 kEmpty = 0xffffffffu;

    static quint64 hash(std::string_view text)
    {
        // The library's hash of the bytes, then mixed so that the low bits used for the slot vary.
        quint64 h = std::hash<std::string_view>{}(text);
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }
    bool same(const Entry& e, std::string_view path) const
    {
        return e.length == path.size() && std::memcmp(m_paths.data() + e.offset, path.data(), path.size()) == 0;
    }
    void grow() { rehash(m_slots.empty() ? 1024 : m_slots.size() * 2); }
    void rehash(size_t count)
    {
        m_slots.assign(count, kEmpty);
        for (size_t r = 0; r < m_rows.size(); ++r)
            for (size_t i = m_rows[r].hash & (count - 1);; i = (i + 1) & (count - 1))
                if (m_slots[i] == kEmpty) {
                    m_slots[i] = quint32(r);
                    break;
                }
    }

    std::vector<quint32> m_slots; // row numbers; a power of two long, at most half used
    std::vector<Entry> m_rows;
    std::string m_paths;
};
