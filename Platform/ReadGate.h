// The one judge of what may leave the computer: file bytes, and everything
// made from them (text, tags, entities, summaries, captions, passages, any
// metadata beyond name, size and dates), whether it goes to korvane-mcp and
// the bridge, the in-app engines' tools, a python script's datasets or
// sql_query.
//
// The file is opened once. Links are followed only up to where the share
// starts (the folder the user shared, or the folder of a file shared by
// itself: the user chose that place, links and all); below it no component
// is followed, so a link in a shared folder never leads out of it, and a name
// swapped for a link after any check leads nowhere. Then the open descriptor
// is judged, not the name:
//   - it must be a regular file (a FIFO or a device is never opened);
//   - it may not lie in a sensitive place, nor be a second name (hard link)
//     of a file there (ServedFile);
//   - reached through a shared folder, it must have a single name: Linux
//     cannot list an inode's other names, and the index keeps no inode
//     numbers to vouch for them, so a file with st_nlink > 1 in a shared
//     folder may be anything whoever writes there linked in. A file the user
//     shared by itself may have other names outside the sensitive places;
//   - for content, the share must allow content (a names-only share gives
//     names, sizes and dates, and nothing derived).
// What is handed on is the descriptor (or its /proc/self/fd entry), never
// the name.
#pragma once

#include <QString>

#include <sys/stat.h>

#include <functional>

namespace ReadGate {

// What the caller's share rule says of a path.
struct Share {
    bool shared = false;  // the path is shared at all
    bool content = false; // its content and derived text may leave
    // Where the share starts: the shared folder the path lies in (the
    // topmost, when shared folders nest), or the path itself when the file is
    // shared by itself.
    QString root;
};

enum class Want {
    names,   // name, size and dates only: any kind of file
    content, // bytes or anything derived from them
};

enum class Outcome {
    allowed,
    notShared,  // no share covers the path (or it lies outside the share's root)
    namesOnly,  // shared for names only, and content was asked for
    missing,    // nothing there (or a folder on the way is missing)
    linked,     // a link below the share's start: never followed
    notRegular, // a folder, FIFO, device or socket, where content was asked for
    sensitive,  // in a sensitive place, or a second name of a file there
    hardLinked, // more than one name, reached through a shared folder
};

// A judged, opened file. Move-only; closes its descriptor.
class Opened {
public:
    Opened() = default;
    ~Opened();
    Opened(Opened&& other) noexcept;
    Opened& operator=(Opened&& other) noexcept;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    Outcome outcome() const { return m_outcome; }
    bool allowed() const { return m_outcome == Outcome::allowed; }
    // For content: a descriptor open for reading (O_RDONLY, close-on-exec);
    // for names: an O_PATH one. -1 unless allowed.
    int descriptor() const { return m_fd; }
    // "/proc/self/fd/N": the same file for whoever opens it in this process
    // (or in a child that inherited the descriptor under the same number).
    QString procPath() const;
    // Where the file lies as the kernel names it.
    QString realPath() const { return m_realPath; }
    // The file's status at the judgement.
    const struct stat& status() const { return m_stat; }
    // Hands the descriptor over (the caller closes it); -1 when there is none.
    int release();

private:
    friend Opened open(const QString&, const Share&, Want);
    Outcome m_outcome = Outcome::notShared;
    int m_fd = -1;
    QString m_realPath;
    struct stat m_stat {};
};

// Opens and judges `path` (absolute) under `share`.
Opened open(const QString& path, const Share& share, Want want);

// Whether a listing may show the size and dates the index keeps of the file
// at `path`: not when the name is a link now, nor a regular file with other
// names reached through a shared folder (they are those of a file that may
// not be shared). True when nothing is there any more.
bool listedWithSizes(const QString& path, const std::function<bool()>& throughFolder);

} // namespace ReadGate
