#include "Model/Vault/TarUnpack.h"

#include "Platform/WriteAll.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace TarUnpack {

namespace {

using KorvaneArchive::Extraction;

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString memberName(archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    QString name = raw ? QFile::decodeName(raw) : QString();
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

Extraction unpack(const QString& archivePath, const QString& destination, const KorvaneArchive::Limits& limits)
{
    Extraction result;
    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 20)
        != ARCHIVE_OK) {
        result.error = QStringLiteral("The archive could not be read.");
        return result;
    }
    QDir().mkpath(destination);
    Leftovers::ScratchFolder work(destination + QStringLiteral("/.korvane-extract-XXXXXX"));
    if (!work.isValid()) {
        result.error = QStringLiteral("The destination folder can't be written.");
        return result;
    }
    const QDir root(work.path());
    qint64 total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN) {
            result.error = QStringLiteral("The archive could not be read.");
            return result;
        }
        const QString name = memberName(entry);
        if (!KorvaneArchive::safeMemberPath(name)) {
            result.error = QStringLiteral("The archive holds a member outside its own folder (%1).").arg(name);
            return result;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            result.skipped << name;
            continue;
        }
        const QString target = root.filePath(name);
        if (type == AE_IFDIR) {
            // Only this pass made anything in the work folder, and it makes no
            // links, so every existing component is a real folder or file.
            if (!QDir().mkpath(target)) {
                result.error = QStringLiteral("The archive holds %1 twice.").arg(name);
                return result;
            }
            continue;
        }
        total += std::max<la_int64_t>(archive_entry_size(entry), 0);
        if (total > limits.maxTotalBytes) {
            result.error = QStringLiteral("The archive would unpack to more than the allowed size.");
            return result;
        }
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent)) {
            result.error = QStringLiteral("The archive holds %1 twice.").arg(QFileInfo(name).path());
            return result;
        }
        Fd out;
        out.fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (out.fd < 0) {
            result.error = errno == EEXIST ? QStringLiteral("The archive holds %1 twice.").arg(name)
                                           : QStringLiteral("The destination folder can't be written.");
            return result;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int got = ARCHIVE_OK;
        while ((got = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (!writeAllAt(out.fd, static_cast<const char*>(block), size, offset)) {
                result.error = QStringLiteral("The destination folder can't be written.");
                return result;
            }
        }
        if (got != ARCHIVE_EOF) {
            result.error = QStringLiteral("The archive could not be read.");
            return result;
        }
        // Holes at the end of a sparse member come from its size, not its data.
        if (archive_entry_size_is_set(entry) && ::ftruncate(out.fd, archive_entry_size(entry)) != 0) {
            result.error = QStringLiteral("The destination folder can't be written.");
            return result;
        }
        ::fchmod(out.fd, (archive_entry_perm(entry) & 0777) | S_IRUSR | S_IWUSR);
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(out.fd, times);
        }
    }
    KorvaneArchive::placeExtracted(work.path(), destination, result);
    if (!result.keptWorkFolder.isEmpty())
        work.setAutoRemove(false);
    result.ok = result.error.isEmpty();
    return result;
}

} // namespace TarUnpack
