// Folder totals of the whole index, summed in one pass over the file rows.
//
// Every folder that holds an indexed file at any depth gets the bytes and the
// number of the files at or below it; the folder tree reads a folder's
// children from here instead of summing the rows below it again for every
// folder it opens. Only file rows count (folder rows carry no size), as in
// the store's other totals: what the walk leaves out (hidden entries, skipped
// folders) is not in the index and so in no total.
//
// The bytes of files modified at or after a cut-off ("recent") are kept for
// one cut-off at a time; asking for another one moves the sums by the files
// whose modification time lies between the two (one pass over the files
// finds them), which for a cut-off that moves with the clock is a handful.
//
// Paths are the index's own: absolute, '/'-separated, compared byte for byte.
// Not thread-safe but for childrenFor; the store keeps one under its
// background-read queue.
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QList>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FolderTotals {
public:
    // Room for about `files` file rows, so that adding them grows nothing.
    void reserve(qsizetype files);
    // Adds one file row (UTF-8 path). Paths that are not absolute are ignored.
    void addFile(std::string_view path, qint64 size, qint64 modified);
    // Adds the rows `later` was given (not finished), as if each had come
    // here after the rows given so far, in the order `later` had them: rows
    // read in slices side by side make the same totals as one pass.
    void append(FolderTotals&& later);
    // Ends the adding; call before the first `children`.
    void finish();

    // The entries directly in `folder` (a path as FolderScope binds it: no
    // trailing slash, "" for the root), largest first (ties by name), at most
    // `limit`: one per file directly in it and one per folder below it that
    // holds files, with the totals of everything at or below the entry.
    // Files modified at or after `recentSince` count as recent.
    QList<DirChild> children(const QString& folder, int limit, qint64 recentSince);
    // The same in two steps, for many folders at once: the cut-off set once,
    // then the children of each folder read under it. childrenFor changes
    // nothing, so several threads may call it together (with no call of
    // setRecentSince or children meanwhile).
    void setRecentSince(qint64 recentSince) { moveRecentTo(recentSince); }
    QList<DirChild> childrenFor(const QString& folder, int limit) const;

    qint64 fileCount() const { return qint64(m_files.size()); }
    // Whether `folder` (bound as for `children`) has a file at or below it,
    // and at most how many entries `children` has for it. holdsFiles reads
    // only what adding made, so it may run beside finish.
    bool holdsFiles(std::string_view folder) const;
    qsizetype entriesIn(std::string_view folder) const;

    // The finished totals as bytes (appended to `out`), and back: readFrom
    // takes what writeTo wrote into an empty FolderTotals, finished as the
    // pass left it, and moves `in` past it. It refuses bytes that do not hold
    // totals of this layout (false, nothing kept): the bytes come from a file.
    void writeTo(std::string& out) const;
    bool readFrom(std::string_view& in);

private:
    struct Folder {
        std::string path; // "" for the root
        int parent = -1;
        qint64 bytes = 0;
        qint64 files = 0;
        qint64 recent = 0;
        std::vector<int> subfolders;
        // The files directly in it: m_folderFiles[filesAt, filesAt + directFiles)
        // once finished (indices into m_files, in the order they came).
        qsizetype filesAt = 0;
        qsizetype directFiles = 0;
    };
    struct File {
        int folder = 0;
        quint32 nameOffset = 0;
        quint32 nameLength = 0;
        qint64 size = 0;
        qint64 modified = 0;
    };

    int folderFor(std::string_view path);
    void moveRecentTo(qint64 recentSince);
    void sumRecent(qint64 recentSince);
    void addRecent(const File& f, qint64 sign);
    std::string_view nameOf(const File& f) const { return {m_names.data() + f.nameOffset, f.nameLength}; }
    std::string_view folderName(const Folder& f) const;

    std::vector<Folder> m_folders;
    // Looked up by a view of the path: no string is made to find a folder.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };
    std::unordered_map<std::string, int, PathHash, std::equal_to<>> m_index; // folder path -> folder
    std::vector<File> m_files;
    std::string m_names;
    std::vector<int> m_folderFiles; // every folder's files, folder by folder
    qint64 m_recentSince = 0;       // the cut-off the folders' recent sums are for
    int m_lastFolder = -1;          // rows come mostly folder by folder
};
