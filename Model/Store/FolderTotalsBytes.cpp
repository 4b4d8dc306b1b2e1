// The byte form of finished folder totals and of the folder rows of the
// listings, kept beside the index (KeptFolderTotals.h) so that a process that
// opens an unchanged index reads them instead of summing every file row.
//
// Native byte order and field widths: the bytes are read back only by the
// build that wrote them (KeptFolderTotals keys them by a layout tag as well as
// by the file table's change count). Every count, offset and index is checked
// on the way in, since the bytes come from a file.
#include "Model/Store/FolderListings.h"
#include "Model/Store/FolderTotals.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

template <class T>
void put(std::string& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void putText(std::string& out, std::string_view text)
{
    put(out, quint64(text.size()));
    out.append(text);
}

template <class T>
bool take(std::string_view& in, T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (in.size() < sizeof(T))
        return false;
    std::memcpy(&value, in.data(), sizeof(T));
    in.remove_prefix(sizeof(T));
    return true;
}

bool takeText(std::string_view& in, std::string_view& text)
{
    quint64 size = 0;
    if (!take(in, size) || size > in.size())
        return false;
    text = in.substr(0, size_t(size));
    in.remove_prefix(size_t(size));
    return true;
}

// `count` items of `T` laid end to end; false when fewer bytes are left.
template <class T>
bool takeArray(std::string_view& in, quint64 count, std::vector<T>& into)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (count > in.size() / sizeof(T))
        return false;
    into.resize(size_t(count));
    if (count > 0)
        std::memcpy(into.data(), in.data(), size_t(count) * sizeof(T));
    in.remove_prefix(size_t(count) * sizeof(T));
    return true;
}

constexpr qint64 kEverythingRecent = std::numeric_limits<qint64>::min();

} // namespace

void FolderTotals::writeTo(std::string& out) const
{
    static_assert(std::is_trivially_copyable_v<File>);
    out.reserve(out.size() + m_folders.size() * 48 + m_files.size() * (sizeof(File) + sizeof(int)) + m_names.size()
                + 64);
    put(out, quint64(m_folders.size()));
    for (const Folder& f : m_folders) {
        put(out, qint32(f.parent));
        put(out, f.bytes);
        put(out, f.files);
        put(out, qint64(f.filesAt));
        put(out, qint64(f.directFiles));
        putText(out, f.path);
    }
    put(out, quint64(m_files.size()));
    out.append(reinterpret_cast<const char*>(m_files.data()), m_files.size() * sizeof(File));
    putText(out, m_names);
    put(out, quint64(m_folderFiles.size()));
    out.append(reinterpret_cast<const char*>(m_folderFiles.data()), m_folderFiles.size() * sizeof(int));
}

bool FolderTotals::readFrom(std::string_view& in)
{
    std::string_view at = in;
    FolderTotals read;
    quint64 folders = 0;
    // A folder takes at least its fixed fields in the bytes.
    if (!take(at, folders) || folders > at.size() / 44 || folders > quint64(std::numeric_limits<int>::max()))
        return false;
    read.m_folders.resize(size_t(folders));
    read.m_index.reserve(size_t(folders));
    for (size_t i = 0; i < size_t(folders); ++i) {
        Folder& f = read.m_folders[i];
        qint32 parent = 0;
        qint64 filesAt = 0, directFiles = 0;
        std::string_view path;
        if (!take(at, parent) || !take(at, f.bytes) || !take(at, f.files) || !take(at, filesAt)
            || !take(at, directFiles) || !takeText(at, path))
            return false;
        // Parents come before their children; only the root has none.
        if (parent < -1 || qint64(parent) >= qint64(i) || (parent == -1) != (i == 0) || filesAt < 0
            || directFiles < 0)
            return false;
        f.parent = parent;
        f.filesAt = qsizetype(filesAt);
        f.directFiles = qsizetype(directFiles);
        f.recent = f.bytes; // as finish leaves them: every file counts as recent
        f.path.assign(path);
        if (parent >= 0)
            read.m_folders[size_t(parent)].subfolders.push_back(int(i));
        if (!read.m_index.emplace(f.path, int(i)).second)
            return false;
    }
    quint64 files = 0;
    std::string_view names;
    quint64 folderFiles = 0;
    if (!take(at, files) || !takeArray(at, files, read.m_files) || !takeText(at, names) || !take(at, folderFiles)
        || !takeArray(at, folderFiles, read.m_folderFiles))
        return false;
    read.m_names.assign(names);
    for (const File& f : read.m_files)
        if (f.folder < 0 || quint64(f.folder) >= folders || quint64(f.nameOffset) + f.nameLength > names.size())
            return false;
    for (const int file : read.m_folderFiles)
        if (file < 0 || quint64(file) >= files)
            return false;
    for (const Folder& f : read.m_folders)
        if (quint64(f.filesAt) + quint64(f.directFiles) > folderFiles)
            return false;
    read.m_recentSince = kEverythingRecent;
    *this = std::move(read);
    in = at;
    return true;
}

void FolderListings::writeFolderRowsTo(std::string& out) const
{
    put(out, quint64(m_rows.size()));
    for (const auto& [path, modified] : m_rows) {
        put(out, modified);
        putText(out, path);
    }
}

bool FolderListings::readFolderRowsFrom(std::string_view& in)
{
    std::string_view at = in;
    quint64 rows = 0;
    if (!m_rows.empty() || !take(at, rows) || rows > at.size() / 16)
        return false;
    std::vector<std::pair<std::string, qint64>> read;
    read.reserve(size_t(rows));
    for (quint64 i = 0; i < rows; ++i) {
        qint64 modified = 0;
        std::string_view path;
        if (!take(at, modified) || !takeText(at, path))
            return false;
        read.emplace_back(std::string(path), modified);
    }
    m_rows = std::move(read);
    in = at;
    return true;
}
