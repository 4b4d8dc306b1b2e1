#include "Model/Drive/TarStream.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace TarStream {

namespace {

constexpr size_t kBlock = 512;
constexpr size_t kRecord = 20 * kBlock; // tar's default blocking factor
constexpr size_t kNameField = 100;
constexpr size_t kBuffer = size_t(1) << 20;

// User and group names as tar looks them up, once per id and process.
QByteArray ownerName(bool group, quint64 id)
{
    static std::mutex lock;
    static QHash<quint64, QByteArray> users;
    static QHash<quint64, QByteArray> groups;
    const std::lock_guard<std::mutex> hold(lock);
    QHash<quint64, QByteArray>& cache = group ? groups : users;
    const auto it = cache.constFind(id);
    if (it != cache.constEnd())
        return it.value();
    QByteArray name;
    std::vector<char> buffer(16384);
    if (group) {
        struct group g;
        struct group* found = nullptr;
        if (::getgrgid_r(gid_t(id), &g, buffer.data(), buffer.size(), &found) == 0 && found)
            name = found->gr_name;
    } else {
        struct passwd p;
        struct passwd* found = nullptr;
        if (::getpwuid_r(uid_t(id), &p, buffer.data(), buffer.size(), &found) == 0 && found)
            name = found->pw_name;
    }
    cache.insert(id, name);
    return name;
}

// A number in a header field as GNU tar writes it: octal digits and a NUL
// while they fit, else base 256 with the top bit set (0xff for a negative).
void number(char* field, size_t size, qint64 value)
{
    const bool negative = value < 0;
    const size_t digits = size - 1;
    if (!negative && quint64(value) < (quint64(1) << (digits * 3))) {
        field[size - 1] = '\0';
        quint64 v = quint64(value);
        for (size_t i = size - 1; i-- > 0;) {
            field[i] = char('0' + (v & 7));
            v >>= 3;
        }
        return;
    }
    quint64 v = quint64(value);
    for (size_t i = size; i-- > 1;) {
        field[i] = char(v & 0xff);
        v >>= 8;
    }
    field[0] = negative ? char(0xff) : char(0x80);
}

void text(char* field, size_t size, const QByteArray& value, bool terminated)
{
    const size_t n = qMin(size_t(value.size()), terminated ? size - 1 : size);
    std::memcpy(field, value.constData(), n);
}

// The stream buffer of each thread, kept from one archive to the next. A
// megabyte of its own for every archive would be mapped, faulted in page by
// page and unmapped again each time (the application keeps freed heap, which
// also keeps glibc from serving blocks this large from the heap), and a run
// of Glacier writes thousands of small archives. A writer started while the
// thread's buffer is taken (a sink that writes another stream) gets one of
// its own.
class BufferLease {
public:
    BufferLease()
    {
        Slot& slot = threadSlot();
        if (!slot.taken) {
            slot.taken = true;
            m_slot = &slot;
            m_buffer = &slot.buffer;
        } else {
            m_buffer = &m_own;
        }
        if (m_buffer->size() != kBuffer)
            m_buffer->resize(kBuffer);
    }
    ~BufferLease()
    {
        if (m_slot)
            m_slot->taken = false;
    }
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;
    std::vector<char>& buffer() { return *m_buffer; }

private:
    struct Slot {
        std::vector<char> buffer;
        bool taken = false;
    };
    static Slot& threadSlot()
    {
        thread_local Slot slot;
        return slot;
    }
    Slot* m_slot = nullptr;
    std::vector<char>* m_buffer = nullptr;
    std::vector<char> m_own;
};

class Writer {
public:
    explicit Writer(const Sink& sink) : m_sink(sink), m_buffer(m_lease.buffer()) {}

    bool failed() const { return m_failed; }
    QList<Written> files;

    // One item at `path`, stored as `name`, and what is below it.
    void item(const QByteArray& path, const QByteArray& name)
    {
        struct stat st;
        if (m_failed)
            return;
        if (::lstat(path.constData(), &st) != 0) {
            m_failed = true;
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<QByteArray> children;
            DIR* dir = ::opendir(path.constData());
            if (!dir) {
                m_failed = true;
                return;
            }
            while (const dirent* e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    children.emplace_back(e->d_name);
            }
            ::closedir(dir);
            header(name + '/', st, '5', 0, {});
            for (const QByteArray& child : children)
                item(path + '/' + child, name + '/' + child);
        } else if (S_ISREG(st.st_mode)) {
            file(path, name);
        } else if (S_ISLNK(st.st_mode)) {
            QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
            const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
            if (n < 0 || n >= target.size()) {
                m_failed = true;
                return;
            }
            target.truncate(n);
            header(name, st, '2', 0, target);
        } else if (S_ISFIFO(st.st_mode)) {
            header(name, st, '6', 0, {});
        } else if (S_ISCHR(st.st_mode)) {
            header(name, st, '3', 0, {});
        } else if (S_ISBLK(st.st_mode)) {
            header(name, st, '4', 0, {});
        }
        // Sockets are left out, as tar leaves them out.
    }

    // The two zero blocks that end the stream, padded to whole records.
    void end()
    {
        if (m_failed)
            return;
        m_total += 2 * kBlock;
        const size_t pad = (kRecord - m_total % kRecord) % kRecord;
        zeros(2 * kBlock + pad);
        m_total += pad;
        flush();
    }

private:
    void file(const QByteArray& path, const QByteArray& name)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st;
        if (fd < 0) {
            m_failed = true;
            return;
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            m_failed = true;
            return;
        }
        header(name, st, '0', qint64(st.st_size), {});
        qint64 left = qint64(st.st_size);
        while (left > 0 && !m_failed) {
            if (m_used == m_buffer.size())
                flush();
            const size_t room = qMin<qint64>(left, qint64(m_buffer.size() - m_used));
            const ssize_t n = ::read(fd, m_buffer.data() + m_used, room);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true; // an error, or the file shrank
                break;
            }
            m_used += size_t(n);
            left -= n;
        }
        struct stat after;
        if (!m_failed
            && (::fstat(fd, &after) != 0 || after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec
                || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec || after.st_ctim.tv_sec != st.st_ctim.tv_sec
                || after.st_ctim.tv_nsec != st.st_ctim.tv_nsec))
            m_failed = true; // changed while it was read
        ::close(fd);
        if (m_failed)
            return;
        const size_t pad = (kBlock - size_t(st.st_size) % kBlock) % kBlock;
        zeros(pad);
        m_total += size_t(st.st_size) + pad;
        files << Written{QFile::decodeName(name), qint64(st.st_size)};
    }

    // "././@LongLink" and its text, for a name or link target past 100 bytes.
    void longLink(const QByteArray& value, char type)
    {
        char h[kBlock] = {};
        text(h, kNameField, "././@LongLink", false);
        number(h + 100, 8, 0644);
        number(h + 108, 8, 0);
        number(h + 116, 8, 0);
        number(h + 124, 12, value.size() + 1);
        number(h + 136, 12, 0);
        h[156] = type;
        text(h + 265, 32, ownerName(false, 0), true);
        text(h + 297, 32, ownerName(true, 0), true);
        finish(h);
        const size_t size = size_t(value.size()) + 1;
        const size_t padded = (size + kBlock - 1) / kBlock * kBlock;
        put(value.constData(), size_t(value.size()));
        zeros(padded - size_t(value.size()));
        m_total += padded;
    }

    void header(const QByteArray& name, const struct stat& st, char type, qint64 size, const QByteArray& link)
    {
        if (link.size() > qsizetype(kNameField))
            longLink(link, 'K');
        if (name.size() > qsizetype(kNameField))
            longLink(name, 'L');
        char h[kBlock] = {};
        text(h, kNameField, name, false);
        number(h + 100, 8, st.st_mode & 07777);
        number(h + 108, 8, qint64(st.st_uid));
        number(h + 116, 8, qint64(st.st_gid));
        number(h + 124, 12, size);
        number(h + 136, 12, qint64(st.st_mtim.tv_sec));
        h[156] = type;
        text(h + 157, kNameField, link, false);
        text(h + 265, 32, ownerName(false, st.st_uid), true);
        text(h + 297, 32, ownerName(true, st.st_gid), true);
        if (type == '3' || type == '4') {
            number(h + 329, 8, qint64(major(st.st_rdev)));
            number(h + 337, 8, qint64(minor(st.st_rdev)));
        }
        finish(h);
    }

    // The magic, the checksum (taken with its own field as spaces), and out.
    void finish(char* h)
    {
        std::memcpy(h + 257, "ustar  ", 8); // with its NUL: GNU's magic and version
        std::memset(h + 148, ' ', 8);
        quint32 sum = 0;
        for (size_t i = 0; i < kBlock; ++i)
            sum += static_cast<unsigned char>(h[i]);
        number(h + 148, 7, sum);
        put(h, kBlock);
        m_total += kBlock;
    }

    void put(const char* data, size_t size)
    {
        while (size > 0 && !m_failed) {
            if (m_used == m_buffer.size())
                flush();
            const size_t k = qMin(size, m_buffer.size() - m_used);
            std::memcpy(m_buffer.data() + m_used, data, k);
            m_used += k;
            data += k;
            size -= k;
        }
    }

    void zeros(size_t size)
    {
        while (size > 0 && !m_failed) {
            if (m_used == m_buffer.size())
                flush();
            const size_t k = qMin(size, m_buffer.size() - m_used);
            std::memset(m_buffer.data() + m_used, 0, k);
            m_used += k;
            size -= k;
        }
    }

    void flush()
    {
        if (m_used > 0 && !m_failed && !m_sink(m_buffer.data(), m_used))
            m_failed = true;
        m_used = 0;
    }

    const Sink& m_sink;
    BufferLease m_lease;
    std::vector<char>& m_buffer;
    size_t m_used = 0;
    size_t m_total = 0; // bytes of the stream so far, for the record padding
    bool m_failed = false;
};

} // namespace

Result write(const QString& parent, const QStringList& names, const Sink& sink)
{
    Result result;
    if (names.isEmpty())
        return result;
    Writer w(sink);
    const QByteArray base = QFile::encodeName(parent);
    for (const QString& name : names) {
        const QByteArray bytes = QFile::encodeName(name);
        w.item(base + '/' + bytes, bytes);
    }
    w.end();
    result.ok = !w.failed();
    result.files = std::move(w.files);
    return result;
}

} // namespace TarStream
