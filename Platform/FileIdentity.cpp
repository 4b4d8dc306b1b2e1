#include "Platform/FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace FileIdentity {
namespace {

qint64 ns(const struct statx_timestamp& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

Identity fromStatx(const struct statx& sx)
{
    Identity id;
    id.dev = quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)); // as stat's st_dev
    id.ino = sx.stx_ino;
    id.mode = sx.stx_mode;
    id.size = qint64(sx.stx_size);
    id.mtimeNs = ns(sx.stx_mtime);
    id.ctimeNs = ns(sx.stx_ctime);
    id.birthNs = (sx.stx_mask & STATX_BTIME) ? ns(sx.stx_btime) : 0;
    return id;
}

constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

void walk(const QByteArray& abs, const QByteArray& rel, Tree& tree)
{
    int error = 0;
    const std::optional<Identity> id = of(abs, &error);
    if (!id) {
        tree.complete = false;
        return;
    }
    tree.entries.insert(rel, *id);
    if (!S_ISDIR(id->mode))
        return;
    DIR* dir = ::opendir(abs.constData());
    if (!dir) {
        tree.complete = false;
        return;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const QByteArray name(e->d_name);
        walk(abs + '/' + name, rel.isEmpty() ? name : rel + '/' + name, tree);
        errno = 0;
    }
    if (errno != 0)
        tree.complete = false;
    ::closedir(dir);
}

} // namespace

std::optional<Identity> of(const QByteArray& path, int* error)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, kMask, &sx) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return fromStatx(sx);
}

std::optional<Identity> of(const QString& path, int* error) { return of(QFile::encodeName(path), error); }

std::optional<Identity> ofOpen(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, kMask, &sx) != 0)
        return std::nullopt;
    return fromStatx(sx);
}

Tree treeOf(const QString& path)
{
    Tree tree;
    tree.complete = true;
    walk(QFile::encodeName(path), QByteArray(), tree);
    return tree;
}

std::optional<QString> firstChange(const Tree& recorded, const QString& path)
{
    const Tree now = treeOf(path);
    const auto shown = [&path](const QByteArray& rel) {
        return rel.isEmpty() ? path : path + QLatin1Char('/') + QFile::decodeName(rel);
    };
    if (!recorded.complete || recorded.entries.isEmpty() || !now.entries.contains(QByteArray()))
        return path;
    // The entries below the top first: a rewritten file is named itself
    // (it moves no folder's times), an added or removed one by its folder.
    for (auto it = recorded.entries.cbegin(); it != recorded.entries.cend(); ++it) {
        const auto there = now.entries.constFind(it.key());
        if (there == now.entries.cend() || *there != *it) {
            if (!it.key().isEmpty())
                return shown(it.key());
        }
    }
    for (auto it = now.entries.cbegin(); it != now.entries.cend(); ++it)
        if (!recorded.entries.contains(it.key()))
            return shown(it.key());
    if (!now.complete || now.entries.value(QByteArray()) != recorded.entries.value(QByteArray()))
        return path;
    return std::nullopt;
}

} // namespace FileIdentity
