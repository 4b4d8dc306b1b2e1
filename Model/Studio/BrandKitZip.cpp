#include "Model/Studio/BrandKitZip.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

namespace BrandKitZip {

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// A member name that stays below the destination: relative, not empty, and
// without "." or ".." components.
bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

} // namespace

bool unpack(const QString& zip, const QString& destination, const BrandKitStore::ZipLimits& limits)
{
    QDir().mkpath(destination);
    const QString root = QDir(destination).canonicalPath();
    if (root.isEmpty())
        return false;

    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(zip).constData(), 1 << 16) != ARCHIVE_OK)
        return false;

    std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    // The member names are checked below and then placed under the absolute
    // destination path, so the writer's own refusal of absolute paths cannot
    // apply; it still refuses ".." and following links on the way.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                     | ARCHIVE_EXTRACT_NO_OVERWRITE);

    qsizetype entries = 0;
    qint64 written = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            return true;
        if (next < ARCHIVE_WARN)
            return false;
        if (++entries > limits.maxEntries)
            return false;
        const char* raw = archive_entry_pathname(entry);
        QString name = raw ? QFile::decodeName(raw) : QString();
        if (!safeName(name))
            return false;
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            continue;
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        archive_entry_set_pathname(entry, QFile::encodeName(root + QLatin1Char('/') + name).constData());
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0700 : 0600);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            continue; // a member written twice keeps its first copy
        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int got = ARCHIVE_OK;
            while ((got = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                written += qint64(size);
                if (written > limits.maxTotalBytes)
                    return false;
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_OK)
                    return false;
            }
            if (got != ARCHIVE_EOF)
                return false;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return false;
    }
}

} // namespace BrandKitZip
