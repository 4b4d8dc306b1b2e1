#include "Model/Engines/ToolAccess.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"
#include "Platform/SensitivePaths.h"
#include "Platform/ServedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An O_PATH descriptor of the file a name leads to now (links followed),
// closed with this object.
class Place {
public:
    explicit Place(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (!p.isEmpty())
            m_fd = ::open(p.constData(), O_PATH | O_CLOEXEC);
    }
    ~Place()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    int fd() const { return m_fd; }
    QByteArray procEntry() const { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd); }
    // Whether its real path is `real`, and it is a regular file when `regular`.
    bool isAt(const QString& real, bool regular) const
    {
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || (regular && !S_ISREG(st.st_mode)))
            return false;
        char buf[PATH_MAX];
        const QByteArray entry = procEntry();
        const ssize_t n = ::readlink(entry.constData(), buf, sizeof buf);
        return n > 0 && size_t(n) < sizeof buf && QFile::decodeName(QByteArray(buf, qsizetype(n))) == real;
    }

private:
    int m_fd = -1;
};

} // namespace

ToolAccess::ToolAccess(SQLiteStore& store, std::function<QStringList()> roots)
    : m_store(store), m_roots(std::move(roots))
{
}

QString ToolAccess::refusal(const QString& path)
{
    return path + QStringLiteral(" is not accessible: only indexed files in your chosen sources can be read.");
}

QString ToolAccess::hardLinkRefusal(const QString& path)
{
    return path
        + QStringLiteral(" is not accessible: the file has other names (hard links), so it is not read from a shared "
                         "folder.");
}

std::optional<QString> ToolAccess::readGranted(const QString& realPath, const QString& ext, const Extractor& extract)
{
    if (!extract || realPath.isEmpty() || !QDir::isAbsolutePath(realPath))
        return std::nullopt;
    // The read gate, with the file's own folder as where its share starts: a
    // real path holds no link, so one put in its place since is not followed,
    // and the file is judged as one reached through a folder.
    const QString clean = QDir::cleanPath(realPath);
    const ReadGate::Opened file =
        ReadGate::open(clean, {true, true, QFileInfo(clean).absolutePath()}, ReadGate::Want::content);
    if (!file.allowed())
        return std::nullopt;
    return extract(file.procPath(), ext);
}

std::optional<ToolAccess::Granted> ToolAccess::readable(const QString& path, QString* refusalText) const
{
    if (refusalText)
        *refusalText = refusal(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString given = QDir::cleanPath(path);
    const QString real = QFileInfo(given).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt; // missing, or a dangling link
    if (SensitivePaths::isSensitive(given) || SensitivePaths::isSensitiveText(real))
        return std::nullopt;
    // Both the path as given and the file it leads to must be inside one
    // chosen source (whose own links are resolved the same way).
    const QStringList roots = m_roots ? m_roots() : QStringList();
    const bool inside = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        if (root.isEmpty() || !QDir::isAbsolutePath(root))
            return false;
        const QString cleanRoot = QDir::cleanPath(root);
        const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
        return FolderScope::contains(cleanRoot, given) && !realRoot.isEmpty() && FolderScope::contains(realRoot, real);
    });
    if (!inside)
        return std::nullopt;
    std::optional<ScannedFile> row = m_store.fileRow(given);
    if (!row && real != given)
        row = m_store.fileRow(real);
    if (!row)
        return std::nullopt;
    // The file itself: still the one resolved above, and neither a second
    // name of a file in a sensitive place nor one of a file elsewhere.
    const Place place(real);
    if (!place.isAt(real, false))
        return std::nullopt;
    switch (ServedFile::judge(place.fd(), true)) {
    case ServedFile::Verdict::allowed:
        break;
    case ServedFile::Verdict::sensitive:
        return std::nullopt;
    case ServedFile::Verdict::hardLinked:
        if (refusalText)
            *refusalText = hardLinkRefusal(path);
        return std::nullopt;
    }
    return Granted{*row, real};
}

std::optional<ToolAccess::OpenedGrant> ToolAccess::openReadable(const QString& path, QString* refusalText) const
{
    std::optional<Granted> granted = readable(path, refusalText);
    if (!granted)
        return std::nullopt;
    if (refusalText)
        *refusalText = refusal(path);
    const QString given = QDir::cleanPath(path);
    QString root;
    const QStringList roots = m_roots ? m_roots() : QStringList();
    for (const QString& r : roots) {
        const QString clean = QDir::cleanPath(r);
        if (!r.isEmpty() && QDir::isAbsolutePath(r) && FolderScope::contains(clean, given)
            && (root.isEmpty() || clean.size() < root.size()))
            root = clean;
    }
    ReadGate::Opened file = ReadGate::open(given, {true, true, root}, ReadGate::Want::content);
    if (!file.allowed()) {
        if (file.outcome() == ReadGate::Outcome::hardLinked && refusalText)
            *refusalText = hardLinkRefusal(path);
        return std::nullopt;
    }
    return OpenedGrant{std::move(*granted), std::move(file)};
}
