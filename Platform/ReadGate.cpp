#include "Platform/ReadGate.h"

#include "Platform/FolderScope.h"
#include "Platform/SensitivePaths.h"
#include "Platform/ServedFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ReadGate {
namespace {

QByteArray procEntry(int fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd); }

QString realPathOf(int fd)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(procEntry(fd).constData(), buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf)
        return {};
    return QFile::decodeName(QByteArray(buf, qsizetype(n)));
}

// openat2 with `resolve`; errno ENOSYS where the kernel has none.
int openat2Call(int dir, const QByteArray& path, int flags, quint64 resolve)
{
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = quint64(flags);
    how.resolve = resolve;
    return int(::syscall(SYS_openat2, dir, path.constData(), &how, sizeof how));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// The same without openat2: one component at a time, none of them followed.
int walkNoLinks(int dir, const QByteArray& rest, int flags)
{
    const QList<QByteArray> parts = rest.split('/');
    int at = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    for (qsizetype i = 0; at >= 0 && i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty() || part == "." || part == "..") {
            ::close(at);
            errno = ENOENT;
            return -1;
        }
        const bool last = i + 1 == parts.size();
        const int next = ::openat(at, part.constData(),
                                  last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(at);
        errno = saved;
        at = next;
        if (at >= 0 && last) {
            struct stat st {};
            if (::fstat(at, &st) != 0 || S_ISLNK(st.st_mode)) {
                ::close(at);
                errno = ELOOP;
                return -1;
            }
        }
    }
    return at;
}

// Opens `rest` below the folder `dir` without following any link in it.
int openBelow(int dir, const QByteArray& rest)
{
    const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    const int fd = openat2Call(dir, rest, flags, RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return fd;
    return walkNoLinks(dir, rest, flags);
}

Outcome failure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Outcome::missing;
    case ELOOP:
    case EXDEV:
        return Outcome::linked;
    default:
        return Outcome::sensitive; // what cannot be told is not known to be safe
    }
}

QString parentOf(const QString& clean)
{
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

} // namespace

Opened::~Opened()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Opened::Opened(Opened&& other) noexcept
    : m_outcome(other.m_outcome), m_fd(other.m_fd), m_realPath(std::move(other.m_realPath)), m_stat(other.m_stat)
{
    other.m_fd = -1;
}

Opened& Opened::operator=(Opened&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_outcome = other.m_outcome;
        m_fd = other.m_fd;
        m_realPath = std::move(other.m_realPath);
        m_stat = other.m_stat;
        other.m_fd = -1;
    }
    return *this;
}

QString Opened::procPath() const { return m_fd < 0 ? QString() : QFile::decodeName(procEntry(m_fd)); }

int Opened::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Opened open(const QString& path, const Share& share, Want want)
{
    Opened out;
    const auto refuse = [&](Outcome o) {
        out.m_outcome = o;
        if (out.m_fd >= 0)
            ::close(out.m_fd);
        out.m_fd = -1;
        return std::move(out);
    };
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return refuse(Outcome::notShared);
    const QString clean = QDir::cleanPath(path);
    if (SensitivePaths::isSensitiveText(clean))
        return refuse(Outcome::sensitive);
    if (!share.shared)
        return refuse(Outcome::notShared);
    if (want == Want::content && !share.content)
        return refuse(Outcome::namesOnly);
    const QString root = share.root.isEmpty() ? clean : QDir::cleanPath(share.root);
    if (!FolderScope::contains(root, clean))
        return refuse(Outcome::notShared);
    const bool alone = root == clean;
    // Where links stop being followed: the shared folder itself, or the
    // folder of a file shared by itself.
    const QString base = alone ? parentOf(clean) : root;
    if (clean == QLatin1String("/"))
        return refuse(Outcome::notRegular);

    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(base).constData(), resolved))
        return refuse(failure(errno));
    // The base resolved holds no link; one put there since is not followed.
    const int dir = openat2Call(AT_FDCWD, QByteArray(resolved), O_PATH | O_DIRECTORY | O_CLOEXEC, RESOLVE_NO_SYMLINKS);
    const int dirFd = dir >= 0 || errno != ENOSYS
        ? dir
        : ::open(resolved, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return refuse(failure(errno));
    const QString rest = clean.mid(base == QLatin1String("/") ? 1 : base.size() + 1);
    const int place = openBelow(dirFd, QFile::encodeName(rest));
    const int openError = errno;
    ::close(dirFd);
    if (place < 0)
        return refuse(failure(openError));
    out.m_fd = place;
    if (::fstat(place, &out.m_stat) != 0)
        return refuse(Outcome::sensitive);
    if (S_ISLNK(out.m_stat.st_mode))
        return refuse(Outcome::linked);
    if (want == Want::content && !S_ISREG(out.m_stat.st_mode))
        return refuse(Outcome::notRegular);
    switch (ServedFile::judge(place, !alone)) {
    case ServedFile::Verdict::allowed:
        break;
    case ServedFile::Verdict::sensitive:
        return refuse(Outcome::sensitive);
    case ServedFile::Verdict::hardLinked:
        return refuse(Outcome::hardLinked);
    }
    out.m_realPath = realPathOf(place);
    if (out.m_realPath.isEmpty() || SensitivePaths::isSensitiveText(out.m_realPath))
        return refuse(Outcome::sensitive);
    if (want == Want::content) {
        // The /proc entry of the O_PATH descriptor opens the very file judged.
        const int reading = ::open(procEntry(place).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat st {};
        if (reading < 0 || ::fstat(reading, &st) != 0 || st.st_dev != out.m_stat.st_dev
            || st.st_ino != out.m_stat.st_ino) {
            if (reading >= 0)
                ::close(reading);
            return refuse(Outcome::sensitive);
        }
        // Reads block as usual from here on.
        ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
        ::close(place);
        out.m_fd = reading;
    }
    out.m_outcome = Outcome::allowed;
    return out;
}

bool listedWithSizes(const QString& path, const std::function<bool()>& throughFolder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    if (S_ISLNK(st.st_mode))
        return false;
    return !(S_ISREG(st.st_mode) && st.st_nlink > 1 && throughFolder && throughFolder());
}

} // namespace ReadGate
