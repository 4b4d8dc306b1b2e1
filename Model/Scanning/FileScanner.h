// Walks source folders into the index. One instance, owned by the state
// object; every walk runs on the scanner's own serial queue
// ("korvane.file-scanner"): the folders are enumerated on a thread of the walk's
// own (with helpers that read the folders it will enter next ahead of it,
// FolderPrefetch.h), and the queue's thread takes the entries in walk order, writes each one
// through a ScanWriter (every writer call comes from that thread) and reports
// to the main thread: the start and end of each root, a progress snapshot at
// most every 0.12 s, and the gathered files at most once a second. A newer scan
// or a cancel stops a running walk at its next check (generation counter).
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Scanning/ScanSnapshot.h"
#include "Platform/SourceFilesystem.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class ScanWriter;

class FileScanner : public QObject {
    Q_OBJECT
public:
    using RootCallback = std::function<void(const QString& root, bool finished)>;
    using ProgressCallback = std::function<void(const ScanSnapshot& snapshot)>;
    using FilesCallback = std::function<void(const QList<ScannedFile>& files, bool last)>;

    explicit FileScanner(QObject* parent = nullptr);
    ~FileScanner() override;

    // Queues a walk of `roots` and returns at once. Roots are normalised first:
    // cleaned, and repeats or roots inside another root dropped. `writer` may be
    // null (nothing is written). Callbacks run on this object's thread.
    void scan(const QStringList& roots, int maxCollect, ScanWriter* writer, qint64 scanId, RootCallback onRoot,
              ProgressCallback onProgress, FilesCallback onFiles);
    // Stops the running walk at its next check.
    void cancel();

    // Where the walk stands with a folder when it asks the fault seam.
    enum class FolderStep { Open, ListEnd };
    // Test seam, asked on the walk's own thread as each folder below a root is
    // opened and as the end of each folder's listing is reached; a nonzero
    // errno makes that step fail as if the file system had returned it. Set it
    // before `scan`; a walk keeps the one it started with.
    using FolderFault = std::function<int(const QString& folder, FolderStep step)>;
    void setFolderFault(FolderFault fault) { m_folderFault = std::move(fault); }
    // The file system a root lies on now. By default the mount table is read
    // once per walk; tests set their own (before `scan`: a walk keeps the one
    // it started with). A root that lies on another file system than at its
    // last walk, or that is empty while the index holds rows below it, is
    // not walked and keeps its rows (SourcePresence.h).
    using FilesystemProbe = std::function<std::optional<SourceFilesystem>(const QString& root)>;
    void setFilesystemProbe(FilesystemProbe probe) { m_filesystemProbe = std::move(probe); }
    // Test seam: the walk waits for its helpers to read ahead every folder it
    // asked them for, instead of reading one itself when it gets there first.
    // Set it before `scan`.
    void setReadAheadOnly(bool only) { m_readAheadOnly = only; }
    // The probe walks use: the one set, else one over the mount table of now.
    FilesystemProbe filesystemProbe() const;
    // Blocks until no walk is queued or running (tests, shutdown).
    void waitForIdle();

    // Skip and package rules of the walk, compared exactly.
    static const QStringList packageExtensions;
    static const QStringList junkDirNames;
    static const QStringList junkFileNames;
    static const QStringList junkPathFragments;
    static const QStringList diskAllowedTopLevel;
    static const QStringList userLibraryKeep;
    // Inside a user's Library folder (and not one of the kept cloud folders).
    static bool isUserLibrary(const QString& path);
    // Drops repeats and roots that lie inside another root whose walk enters
    // them; keeps first-seen order.
    static QStringList normalizeRoots(const QStringList& roots);
    // Whether a walk of `outer` enters the folder `inner` below it: no folder
    // on the way is hidden, a link, a package or one the skip rules leave
    // out. A source the outer walk does not enter is walked as a root of its own.
    static bool walkEnters(const QString& outer, const QString& inner);

private:
    struct Generation;
    std::shared_ptr<Generation> m_generation;
    QThreadPool* m_queue;
    FolderFault m_folderFault;
    FilesystemProbe m_filesystemProbe;
    bool m_readAheadOnly = false;
};
