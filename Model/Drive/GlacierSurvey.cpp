#include "Model/Drive/GlacierSurvey.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GlacierSurvey {

QString hiddenReason() { return QStringLiteral("hidden; left in place"); }
QString compressedReason() { return QStringLiteral("already compressed; left in place"); }
QString undecodableReason()
{
    return QStringLiteral("its name isn't valid UTF-8 text, so it can't be archived safely; left in place");
}
QString unreadableReason(int error)
{
    return QStringLiteral("can't be read (%1); left in place").arg(QString::fromLocal8Bit(std::strerror(error)));
}
QString linkReason() { return QStringLiteral("a link, not a file; left in place"); }
QString linkInFolderReason()
{
    return QStringLiteral("a link; its folder's archive keeps the link, not the file it points to");
}
QString specialReason(bool insideFolder)
{
    return insideFolder
        ? QStringLiteral("a pipe, socket or device, not a file; not archived, it goes to the Trash with its folder")
        : QStringLiteral("a pipe, socket or device, not a file; left in place");
}
QString vanishedReason() { return QStringLiteral("changed or gone before it could be archived; left in place"); }

namespace {

QByteArray join(const QByteArray& folder, const QByteArray& name) { return folder + '/' + name; }

// The names in `folder` (without "." and ".."); false when it can't be
// listed, with errno in `error`.
bool names(const QByteArray& folder, QList<QByteArray>& out, int* error = nullptr)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        if (error)
            *error = errno;
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            out << name;
    }
    ::closedir(dir);
    return true;
}

bool decodable(const QByteArray& name, QString* decoded)
{
    *decoded = QFile::decodeName(name);
    return QFile::encodeName(*decoded) == name;
}

qint64 countBelow(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        return 1;
    QList<QByteArray> children;
    if (!names(path, children))
        return 0;
    qint64 n = 0;
    for (const QByteArray& c : children)
        n += countBelow(join(path, c));
    return n;
}

// Whether the regular file can be opened for reading; errno in `error`.
bool readable(const QByteArray& path, int* error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    ::close(fd);
    return true;
}

struct FolderWalk {
    Survey& s;
    QList<GlacierLeftOut> blocking; // files that keep the whole folder back
    const QSet<QString>* read = nullptr; // files read whole already: not opened again

    void walk(const QByteArray& abs, const QString& rel)
    {
        QList<QByteArray> children;
        int error = 0;
        if (!names(abs, children, &error)) {
            blocking << GlacierLeftOut{QFile::decodeName(abs), unreadableReason(error), 1};
            return;
        }
        for (const QByteArray& name : children) {
            const QByteArray path = join(abs, name);
            QString decoded;
            struct stat st;
            if (::lstat(path.constData(), &st) != 0) {
                blocking << GlacierLeftOut{QFile::decodeName(path), unreadableReason(errno), 1};
                continue;
            }
            if (!decodable(name, &decoded)) {
                blocking << GlacierLeftOut{QFile::decodeName(path), undecodableReason(),
                                           S_ISDIR(st.st_mode) ? countBelow(path) : 1};
                continue;
            }
            const QString childRel = rel + QLatin1Char('/') + decoded;
            if (S_ISDIR(st.st_mode)) {
                walk(path, childRel);
            } else if (S_ISREG(st.st_mode)) {
                if ((read && read->contains(childRel)) || readable(path, &error))
                    s.files << qMakePair(childRel, qint64(st.st_size));
                else
                    blocking << GlacierLeftOut{QFile::decodeName(path), unreadableReason(error), 1};
            } else if (S_ISLNK(st.st_mode)) {
                s.leftOut << GlacierLeftOut{QFile::decodeName(path), linkInFolderReason(), 1};
            } else {
                s.leftOut << GlacierLeftOut{QFile::decodeName(path), specialReason(true), 1};
            }
        }
    }
};

} // namespace

qsizetype entryCount(const QString& folder)
{
    QList<QByteArray> children;
    return names(QFile::encodeName(folder), children) ? children.size() : 0;
}

qint64 fileCountBelow(const QString& path) { return countBelow(QFile::encodeName(path)); }

bool children(const QString& folder, QList<Child>& out)
{
    const QByteArray base = QFile::encodeName(folder);
    QList<QByteArray> list;
    if (!names(base, list))
        return false;
    for (const QByteArray& name : list) {
        Child c;
        c.decodable = decodable(name, &c.name);
        struct stat st;
        if (::lstat(join(base, name).constData(), &st) == 0) {
            c.folder = S_ISDIR(st.st_mode);
            c.size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
        }
        out << c;
    }
    return true;
}

Survey survey(const GlacierUnit& unit, const Survey* before)
{
    Survey s;
    QSet<QString> read;
    if (before)
        for (const auto& f : before->files)
            read.insert(f.first);
    const QByteArray parent = QFile::encodeName(unit.parentPath);
    struct stat st;
    const bool folderUnit = unit.names.size() == 1
        && ::lstat(join(parent, QFile::encodeName(unit.names.first())).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folderUnit) {
        const QString name = unit.names.first();
        FolderWalk w{s, {}, before ? &read : nullptr};
        w.walk(join(parent, QFile::encodeName(name)), name);
        if (w.blocking.isEmpty()) {
            s.names = {name};
            return s;
        }
        // All or nothing: the folder goes to the Trash whole, so it is
        // archived only when every file in it can be.
        const qint64 kept = s.files.size();
        s.files.clear();
        s.leftOut = w.blocking + s.leftOut;
        s.blocked = QStringLiteral("kept whole: it holds %1 that can't be archived (named here)")
                        .arg(w.blocking.size() == 1 ? QStringLiteral("1 file")
                                                     : QStringLiteral("%1 files").arg(w.blocking.size()));
        if (kept > 0)
            s.leftOut << GlacierLeftOut{unit.parentPath + QLatin1Char('/') + name, s.blocked, kept};
        return s;
    }
    // Loose files: each is its own item, so the ones that can't be archived
    // simply stay where they are.
    for (const QString& name : unit.names) {
        const QByteArray path = join(parent, QFile::encodeName(name));
        const QString shown = unit.parentPath + QLatin1Char('/') + name;
        int error = 0;
        if (::lstat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
            s.leftOut << GlacierLeftOut{shown, vanishedReason(), 1};
        else if (S_ISLNK(st.st_mode))
            s.leftOut << GlacierLeftOut{shown, linkReason(), 1};
        else if (!S_ISREG(st.st_mode))
            s.leftOut << GlacierLeftOut{shown, specialReason(false), 1};
        else if (!read.contains(name) && !readable(path, &error))
            s.leftOut << GlacierLeftOut{shown, unreadableReason(error), 1};
        else {
            s.names << name;
            s.files << qMakePair(name, qint64(st.st_size));
        }
    }
    return s;
}

} // namespace GlacierSurvey
