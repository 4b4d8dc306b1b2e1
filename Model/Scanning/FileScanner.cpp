#include "Model/Scanning/FileScanner.h"

#include "Model/Scanning/TypeGroups.h"
#include "Model/Store/ScanWriter.h"
#include "Platform/FolderScope.h"
#include "Platform/MountTable.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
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

struct FileScanner::Generation {
    std::mutex lock;
    quint64 value = 0;

    quint64 raise()
    {
        std::lock_guard<std::mutex> l(lock);
        return ++value;
    }
    bool is(quint64 v)
    {
        std::lock_guard<std::mutex> l(lock);
        return value == v;
    }
};

bool FileScanner::isUserLibrary(const QString& path)
{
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
            if (other != r && FolderScope::contains(other, r))
                inside = true;
        if (!inside)
            out << r;
    }
    return out;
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

void FileScanner::waitForIdle() { m_queue->waitForDone(); }

namespace {

// Per-folder totals gathered during a walk; become folder rows at the end.
struct DirAccum {
    QString name;
    qint64 childCount = 0;
    QString content;
    bool full = false;
    bool seenAsDir = false;
};

QString lastComponent(const QString& path)
{
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

void addToFolder(QHash<QString, DirAccum>& accums, const QString& folder, const QString& name)
{
    DirAccum& a = accums[folder];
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

struct OpenDir {
    DIR* dir = nullptr;
    QString path;
    QByteArray encoded;
    dev_t device = 0;
};

} // namespace

void FileScanner::scan(const QStringList& rootsIn, int maxCollect, ScanWriter* writer, qint64 scanId,
                       RootCallback onRoot, ProgressCallback onProgress, FilesCallback onFiles)
{
    const quint64 myGeneration = m_generation->raise();
    const std::shared_ptr<Generation> generation = m_generation;
    const QStringList roots = normalizeRoots(rootsIn);
    QPointer<FileScanner> self(this);

    // Posts a callback to this object's thread; dropped if the scanner is gone.
    auto post = [self](std::function<void()> fn) {
        if (self)
            QMetaObject::invokeMethod(self.data(), std::move(fn), Qt::QueuedConnection);
    };

    m_queue->start([=]() {
        if (!generation->is(myGeneration))
            return;
        auto current = [&] { return generation->is(myGeneration); };

        ScanSnapshot snap;
        snap.scanId = scanId;
        QList<ScannedFile> gathered;
        QHash<QString, DirAccum> accums;
        qint64 entryCounter = 0;

        if (writer)
            writer->beginScan(roots, scanId);

        QElapsedTimer clock;
        clock.start();
        qint64 lastProgress = 0, lastFiles = 0;
        auto fps = [&] {
            const double secs = qMax(clock.nsecsElapsed() / 1e9, 0.001);
            return qint64(double(snap.files) / secs);
        };

        const QList<MountTable::Mount> mounts = MountTable::current();
        const double now = double(QDateTime::currentSecsSinceEpoch());

        for (const QString& root : roots) {
            if (!current())
                break;
            post([onRoot, root] {
                if (onRoot)
                    onRoot(root, false);
            });
            const bool diskRoot = root == QLatin1String("/");
            const QByteArray rootEncoded = QFile::encodeName(root);

            // The root row.
            struct stat rst {};
            const bool rootStat = ::stat(rootEncoded.constData(), &rst) == 0;
            ScannedFile rootRow;
            rootRow.name = lastComponent(root);
            rootRow.path = root;
            rootRow.modified = rootStat ? double(rst.st_mtim.tv_sec) : now;
            rootRow.isDir = true;
            if (writer)
                writer->write(rootRow);
            accums[root] = DirAccum{rootRow.name, 0, QString(), false, true};

            // A root inside a network or FUSE mount is walked whole; otherwise the
            // walk does not descend into such mounts.
            const MountTable::Mount* rootMount = MountTable::mountFor(mounts, root);
            const bool rootIsRemote = rootMount && MountTable::isRemoteOrFuse(rootMount->fsType);

            std::vector<OpenDir> stack;
            if (DIR* d = rootStat && S_ISDIR(rst.st_mode) ? ::opendir(rootEncoded.constData()) : nullptr) {
                stack.push_back(OpenDir{d, root, rootEncoded, rst.st_dev});
            } else {
                // An unreadable, vanished or offline root: nothing below it was seen,
                // so the scan must not remove what the index holds there.
                if (writer)
                    writer->markIncomplete();
            }

            bool stopped = false;
            while (!stack.empty()) {
                OpenDir& top = stack.back();
                errno = 0;
                dirent* de = ::readdir(top.dir);
                if (!de) {
                    ::closedir(top.dir);
                    stack.pop_back();
                    continue;
                }
                const char* rawName = de->d_name;
                if (rawName[0] == '.') // hidden entries (and . / ..) are left out
                    continue;
                if (!current()) {
                    stopped = true;
                    break;
                }
                ++entryCounter;

                const QString name = QFile::decodeName(QByteArray(rawName));
                const QString path = top.path == QLatin1String("/") ? QLatin1Char('/') + name
                                                                    : top.path + QLatin1Char('/') + name;
                struct stat st {};
                const bool haveAttrs = ::fstatat(::dirfd(top.dir), rawName, &st, AT_SYMLINK_NOFOLLOW) == 0;
                const QString ext = extensionOf(name);
                const bool isPackage = packageExtensions.contains(ext);
                const bool isFolder = haveAttrs ? S_ISDIR(st.st_mode) : de->d_type == DT_DIR;
                const bool plainFolder = isFolder && !isPackage;

                // Skip rules, in order.
                if (plainFolder && (junkDirNames.contains(name) || name.endsWith(QLatin1String(".noindex"))))
                    continue;
                if (junkFileNames.contains(name))
                    continue;
                if (isUserLibrary(path))
                    continue;
                bool junkPath = false;
                for (const QString& frag : junkPathFragments)
                    if (path.contains(frag)) {
                        junkPath = true;
                        break;
                    }
                if (junkPath)
                    continue;
                if (diskRoot) {
                    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                    if (parts.isEmpty() || !diskAllowedTopLevel.contains(parts.first()))
                        continue;
                }

                addToFolder(accums, top.path, name);

                ScannedFile row;
                row.name = name;
                row.path = path;
                row.modified = haveAttrs ? double(st.st_mtim.tv_sec) : 0;
                if (plainFolder) {
                    snap.folders += 1;
                    DirAccum& a = accums[path];
                    a.name = name;
                    a.seenAsDir = haveAttrs; // a folder without attributes gets no folder row
                    row.isDir = true;
                    if (writer)
                        writer->write(row);
                    // Enter it, unless it is a network or FUSE mount reached from a local root.
                    bool enter = true;
                    if (haveAttrs && st.st_dev != top.device && !rootIsRemote) {
                        const MountTable::Mount* m = MountTable::mountFor(mounts, path);
                        if (m && m->mountPoint == path && MountTable::isRemoteOrFuse(m->fsType))
                            enter = false;
                    }
                    if (enter) {
                        const QByteArray enc = QFile::encodeName(path);
                        if (DIR* d = ::opendir(enc.constData()))
                            stack.push_back(OpenDir{d, path, enc, haveAttrs ? st.st_dev : top.device});
                    }
                } else {
                    row.ext = ext;
                    row.size = haveAttrs && !isFolder ? qint64(st.st_size) : 0;
                    if (haveAttrs && isFolder)
                        row.size = 0;
                    row.accessed = haveAttrs ? double(st.st_atim.tv_sec ? st.st_atim.tv_sec : st.st_mtim.tv_sec) : 0;
                    if (isPackage) {
                        row.isPackage = true;
                        snap.packages += 1;
                        Discovery d;
                        const qint64 secs = clock.elapsed() / 1000;
                        d.time = QString::asprintf("%02lld:%02lld", secs / 60, secs % 60);
                        d.label = name;
                        d.tag = QStringLiteral("package");
                        snap.recent.prepend(d);
                        if (snap.recent.size() == 7)
                            snap.recent.removeLast();
                    } else {
                        row.group = TypeGroups::group(ext);
                        snap.files += 1;
                        if (row.group)
                            snap.typeCounts[*row.group] += 1;
                    }
                    if (writer)
                        writer->write(row);
                    if (gathered.size() < maxCollect)
                        gathered.append(row);
                    // An entry without attributes that is in fact a folder is still entered.
                    if (!haveAttrs && isFolder && !isPackage) {
                        const QByteArray enc = QFile::encodeName(path);
                        if (DIR* d = ::opendir(enc.constData()))
                            stack.push_back(OpenDir{d, path, enc, top.device});
                    }
                }

                if (entryCounter % 400 == 0)
                    snap.currentPath = path;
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
            for (OpenDir& o : stack)
                ::closedir(o.dir);
            if (stopped)
                break;
            post([onRoot, root] {
                if (onRoot)
                    onRoot(root, true);
            });
        }

        // Folder rows, in batches of 5000.
        QList<DirRow> dirRows;
        for (auto it = accums.constBegin(); it != accums.constEnd(); ++it)
            if (it->seenAsDir)
                dirRows.append(DirRow{it.key(), it->name, it->childCount, it->content});
        for (qsizetype i = 0; i < dirRows.size(); i += 5000) {
            if (!current())
                break;
            if (writer)
                writer->writeDirIndex(dirRows.mid(i, 5000));
        }

        const bool cancelled = !current();
        if (writer)
            writer->finishScan(cancelled);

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
    });
}
