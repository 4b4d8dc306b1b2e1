/*
 * Collects desktop entries from a list of folders into one name-sorted list, and filters such a
 * list by typed words. load takes the folders in order, skips ids it has already met, reads the
 * remaining entries and numbers them once they are sorted. matches works on the list its caller
 * passes in, so a search walks no folders. Both order names through the same per-thread collator.
 */
#include "Model/Search/DesktopApps.h"

#include "Model/Search/NameCollation.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace DesktopApps {
namespace {

bool nameLess(const QString& a, const QString& b)
{
    // One QCollator must not be used from several threads at once, so each thread builds its own
    // on first use and keeps it.
    static thread_local const QCollator collator = nameCollator();
    return collator.compare(a, b) < 0;
}

void walk(const QString& root, const QString& folder, int depth, QList<std::pair<QString, QString>>& found)
{
    QDir dir(folder);
    const QFileInfoList items = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : items) {
        if (info.isDir()) {
            if (depth < 3)
                walk(root, info.filePath(), depth + 1, found);
        } else if (info.suffix() == QLatin1String("desktop")) {
            // The desktop-file id: the path below the folder with '/' as '-'.
            QString id = info.filePath().mid(root.size() + 1);
            // Below a root /a, the file /a/kde/foo.desktop has become kde/foo.desktop and now
            // turns into kde-foo.desktop.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            found.append({id, info.filePath()});
        }
    }
}

} // namespace

QList<ScannedFile> load(const QStringList& folders)
{
    QSet<QString> seenIds;
    QList<Entry> entries;
    for (const QString& folder : folders) {
        QList<std::pair<QString, QString>> found;
        // Drops a trailing slash, because walk skips root.size() + 1 characters to get past the
        // separator.
        const QString root = QDir::cleanPath(folder);
        if (!QFileInfo(root).isDir())
            continue;
        walk(root, root, 0, found);
        for (const auto& [id, path] : found) {
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id); // a hidden entry still shadows the same id further down
            if (auto e = readEntry(path))
                entries << *e;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return nameLess(a.name, b.name); });
    QList<ScannedFile> out;
    qint64 id = 0;
    for (const Entry& e : entries) {
        ScannedFile f;
        // Numbered after the sort, so -1 is the first name; negative ids cannot meet those of
        // indexed rows, which are positive.
        f.id = --id;
        f.name = e.name;
        f.path = e.path;
        f.ext = QStringLiteral("app");
        f.group = QStringLiteral("Applications");
        f.isPackage = true;
        out << f;
    }
    return out;
}

QList<ScannedFile> matches(const QList<ScannedFile>& apps, const QString& text, int limit)
{
    const QString q = text.trimmed().toLower();
    if (q.isEmpty() || limit <= 0)
        return {};
    const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    struct Cand {
        bool starts;
        ScannedFile f;
    };
    QList<Cand> cands;
    for (const ScannedFile& a : apps) {
        const QString n = a.name.toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return n.contains(w); }))
            cands.append({n.startsWith(words.front()), a});
    }
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
        if (a.starts != b.starts)
            return a.starts;
        return nameLess(a.f.name, b.f.name);
    });
    QList<ScannedFile> out;
    for (const Cand& c : cands) {
        // The cut comes after the sort, so the limit drops the lowest-ranked matches.
        if (out.size() >= limit)
            break;
        out << c.f;
    }
    return out;
}

} // namespace DesktopApps
