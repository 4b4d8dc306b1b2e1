#include "Platform/Media/ZipWriter.h"

#include "Platform/Leftovers.h"

#include "Platform/SafeMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ZipWriter {
namespace {

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Archive = std::unique_ptr<struct archive, ArchiveFree>;
using Entry = std::unique_ptr<archive_entry, EntryFree>;

class Writer {
public:
    // `skip`: the zip being written, which must not go into itself when it
    // lies inside a folder being zipped.
    Writer(struct archive* a, const QString& skip) : m_archive(a), m_skip(skip) {}

    // Adds the item at `path` as `name`, a folder with its whole tree.
    bool add(const QString& path, const QString& name)
    {
        struct stat st {};
        const QByteArray local = QFile::encodeName(path);
        if (::lstat(local.constData(), &st) != 0)
            return fail(QStringLiteral("“%1” can't be read: %2").arg(path, SafeMove::describe(errno)));
        Entry entry(archive_entry_new());
        archive_entry_copy_stat(entry.get(), &st);
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        const bool isDir = S_ISDIR(st.st_mode);
        archive_entry_set_pathname_utf8(entry.get(), (isDir ? name + QLatin1Char('/') : name).toUtf8().constData());
        if (S_ISLNK(st.st_mode)) {
            archive_entry_set_symlink(entry.get(), readLink(local).constData());
            archive_entry_set_size(entry.get(), 0);
            return header(entry.get());
        }
        if (isDir) {
            archive_entry_set_size(entry.get(), 0);
            if (!header(entry.get()))
                return false;
            const QFileInfoList children =
                QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                         QDir::Name);
            for (const QFileInfo& child : children)
                if (child.filePath() != m_skip && !add(child.filePath(), name + QLatin1Char('/') + child.fileName()))
                    return false;
            return true;
        }
        // Devices, pipes and sockets hold no content to keep.
        if (!S_ISREG(st.st_mode))
            return true;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("“%1” can't be read: %2").arg(path, file.errorString()));
        if (!header(entry.get()))
            return false;
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n < 0)
                return fail(QStringLiteral("“%1” can't be read: %2").arg(path, file.errorString()));
            if (n == 0)
                return true;
            if (archive_write_data(m_archive, buffer.constData(), size_t(n)) != n)
                return fail(libraryError());
        }
    }

    QString error;

private:
    static QByteArray readLink(const QByteArray& local)
    {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(local.constData(), target.data(), size_t(target.size()) - 1);
        return n < 0 ? QByteArray() : target.left(n);
    }
    bool header(archive_entry* entry)
    {
        return archive_write_header(m_archive, entry) == ARCHIVE_OK || fail(libraryError());
    }
    QString libraryError() const
    {
        const char* s = archive_error_string(m_archive);
        return s ? QString::fromUtf8(s) : QStringLiteral("the zip could not be written");
    }
    bool fail(const QString& message)
    {
        error = message;
        return false;
    }

    struct archive* m_archive;
    QString m_skip;
};

// "a.zip", "a 2.zip", ... for n = 1, 2, ...; a leading dot starts no extension.
bool failed(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

std::optional<QString> write(const QStringList& items, const QString& destination, const QString& password,
                             QString* error)
{
    if (items.isEmpty()) {
        failed(error, QStringLiteral("nothing to put in the zip"));
        return std::nullopt;
    }
    const QString folder = QFileInfo(destination).absolutePath();
    // Created here and ours alone until the rename; hidden meanwhile.
    // Recorded as this run's, so a run killed meanwhile leaves nothing behind
    // for good.
    const Leftovers::ScratchFile temp(folder + QStringLiteral("/.korvane-zip-XXXXXX"));
    if (!temp.isValid()) {
        failed(error, QStringLiteral("%1: %2").arg(folder, SafeMove::describe(temp.error())));
        return std::nullopt;
    }
    const int fd = temp.fd();
    const QString tempPath = temp.path();
    auto abandon = [&](const QString& message) -> std::optional<QString> {
        QFile::remove(tempPath);
        failed(error, message);
        return std::nullopt;
    };

    bool ok = false;
    QString problem;
    {
        Archive a(archive_write_new());
        archive_write_set_format_zip(a.get());
        archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8");
        if (!password.isEmpty()
            && (archive_write_set_options(a.get(), "zip:encryption=aes256") != ARCHIVE_OK
                || archive_write_set_passphrase(a.get(), password.toUtf8().constData()) != ARCHIVE_OK)) {
            ::close(fd);
            return abandon(QStringLiteral("this system's zip library cannot encrypt"));
        }
        if (archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
            ::close(fd);
            return abandon(QString::fromUtf8(archive_error_string(a.get())));
        }
        Writer writer(a.get(), tempPath);
        QSet<QString> used;
        ok = true;
        for (const QString& item : items) {
            const QString name = QFileInfo(item).fileName();
            QString entryName = name;
            for (int n = 2; used.contains(entryName); ++n)
                entryName = SafeMove::numberedName(name, n);
            used.insert(entryName);
            if (name.isEmpty() || !writer.add(item, entryName)) {
                ok = false;
                problem = writer.error.isEmpty() ? QStringLiteral("“%1” can't be read").arg(item) : writer.error;
                break;
            }
        }
        if (archive_write_close(a.get()) != ARCHIVE_OK && ok) {
            ok = false;
            problem = QString::fromUtf8(archive_error_string(a.get()));
        }
    }
    // It was made private; the zip is an ordinary file of the user's.
    ::fchmod(fd, 0644);
    const int syncError = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (!ok)
        return abandon(problem);
    if (syncError != 0)
        return abandon(SafeMove::describe(syncError));
    int code = 0;
    if (const auto target = SafeMove::moveToFirstFree(
            tempPath, [&](int n) { return SafeMove::numberedName(destination, n); }, &code, 9999))
        return target;
    return abandon(SafeMove::describe(code));
}

} // namespace ZipWriter
