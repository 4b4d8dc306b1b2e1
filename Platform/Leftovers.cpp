#include "Platform/Leftovers.h"

#include "Platform/FileIdentity.h"
#include "Platform/Paths.h"
#include "Platform/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Leftovers {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QByteArray readSmall(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(1 << 16);
}

QByteArray bootId() { return readSmall("/proc/sys/kernel/random/boot_id").trimmed(); }

// Field 22 of /proc/<pid>/stat; 0 when it cannot be read. The name in
// parentheses may hold spaces and parentheses itself, so fields are counted
// from the last ')'.
quint64 startTimeOf(qint64 pid)
{
    const QByteArray stat = readSmall("/proc/" + QByteArray::number(pid) + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

// Names Korvane gives its temporaries.
bool korvaneName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(QLatin1String(".korvane-")) || name.startsWith(QLatin1String("korvane-"));
}

QString randomPart(int length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return out;
}

struct Record {
    Owner owner;
    QString path;
    bool hasIdentity = false;
    quint64 device = 0;
    quint64 inode = 0;
    // What tells the temporary from a later item that got the same inode
    // number at the same path: its birth time, or where the file system
    // keeps none, the mark it was given (the record's name in an extended
    // attribute). A record with neither proves nothing.
    qint64 born = 0;
    QByteArray mark;
};

// The extended attribute that marks a temporary as the one its record names.
constexpr const char* kMarkAttribute = "user.korvane.temporary";

QByteArray markOf(const QByteArray& path)
{
    char value[256];
    const ssize_t n = ::lgetxattr(path.constData(), kMarkAttribute, value, sizeof value);
    return n > 0 ? QByteArray(value, n) : QByteArray();
}

std::optional<Record> parse(const QByteArray& text)
{
    Record r;
    bool owner = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("owner=")) {
            const QList<QByteArray> f = line.mid(6).split(' ');
            if (f.size() != 3)
                return std::nullopt;
            r.owner = {f[0].toLongLong(), f[1].toULongLong(), f[2]};
            owner = r.owner.pid > 0;
        } else if (line.startsWith("path=")) {
            r.path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
        } else if (line.startsWith("id=")) {
            const QList<QByteArray> f = line.mid(3).split(' ');
            if (f.size() == 2) {
                r.hasIdentity = true;
                r.device = f[0].toULongLong();
                r.inode = f[1].toULongLong();
            }
        } else if (line.startsWith("born=")) {
            r.born = line.mid(5).toLongLong();
        } else if (line.startsWith("mark=")) {
            r.mark = line.mid(5);
        }
    }
    if (!owner || r.path.isEmpty() || !QDir::isAbsolutePath(r.path))
        return std::nullopt;
    return r;
}

bool removeTree(const QString& path)
{
    std::error_code ec;
    // remove_all removes links themselves, never what they point to.
    fs::remove_all(native(path).toStdString(), ec);
    struct stat st {};
    return ::lstat(native(path).constData(), &st) != 0;
}

// Whether what stands at the record's path is the temporary it names: the
// same device and inode, and the same birth time or mark.
bool sameItem(const Record& r, const struct stat& st)
{
    if (quint64(st.st_dev) != r.device || quint64(st.st_ino) != r.inode)
        return false;
    const QByteArray path = native(r.path);
    if (r.born != 0) {
        const std::optional<FileIdentity::Identity> id = FileIdentity::of(path);
        return id && id->birthNs == r.born;
    }
    return !r.mark.isEmpty() && markOf(path) == r.mark;
}

// Whether the temporary's folder is missing, or lies on another device than
// the temporary did: the place it was made is not mounted now.
bool onAbsentDrive(const Record& r)
{
    struct stat parent {};
    if (::lstat(native(QFileInfo(r.path).path()).constData(), &parent) != 0)
        return true;
    return r.hasIdentity && quint64(parent.st_dev) != r.device;
}

} // namespace

Owner self()
{
    static const Owner me{qint64(::getpid()), startTimeOf(::getpid()), bootId()};
    return me;
}

Owner running(qint64 pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return {};
    return {pid, startTimeOf(pid), bootId()};
}

bool alive(const Owner& owner)
{
    if (owner.pid <= 0)
        return false;
    if (!owner.bootId.isEmpty() && owner.bootId != bootId())
        return false; // a run of an earlier boot
    if (::kill(pid_t(owner.pid), 0) != 0 && errno != EPERM)
        return false;
    const quint64 now = startTimeOf(owner.pid);
    // Unreadable: it cannot be shown to be another process, so it counts as running.
    return now == 0 || owner.startTime == 0 || now == owner.startTime;
}

QString recordFolder() { return Paths::dataFolder() + QStringLiteral("/Temporaries"); }

Claim::Claim(const QString& path) : m_path(path)
{
    const QString folder = recordFolder();
    if (!Paths::makePrivateFolder(folder))
        return;
    const Owner me = self();
    const QByteArray text = "owner=" + QByteArray::number(me.pid) + ' ' + QByteArray::number(me.startTime) + ' '
        + me.bootId + "\npath=" + native(path).toPercentEncoding("/") + '\n';
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString record = folder + QLatin1Char('/') + QString::number(me.pid) + QLatin1Char('-') + randomPart(12);
        const int fd = ::open(native(record).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        const bool ok = writeAll(fd, text.constData(), size_t(text.size()));
        ::close(fd);
        if (ok)
            m_record = record;
        else
            ::unlink(native(record).constData());
        return;
    }
}

Claim::~Claim() { drop(); }

Claim::Claim(Claim&& other) noexcept : m_record(std::move(other.m_record)), m_path(std::move(other.m_path))
{
    other.m_record.clear();
}

Claim& Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        drop();
        m_record = std::move(other.m_record);
        m_path = std::move(other.m_path);
        other.m_record.clear();
    }
    return *this;
}

void Claim::created()
{
    struct stat st {};
    if (m_record.isEmpty() || ::lstat(native(m_path).constData(), &st) != 0)
        return;
    const std::optional<FileIdentity::Identity> id = FileIdentity::of(native(m_path));
    QByteArray proof;
    if (id && id->birthNs != 0) {
        proof = "born=" + QByteArray::number(id->birthNs) + '\n';
    } else {
        const QByteArray mark = QFile::encodeName(QFileInfo(m_record).fileName());
        if (::lsetxattr(native(m_path).constData(), kMarkAttribute, mark.constData(), size_t(mark.size()), 0) == 0)
            proof = "mark=" + mark + '\n';
    }
    const int fd = ::open(native(m_record).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    const QByteArray line = proof + "id=" + QByteArray::number(quint64(st.st_dev)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + '\n';
    writeAll(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

void Claim::drop()
{
    if (!m_record.isEmpty())
        ::unlink(native(m_record).constData());
    m_record.clear();
}

Claim claimExisting(const QString& path)
{
    Claim c(path);
    c.created();
    return c;
}

QString uniquePath(const QString& templatePath)
{
    QString out = templatePath;
    const qsizetype at = out.lastIndexOf(QLatin1String("XXXXXX"));
    if (at < 0 || out.indexOf(QLatin1Char('/'), at) >= 0)
        return out + QLatin1Char('-') + randomPart(12);
    return out.replace(at, 6, randomPart(12));
}

ScratchFolder::ScratchFolder() : ScratchFolder(QDir::tempPath() + QStringLiteral("/korvane-work-XXXXXX")) {}

ScratchFolder::ScratchFolder(const QString& templatePath)
{
    const QString absolute = QDir::isAbsolutePath(templatePath) ? templatePath
                                                                : QDir::current().absoluteFilePath(templatePath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = uniquePath(absolute);
        Claim claim(path);
        if (::mkdir(native(path).constData(), 0700) == 0) {
            claim.created();
            m_claim = std::move(claim);
            m_path = path;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ScratchFolder::~ScratchFolder()
{
    if (m_autoRemove && !m_path.isEmpty())
        removeTree(m_path);
}

bool ScratchFolder::remove()
{
    if (m_path.isEmpty())
        return true;
    const bool gone = removeTree(m_path);
    if (gone) {
        m_claim.drop();
        m_path.clear();
    }
    return gone;
}

ScratchFile::ScratchFile(const QString& templatePath)
{
    const QString absolute = QDir::isAbsolutePath(templatePath) ? templatePath
                                                                : QDir::current().absoluteFilePath(templatePath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = uniquePath(absolute);
        Claim claim(path);
        const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            claim.created();
            m_claim = std::move(claim);
            m_fd = fd;
            m_path = path;
            return;
        }
        m_error = errno;
        if (errno != EEXIST)
            return;
    }
}

SweepReport sweep()
{
    SweepReport report;
    const QDir folder(recordFolder());
    const uid_t me = ::getuid();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString recordPath = folder.filePath(name);
        struct stat recordStat {};
        if (::lstat(native(recordPath).constData(), &recordStat) != 0 || !S_ISREG(recordStat.st_mode))
            continue;
        const std::optional<Record> r = parse(readSmall(native(recordPath)));
        if (!r) {
            // Unreadable: only once its writer must long be done with it.
            if (recordStat.st_mtime < ::time(nullptr) - 24 * 3600)
                ::unlink(native(recordPath).constData());
            continue;
        }
        if (alive(r->owner))
            continue;
        struct stat st {};
        if (::lstat(native(r->path).constData(), &st) == 0) {
            const bool ours = korvaneName(r->path) && st.st_uid == me && (!r->hasIdentity || sameItem(*r, st));
            if (ours && removeTree(r->path))
                report.removed << r->path;
            else
                report.kept << r->path;
        } else if (onAbsentDrive(*r)) {
            // Its folder is not there: the drive it was made on may only be
            // unplugged, so the record waits for it to come back.
            report.waiting << r->path;
            continue;
        }
        ::unlink(native(recordPath).constData());
    }
    return report;
}

} // namespace Leftovers
