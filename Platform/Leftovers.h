// Korvane's own temporary files and folders (zips being written, archives
// being built or unpacked, bundle staging, imports, copies) and what is left
// of them when a run is killed.
//
// Each temporary is named ".korvane-<what>-<random>" (hidden, beside its
// target) or "korvane-<what>-<random>" (in the temporary folder), and has a
// record in <data folder>/Temporaries naming its path and its owner: the
// process id, the process's start time since boot and the boot's id, so a
// process id that the system has given to another program since does not
// keep a stale temporary alive. The record is written before the temporary
// is made, and gets the temporary's device, inode and birth time (where the
// file system keeps none, a mark in an extended attribute of the temporary)
// once it exists; it goes when the temporary has been removed or renamed into
// place.
//
// At start-up `sweep` removes the temporaries whose owner no longer runs,
// and only those whose record proves them Korvane's own: a recorded path
// with such a name, this user's, and (once recorded) the same inode with the
// same birth time or mark, so a new item that reuses the inode number at that
// name is never taken for it. Anything else, and every temporary of a live
// run, stays. The record of a temporary whose folder is not there (its drive
// unplugged) stays until a sweep finds the folder again.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace Leftovers {

// A run of a Korvane program.
struct Owner {
    qint64 pid = 0;
    quint64 startTime = 0; // clock ticks after boot (/proc/<pid>/stat)
    QByteArray bootId;     // /proc/sys/kernel/random/boot_id
    bool operator==(const Owner&) const = default;
};
// This run.
Owner self();
// The owner of that process id now, when it runs; pid 0 when it does not.
Owner running(qint64 pid);
// True while `owner` still runs: the process exists (kill(pid, 0)) and is
// the same process (same start time, same boot). A process whose start time
// cannot be read is taken as running.
bool alive(const Owner& owner);

// The folder of the records.
QString recordFolder();

// The record of one temporary of this run. Made before the temporary (so a
// kill at any point after leaves something to sweep); `created` adds its
// identity; the destructor, or `drop`, removes the record and leaves the
// temporary alone. Where no record can be written the temporary still works,
// it just cannot be swept.
class Claim {
public:
    Claim() = default;
    explicit Claim(const QString& path);
    ~Claim();
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // Records the device and inode of what now stands at the path.
    void created();
    void drop();
    bool recorded() const { return !m_record.isEmpty(); }

private:
    QString m_record;
    QString m_path;
};

// A record for a temporary that something else has just made.
Claim claimExisting(const QString& path);

// `templatePath` with its trailing "XXXXXX" (or the "XXXXXX" before a
// suffix) replaced by random letters and digits.
QString uniquePath(const QString& templatePath);

// A private (0700) temporary folder, made from a template whose name has
// "XXXXXX" for the random part; removed with everything in it when it goes
// out of scope unless auto-removal is off. Used like QTemporaryDir. The
// default template is "korvane-work-XXXXXX" in the temporary folder.
class ScratchFolder {
public:
    ScratchFolder();
    explicit ScratchFolder(const QString& templatePath);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    // With auto-removal off the folder stays when this goes (it holds what
    // the caller keeps), and its record goes, so no sweep removes it either.
    void setAutoRemove(bool on) { m_autoRemove = on; }
    bool autoRemove() const { return m_autoRemove; }
    // Removes the folder now; true when it is gone.
    bool remove();

private:
    QString m_path;
    bool m_autoRemove = true;
    Claim m_claim;
};

// A temporary file (0600) made exclusively from such a template and left
// open: `fd` is the caller's to close. The caller removes it or renames it
// into place; the record goes when this goes out of scope.
class ScratchFile {
public:
    explicit ScratchFile(const QString& templatePath);
    ~ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int error() const { return m_error; } // errno of a failed creation
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    int m_error = 0;
    QString m_path;
    Claim m_claim;
};

struct SweepReport {
    QStringList removed; // temporaries removed
    QStringList kept;    // recorded temporaries of dead runs left alone (not provably Korvane's)
    // Records kept for the next sweep: the temporary's folder is not there,
    // or lies on another device (its drive is not mounted).
    QStringList waiting;
};

// Removes the temporaries of runs that no longer run, and their records;
// the records of live runs stay. Any thread; safe to run while other runs work.
SweepReport sweep();

} // namespace Leftovers
