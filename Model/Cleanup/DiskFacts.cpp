#include "Model/Cleanup/DiskFacts.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QStorageInfo>
#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DiskFacts {

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isHiddenName(const fs::path& p)
{
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

} // namespace

std::optional<ItemSize> itemSize(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).c_str(), &st) != 0)
        return std::nullopt;
    return ItemSize{qint64(st.st_blocks) * 512, qint64(st.st_size)};
}

FolderStats folderStatsOnDisk(const QString& folder, const std::atomic<bool>* stop)
{
    FolderStats out;
    std::error_code ec;
    fs::recursive_directory_iterator it(native(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return out;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        if (stop && stop->load())
            break;
        const fs::path p = it->path();
        if (isHiddenName(p)) {
            it.disable_recursion_pending();
        } else {
            struct stat st {};
            if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                const qint64 allocated = qint64(st.st_blocks) * 512;
                out.bytes += allocated > 0 ? allocated : qint64(st.st_size);
                ++out.fileCount;
            }
        }
        it.increment(ec);
        if (ec)
            ec.clear(); // an entry that cannot be read is passed over
    }
    return out;
}

QStringList mountAreas(const QString& user)
{
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user, QStringLiteral("/mnt")};
}

QString mountRootOf(const QString& path, const QString& user)
{
    QStringList areas = mountAreas(user);
    areas << QStringLiteral("/media");
    for (const QString& area : areas) {
        const QString below = area + QLatin1Char('/');
        if (!path.startsWith(below))
            continue;
        const QString rest = path.mid(below.size());
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        if (name.isEmpty())
            continue;
        // /media/<user> is an area of its own, not a drive.
        if (area == QLatin1String("/media") && name == user)
            continue;
        return below + name;
    }
    return {};
}

QString currentUser()
{
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

Presence presence(const QString& path, const QList<MountTable::Mount>& mounts, const QString& user)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(native(path), ec);
    if (!ec && fs::exists(st))
        return Presence::present;
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Presence::unknown;
    // A drive that is not mounted now: its files may well come back.
    const QString root = mountRootOf(path, user);
    if (!root.isEmpty()) {
        bool mounted = false;
        for (const MountTable::Mount& m : mounts)
            mounted = mounted || m.mountPoint == root;
        if (!mounted)
            return Presence::unknown;
    }
    // The nearest folder above that exists must be readable: only then does
    // "not there" mean gone.
    QString parent = path;
    while (true) {
        const int slash = parent.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            parent = QStringLiteral("/");
        } else {
            parent.truncate(slash);
        }
        std::error_code pec;
        const fs::file_status ps = fs::status(native(parent), pec);
        if (!pec && fs::is_directory(ps))
            return ::access(native(parent).c_str(), R_OK | X_OK) == 0 ? Presence::missing : Presence::unknown;
        if (pec && pec != std::errc::no_such_file_or_directory && pec != std::errc::not_a_directory)
            return Presence::unknown;
        if (parent == QLatin1String("/"))
            return Presence::unknown;
    }
}

bool isContentElsewhere(const QString& path)
{
    struct stat st {};
    if (::stat(native(path).c_str(), &st) != 0)
        return false;
    return st.st_size > 0 && st.st_blocks == 0;
}

bool skipEagerSize(const QString& path)
{
    static const char* const areas[] = {"/proc", "/sys", "/dev", "/run", "/usr", "/bin", "/sbin", "/lib",
                                        "/lib64", "/boot", "/etc", "/var", "/snap", "/opt", "/media", "/mnt",
                                        "/home"};
    for (const char* a : areas) {
        const QString area = QString::fromLatin1(a);
        if (path == area || path.startsWith(area + QLatin1Char('/')))
            return true;
    }
    return false;
}

std::optional<qint64> modifiedNs(const QString& path)
{
    struct stat st {};
    if (::stat(native(path).c_str(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
}

} // namespace DiskFacts

std::pair<qint64, qint64> DiskFacts::homeVolumeSpace()
{
    const QStorageInfo volume(Paths::homeFolder());
    if (!volume.isValid() || !volume.isReady())
        return {0, 0};
    return {std::max<qint64>(0, volume.bytesAvailable()), std::max<qint64>(0, volume.bytesTotal())};
}
