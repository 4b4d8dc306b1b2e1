#include "Platform/MountTable.h"

#include "Platform/FolderScope.h"

#include <QFile>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace MountTable {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

} // namespace

QList<Mount> parse(const QByteArray& mountinfo)
{
    QList<Mount> out;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const int sep = f.indexOf(QByteArray("-"));
        if (f.size() < 7 || sep < 6 || sep + 2 >= f.size())
            continue;
        out.append(Mount{unescape(f[4]), QString::fromUtf8(f[sep + 1]), unescape(f[sep + 2]), QString::fromUtf8(f[2])});
    }
    return out;
}

QList<Mount> current()
{
    // The table is read again only when it changed: the kernel marks an open
    // mountinfo readable with POLLPRI|POLLERR after every mount or unmount.
    // Callers ask for it per file in some loops, and it is a few hundred
    // lines on a desktop with snaps or containers.
    static std::mutex mutex;
    static int fd = -1;
    static bool read = false;
    static QList<Mount> table;
    std::lock_guard<std::mutex> lock(mutex);
    if (fd < 0) {
        fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
    }
    pollfd p{fd, POLLPRI, 0};
    const bool changed = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
    if (read && !changed)
        return table;
    QByteArray text;
    char buffer[1 << 16];
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return {};
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, qsizetype(n));
    }
    table = parse(text);
    read = true;
    return table;
}

bool isRemoteOrFuse(const QString& fsType)
{
    if (fsType == QLatin1String("fuseblk"))
        return false;
    if (fsType == QLatin1String("fuse") || fsType.startsWith(QLatin1String("fuse.")))
        return true;
    static const char* const remote[] = {"nfs",  "nfs4", "cifs",      "smb3", "smbfs", "sshfs", "9p",
                                         "afs",  "ceph", "glusterfs", "davfs", "ncpfs", "coda", "lustre",
                                         "gfs2", "ocfs2"};
    for (const char* r : remote)
        if (fsType == QLatin1String(r))
            return true;
    return false;
}

const Mount* mountFor(const QList<Mount>& mounts, const QString& path)
{
    const Mount* best = nullptr;
    for (const Mount& m : mounts) {
        if (!FolderScope::contains(m.mountPoint, path))
            continue;
        if (!best || m.mountPoint.size() >= best->mountPoint.size())
            best = &m;
    }
    return best;
}

} // namespace MountTable
