#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"
#include "Platform/Originals.h"
#include "Platform/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeMove {
namespace {

int realRenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

ssize_t realWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

// linkat without AT_SYMLINK_FOLLOW links a symlink itself.
int realLink(const char* from, const char* to) { return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

SystemCalls g_calls{realRenameNoReplace, realWrite, realLink};

bool failWith(int code, int* error)
{
    if (error)
        *error = code;
    return false;
}

// The file system cannot rename without replacing (or hard-link): another way
// is needed, not a failure of the move itself.
bool unsupported(int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP; }

// Copies one regular file into `to`, created here (O_EXCL: an existing file or
// link there fails with EEXIST). A failure removes the partial file.
bool copyFile(const QByteArray& from, const QByteArray& to, const struct stat& st, int* error)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return failWith(errno, error);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return failWith(code, error);
    }
    auto buffer = std::make_unique<char[]>(1 << 16);
    int code = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 16);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer.get(), size_t(n), g_calls.write))) {
            code = errno;
            break;
        }
        if (n == 0)
            break;
    }
    ::close(in);
    if (code == 0) {
        // Mode and times are kept where the file system allows; their failure
        // loses no content.
        ::fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(to.constData());
        return failWith(code, error);
    }
    return true;
}

bool copyTree(const QByteArray& from, const QByteArray& to, int* error)
{
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return failWith(errno, error);
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st, error);
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(from.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return failWith(errno, error);
        link.truncate(n);
        if (::symlink(link.constData(), to.constData()) != 0)
            return failWith(errno, error);
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return failWith(EOPNOTSUPP, error); // pipes, sockets, devices
    if (::mkdir(to.constData(), 0700) != 0)
        return failWith(errno, error);
    bool ok = true;
    if (DIR* dir = ::opendir(from.constData())) {
        errno = 0;
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QByteArray name = QByteArray("/") + entry->d_name;
            if (!copyTree(from + name, to + name, error)) {
                ok = false;
                break;
            }
            errno = 0;
        }
        // A listing that ends in an error is not a complete folder.
        if (ok && errno != 0)
            ok = failWith(errno, error);
        ::closedir(dir);
    } else {
        ok = failWith(errno, error);
    }
    if (!ok) {
        QDir(QFile::decodeName(to)).removeRecursively();
        return false;
    }
    ::chmod(to.constData(), st.st_mode & 07777);
    return true;
}

// Across file systems: a complete copy first, then the source goes, but only
// while it is still what was copied; one that changed keeps its place and the
// copy goes again.
bool copyThenRemove(const QByteArray& from, const QByteArray& to, const struct stat& st, int* error)
{
    const Originals::Read original = Originals::read(QFile::decodeName(from));
    if (!copyTree(from, to, error))
        return false;
    const auto discardCopy = [&] {
        if (S_ISDIR(st.st_mode))
            QDir(QFile::decodeName(to)).removeRecursively();
        else
            ::unlink(to.constData());
    };
    int code = 0;
    const Originals::Removal removal =
        Originals::remove(Originals::Operation::crossDeviceMove, original, [&](const QString&) {
            if (S_ISDIR(st.st_mode)) {
                // A folder that could only partly be removed keeps the complete copy.
                if (!QDir(QFile::decodeName(from)).removeRecursively()) {
                    code = EIO;
                    return false;
                }
                return true;
            }
            if (::unlink(from.constData()) != 0) {
                code = errno;
                ::unlink(to.constData());
                return false;
            }
            return true;
        });
    if (removal.changed) {
        discardCopy();
        return failWith(changedError, error);
    }
    if (!removal.removed)
        return failWith(code ? code : EIO, error);
    return true;
}

} // namespace

SystemCalls systemCalls() { return g_calls; }

void setSystemCalls(const SystemCalls& calls) { g_calls = calls; }

std::optional<QString> moveToFirstFree(const QString& source, const std::function<QString(int n)>& candidate,
                                       int* error, int limit)
{
    for (int n = 1; n <= limit; ++n) {
        const QString target = candidate(n);
        const QFileInfo taken(target);
        if (taken.exists() || taken.isSymLink())
            continue;
        int code = 0;
        if (move(source, target, &code))
            return target;
        if (code != EEXIST) {
            if (error)
                *error = code;
            return std::nullopt;
        }
    }
    if (error)
        *error = EEXIST;
    return std::nullopt;
}

namespace {
// The name with " n" before its extension, for any n.
QString withNumber(const QString& name, int n)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > slash + 1 ? dot : name.size();
    return name.left(cut) + QLatin1Char(' ') + QString::number(n) + name.mid(cut);
}
} // namespace

QString numberedName(const QString& name, int n) { return n < 2 ? name : withNumber(name, n); }

QString describe(int error)
{
    if (error == EEXIST)
        return QStringLiteral("An item with that name already exists");
    if (error == changedError)
        return QStringLiteral("It %1, so it was kept where it was").arg(Originals::changedWhileMovedReason());
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

bool moveOrRename(const QString& source, const QString& target, int* error, bool mayCopy)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return failWith(errno, error);
    if (g_calls.renameNoReplace(from.constData(), to.constData()) == 0)
        return true;
    const int code = errno;
    if (code == EXDEV)
        return mayCopy ? copyThenRemove(from, to, st, error) : failWith(code, error);
    if (!unsupported(code))
        return failWith(code, error);

    if (S_ISDIR(st.st_mode)) {
        // An empty folder made here, which only this rename may replace.
        if (::mkdir(to.constData(), 0700) != 0)
            return failWith(errno, error);
        if (::rename(from.constData(), to.constData()) == 0)
            return true;
        const int renameCode = errno;
        ::rmdir(to.constData());
        return failWith(renameCode, error);
    }
    if (g_calls.link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        const int unlinkCode = errno;
        ::unlink(to.constData());
        return failWith(unlinkCode, error);
    }
    const int linkCode = errno;
    // FUSE file systems without hard links (an rclone mount) answer EIO;
    // the copy makes its target afresh, so it replaces nothing either.
    if (mayCopy && (linkCode == EXDEV || linkCode == EPERM || linkCode == EMLINK || linkCode == EIO
                    || unsupported(linkCode)))
        return copyThenRemove(from, to, st, error);
    return failWith(linkCode, error);
}

} // namespace

bool move(const QString& source, const QString& target, int* error)
{
    return moveOrRename(source, target, error, true);
}

bool rename(const QString& source, const QString& target, int* error)
{
    return moveOrRename(source, target, error, false);
}

bool copy(const QString& source, const QString& target, int* error)
{
    return copyTree(QFile::encodeName(source), QFile::encodeName(target), error);
}

CopyOutcome copyIntoFolder(const QStringList& sources, const QString& folder, int firstNumber)
{
    CopyOutcome out;
    const QDir dir(folder);
    for (const QString& source : sources) {
        const QString name = QFileInfo(source).fileName();
        const QString temp =
            dir.filePath(QStringLiteral(".korvane-copy-") + QUuid::createUuid().toString(QUuid::Id128));
        // Recorded as this run's, so a run killed mid-copy leaves nothing for good.
        Leftovers::Claim claim(temp);
        if (name.isEmpty() || !copy(source, temp)) {
            ++out.failed;
            continue;
        }
        const auto candidate = [&](int k) {
            return dir.filePath(k == 1 ? name : withNumber(name, k - 2 + firstNumber));
        };
        if (moveToFirstFree(temp, candidate, nullptr, 99999)) {
            ++out.copied;
            continue;
        }
        const QFileInfo left(temp);
        if (left.isDir() && !left.isSymLink())
            QDir(temp).removeRecursively();
        else
            QFile::remove(temp);
        ++out.failed;
    }
    return out;
}

} // namespace SafeMove
