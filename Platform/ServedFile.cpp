#include "Platform/ServedFile.h"

#include "Platform/SensitivePaths.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ServedFile {
namespace {

// Entries looked at in all sensitive places before the walk gives up; past
// it the file is not known to be safe.
constexpr int kMaxEntries = 200000;
constexpr int kMaxDepth = 64;

struct Walk {
    dev_t dev;
    ino_t ino;
    int left = kMaxEntries;
    bool found = false;
    bool gaveUp = false;

    bool done() const { return found || gaveUp; }

    void look(const struct stat& st)
    {
        if (S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino)
            found = true;
    }

    // The entries of the folder open on `dir` (taken over and closed here).
    // Links are not followed: what a link in a sensitive place points to lies
    // elsewhere, and is judged by where it lies. A folder that cannot be
    // listed is passed over: nothing in it can be compared.
    void folder(int dir, int depth)
    {
        DIR* d = ::fdopendir(dir);
        if (!d) {
            ::close(dir);
            return;
        }
        while (!done()) {
            const dirent* e = ::readdir(d);
            if (!e)
                break;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            if (--left < 0) {
                gaveUp = true;
                break;
            }
            if (e->d_type != DT_UNKNOWN && e->d_type != DT_REG && e->d_type != DT_DIR)
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                if (depth >= kMaxDepth) {
                    gaveUp = true;
                    break;
                }
                const int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                    folder(sub, depth + 1);
            } else {
                look(st);
            }
        }
        ::closedir(d);
    }

    void place(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        struct stat st {};
        if (p.isEmpty() || ::lstat(p.constData(), &st) != 0)
            return;
        if (!S_ISDIR(st.st_mode)) {
            look(st);
            return;
        }
        const int dir = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0)
            folder(dir, 0);
    }
};

// Whether the file `st` describes is also a file in one of the sensitive
// places; true as well when the places were too large to look through.
bool sameAsSensitiveFile(const struct stat& st)
{
    Walk walk{st.st_dev, st.st_ino};
    for (const QString& place : SensitivePaths::places()) {
        walk.place(place);
        if (walk.done())
            break;
    }
    return walk.done();
}

QString realPathOf(int fd)
{
    char buf[PATH_MAX];
    const QByteArray entry = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const ssize_t n = ::readlink(entry.constData(), buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf)
        return {};
    return QFile::decodeName(QByteArray(buf, qsizetype(n)));
}

} // namespace

Verdict judge(int fd, bool throughFolder)
{
    return judge(fd, [throughFolder] { return throughFolder; });
}

Verdict judge(int fd, const std::function<bool()>& throughFolder)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return Verdict::sensitive;
    const QString real = realPathOf(fd);
    if (real.isEmpty() || SensitivePaths::isSensitiveText(real))
        return Verdict::sensitive;
    // A folder has no second names; a single-named file is where its real path says.
    if (!S_ISREG(st.st_mode) || st.st_nlink <= 1)
        return Verdict::allowed;
    if (sameAsSensitiveFile(st))
        return Verdict::sensitive;
    return throughFolder && throughFolder() ? Verdict::hardLinked : Verdict::allowed;
}

Verdict judgePath(const QString& path, bool throughFolder)
{
    return judgePath(path, [throughFolder] { return throughFolder; });
}

Verdict judgePath(const QString& path, const std::function<bool()>& throughFolder)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty())
        return Verdict::sensitive;
    const int fd = ::open(p.constData(), O_PATH | O_CLOEXEC);
    // Nothing there is nothing to judge: what the index keeps of a file gone
    // is judged by its name alone.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Verdict::allowed : Verdict::sensitive;
    const Verdict v = judge(fd, throughFolder);
    ::close(fd);
    return v;
}

} // namespace ServedFile
