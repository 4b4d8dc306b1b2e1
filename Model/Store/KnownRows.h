// The file rows a scan starts from, by path, for comparing its entries in
// memory: the rows side by side in the order they came, and an
// open-addressing table of 4-byte row numbers over them, so that a look-up
// touches a slot, a row and its path's two parts instead of a node and a
// string of its own, and the half-empty table costs 4 bytes a slot rather
// than a whole row (at a million rows about 85 MB less than slots holding the
// rows themselves). A path is kept as its folder, held once for all the rows
// in it, and its name: most of a path's bytes are its folder's, which it
// shares with its neighbours (at the million-row home, 15 MB of names and
// 4 MB of folders for 75 MB of paths).
#pragma once

#include <QtGlobal>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
        std::string().swap(m_names);
        decltype(m_folderIds)().swap(m_folderIds);
        std::vector<const std::string*>().swap(m_folders);
        m_lastFolder = kNoFolder;
        m_folderBytes = 0;
    }
    // The bytes held for rows and paths, filled or not (0 once cleared).
    size_t heldBytes() const
    {
        return m_slots.capacity() * sizeof(quint32) + m_rows.capacity() * sizeof(Entry)
            + (m_names.capacity() > std::string().capacity() ? m_names.capacity() : 0)
            + m_folders.capacity() * sizeof(const std::string*) + m_folderBytes;
    }
    // Makes room for `rows` rows of `pathBytes` path bytes in all, so that
    // filling the table does not move it (names are a fraction of a path: a
    // quarter is kept for them).
    void reserve(size_t rows, size_t pathBytes)
    {
        size_t wanted = 1024;
        while ((rows + 1) * 2 > wanted)
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
        m_rows.reserve(rows);
        m_names.reserve(pathBytes / 4);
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
                const Parts parts = split(path);
                m_rows.push_back(Entry{h, row, folderId(parts), quint32(m_names.size()), quint32(parts.name.size())});
                m_names.append(parts.name);
                slot = quint32(m_rows.size() - 1);
                return;
            }
            if (const Entry& e = m_rows[slot]; e.hash == h && same(e, path))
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

    // Calls f(path, row) for every row, in no particular order (the path is
    // valid during the call only).
    template <class F>
    void forEach(F&& f) const
    {
        std::string path;
        for (const Entry& e : m_rows) {
            path.clear();
            if (e.folder != kNoFolder) {
                path.append(*m_folders[e.folder]);
                path.push_back('/');
            }
            path.append(name(e));
            f(std::string_view(path), e.row);
        }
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
        Row row;
        quint32 folder = 0;     // in m_folders, or kNoFolder for a path without a slash
        quint32 nameOffset = 0; // in m_names
        quint32 nameLength = 0;
    };
    // A path's folder (before its last slash) and name (after it).
    struct Parts {
        bool hasFolder = false;
        std::string_view folder;
        std::string_view name;
    };
    static constexpr quint32 kEmpty = 0xffffffffu;
    static constexpr quint32 kNoFolder = 0xffffffffu;

    static Parts split(std::string_view path)
    {
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos)
            return {false, {}, path};
        return {true, path.substr(0, slash), path.substr(slash + 1)};
    }
    std::string_view name(const Entry& e) const { return std::string_view(m_names.data() + e.nameOffset, e.nameLength); }
    // The folder's number, the folder kept once: the rows come mostly a
    // folder at a time, so the last folder is tried first.
    quint32 folderId(const Parts& parts)
    {
        if (!parts.hasFolder)
            return kNoFolder;
        if (m_lastFolder != kNoFolder && *m_folders[m_lastFolder] == parts.folder)
            return m_lastFolder;
        auto it = m_folderIds.find(parts.folder);
        if (it == m_folderIds.end()) {
            it = m_folderIds.emplace(std::string(parts.folder), quint32(m_folders.size())).first;
            m_folders.push_back(&it->first);
            m_folderBytes += it->first.capacity() + kFolderNodeBytes;
        }
        m_lastFolder = it->second;
        return m_lastFolder;
    }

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
        const Parts parts = split(path);
        if (parts.name.size() != e.nameLength || std::memcmp(m_names.data() + e.nameOffset, parts.name.data(), e.nameLength) != 0)
            return false;
        if (e.folder == kNoFolder)
            return !parts.hasFolder;
        return parts.hasFolder && *m_folders[e.folder] == parts.folder;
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

    // About what a node of the folders' map costs beside its text.
    static constexpr size_t kFolderNodeBytes = 64;

    std::vector<quint32> m_slots; // row numbers; a power of two long, at most half used
    std::vector<Entry> m_rows;
    std::string m_names;
    // Each folder's text once (the map's keys, which stay where they are),
    // by number; looked up by a view of the path, without a copy.
    struct FolderHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, quint32, FolderHash, std::equal_to<>> m_folderIds;
    std::vector<const std::string*> m_folders;
    quint32 m_lastFolder = kNoFolder;
    size_t m_folderBytes = 0;
};
