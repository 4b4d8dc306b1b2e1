// Folder listings for the walk, read on helper threads ahead of it. When the
// walk has a chunk of a folder's entries, it names the subfolders it will
// enter next; helpers open each one as the walk would (never through a link),
// read its first chunk of entries and fetch their attributes. The walk still
// takes every folder in its own order: a folder it reaches before a helper
// began it is read on its own thread, one a helper is reading is waited for.
// What a listing holds is the same either way.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <dirent.h>
#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// One entry of a folder as read from the file system, attributes included.
struct RawEntry {
    qsizetype nameOffset = 0; // into the chunk's name buffer, NUL-terminated
    qsizetype nameLength = 0;
    unsigned char type = DT_UNKNOWN;
    bool haveAttrs = false;
    struct stat st {};
};

// Entries of a folder are read this many at a time.
inline constexpr size_t kFolderChunkEntries = 1024;

// Reads the folder's next entries that are not hidden (at most a chunk) into
// `chunk` and `names`, both emptied first. True when the listing ended;
// `error` then holds the errno of a read that failed, 0 at a plain end.
// The hidden ones that may be folders (or links to them) go by name, each
// followed by a NUL, to `hidden` when it is given: the walk does not enter
// them, and must not take what the index holds below them for gone.
bool readFolderChunk(DIR* dir, std::vector<RawEntry>& chunk, QByteArray& names, int& error,
                     QByteArray* hidden = nullptr);

// Fetches the attributes of `entries` (relative to the open folder `dirFd`),
// not following links.
void statFolderEntries(int dirFd, RawEntry* entries, qsizetype count, const char* names);

class FolderPrefetch {
public:
    // A folder opened and its first chunk read, attributes fetched.
    struct Listing {
        bool opened = false;     // false: the folder could not be opened
        DIR* dir = nullptr;      // still open while entries remain after the chunk
        int error = 0;           // the listing ended in this read error
        std::vector<RawEntry> chunk;
        QByteArray names;
        QByteArray hidden; // hidden names that may be folders (readFolderChunk)
    };
    // Where a folder comes in the walk: the positions of it and of the folders
    // above it among their folders' entries, from the root down. Compared
    // element by element, keys run in walk order.
    using Key = std::vector<quint32>;
    // Picks, of a folder's entries (`folder` is its encoded path followed by
    // "/", `device` the device it lies on), the subfolders worth reading ahead,
    // by their positions in `chunk`, in order.
    using Chooser = std::function<void(const QByteArray& folder, dev_t device, const std::vector<RawEntry>& chunk,
                                       const QByteArray& names, std::vector<qsizetype>& chosen)>;

    explicit FolderPrefetch(Chooser chooser);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // Asks for the chosen subfolders of a chunk of the folder at `key`, whose
    // first entry is the folder's entry number `base`. A helper that has read
    // one asks for its own subfolders in turn, so helpers work down the tree
    // ahead of the walk, nearest to it first. Requests not yet taken are
    // bounded, so that they hold little memory and few open folders: past the
    // bound, those the walk will reach last are dropped.
    void ask(const Key& key, quint32 base, const QByteArray& folder, dev_t device, const std::vector<RawEntry>& chunk,
             const QByteArray& names);
    // The listing of `path` if a helper has read it; none when it was not
    // asked for or is not read yet (the walk then reads it itself and never
    // waits for a helper).
    std::optional<Listing> take(const QByteArray& path);
    // Drops every listing not taken.
    void clear();
    // Test seam: take() waits for a helper to read every folder asked for,
    // instead of reading it itself.
    void setWaitForHelpers(bool wait) { m_waitForHelpers = wait; }

    // Opens `path` as the walk does and reads its first chunk.
    static Listing read(const QByteArray& path);
    static void close(Listing& listing);

private:
    enum class State { Queued, Reading, Done };
    struct Request {
        Key key;
        dev_t device = 0;
        State state = State::Queued;
        Listing listing;
    };

    static constexpr int kHelpers = 3;
    static constexpr size_t kMaxHeld = 256;

    void askLocked(const Key& key, quint32 base, const QByteArray& folder, dev_t device,
                   const std::vector<RawEntry>& chunk, const QByteArray& names);
    void helperLoop();
    // How many sleeping helpers to wake for the requests queued now (counted as waking).
    int helpersToWakeLocked();

    const Chooser m_chooser;
    std::mutex m_lock;
    std::condition_variable m_wake, m_read;
    bool m_waitForHelpers = false;
    std::unordered_map<std::string, Request> m_requests; // asked and not taken
    std::map<Key, std::string> m_byKey;                  // the same, in walk order
    std::set<Key> m_queued;                              // those no helper has begun
    int m_idle = 0;                                      // helpers waiting for work
    int m_waking = 0;                                    // of those, woken and not yet running
    bool m_quit = false;
    std::vector<std::thread> m_helpers;
};
