/*
 * Joins folder rows with the folders a scan listed whole, to find which direct subfolders of each
 * hold no files. Rows and listed folders may be added in either order; finish matches them in one
 * pass over the rows, and lookups then read the result.
 */
#include "Model/Store/FolderListings.h"

void FolderListings::addFolder(std::string_view path, qint64 modified)
{
    if (!path.empty() && path.front() == '/')
        m_rows.emplace_back(std::string(path), modified);
}

void FolderListings::addFolder(std::string&& path, qint64 modified)
{
    if (!path.empty() && path.front() == '/')
        m_rows.emplace_back(std::move(path), modified);
}

void FolderListings::addListedWhole(std::string_view path, qint64 listedAt)
{
    if (!path.empty() && path.front() == '/' && listedAt > 0)
        m_listed[std::string(path)].listedAt = listedAt;
}

void FolderListings::finish(const std::function<bool(std::string_view)>& holdsFiles)
{
    if (m_listed.empty())
        return;
    std::string key;
    for (const auto& [path, modified] : m_rows) {
        key.assign(path);
        if (const auto self = m_listed.find(key); self != m_listed.end())
            self->second.modified = modified;
        // The root has its own time recorded above but no parent to be entered under.
        if (path == "/")
            continue;
        const size_t slash = path.rfind('/');
        // Keeps the root's slash: "/usr" gives the parent "/", while "/usr/lib" gives "/usr".
        key.assign(path, 0, slash == 0 ? 1 : slash);
        const auto parent = m_listed.find(key);
        if (parent == m_listed.end())
            continue;
        const std::string_view bound = std::string_view(path).substr(0, path.size() - (path.back() == '/' ? 1 : 0));
        // The name is a view into the row's string, so m_rows must not change after this.
        if (!holdsFiles(bound))
            parent->second.emptyFolders.push_back(std::string_view(path).substr(slash + 1));
    }
}

std::optional<FolderListing> FolderListings::of(std::string_view path) const
{
    const auto it = m_listed.find(std::string(path));
    // A listed folder with no folder row has no modification time, so it gets no listing.
    if (it == m_listed.end() || !it->second.modified)
        return std::nullopt;
    FolderListing out;
    out.modified = *it->second.modified;
    out.listedAt = it->second.listedAt;
    out.emptyFolders.reserve(qsizetype(it->second.emptyFolders.size()));
    for (const std::string_view name : it->second.emptyFolders)
        out.emptyFolders << QString::fromUtf8(name.data(), qsizetype(name.size()));
    return out;
}
