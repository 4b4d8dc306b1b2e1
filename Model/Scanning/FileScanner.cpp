#include "Model/Scanning/FileScanner.h"
#include "Model/Models/PostBack.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Scanning/FolderPrefetch.h"
#include "Model/Scanning/SourcePresence.h"
#include "Model/Store/ScanWriter.h"
#include "Platform/FolderScope.h"
#include "Platform/Log.h"
#include "Platform/MountTable.h"
#include "Platform/SystemMemory.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

const QStringList FileScanner::packageExtensions = {
    "app",        "key",     "pages",       "numbers",  "photoslibrary", "fcpbundle",     "logicx",
    "bundle",     "framework", "kext",      "plugin",   "prefpane",      "qlgenerator",   "aplibrary",
    "tvlibrary",  "imovielibrary", "band",  "rcproject", "scptd"};

const QStringList FileScanner::junkDirNames = {
    "node_modules", ".git",          ".svn",        ".hg",           "Pods",        "Carthage",
    "DerivedData",  "__pycache__",   ".venv",       ".tox",          ".mypy_cache", ".pytest_cache",
    ".ipynb_checkpoints", ".gradle", ".cargo",      ".terraform",    ".cache",      ".npm",
    ".yarn",        ".pnpm-store",   ".bundle",     ".stack-work",   ".dart_tool",  ".parcel-cache",
    ".turbo",       ".build",        "SourcePackages", ".swiftpm",   ".next",       ".nuxt",
    "site-packages", "bower_components"};

const QStringList FileScanner::junkFileNames = {".DS_Store", "Thumbs.db", ".localized", "desktop.ini",
                                                QStringLiteral("Icon") + QChar(13)};

const QStringList FileScanner::junkPathFragments = {
    "/Library/Caches/",          "/Library/Application Support/", "/Library/Containers/",
    "/Library/Group Containers/", "/Library/Developer/",          "/Library/Logs/",
    "/Library/Saved Application State/", "/Library/Cookies/",     "/Library/HTTPStorages/",
    "/Library/Mail/",            "/Library/Metadata/",            "/Library/Suggestions/",
    "/.Trash/",                  "/private/var/folders/",         "/System/",
    "/usr/",                     "/private/var/db/"};

// When the whole disk is walked, only the users' folders are recorded.
const QStringList FileScanner::diskAllowedTopLevel = {"home"};

const QStringList FileScanner::userLibraryKeep = {"Mobile Documents", "CloudStorage"};

// Raised under the lock; read without it by the walk's checks, which happen
// once per entry on two threads.
struct FileScanner::Generation {
    std::mutex lock;
    std::atomic<quint64> value{0};

    quint64 raise()
    {
        std::lock_guard<std::mutex> l(lock);
        return value.fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    bool is(quint64 v) const { return value.load(std::memory_order_acquire) == v; }
};

namespace {

// Whether a junk path fragment names a folder below `root` in `prefix` (a
// folder's path followed by "/"): the folders of the root's own path, the
// root itself included, are the user's choice and skip nothing.
bool containsJunkFragment(const QString& prefix, const QString& root)
{
    const qsizetype rootEnd = root == QLatin1String("/") ? 1 : root.size() + 1;
    for (const QString& frag : FileScanner::junkPathFragments)
        for (qsizetype at = prefix.indexOf(frag); at >= 0; at = prefix.indexOf(frag, at + 1))
            if (at + frag.size() > rootEnd)
                return true;
    return false;
}

} // namespace

bool FileScanner::isUserLibrary(const QString& path)
{
    // Most paths are refused by their first component alone.
    qsizetype i = 0;
    while (i < path.size() && path[i] == QLatin1Char('/'))
        ++i;
    const QStringView rest = QStringView(path).mid(i);
    if (!rest.startsWith(u"Users") || (rest.size() > 5 && rest[5] != QLatin1Char('/')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0] != QLatin1String("Users") || parts[2] != QLatin1String("Library"))
        return false;
    if (parts.size() == 3)
        return true;
    return !userLibraryKeep.contains(parts[3]);
}

QStringList FileScanner::normalizeRoots(const QStringList& roots)
{
    QStringList cleaned;
    for (const QString& r : roots) {
        if (r.isEmpty())
            continue;
        const QString c = QDir::cleanPath(r);
        if (!cleaned.contains(c))
            cleaned << c;
    }
    QStringList out;
    for (const QString& r : cleaned) {
        bool inside = false;
        for (const QString& other : cleaned)
            if (other != r && FolderScope::contains(other, r) && walkEnters(other, r))
                inside = true;
        if (!inside)
            out << r;
    }
    return out;
}

bool FileScanner::walkEnters(const QString& outer, const QString& inner)
{
    const QString top = QDir::cleanPath(outer);
    const QString below = QDir::cleanPath(inner);
    if (!FolderScope::contains(top, below))
        return false;
    if (top == below)
        return true;
    static const QSet<QString> junkDirs(junkDirNames.begin(), junkDirNames.end());
    static const QSet<QString> packages(packageExtensions.begin(), packageExtensions.end());
    const bool topInLibrary = isUserLibrary(top);
    QString path = top == QLatin1String("/") ? QString() : top;
    const QStringList parts = below.mid(path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : parts) {
        path += QLatin1Char('/') + name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (name.startsWith(QLatin1Char('.')) || junkDirs.contains(name) || name.endsWith(QLatin1String(".noindex"))
            || (dot > 0 && packages.contains(name.mid(dot + 1).toLower())))
            return false;
        if (containsJunkFragment(path + QLatin1Char('/'), top) || (!topInLibrary && isUserLibrary(path)))
            return false;
        if (top == QLatin1String("/") && path.count(QLatin1Char('/')) == 1 && !diskAllowedTopLevel.contains(name))
            return false;
        // A link is not followed (what isn't there now the walk won't see
        // either way).
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

FileScanner::FileScanner(QObject* parent)
    : QObject(parent), m_generation(std::make_shared<Generation>()), m_queue(new QThreadPool(this))
{
    m_queue->setObjectName(QStringLiteral("korvane.file-scanner"));
    m_queue->setMaxThreadCount(1); // serial: one walk at a time
    m_queue->setExpiryTimeout(-1);
}

FileScanner::~FileScanner()
{
    cancel();
    m_queue->waitForDone();
}

void FileScanner::cancel() { m_generation->raise(); }

FileScanner::FilesystemProbe FileScanner::filesystemProbe() const
{
    if (m_filesystemProbe)
        return m_filesystemProbe;
    return [](const QString& root) { return SourceFilesystem::of(MountTable::current(), root); };
}

void FileScanner::waitForIdle() { m_queue->waitForDone(); }

namespace {

// Per-folder totals gathered during a walk; become folder rows at the end.
struct DirAccum {
    QString path;
    QString name;
    qint64 childCount = 0;
    QString content;
    bool full = false;
    bool seenAsDir = false;
    bool failed = false; // its listing could not be read to the end: no folder row
    bool listed = false; // the walk opened it and read its entries
    qint64 leftOut = 0;  // entries it holds that are not hidden and that the walk's rules left out
};

QString lastComponent(const QString& path)
{
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

void addToFolder(DirAccum& a, const QString& name)
{
    a.childCount += 1;
    if (a.full)
        return;
    if (a.content.size() + name.size() + 1 <= 280) {
        if (!a.content.isEmpty())
            a.content += QLatin1Char(' ');
        a.content += name;
    } else {
        a.full = true;
    }
}

// The skip lists as sets, built once.
struct SkipSets {
    QSet<QString> packageExts;
    QSet<QString> junkDirs;
    QSet<QString> junkFiles;
    QSet<QString> diskTop;
    // The same names encoded, for guesses made before a name is decoded.
    std::unordered_set<std::string> packageExtBytes;
    std::unordered_set<std::string> junkDirBytes;
    std::vector<QByteArray> junkFragmentBytes;

    static const SkipSets& get()
    {
        static const SkipSets sets = [] {
            SkipSets s{QSet<QString>(FileScanner::packageExtensions.begin(), FileScanner::packageExtensions.end()),
                       QSet<QString>(FileScanner::junkDirNames.begin(), FileScanner::junkDirNames.end()),
                       QSet<QString>(FileScanner::junkFileNames.begin(), FileScanner::junkFileNames.end()),
                       QSet<QString>(FileScanner::diskAllowedTopLevel.begin(), FileScanner::diskAllowedTopLevel.end()),
                       {},
                       {},
                       {}};
            for (const QString& e : FileScanner::packageExtensions)
                s.packageExtBytes.insert(QFile::encodeName(e).toStdString());
            for (const QString& d : FileScanner::junkDirNames)
                s.junkDirBytes.insert(QFile::encodeName(d).toStdString());
            for (const QString& f : FileScanner::junkPathFragments)
                s.junkFragmentBytes.push_back(QFile::encodeName(f));
            return s;
        }();
        return sets;
    }
};

// Whether `name`, decoded from `raw`, encodes back to the same bytes.
bool roundTrips(const QString& name, QByteArrayView raw)
{
    const QByteArray encoded = QFile::encodeName(name);
    return encoded.size() == raw.size() && std::memcmp(encoded.constData(), raw.data(), size_t(raw.size())) == 0;
}

// A folder with no entries but hidden ones; false when it cannot be listed.
bool isEmptyFolder(const QByteArray& path)
{
    DIR* d = ::opendir(path.constData());
    if (!d)
        return false;
    bool empty = true;
    while (const dirent* de = ::readdir(d)) {
        if (de->d_name[0] != '.') {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}


// One step of a walk, handed from the walking thread to the writing one.
struct WalkItem {
    // KeepUnder: a folder (`row.path`) whose listing failed, or a root that went
    // away during its walk. BadName: an entry left out because its name is not
    // valid UTF-8 (`row.path` shows it with replacement characters).
    enum class Kind : quint8 { Root, RootEnd, Folder, File, Package, KeepUnder, BadName };
    Kind kind = Kind::File;
    bool unreadable = false; // Root: nothing below the root could be enumerated
    bool disconnected = false; // Root: looks disconnected (SourcePresence.h), so not walked
    bool notEntered = false; // KeepUnder: a folder (or link) the walk's rules leave unentered
    bool remember = false; // RootEnd: walked to its end with something in it: its file system is kept
    qint64 skippedBefore = 0; // entries enumerated and skipped just before this item
    ScannedFile row;          // Root: the root row; RootEnd: only `path`, the root
};
using WalkBatch = std::vector<WalkItem>;

// Bounded hand-off of batches between the walking thread and the writing one.
class WalkPipe {
public:
    static constexpr size_t kBatchItems = 256;
    static constexpr size_t kMaxBatches = 32;

    // False once the reader has stopped; the walk should end.
    bool push(WalkBatch&& batch)
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_notFull.wait(l, [&] { return m_queued.size() < kMaxBatches || m_stopped; });
        if (m_stopped)
            return false;
        m_queued.push_back(std::move(batch));
        m_notEmpty.notify_one();
        return true;
    }
    // No more batches will come.
    void close()
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_closed = true;
        m_notEmpty.notify_one();
    }
    // False when closed and drained. The batch in `out` before the call goes
    // back to the walk, which empties and refills it.
    bool pop(WalkBatch& out)
    {
        std::unique_lock<std::mutex> l(m_lock);
        if (m_queued.empty()) {
            m_readerWaiting.store(true, std::memory_order_relaxed);
            m_notEmpty.wait(l, [&] { return !m_queued.empty() || m_closed; });
            m_readerWaiting.store(false, std::memory_order_relaxed);
        }
        if (m_queued.empty())
            return false;
        if (out.capacity() > 0 && m_spare.size() < kMaxBatches)
            m_spare.push_back(std::move(out));
        out = std::move(m_queued.front());
        m_queued.pop_front();
        m_notFull.notify_one();
        return true;
    }
    // The reader gives up: queued batches are dropped and the walk is released.
    void stop()
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_stopped = true;
        m_queued.clear();
        m_notFull.notify_all();
    }
    bool readerWaiting() const { return m_readerWaiting.load(std::memory_order_relaxed); }
    // An empty batch to fill, with room for a full one. A batch the reader is
    // done with is emptied here, so that its rows are freed on the walk's thread.
    WalkBatch freshBatch()
    {
        WalkBatch b;
        {
            std::lock_guard<std::mutex> l(m_lock);
            if (!m_spare.empty()) {
                b = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        b.clear();
        b.reserve(kBatchItems);
        return b;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_notFull, m_notEmpty;
    std::deque<WalkBatch> m_queued;
    std::vector<WalkBatch> m_spare; // batches the reader is done with
    bool m_closed = false;
    bool m_stopped = false;
    std::atomic<bool> m_readerWaiting{false};
};

// Reads the attributes of a folder's entries on several threads: the walk's
// own thread takes blocks of entries like the helpers, so it never waits for a
// helper that has not started.
class StatPool {
public:
    static constexpr int kHelpers = 2;
    static constexpr qsizetype kBlock = 32;

    StatPool()
    {
        for (int i = 0; i < kHelpers; ++i)
            m_helpers.emplace_back([this] { helperLoop(); });
    }
    ~StatPool()
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_helpers)
            t.join();
    }

    void statAll(int dirFd, std::vector<RawEntry>& entries, const QByteArray& names)
    {
        Job job{dirFd, entries.data(), names.constData(), qsizetype(entries.size()),
                (qsizetype(entries.size()) + kBlock - 1) / kBlock};
        if (job.blocks <= 2) {
            work(job);
            return;
        }
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_job = &job;
            ++m_jobSeq;
        }
        m_wake.notify_all();
        work(job);
        std::unique_lock<std::mutex> l(m_lock);
        m_job = nullptr;
        m_idle.wait(l, [&] { return m_active == 0; });
    }

private:
    struct Job {
        int dirFd;
        RawEntry* entries;
        const char* names;
        qsizetype count;
        qsizetype blocks;
        std::atomic<qsizetype> next{0};
    };

    static void work(Job& job)
    {
        for (;;) {
            const qsizetype b = job.next.fetch_add(1, std::memory_order_relaxed);
            if (b >= job.blocks)
                return;
            const qsizetype end = std::min(job.count, (b + 1) * kBlock);
            statFolderEntries(job.dirFd, job.entries + b * kBlock, end - b * kBlock, job.names);
        }
    }

    void helperLoop()
    {
        pthread_setname_np(pthread_self(), "korvane.stat");
        std::unique_lock<std::mutex> l(m_lock);
        quint64 seen = 0;
        for (;;) {
            m_wake.wait(l, [&] { return m_quit || (m_job && m_jobSeq != seen); });
            if (m_quit)
                return;
            seen = m_jobSeq;
            Job* job = m_job;
            ++m_active;
            l.unlock();
            work(*job);
            l.lock();
            if (--m_active == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    Job* m_job = nullptr; // the folder chunk being read, while its reader waits
    quint64 m_jobSeq = 0;
    int m_active = 0; // helpers working on m_job
    bool m_quit = false;
    std::vector<std::thread> m_helpers;
};

// What is known of a root before its walk: what the index holds of it, and
// the file system it lies on now.
struct RootCheck {
    ScanWriter::KnownRoot known;
    std::optional<SourceFilesystem> now;
};
using RootChecks = QHash<QString, RootCheck>;

// Enumerates the roots, applies the skip rules, builds the rows and keeps the
// folder totals. Runs on a thread of its own; everything it finds goes through
// the pipe in walk order.
class Walker {
public:
    // The walk goes on while `generation` holds `mine`.
    Walker(const QStringList& roots, const RootChecks& checks, const std::atomic<quint64>& generation, quint64 mine,
           WalkPipe& pipe, FileScanner::FolderFault fault, bool readAheadOnly)
        : m_roots(roots), m_checks(checks), m_generation(generation), m_mine(mine), m_pipe(pipe),
          m_fault(std::move(fault))
    {
        // The fault seam is asked on the walk's own thread, as each folder is
        // opened and listed: a walk with one reads every folder itself.
        if (!m_fault)
            m_prefetch = std::make_unique<FolderPrefetch>(&Walker::chooseSubfolders);
        if (m_prefetch)
            m_prefetch->setWaitForHelpers(readAheadOnly);
    }

    void run()
    {
        m_batchClock.start();
        m_completed = walk();
        if (m_completed) {
            flush();
            for (const DirAccum& a : m_accums)
                if (a.seenAsDir && !a.failed)
                    m_dirRows.append(DirRow{a.path, a.name, a.childCount, a.content,
                                            a.listed && a.leftOut == 0 ? m_walkStart : 0});
        }
        m_pipe.close();
    }

    // Set when every root was walked to its end.
    bool completed() const { return m_completed; }
    // The folder rows of a completed walk.
    QList<DirRow> takeDirRows() { return std::move(m_dirRows); }

private:
    struct OpenDir {
        DIR* dir = nullptr; // null once every entry is read
        QString path;
        QString prefix; // the folder's path followed by "/" ("/" for the disk root)
        bool failed = false; // the listing ended in a read error, not at its end
        dev_t device = 0;
        int accum = -1;
        bool skipAll = false; // every entry inside is skipped by a rule of its parent path
        // The entries read so far and not yet taken, in the order of the folder.
        std::vector<RawEntry> chunk;
        QByteArray names;
        QByteArray hidden; // hidden names read and not yet handed on (readFolderChunk)
        size_t next = 0;
        quint32 chunkBase = 0; // the folder's entries before the chunk
        FolderPrefetch::Key key; // where the folder comes in the walk
    };

    // The folder's next entry that is not hidden, with its attributes; null at its end.
    // Entries are read (and their attributes fetched) a chunk at a time.
    const RawEntry* nextEntry(OpenDir& o)
    {
        if (o.next == o.chunk.size()) {
            if (!o.dir)
                return nullptr;
            o.chunkBase += quint32(o.chunk.size());
            o.next = 0;
            int error = 0;
            const bool ended = readFolderChunk(o.dir, o.chunk, o.names, error, &o.hidden);
            if (ended && !error && m_fault)
                error = m_fault(o.path, FileScanner::FolderStep::ListEnd);
            o.failed = error != 0;
            // Entries of a folder whose path already skips them need no attributes.
            if (!o.skipAll && !o.chunk.empty())
                m_stats.statAll(::dirfd(o.dir), o.chunk, o.names);
            if (ended) {
                ::closedir(o.dir);
                o.dir = nullptr;
            }
            if (o.chunk.empty())
                return nullptr;
            prefetchSubfolders(o);
        }
        return &o.chunk[o.next++];
    }

    // Names the subfolders of the chunk just read that the walk is likely to
    // enter, so that helpers read them (and what lies below them) meanwhile.
    void prefetchSubfolders(const OpenDir& o)
    {
        if (!m_prefetch || o.skipAll || m_diskRoot)
            return;
        m_prefetch->ask(o.key, o.chunkBase, QFile::encodeName(o.prefix), o.device, o.chunk, o.names);
    }

    // The subfolders of a listing that the walk is likely to enter. A guess
    // either way costs only time: the walk decides for itself what it enters.
    static void chooseSubfolders(const QByteArray& folder, dev_t device, const std::vector<RawEntry>& chunk,
                                 const QByteArray& names, std::vector<qsizetype>& chosen)
    {
        const SkipSets& sets = SkipSets::get();
        // All of its entries are skipped, or a Library folder's own rule decides.
        if (folder.contains("/Library"))
            return;
        for (const QByteArray& fragment : sets.junkFragmentBytes)
            if (folder.contains(fragment))
                return;
        for (size_t i = 0; i < chunk.size(); ++i) {
            const RawEntry& e = chunk[i];
            // A folder on another device may be a network mount: left to the walk.
            if (!e.haveAttrs || !S_ISDIR(e.st.st_mode) || e.st.st_dev != device)
                continue;
            const QByteArrayView name(names.constData() + e.nameOffset, e.nameLength);
            const qsizetype dot = name.lastIndexOf('.');
            if (name.endsWith(".noindex") || sets.junkDirBytes.count(std::string(name.data(), size_t(name.size())))
                || (dot > 0 && sets.packageExtBytes.count(name.sliced(dot + 1).toByteArray().toLower().toStdString())))
                continue;
            chosen.push_back(qsizetype(i));
        }
    }

    // Opens `path` for the walk (from a helper's listing when there is one)
    // and puts it on the stack; false when it cannot be read.
    bool enterFolder(std::vector<OpenDir>& stack, const QString& path, dev_t device, int accum)
    {
        const OpenDir& parent = stack.back();
        FolderPrefetch::Key key = parent.key;
        key.push_back(parent.chunkBase + quint32(parent.next - 1));
        if (m_prefetch && !m_diskRoot) {
            std::optional<FolderPrefetch::Listing> listing = m_prefetch->take(QFile::encodeName(path));
            if (listing) {
                if (!listing->opened)
                    return false;
                // Its subfolders were asked for by the helper that read it.
                OpenDir o = openDirFor(listing->dir, path, device, accum);
                o.chunk = std::move(listing->chunk);
                o.names = std::move(listing->names);
                o.failed = listing->error != 0;
                o.hidden = std::move(listing->hidden);
                o.key = std::move(key);
                stack.push_back(std::move(o));
                m_accums[size_t(accum)].listed = true;
                return !stack.back().skipAll || notEntered(path);
            }
        }
        DIR* d = openFolder(path);
        if (!d)
            return false;
        OpenDir o = openDirFor(d, path, device, accum);
        o.key = std::move(key);
        stack.push_back(std::move(o));
        m_accums[size_t(accum)].listed = true;
        return !stack.back().skipAll || notEntered(path);
    }

    // Opens a folder below a root for the walk; null when it cannot be read.
    // A folder replaced by a link since its attributes were read is not
    // followed into whatever the link names.
    DIR* openFolder(const QString& path) const
    {
        if (m_fault)
            if (const int error = m_fault(path, FileScanner::FolderStep::Open)) {
                errno = error;
                return nullptr;
            }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        DIR* d = ::fdopendir(fd);
        if (!d)
            ::close(fd);
        return d;
    }

    // A folder whose entries could not all be read: its own folder row is left
    // out and the index keeps whatever it holds under it.
    bool keepUnder(const QString& path, int accum)
    {
        if (accum >= 0)
            m_accums[accum].failed = true;
        WalkItem item;
        item.kind = WalkItem::Kind::KeepUnder;
        item.row.path = path;
        return hand(std::move(item));
    }

    // A folder (or a link, or what may be one) the walk's rules leave
    // unentered: whatever the index holds below it (another source inside this
    // one, a folder the user chose) is not the walk's to remove.
    bool notEntered(const QString& path)
    {
        WalkItem item;
        item.kind = WalkItem::Kind::KeepUnder;
        item.notEntered = true;
        item.row.path = path;
        return hand(std::move(item));
    }

    // The hidden names read from `o` and not handed on yet.
    bool handHidden(OpenDir& o)
    {
        const QByteArray names = std::exchange(o.hidden, QByteArray());
        if (o.skipAll)
            return true; // the folder was handed on whole
        for (qsizetype at = 0; at < names.size();) {
            const qsizetype end = names.indexOf('\0', at);
            if (!notEntered(o.prefix + QString::fromLocal8Bit(names.constData() + at, end - at)))
                return false;
            at = end + 1;
        }
        return true;
    }

    int accumFor(const QString& path)
    {
        const auto it = m_accumIndex.constFind(path);
        if (it != m_accumIndex.constEnd())
            return *it;
        m_accums.push_back(DirAccum{path, QString(), 0, QString(), false, false});
        const int index = int(m_accums.size() - 1);
        m_accumIndex.insert(path, index);
        return index;
    }

    // The junk-path rule and the whole-disk rule skip all entries of a folder or
    // none, so they are settled once when the folder is opened.
    OpenDir openDirFor(DIR* d, const QString& path, dev_t device, int accum) const
    {
        OpenDir o;
        o.dir = d;
        o.path = path;
        o.prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
        o.device = device;
        o.accum = accum;
        o.skipAll = containsJunkFragment(o.prefix, m_root);
        if (m_diskRoot && path != QLatin1String("/")) {
            const qsizetype end = path.indexOf(QLatin1Char('/'), 1);
            const QString first = path.mid(1, end < 0 ? -1 : end - 1);
            if (!SkipSets::get().diskTop.contains(first))
                o.skipAll = true;
        }
        return o;
    }

    bool hand(WalkItem&& item)
    {
        if (m_batch.empty())
            m_batchClock.restart();
        m_batch.push_back(std::move(item));
        // Full batches while the writing side is busy; when it waits, whatever
        // has gathered for a few milliseconds, so its reports keep flowing.
        if (m_batch.size() >= WalkPipe::kBatchItems
            || (m_pipe.readerWaiting() && (m_batch.size() >= 32 || m_batchClock.elapsed() >= 10)))
            return flush();
        return true;
    }

    bool flush()
    {
        if (m_batch.empty())
            return true;
        WalkBatch out = m_pipe.freshBatch();
        out.swap(m_batch);
        return m_pipe.push(std::move(out));
    }

    // False when stopped (newer generation or the reader gave up).
    bool walk()
    {
        const QList<MountTable::Mount> mounts = MountTable::current();
        const double now = double(QDateTime::currentSecsSinceEpoch());
        m_walkStart = qint64(now);
        const SkipSets& sets = SkipSets::get();

        for (const QString& root : m_roots) {
            if (!current())
                return false;
            m_diskRoot = root == QLatin1String("/");
            m_root = root;
            // A root the user chose inside a Library folder is walked like any
            // other: the Library rule is for Library folders met below a root.
            m_rootInLibrary = FileScanner::isUserLibrary(root);
            const QByteArray rootEncoded = QFile::encodeName(root);
            const RootCheck check = m_checks.value(root);

            // Its own file system is not mounted: the folder is the bare mount
            // point on the one below (or an empty folder where the index holds
            // files), and what it holds now says nothing of the source.
            // Nothing of it is written, nothing removed.
            // (The folder is listed for this only when the index holds rows below it.)
            const bool emptyNow = check.known.hasRowsBelow && isEmptyFolder(rootEncoded);
            if (SourcePresence::onOtherFilesystem(check.known, check.now)
                || SourcePresence::emptyWithRows(check.known, emptyNow)) {
                WalkItem offline;
                offline.kind = WalkItem::Kind::Root;
                offline.disconnected = true;
                offline.row.path = root;
                WalkItem end;
                end.kind = WalkItem::Kind::RootEnd;
                end.row.path = root;
                if (!hand(std::move(offline)) || !hand(std::move(end)))
                    return false;
                continue;
            }

            // The root row.
            struct stat rst {};
            const bool rootStat = ::stat(rootEncoded.constData(), &rst) == 0;
            WalkItem rootItem;
            rootItem.kind = WalkItem::Kind::Root;
            rootItem.row.name = lastComponent(root);
            rootItem.row.path = root;
            rootItem.row.modified = rootStat ? double(rst.st_mtim.tv_sec) : now;
            rootItem.row.isDir = true;
            const int rootAccum = accumFor(root);
            m_accums[rootAccum] = DirAccum{root, rootItem.row.name, 0, QString(), false, true};

            // A root inside a network or FUSE mount is walked whole; otherwise the
            // walk does not descend into such mounts.
            const MountTable::Mount* rootMount = MountTable::mountFor(mounts, root);
            const bool rootIsRemote = rootMount && MountTable::isRemoteOrFuse(rootMount->fsType);

            std::vector<OpenDir> stack;
            if (DIR* d = rootStat && S_ISDIR(rst.st_mode) ? ::opendir(rootEncoded.constData()) : nullptr) {
                stack.push_back(openDirFor(d, root, rst.st_dev, rootAccum));
                m_accums[size_t(rootAccum)].listed = true;
            } else
                rootItem.unreadable = true; // an unreadable, vanished or offline root
            if (!hand(std::move(rootItem)))
                return false;

            const bool rootOpened = !stack.empty();
            qint64 skipped = 0;
            qint64 rootEntries = 0; // entries of the root itself, hidden ones aside
            bool ok = true;
            while (!stack.empty()) {
                OpenDir& top = stack.back();
                const RawEntry* raw = nextEntry(top);
                if (!top.hidden.isEmpty() && !handHidden(top)) {
                    ok = false;
                    break;
                }
                if (raw && stack.size() == 1)
                    ++rootEntries;
                if (!raw) {
                    const bool failed = top.failed;
                    const QString path = top.path;
                    const int accum = top.accum;
                    stack.pop_back();
                    if (failed && !keepUnder(path, accum)) {
                        ok = false;
                        break;
                    }
                    continue;
                }
                if (!current()) {
                    ok = false;
                    break;
                }
                if (top.skipAll) {
                    ++skipped;
                    ++m_accums[size_t(top.accum)].leftOut;
                    continue;
                }

                const QByteArrayView rawName(top.names.constData() + raw->nameOffset, raw->nameLength);
                QString name = QString::fromLocal8Bit(rawName);
                // A name that is not valid UTF-8 has no exact text: the path made
                // from it would name nothing (or merge with another name that
                // decodes alike), so the entry is left out with all below it.
                if (name.contains(QChar::ReplacementCharacter) && !roundTrips(name, rawName)) {
                    ++skipped;
                    ++m_accums[size_t(top.accum)].leftOut;
                    WalkItem bad;
                    bad.kind = WalkItem::Kind::BadName;
                    bad.row.path = top.prefix + name;
                    if (!hand(std::move(bad))) {
                        ok = false;
                        break;
                    }
                    continue;
                }
                const struct stat st = raw->st;
                const bool haveAttrs = raw->haveAttrs;
                // Links are never followed: a link is a row of its own with its
                // own attributes and no type, so nothing reads its target's
                // content as the link's.
                const bool isLink = haveAttrs ? S_ISLNK(st.st_mode) : raw->type == DT_LNK;
                QString ext = isLink ? QString() : extensionOf(name);
                const bool isPackage = !ext.isEmpty() && sets.packageExts.contains(ext);
                const bool isFolder = haveAttrs ? S_ISDIR(st.st_mode) : raw->type == DT_DIR;
                const bool plainFolder = isFolder && !isPackage;

                // Skip rules (those of the parent path are settled per folder).
                if ((plainFolder && (sets.junkDirs.contains(name) || name.endsWith(QLatin1String(".noindex"))))
                    || sets.junkFiles.contains(name)) {
                    ++skipped;
                    ++m_accums[size_t(top.accum)].leftOut;
                    if (plainFolder && !notEntered(top.prefix + name)) {
                        ok = false;
                        break;
                    }
                    continue;
                }
                QString path;
                path.reserve(top.prefix.size() + name.size());
                path.append(top.prefix).append(name);
                const bool diskTopLevel = m_diskRoot && top.prefix.size() == 1;
                if ((!m_rootInLibrary && FileScanner::isUserLibrary(path))
                    || (diskTopLevel && !sets.diskTop.contains(name))) {
                    ++skipped;
                    ++m_accums[size_t(top.accum)].leftOut;
                    if ((isFolder || isLink) && !notEntered(path)) {
                        ok = false;
                        break;
                    }
                    continue;
                }

                addToFolder(m_accums[top.accum], name);

                WalkItem item;
                item.skippedBefore = skipped;
                skipped = 0;
                ScannedFile& row = item.row;
                row.name = std::move(name);
                row.path = std::move(path);
                row.modified = haveAttrs ? double(st.st_mtim.tv_sec) : 0;
                if (plainFolder) {
                    item.kind = WalkItem::Kind::Folder;
                    const int accum = accumFor(row.path);
                    m_accums[accum].name = row.name;
                    m_accums[accum].seenAsDir = haveAttrs; // a folder without attributes gets no folder row
                    row.isDir = true;
                    // Enter it, unless it is a network or FUSE mount reached from a local root.
                    bool enter = true;
                    const dev_t device = top.device;
                    if (haveAttrs && st.st_dev != device && !rootIsRemote) {
                        const MountTable::Mount* m = MountTable::mountFor(mounts, row.path);
                        if (m && m->mountPoint == row.path && MountTable::isRemoteOrFuse(m->fsType))
                            enter = false;
                    }
                    if (enter) {
                        if (!enterFolder(stack, row.path, haveAttrs ? st.st_dev : device, accum)
                            && !keepUnder(row.path, accum)) {
                            ok = false;
                            break;
                        }
                    } else if (!notEntered(row.path)) {
                        ok = false;
                        break;
                    }
                } else {
                    item.kind = isPackage ? WalkItem::Kind::Package : WalkItem::Kind::File;
                    row.size = haveAttrs && !isFolder ? qint64(st.st_size) : 0;
                    row.accessed = haveAttrs ? double(st.st_atim.tv_sec ? st.st_atim.tv_sec : st.st_mtim.tv_sec) : 0;
                    if (isPackage)
                        row.isPackage = true;
                    else if (!isLink)
                        row.group = TypeGroups::group(ext);
                    // Neither a link nor a package is entered.
                    if ((isLink || (isPackage && isFolder)) && !notEntered(row.path)) {
                        ok = false;
                        break;
                    }
                    row.ext = std::move(ext);
                    // An entry without attributes that is in fact a folder is still entered.
                    if (!haveAttrs && isFolder && !isPackage) {
                        const dev_t device = top.device;
                        const int accum = accumFor(row.path);
                        if (!enterFolder(stack, row.path, device, accum) && !keepUnder(row.path, accum)) {
                            ok = false;
                            break;
                        }
                    }
                }
                if (!hand(std::move(item))) {
                    ok = false;
                    break;
                }
            }
            for (OpenDir& o : stack)
                if (o.dir)
                    ::closedir(o.dir);
            if (m_prefetch)
                m_prefetch->clear();
            if (!ok)
                return false;
            bool kept = false;
            // A root renamed, removed or unmounted while it was walked: what was
            // read through the open folders is no proof of what is gone.
            if (rootOpened) {
                struct stat now {};
                if (::stat(rootEncoded.constData(), &now) != 0 || now.st_dev != rst.st_dev
                    || now.st_ino != rst.st_ino) {
                    if (!keepUnder(root, -1))
                        return false;
                    kept = true;
                }
            }
            WalkItem end;
            end.kind = WalkItem::Kind::RootEnd;
            end.skippedBefore = skipped;
            end.row.path = root;
            // An empty folder is remembered nowhere: a file system mounted on
            // it later is then its first, not another one.
            end.remember = rootOpened && !kept && rootEntries > 0;
            if (!hand(std::move(end)))
                return false;
        }
        return true;
    }

    bool current() const { return m_generation.load(std::memory_order_acquire) == m_mine; }

    const QStringList m_roots;
    const RootChecks& m_checks; // not changed while the walk runs
    const std::atomic<quint64>& m_generation;
    const quint64 m_mine;
    WalkPipe& m_pipe;
    const FileScanner::FolderFault m_fault;
    WalkBatch m_batch;
    QElapsedTimer m_batchClock;
    bool m_diskRoot = false;
    QString m_root; // the root being walked
    bool m_rootInLibrary = false;
    StatPool m_stats;
    std::unique_ptr<FolderPrefetch> m_prefetch; // none while the fault seam is set
    std::vector<DirAccum> m_accums; // in order of creation
    qint64 m_walkStart = 0;         // when the walk began, seconds since 1970
    QHash<QString, int> m_accumIndex;
    QList<DirRow> m_dirRows;
    bool m_completed = false;
};

} // namespace

void FileScanner::scan(const QStringList& rootsIn, int maxCollect, ScanWriter* writer, qint64 scanId,
                       RootCallback onRoot, ProgressCallback onProgress, FilesCallback onFiles)
{
    const quint64 myGeneration = m_generation->raise();
    const std::shared_ptr<Generation> generation = m_generation;
    const QStringList roots = normalizeRoots(rootsIn);
    QPointer<FileScanner> self(this);
    const FolderFault fault = m_folderFault;
    const FilesystemProbe probe = m_filesystemProbe;
    const bool readAheadOnly = m_readAheadOnly;

    // Posts a callback to the main thread, the scanner's; dropped if the
    // scanner is gone.
    auto post = [self](std::function<void()> fn) { postWhileAlive(self, std::move(fn)); };

    // The walk itself enumerates on a thread of its own; this queue's thread
    // takes what it finds in order and makes every writer call and every report.
    m_queue->start([=]() {
        if (!generation->is(myGeneration))
            return;
        auto current = [generation, myGeneration] { return generation->is(myGeneration); };

        ScanSnapshot snap;
        snap.scanId = scanId;
        QList<ScannedFile> gathered;
        qint64 entryCounter = 0;

        if (writer)
            writer->beginScan(roots, scanId);
        // Where each root lies now and what the index knows of it, asked
        // before anything of the walk is written.
        RootChecks checks;
        {
            const QList<MountTable::Mount> mounts = probe ? QList<MountTable::Mount>() : MountTable::current();
            for (const QString& root : roots)
                checks.insert(root, RootCheck{writer ? writer->knownRoot(root) : ScanWriter::KnownRoot{},
                                              probe ? probe(root) : SourceFilesystem::of(mounts, root)});
        }

        QElapsedTimer clock;
        clock.start();
        qint64 lastProgress = 0, lastFiles = 0;
        auto fps = [&] {
            const double secs = qMax(clock.nsecsElapsed() / 1e9, 0.001);
            return qint64(double(snap.files) / secs);
        };

        WalkPipe pipe;
        Walker walker(roots, checks, generation->value, myGeneration, pipe, fault, readAheadOnly);
        std::thread walkThread([&walker] {
            pthread_setname_np(pthread_self(), "korvane.walk");
            walker.run();
        });

        bool stopped = false;
        QStringList endedRoots;
        WalkBatch batch;
        while (!stopped && pipe.pop(batch)) {
            for (WalkItem& item : batch) {
                ScannedFile& row = item.row;
                if (item.kind == WalkItem::Kind::RootEnd) {
                    // The skipped entries at the end of the root had their checks too.
                    if (item.skippedBefore > 0 && !current()) {
                        stopped = true;
                        break;
                    }
                    if (item.remember && writer) {
                        const RootCheck check = checks.value(row.path);
                        if (check.now)
                            writer->rememberFilesystem(row.path, *check.now);
                    }
                    // Reported once the writer has finished: until then the
                    // root's last rows (and its removals) are not committed,
                    // and a reader told it is done would count the old ones.
                    endedRoots << row.path;
                    continue;
                }

                if (item.kind == WalkItem::Kind::KeepUnder) {
                    if (item.notEntered) {
                        if (writer)
                            writer->keepUnenteredUnder(row.path);
                        continue;
                    }
                    qWarning("Scan: could not read all of %s; its index entries are kept", qPrintable(row.path));
                    if (writer)
                        writer->keepUnseenUnder(row.path);
                    continue;
                }
                if (item.kind == WalkItem::Kind::BadName) {
                    qWarning("Scan: skipped %s, its name is not valid UTF-8", qPrintable(row.path));
                    snap.skippedNames += 1;
                    continue;
                }
                if (!current()) {
                    stopped = true;
                    break;
                }
                if (item.kind == WalkItem::Kind::Root) {
                    const QString root = row.path;
                    post([onRoot, root] {
                        if (onRoot)
                            onRoot(root, false);
                    });
                    if (item.disconnected) {
                        const RootCheck check = checks.value(root);
                        if (SourcePresence::onOtherFilesystem(check.known, check.now))
                            qWarning("Scan: %s was on %s and is on %s now; it looks disconnected and its index "
                                     "entries are kept",
                                     qPrintable(root), qPrintable(check.known.filesystem->describe()),
                                     qPrintable(check.now->describe()));
                        else
                            qWarning("Scan: %s is empty while its index holds files; it looks disconnected and "
                                     "its index entries are kept",
                                     qPrintable(root));
                        snap.disconnectedRoots << root;
                        if (writer)
                            writer->keepUnseenUnder(root);
                        continue;
                    }
                    if (item.unreadable)
                        snap.unreadableRoots << root;
                    if (writer) {
                        writer->write(row);
                        // Nothing below the root was seen, so the scan must not
                        // remove what the index holds there.
                        if (item.unreadable)
                            writer->markIncomplete();
                    }
                    continue;
                }

                entryCounter += item.skippedBefore + 1;
                switch (item.kind) {
                case WalkItem::Kind::Folder:
                    snap.folders += 1;
                    break;
                case WalkItem::Kind::Package: {
                    snap.packages += 1;
                    Discovery d;
                    const qint64 secs = clock.elapsed() / 1000;
                    d.time = QString::asprintf("%02lld:%02lld", secs / 60, secs % 60);
                    d.label = row.name;
                    d.tag = QStringLiteral("package");
                    snap.recent.prepend(d);
                    if (snap.recent.size() == 7)
                        snap.recent.removeLast();
                    break;
                }
                default:
                    snap.files += 1;
                    if (row.group)
                        snap.typeCounts[*row.group] += 1;
                    break;
                }
                if (writer)
                    writer->write(row);
                if (onFiles && item.kind != WalkItem::Kind::Folder && gathered.size() < maxCollect)
                    gathered.append(row);

                if (entryCounter % 400 == 0)
                    snap.currentPath = row.path;
                const qint64 ms = clock.elapsed();
                if (ms - lastProgress >= 120) {
                    lastProgress = ms;
                    snap.filesPerSecond = fps();
                    const ScanSnapshot copy = snap;
                    post([onProgress, copy] {
                        if (onProgress)
                            onProgress(copy);
                    });
                }
                if (ms - lastFiles >= 1000) {
                    lastFiles = ms;
                    const QList<ScannedFile> copy = gathered;
                    post([onFiles, copy] {
                        if (onFiles)
                            onFiles(copy, false);
                    });
                }
            }
        }
        if (stopped)
            pipe.stop();
        walkThread.join();

        // Folder rows, in batches of 5000.
        const QList<DirRow> dirRows = walker.completed() ? walker.takeDirRows() : QList<DirRow>();
        for (qsizetype i = 0; i < dirRows.size(); i += 5000) {
            if (!current())
                break;
            if (writer)
                writer->writeDirIndex(dirRows.mid(i, 5000));
        }

        const bool cancelled = !current();
        if (writer) {
            // The rows are committed and searchable here; the indexes that only
            // speed reads up are built after the end is reported.
            writer->finishRows(cancelled);
            snap.storeFailure = writer->scanFailure();
            if (!snap.storeFailure.isEmpty()) {
                qWarning("Scan: the index could not store what the walk found (%s); it removed nothing",
                         qPrintable(snap.storeFailure));
                // Told before the roots' ends, so no root counts as refreshed.
                const ScanSnapshot early = snap;
                post([onProgress, early] {
                    if (onProgress)
                        onProgress(early);
                });
            }
        }
        for (const QString& root : std::as_const(endedRoots))
            post([onRoot, root] {
                if (onRoot)
                    onRoot(root, true);
            });

        snap.done = true;
        snap.cancelled = cancelled;
        snap.currentPath.clear();
        snap.filesPerSecond = fps();
        const ScanSnapshot finalSnap = snap;
        post([onProgress, finalSnap] {
            if (onProgress)
                onProgress(finalSnap);
        });
        post([onFiles, gathered] {
            if (onFiles)
                onFiles(gathered, true);
        });
        if (writer)
            writer->finishIndexes();
        // The walk is over and so are its writes: the page caches they filled
        // and the heap they freed go back to the system, here, off the main
        // thread, rather than waiting for the background pass's end.
        const qint64 caches = writer ? writer->releaseCaches() : 0;
        const qint64 heap = SystemMemory::returnFreedHeap();
        if (caches + heap >= 16 * 1024 * 1024)
            Log::write(QStringLiteral("Scan done: %1 MB of page cache and %2 MB of freed memory returned")
                           .arg(caches / (1024 * 1024))
                           .arg(heap / (1024 * 1024)));
    });
}
