// Moving files and folders to the freedesktop Trash, done here rather than
// left to Qt so that every failure is seen and nothing lands anywhere else.
//
// An item on the file system of the home Trash ($XDG_DATA_HOME/Trash, made
// owner-only with its missing parents when needed) goes there. An item on
// another file system goes to that file system's Trash below its mount point
// $topdir: $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a
// real folder, sticky, not a link), else $topdir/.Trash-$uid, made owner-only
// when missing. Nothing is ever copied across file systems: where no Trash on
// the item's own file system can be had, the move fails and the item stays.
//
// Each move first claims its name by creating info/<name>.trashinfo
// exclusively (Path: the item's path, percent-encoded, absolute in the home
// Trash and relative to $topdir in a volume's; DeletionDate: local time),
// then renames the item to files/<name> without replacing anything, and then
// checks that the item is there; a move that fails takes its info file back.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Trash {

struct Report {
    QStringList moved;  // former paths, in the order given
    QStringList failed; // paths that stayed where they were
    QStringList why;    // one sentence for each failed path, in the same order
};

// Moves each path to the Trash, one at a time; any thread.
Report moveToTrash(const QStringList& paths);

// Moves one item (a symlink as the link itself) to the Trash. On success
// `location` (when given) receives where it now is; on failure the item is
// where it was and `why` (when given) says in a sentence what stopped it.
bool moveItem(const QString& path, QString* location = nullptr, QString* why = nullptr);

// Many items at once, each as `moveItem` would move it, with their records
// made durable together: the constructor writes every item's record, then
// has them all reach the disk in one go, before any item moves (one wait
// for the disk instead of one for each item); `move` then moves one item,
// from any thread. A record whose item did not move is taken back when the
// batch ends. An item that could not be claimed (or lost its name in the
// Trash meanwhile) goes the one-at-a-time way when it is moved.
class Batch {
public:
    explicit Batch(const QStringList& paths);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Moves `path`, one of the batch's (any other goes as `moveItem` moves it).
    bool move(const QString& path, QString* location = nullptr, QString* why = nullptr);

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QString, Entry*> m_byPath; // as given
};

// The home Trash: $XDG_DATA_HOME/Trash (files/ and info/ below it).
QString homeFolder();

// The Trash folder of the file system whose mount point is `topdir`:
// $topdir/.Trash/$uid when $topdir/.Trash qualifies, else $topdir/.Trash-$uid.
// With `create` the chosen folder is made (owner-only) with its files/ and
// info/; empty with `why` set when none can be had.
QString volumeFolder(const QString& topdir, bool create = false, QString* why = nullptr);

} // namespace Trash
