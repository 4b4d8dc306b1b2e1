// The file rows a scan starts from, by path, for comparing its entries in
// memory: the rows side by side in the order they came, and an
// open-addressing table of 4-byte row numbers over them, so that a look-up
// touches a slot, a row and its path's two parts instead of a node and a
// string of its own, and the half-empty table costs 4 bytes a slot rather
// than a whole row (at a million rows about 85 MB less than slots holding the
// rows themselves). A path is kept as its folder, held once for all the rows
// in it, and its name: most of a path's bytes are its folder's, which it
// shares with its neighbours (at the million-file home, 808,000 rows: 15 MB
// of names and 3.5 MB for 60,657 folders, where the paths are 61 MB).
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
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
        decltype(m_folderIds)().swap(m_folderIds);
        std::vector<std::string_view>().swap(m_folders);
        decltype(m_blocks)().swap(m_blocks);
        m_blockSize = 0;
        m_blockUsed = 0;
        m_blockBytes = 0;
        m_lastFolder = kNoFolder;
    }
    // The bytes held for rows and paths, filled or not (0 once cleared).
    size_t heldBytes() const
    {
        return m_slots.capacity() * sizeof(quint32) + m_rows.capacity() * sizeof(Entry) + m_blockBytes
            + m_folders.capacity() * sizeof(std::string_view) + m_folderIds.size() * kFolderNodeBytes;
    }
    // Makes room for `rows` rows, so that filling the table does not move
    // it (the names and folders go into blocks that never move, whatever
    // their bytes).
    void reserve(size_t rows)
    {
        size_t wanted = 1024;
        while ((rows + 1) * 2 > wanted)
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
        m_rows.reserve(rows);
    }
    bool empty() const { return m_rows.empty(); }
    size_t size() const { return m_rows.size(); }

    // Adds a row; a path already present keeps its first row.
    void insert(std::string_view path, const Row& row)
    {
        if ((m_rows.size() + 1) * 2 > m_slots.size())
            grow();
        const quint64 h = hash(path);
        const Parts parts = split(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            quint32& slot = m_slots[i];
            if (slot == kEmpty) {
                const quint32 folder = folderId(parts);
                m_rows.push_back(entryOf(row, keep(parts.name), folder));
                slot = quint32(m_rows.size() - 1);
                return;
            }
            if (same(m_rows[slot], parts))
                return;
        }
    }

    // The row stored for `path`, or none.
    std::optional<Row> find(std::string_view path) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const quint64 h = hash(path);
        const Parts parts = split(path);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const quint32 slot = m_slots[i];
            if (slot == kEmpty)
                return std::nullopt;
            if (const Entry& e = m_rows[slot]; same(e, parts))
                return rowOf(e);
        }
    }

    // Calls f(path, row) for every row, in no particular order (the path is
    // valid during the call only).
    template <class F>
    void forEach(F&& f) const
    {
        std::string path;
        for (const Entry& e : m_rows)
            f(pathOf(e, path), rowOf(e));
    }

    // Whether `path` is `folder` or lies below it (both UTF-8, the folder
    // without a trailing slash, "" for the root), as FolderScope::contains.
    static bool within(std::string_view folder, std::string_view path)
    {
        return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0
            && (path.size() == folder.size() || path[folder.size()] == '/');
    }

private:
    // A row as kept: 48 bytes (its path's hash is made again when the slots
    // grow, which a reserved table does not).
    struct Entry {
        qint64 rowid = 0;
        qint64 modified = 0;
        qint64 size = 0;
        qint64 scanId = 0;
        const char* name = nullptr; // in a block
        quint32 folder = 0;         // in m_folders, or kNoFolder for a path without a slash
        quint32 nameLength : 31 = 0;
        quint32 isDir : 1 = 0;
    };
    static Entry entryOf(const Row& row, std::string_view name, quint32 folder)
    {
        return Entry{row.rowid, row.modified, row.size, row.scanId, name.data(), folder, quint32(name.size()), row.isDir};
    }
    static Row rowOf(const Entry& e) { return Row{e.rowid, e.modified, e.size, e.scanId, e.isDir != 0}; }
    // The entry's whole path, made in `buffer`.
    std::string_view pathOf(const Entry& e, std::string& buffer) const
    {
        buffer.clear();
        if (e.folder != kNoFolder) {
            buffer.append(m_folders[e.folder]);
            buffer.push_back('/');
        }
        buffer.append(name(e));
        return buffer;
    }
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
    std::string_view name(const Entry& e) const { return std::string_view(e.name, e.nameLength); }
    // A copy of `text` in the blocks, where it stays until clear(). A block
    // is filled before the next is made, so the bytes held are the text's
    // and at most a block more (a string doubling as it grows would hold up
    // to twice the text, and both copies while it moves).
    std::string_view keep(std::string_view text)
    {
        if (text.empty())
            return std::string_view(kNothing, 0);
        if (m_blocks.empty() || m_blockUsed + text.size() > m_blockSize) {
            m_blockSize = std::max(kBlockBytes, text.size());
            m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
            m_blockBytes += m_blockSize;
            m_blockUsed = 0;
        }
        char* at = m_blocks.back().get() + m_blockUsed;
        std::memcpy(at, text.data(), text.size());
        m_blockUsed += text.size();
        return std::string_view(at, text.size());
    }
    // The folder's number, the folder kept once: the rows come mostly a
    // folder at a time, so the last folder is tried first.
    quint32 folderId(const Parts& parts)
    {
        if (!parts.hasFolder)
            return kNoFolder;
        if (m_lastFolder != kNoFolder && m_folders[m_lastFolder] == parts.folder)
            return m_lastFolder;
        auto it = m_folderIds.find(parts.folder);
        if (it == m_folderIds.end()) {
            const std::string_view kept = keep(parts.folder);
            it = m_folderIds.emplace(kept, quint32(m_folders.size())).first;
            m_folders.push_back(kept);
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
    bool same(const Entry& e, const Parts& parts) const
    {
        if (parts.name != name(e))
            return false;
        if (e.folder == kNoFolder)
            return !parts.hasFolder;
        return parts.hasFolder && m_folders[e.folder] == parts.folder;
    }
    void grow() { rehash(m_slots.empty() ? 1024 : m_slots.size() * 2); }
    void rehash(size_t count)
    {
        m_slots.assign(count, kEmpty);
        std::string path;
        for (size_t r = 0; r < m_rows.size(); ++r)
            for (size_t i = hash(pathOf(m_rows[r], path)) & (count - 1);; i = (i + 1) & (count - 1))
                if (m_slots[i] == kEmpty) {
                    m_slots[i] = quint32(r);
                    break;
                }
    }

    // About what a node of the folders' map costs.
    static constexpr size_t kFolderNodeBytes = 48;
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    static constexpr const char kNothing[1] = {0};

    std::vector<quint32> m_slots; // row numbers; a power of two long, at most half used
    std::vector<Entry> m_rows;
    // The names' and folders' bytes.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_blockSize = 0;
    size_t m_blockUsed = 0;
    size_t m_blockBytes = 0;
    // Each folder's text once, in the blocks, by number, and its number by
    // its text.
    std::unordered_map<std::string_view, quint32> m_folderIds;
    std::vector<std::string_view> m_folders;
    quint32 m_lastFolder = kNoFolder;
};
