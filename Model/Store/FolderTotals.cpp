#include "Model/Store/FolderTotals.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kEverythingRecent = std::numeric_limits<qint64>::min();

} // namespace

int FolderTotals::folderFor(std::string_view path)
{
    if (m_lastFolder >= 0 && m_folders[size_t(m_lastFolder)].path == path)
        return m_lastFolder;
    const auto it = m_index.find(path);
    if (it != m_index.end())
        return m_lastFolder = it->second;
    // Its parent first, so that every folder comes after its parent.
    int parent = -1;
    if (!path.empty()) {
        const size_t slash = path.rfind('/');
        parent = folderFor(path.substr(0, slash == std::string_view::npos ? 0 : slash));
    }
    const int id = int(m_folders.size());
    std::string key(path);
    Folder f;
    f.path = key;
    f.parent = parent;
    m_folders.push_back(std::move(f));
    if (parent >= 0)
        m_folders[size_t(parent)].subfolders.push_back(id);
    m_index.emplace(std::move(key), id);
    return m_lastFolder = id;
}

void FolderTotals::reserve(qsizetype files)
{
    if (files <= 0)
        return;
    m_files.reserve(size_t(files));
    m_names.reserve(size_t(files) * 24); // names run about 20 bytes
}

void FolderTotals::addFile(std::string_view path, qint64 size, qint64 modified)
{
    if (path.empty() || path.front() != '/')
        return;
    const size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    File f;
    f.folder = folderFor(path.substr(0, slash));
    f.nameOffset = quint32(m_names.size());
    f.nameLength = quint32(name.size());
    f.size = size;
    f.modified = modified;
    m_names.append(name);
    Folder& folder = m_folders[size_t(f.folder)];
    folder.directFiles += 1;
    folder.bytes += size;
    folder.files += 1;
    m_files.push_back(f);
}

void FolderTotals::append(FolderTotals&& later)
{
    // Folders were made parents first, each at its first file; making them
    // here in that order makes them as one pass over both slices' rows would.
    std::vector<int> idOf(later.m_folders.size());
    for (size_t i = 0; i < later.m_folders.size(); ++i) {
        const Folder& from = later.m_folders[i];
        const int id = folderFor(from.path);
        idOf[i] = id;
        Folder& into = m_folders[size_t(id)];
        into.directFiles += from.directFiles;
        into.bytes += from.bytes; // a folder's own files only, until finish
        into.files += from.files;
    }
    const quint32 namesAt = quint32(m_names.size());
    m_names.append(later.m_names);
    for (File f : later.m_files) {
        f.folder = idOf[size_t(f.folder)];
        f.nameOffset += namesAt;
        m_files.push_back(f);
    }
    later = FolderTotals();
}

void FolderTotals::finish()
{
    // Each folder's files in one array, folder by folder, in the order they
    // came (one counting pass instead of a small list grown per folder).
    qsizetype at = 0;
    for (Folder& f : m_folders) {
        f.filesAt = at;
        at += f.directFiles;
    }
    m_folderFiles.assign(size_t(at), 0);
    {
        std::vector<qsizetype> next(m_folders.size());
        for (size_t i = 0; i < m_folders.size(); ++i)
            next[i] = m_folders[i].filesAt;
        for (size_t i = 0; i < m_files.size(); ++i)
            m_folderFiles[size_t(next[size_t(m_files[i].folder)]++)] = int(i);
    }
    // Children come after their parents: one pass from the back sums each
    // folder into its parent once its own subfolders are in it.
    for (size_t i = m_folders.size(); i-- > 0;) {
        Folder& f = m_folders[i];
        f.recent = f.bytes;
        if (f.parent >= 0) {
            Folder& parent = m_folders[size_t(f.parent)];
            parent.bytes += f.bytes;
            parent.files += f.files;
        }
    }
    m_recentSince = kEverythingRecent;
}

void FolderTotals::addRecent(const File& f, qint64 sign)
{
    for (int id = f.folder; id >= 0; id = m_folders[size_t(id)].parent)
        m_folders[size_t(id)].recent += sign * f.size;
}

void FolderTotals::moveRecentTo(qint64 recentSince)
{
    if (recentSince == m_recentSince)
        return;
    // The first cut-off: one pass over the files sums it.
    if (m_recentSince == kEverythingRecent) {
        sumRecent(recentSince);
        return;
    }
    // Then the files modified between the two cut-offs change sides, found
    // in one pass over the files (a few milliseconds at a million). Keeping
    // the files in order of modification instead would cost a sort of every
    // file the first time the cut-off moves, in the middle of the first
    // folders a screen opens.
    const bool later = recentSince > m_recentSince;
    const qint64 from = later ? m_recentSince : recentSince;
    const qint64 to = later ? recentSince : m_recentSince;
    for (const File& file : m_files)
        if (file.modified >= from && file.modified < to)
            addRecent(file, later ? -1 : 1);
    m_recentSince = recentSince;
}

void FolderTotals::sumRecent(qint64 recentSince)
{
    for (Folder& f : m_folders)
        f.recent = 0;
    for (const File& file : m_files)
        if (file.modified >= recentSince)
            m_folders[size_t(file.folder)].recent += file.size;
    for (size_t i = m_folders.size(); i-- > 0;)
        if (m_folders[i].parent >= 0)
            m_folders[size_t(m_folders[i].parent)].recent += m_folders[i].recent;
    m_recentSince = recentSince;
}

bool FolderTotals::holdsFiles(std::string_view folder) const
{
    // A folder is made only for a file at or below it.
    return m_index.find(folder) != m_index.end();
}

qsizetype FolderTotals::entriesIn(std::string_view folder) const
{
    const auto it = m_index.find(folder);
    if (it == m_index.end())
        return 0;
    const Folder& f = m_folders[size_t(it->second)];
    return qsizetype(f.subfolders.size()) + f.directFiles;
}

std::string_view FolderTotals::folderName(const Folder& f) const
{
    const size_t slash = f.path.rfind('/');
    return std::string_view(f.path).substr(slash == std::string::npos ? 0 : slash + 1);
}

QList<DirChild> FolderTotals::children(const QString& folder, int limit, qint64 recentSince)
{
    moveRecentTo(recentSince);
    return childrenFor(folder, limit);
}

QList<DirChild> FolderTotals::childrenFor(const QString& folder, int limit) const
{
    QList<DirChild> out;
    const auto it = m_index.find(folder.toStdString());
    if (it == m_index.end() || limit <= 0)
        return out;
    const qint64 recentSince = m_recentSince;
    const Folder& f = m_folders[size_t(it->second)];
    const QString prefix = folder + QLatin1Char('/');

    struct Entry {
        std::string_view name;
        qint64 bytes, files, recent;
        bool isDir;
    };
    std::vector<Entry> entries;
    entries.reserve(f.subfolders.size() + size_t(f.directFiles));
    std::unordered_map<std::string_view, size_t> byName; // only when a file and a folder could share a name
    for (int sub : f.subfolders) {
        const Folder& s = m_folders[size_t(sub)];
        entries.push_back({folderName(s), s.bytes, s.files, s.recent, true});
    }
    const bool mixed = !f.subfolders.empty() && f.directFiles > 0;
    if (mixed)
        for (size_t i = 0; i < entries.size(); ++i)
            byName.emplace(entries[i].name, i);
    for (qsizetype k = f.filesAt; k < f.filesAt + f.directFiles; ++k) {
        const File& file = m_files[size_t(m_folderFiles[size_t(k)])];
        const qint64 recent = file.modified >= recentSince ? file.size : 0;
        const std::string_view name = nameOf(file);
        // A file row at a path that also has rows below it is summed into that folder.
        if (mixed) {
            const auto same = byName.find(name);
            if (same != byName.end()) {
                Entry& e = entries[same->second];
                e.bytes += file.size;
                e.files += 1;
                e.recent += recent;
                continue;
            }
        }
        entries.push_back({name, file.size, 1, recent, false});
    }
    const auto larger = [](const Entry& a, const Entry& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return a.name < b.name;
    };
    const size_t keep = std::min(entries.size(), size_t(limit));
    std::partial_sort(entries.begin(), entries.begin() + qsizetype(keep), entries.end(), larger);
    out.reserve(qsizetype(keep));
    // Every row's path, each ended by a zero, in one buffer; a row's name is
    // the end of its path. The rows' texts are views into it, so a folder of
    // a thousand rows costs one allocation instead of two thousand (and a row
    // kept on its own keeps its folder's buffer).
    qsizetype room = 0;
    for (size_t i = 0; i < keep; ++i)
        room += prefix.size() + qsizetype(entries[i].name.size()) + 1; // UTF-16 never takes more units than UTF-8 bytes
    QString texts(room, Qt::Uninitialized);
    QChar* const base = texts.data();
    QChar* at = base;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const auto view = [&texts, base](const QChar* from, const QChar* to) {
        QString::DataPointer shared = texts.data_ptr();
        shared.setBegin(shared.data() + (from - base));
        shared.size = to - from;
        return QString(std::move(shared));
    };
    for (size_t i = 0; i < keep; ++i) {
        const Entry& e = entries[i];
        if (e.name.empty())
            continue;
        QChar* const pathAt = at;
        at = std::copy(prefix.cbegin(), prefix.cend(), at);
        QChar* const nameAt = at;
        utf8.resetState();
        at = utf8.appendToBuffer(at, QByteArrayView(e.name.data(), qsizetype(e.name.size())));
        DirChild d;
        d.path = view(pathAt, at);
        d.name = view(nameAt, at);
        *at++ = QChar(0);
        d.bytes = e.bytes;
        d.fileCount = e.files;
        d.isDir = e.isDir;
        d.isMore = false;
        d.indexed = true;
        d.recentBytes = e.recent;
        out << std::move(d);
    }
    return out;
}
