// The file rows a scan starts from, by path, for comparing its entries in
// memory: one flat table with the paths' bytes side by side, so that a look-up
// touches a slot and one path instead of a node and a string of its own.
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

    void clear()
    {
        m_slots = {};
        m_paths = {};
        m_count = 0;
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
        m_paths.reserve(pathBytes);
    }
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }

    // Adds a row; a path already present keeps its first row.
    void insert(std::string_view path, const Row& row)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const quint64 h = hash(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& s = m_slots[i];
            if (!s.used) {
                s = Slot{h, quint32(m_paths.size()), quint32(path.size()), true, row};
                m_paths.append(path);
                ++m_count;
                return;
            }
            if (s.hash == h && same(s, path))
                return;
        }
    }

    // The row stored for `path`, or null.
    const Row* find(std::string_view path) const
    {
        if (m_slots.empty())
            return nullptr;
        const quint64 h = hash(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& s = m_slots[i];
            if (!s.used)
                return nullptr;
            if (s.hash == h && same(s, path))
                return &s.row;
        }
    }

    // Calls f(path, row) for every row, in no particular order.
    template <class F>
    void forEach(F&& f) const
    {
        for (const Slot& s : m_slots)
            if (s.used)
                f(std::string_view(m_paths.data() + s.offset, s.length), s.row);
    }

    // Whether `path` is `folder` or lies below it (both UTF-8, the folder
    // without a trailing slash, "" for the root), as FolderScope::contains.
    static bool within(std::string_view folder, std::string_view path)
    {
        return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0
            && (path.size() == folder.size() || path[folder.size()] == '/');
    }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 length = 0;
        bool used = false;
        Row row;
    };

    static quint64 hash(std::string_view text)
    {
        // The library's hash of the bytes, then mixed so that the low bits used for the slot vary.
        quint64 h = std::hash<std::string_view>{}(text);
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }
    bool same(const Slot& s, std::string_view path) const
    {
        return s.length == path.size() && std::memcmp(m_paths.data() + s.offset, path.data(), path.size()) == 0;
    }
    void grow() { rehash(m_slots.empty() ? 1024 : m_slots.size() * 2); }
    void rehash(size_t count)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(count);
        for (const Slot& s : old) {
            if (!s.used)
                continue;
            for (size_t i = s.hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1))
                if (!m_slots[i].used) {
                    m_slots[i] = s;
                    break;
                }
        }
    }

    std::vector<Slot> m_slots; // a power of two long, at most half full
    std::string m_paths;
    size_t m_count = 0;
};
