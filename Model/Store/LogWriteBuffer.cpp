#include "Model/Store/LogWriteBuffer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <sqlite3.h>

namespace LogWriteBuffer {

namespace {

// A log frame's header; bytes 4–7 hold, for the last frame of a commit, the
// database's size in pages after it (zero in every other frame).
constexpr int kFrameHeader = 24;

std::atomic<std::int64_t> appendCount{0};
std::atomic<std::int64_t> writeCount{0};

sqlite3_vfs* below = nullptr; // the file system everything is passed to

struct File {
    sqlite3_file base; // first: SQLite sees this
    sqlite3_file* real = nullptr;
    bool isLog = false;
    // A database file and its connection's log, each pointing at the other
    // while both are open.
    File* log = nullptr;
    File* db = nullptr;
    // A log's appends not yet written: `length` bytes from `start`.
    char* held = nullptr;
    int length = 0;
    sqlite3_int64 start = 0;
    bool commitHeld = false; // the last frame of a commit is being held
    int failed = SQLITE_OK;  // a write out that failed where no error could be given
};

// Database files by the name SQLite opened them with: a log's name leads to
// its database's (sqlite3_filename_database), the same pointer.
std::mutex openLock;
std::unordered_map<const char*, File*>& databases()
{
    static auto* map = new std::unordered_map<const char*, File*>;
    return *map;
}

int writeOut(File* f)
{
    if (!f->isLog || f->length == 0)
        return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->held, f->length, f->start);
    writeCount.fetch_add(1, std::memory_order_relaxed);
    f->length = 0;
    f->commitHeld = false;
    if (rc != SQLITE_OK && f->failed == SQLITE_OK)
        f->failed = rc;
    return rc;
}

// Before a call on the log other than an append: what it holds, written, or
// the error of an earlier write out.
int settle(File* f)
{
    const int rc = writeOut(f);
    if (rc != SQLITE_OK)
        return rc;
    const int earlier = f->failed;
    f->failed = SQLITE_OK;
    return earlier;
}

// Before a call on a database file that other connections could learn from.
int settleLogOf(File* f) { return f->log ? settle(f->log) : SQLITE_OK; }

// Before a call that changes or tells of a file's state: the log's own, or
// its database's.
int settleBefore(File* f) { return f->isLog ? settle(f) : settleLogOf(f); }

File* of(sqlite3_file* p) { return reinterpret_cast<File*>(p); }

int fileClose(sqlite3_file* p)
{
    File* f = of(p);
    int rc = f->isLog ? settle(f) : SQLITE_OK;
    {
        std::lock_guard<std::mutex> lock(openLock);
        if (f->isLog) {
            if (f->db)
                f->db->log = nullptr;
        } else {
            for (auto it = databases().begin(); it != databases().end(); ++it)
                if (it->second == f) {
                    databases().erase(it);
                    break;
                }
            if (f->log)
                f->log->db = nullptr;
        }
    }
    delete[] f->held;
    f->held = nullptr;
    const int closed = f->real->pMethods->xClose(f->real);
    return rc != SQLITE_OK ? rc : closed;
}

int fileRead(sqlite3_file* p, void* out, int amount, sqlite3_int64 offset)
{
    File* f = of(p);
    if (const int rc = settle(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int fileWrite(sqlite3_file* p, const void* data, int amount, sqlite3_int64 offset)
{
    File* f = of(p);
    if (!f->isLog)
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    appendCount.fetch_add(1, std::memory_order_relaxed);
    const bool appends = f->length > 0 && offset == f->start + f->length && f->length + amount <= kBytes;
    if (!appends) {
        // A commit's last page that does not fit is still the commit's last page.
        const bool commit = f->commitHeld;
        if (const int rc = settle(f); rc != SQLITE_OK)
            return rc;
        f->commitHeld = commit;
        if (!f->held)
            f->held = new (std::nothrow) char[kBytes];
        if (amount >= kBytes || !f->held) {
            f->commitHeld = false;
            writeCount.fetch_add(1, std::memory_order_relaxed);
            return f->real->pMethods->xWrite(f->real, data, amount, offset);
        }
        f->start = offset;
    }
    std::memcpy(f->held + f->length, data, size_t(amount));
    f->length += amount;
    // A commit's last page goes out with it, so the commit's frames are in
    // the file before SQLite publishes them, and a failed write is the
    // commit's error.
    if (f->commitHeld && amount != kFrameHeader)
        return writeOut(f);
    if (amount == kFrameHeader) {
        const auto* b = static_cast<const unsigned char*>(data);
        f->commitHeld = (b[4] | b[5] | b[6] | b[7]) != 0;
    }
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* p, sqlite3_int64 size)
{
    File* f = of(p);
    if (const int rc = settleBefore(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* p, int flags)
{
    File* f = of(p);
    if (const int rc = settleBefore(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int fileSize(sqlite3_file* p, sqlite3_int64* size)
{
    File* f = of(p);
    if (const int rc = f->isLog ? settle(f) : SQLITE_OK; rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* p, int level)
{
    File* f = of(p);
    if (const int rc = settleBefore(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xLock(f->real, level);
}

int fileUnlock(sqlite3_file* p, int level)
{
    File* f = of(p);
    if (const int rc = settleBefore(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xUnlock(f->real, level);
}

int fileCheckReservedLock(sqlite3_file* p, int* out)
{
    File* f = of(p);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int fileControl(sqlite3_file* p, int op, void* arg)
{
    File* f = of(p);
    if (const int rc = settleBefore(f); rc != SQLITE_OK)
        return rc;
    if (op == SQLITE_FCNTL_VFSNAME) {
        const int rc = f->real->pMethods->xFileControl(f->real, op, arg);
        if (rc == SQLITE_OK) {
            char** name = static_cast<char**>(arg);
            *name = sqlite3_mprintf("korvane-logbuf/%z", *name);
        }
        return rc;
    }
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int fileSectorSize(sqlite3_file* p) { return of(p)->real->pMethods->xSectorSize(of(p)->real); }

int fileDeviceCharacteristics(sqlite3_file* p)
{
    return of(p)->real->pMethods->xDeviceCharacteristics(of(p)->real);
}

int fileShmMap(sqlite3_file* p, int region, int size, int extend, void volatile** out)
{
    File* f = of(p);
    if (const int rc = settleLogOf(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
}

int fileShmLock(sqlite3_file* p, int offset, int n, int flags)
{
    File* f = of(p);
    if (const int rc = settleLogOf(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file* p)
{
    File* f = of(p);
    // Commits have written their frames already (fileWrite); this catches any
    // other order. A failure is kept for the log's next call.
    if (f->log)
        writeOut(f->log);
    f->real->pMethods->xShmBarrier(f->real);
}

int fileShmUnmap(sqlite3_file* p, int deleteFlag)
{
    File* f = of(p);
    if (const int rc = settleLogOf(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}

int fileFetch(sqlite3_file* p, sqlite3_int64 offset, int amount, void** out)
{
    File* f = of(p);
    if (f->real->pMethods->iVersion < 3 || !f->real->pMethods->xFetch) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return f->real->pMethods->xFetch(f->real, offset, amount, out);
}

int fileUnfetch(sqlite3_file* p, sqlite3_int64 offset, void* mapped)
{
    File* f = of(p);
    if (f->real->pMethods->iVersion < 3 || !f->real->pMethods->xUnfetch)
        return SQLITE_OK;
    return f->real->pMethods->xUnfetch(f->real, offset, mapped);
}

const sqlite3_io_methods fileMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

constexpr int realOffset() { return int((sizeof(File) + 15) / 16 * 16); }

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* p, int flags, int* outFlags)
{
    auto* f = new (p) File;
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(p) + realOffset());
    f->real->pMethods = nullptr;
    const int rc = below->xOpen(below, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return rc;
    }
    f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
        std::lock_guard<std::mutex> lock(openLock);
        if (flags & SQLITE_OPEN_MAIN_DB) {
            databases()[name] = f;
        } else {
            const auto it = databases().find(sqlite3_filename_database(name));
            if (it != databases().end() && !it->second->log) {
                f->db = it->second;
                it->second->log = f;
            }
        }
    }
    f->base.pMethods = &fileMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return below->xDelete(below, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return below->xAccess(below, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return below->xFullPathname(below, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return below->xDlOpen(below, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { below->xDlError(below, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return below->xDlSym(below, handle, symbol); }
void vfsDlClose(sqlite3_vfs*, void* handle) { below->xDlClose(below, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return below->xRandomness(below, n, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return below->xSleep(below, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return below->xCurrentTime(below, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return below->xGetLastError(below, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return below->xCurrentTimeInt64(below, out); }

} // namespace

const char* vfsName()
{
    static const char* const name = [] {
        static sqlite3_vfs vfs;
        below = sqlite3_vfs_find(nullptr);
        if (!below)
            return static_cast<const char*>(nullptr);
        std::memset(&vfs, 0, sizeof vfs);
        vfs.iVersion = 2;
        vfs.szOsFile = realOffset() + below->szOsFile;
        vfs.mxPathname = below->mxPathname;
        vfs.zName = "korvane-logbuf";
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
            return static_cast<const char*>(nullptr);
        return vfs.zName;
    }();
    return name;
}

Counts counts()
{
    return {appendCount.load(std::memory_order_relaxed), writeCount.load(std::memory_order_relaxed)};
}

} // namespace LogWriteBuffer
