// What the index knows of each folder's entries as the last scan listed it,
// gathered in the pass that sums the folder totals (FolderTotals.h): the
// folder rows' modification times, the folders the scan listed whole
// (dir_index.listed_whole_at), and each such folder's subfolders that hold
// no indexed file. The folder tree reads a folder's entries from here instead
// of listing it on disk when the folder has not changed since (FolderTree.h).
//
// Paths are the index's own: absolute, '/'-separated, compared byte for byte.
// Read-only after finish, so several threads may call `of` together.
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class FolderListings {
public:
    // A folder row of the index (UTF-8 path).
    void addFolder(std::string_view path, qint64 modified);
    void addFolder(std::string&& path, qint64 modified);
    // A folder the scan that began at `listedAt` listed whole.
    void addListedWhole(std::string_view path, qint64 listedAt);
    // Ends the adding. `holdsFiles` tells whether a folder (its path as
    // FolderScope binds it: no trailing slash, "" for the root) has a file row
    // at or below it.
    void finish(const std::function<bool(std::string_view)>& holdsFiles);

    // The folder rows added so far as bytes (appended to `out`), and back into
    // a FolderListings with none yet (false for bytes that hold no such rows;
    // `in` moves past them). What the scan listed whole is not among them.
    void writeFolderRowsTo(std::string& out) const;
    bool readFolderRowsFrom(std::string_view& in);

    // The folder's listing when a scan listed it whole and its folder row is
    // in the index; none otherwise.
    std::optional<FolderListing> of(std::string_view path) const;

private:
    struct Listed {
        qint64 listedAt = 0;
        std::optional<qint64> modified;
        std::vector<std::string_view> emptyFolders; // into m_rows
    };
    std::vector<std::pair<std::string, qint64>> m_rows; // folder rows, in row order
    std::unordered_map<std::string, Listed> m_listed;
};
