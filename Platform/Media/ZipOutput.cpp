#include "Platform/Media/ZipOutput.h"

#include "Platform/Leftovers.h"
#include "Platform/SafeMove.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;

QByteArray readLink(const QByteArray& local)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(local.constData(), target.data(), size_t(target.size()) - 1);
    return n < 0 ? QByteArray() : target.left(n);
}

} // namespace

ZipOutput::ZipOutput(const QString& folder, const QString& password)
    : m_temp(std::make_unique<Leftovers::ScratchFile>(folder + QStringLiteral("/.korvane-zip-XXXXXX")))
{
    if (!m_temp->isValid()) {
        fail(QStringLiteral("%1: %2").arg(folder, SafeMove::describe(m_temp->error())));
        return;
    }
    m_fd = m_temp->fd();
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:hdrcharset=UTF-8");
    if (!password.isEmpty()
        && (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK
            || archive_write_set_passphrase(a, password.toUtf8().constData()) != ARCHIVE_OK)) {
        archive_write_free(a);
        fail(QStringLiteral("this system's zip library cannot encrypt"));
        return;
    }
    if (archive_write_open_fd(a, m_fd) != ARCHIVE_OK) {
        const char* s = archive_error_string(a);
        fail(s ? QString::fromUtf8(s) : QStringLiteral("the zip could not be opened"));
        archive_write_free(a);
        return;
    }
    m_archive = a;
}

ZipOutput::~ZipOutput()
{
    if (m_archive)
        archive_write_free(m_archive);
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_released && m_temp && m_temp->isValid())
        QFile::remove(m_temp->path());
}

QString ZipOutput::scratchPath() const { return m_temp ? m_temp->path() : QString(); }

bool ZipOutput::add(const QString& source, const QString& entryName, bool* folder)
{
    if (folder)
        *folder = false;
    if (!m_archive)
        return false;
    struct stat st {};
    const QByteArray local = QFile::encodeName(source);
    if (::lstat(local.constData(), &st) != 0)
        return fail(QStringLiteral("“%1” can't be read: %2").arg(source, SafeMove::describe(errno)));
    const bool isDir = S_ISDIR(st.st_mode);
    if (folder)
        *folder = isDir;
    // Devices, pipes and sockets hold no content to keep.
    if (!isDir && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return true;
    Entry entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &st);
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    archive_entry_set_pathname_utf8(entry.get(),
                                    (isDir ? entryName + QLatin1Char('/') : entryName).toUtf8().constData());
    auto header = [&] {
        return archive_write_header(m_archive, entry.get()) == ARCHIVE_OK
               || fail(libraryError(QStringLiteral("the zip could not be written")));
    };
    if (S_ISLNK(st.st_mode)) {
        archive_entry_set_symlink(entry.get(), readLink(local).constData());
        archive_entry_set_size(entry.get(), 0);
        return header();
    }
    if (isDir) {
        archive_entry_set_size(entry.get(), 0);
        return header();
    }
    // Opened before its header is written, so an unreadable file leaves no
    // empty entry behind.
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("“%1” can't be read: %2").arg(source, file.errorString()));
    if (!header())
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(QStringLiteral("“%1” can't be read: %2").arg(source, file.errorString()));
        if (n == 0)
            return true;
        if (archive_write_data(m_archive, buffer.constData(), size_t(n)) != n)
            return fail(libraryError(QStringLiteral("the zip could not be written")));
    }
}

bool ZipOutput::finish()
{
    if (!m_archive)
        return false;
    bool ok = archive_write_close(m_archive) == ARCHIVE_OK
              || fail(libraryError(QStringLiteral("the zip could not be finished")));
    archive_write_free(m_archive);
    m_archive = nullptr;
    // It was made private; the zip is an ordinary file of the user's.
    ::fchmod(m_fd, 0644);
    if (::fsync(m_fd) != 0 && ok)
        ok = fail(SafeMove::describe(errno));
    ::close(m_fd);
    m_fd = -1;
    return ok;
}

bool ZipOutput::fail(const QString& message)
{
    m_error = message;
    return false;
}

QString ZipOutput::libraryError(const QString& fallback) const
{
    const char* s = m_archive ? archive_error_string(m_archive) : nullptr;
    return s ? QString::fromUtf8(s) : fallback;
}
