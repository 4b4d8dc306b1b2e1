/*
 * Turns chosen paths or index rows into package items and appends them to a package. Paths first
 * become a flat list of candidates holding what the disk says, and the index is then asked once
 * per candidate. No state is kept between calls: the package belongs to the caller, and sensitive
 * places are dropped only on merging, so described items can still lie in one.
 */
#include "Model/Bundles/PackageItems.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace PackageItems {

namespace {

struct Candidate {
    QString path;
    qint64 size = 0;
    double modified = 0;
};

double timeOf(const QFileInfo& info, double now)
{
    const QDateTime t = info.lastModified();
    return t.isValid() ? double(t.toMSecsSinceEpoch()) / 1000.0 : now;
}

// The regular files below `folder` in path order (the listing's own order
// depends on the file system).
void walk(const QString& folder, double now, QList<Candidate>& out)
{
    // Sorted apart from `out`, so files of folders walked earlier keep their place.
    QList<Candidate> found;
    // QDir::Hidden is left out, so hidden entries are neither listed nor entered.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() follows links, so a link to a regular file would pass without the first test.
        if (info.isSymLink() || !info.isFile())
            continue;
        found << Candidate{info.filePath(), info.size(), timeOf(info, now)};
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    out << found;
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.GZ" gives "gz"; ".profile" (dot at 0), "README" (-1) and "name." give an empty
    // extension.
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

QList<Item> describe(const QStringList& paths, const IndexLookup& lookup, double now)
{
    QList<Candidate> candidates;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows links, so a dangling link reports false; it is kept, with size 0 and
        // `now` as its time.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (info.isDir() && !info.isSymLink()) {
            walk(path, now, candidates);
            continue;
        }
        candidates << Candidate{path, info.exists() ? info.size() : 0, info.exists() ? timeOf(info, now) : now};
    }
    QList<Item> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        Item item;
        item.path = c.path;
        item.name = c.path.mid(c.path.lastIndexOf(QLatin1Char('/')) + 1);
        item.ext = extensionOf(item.name);
        item.size = c.size;
        item.modified = c.modified;
        if (lookup) {
            const IndexFacts facts = lookup(c.path);
            item.fileId = facts.fileId;
            item.enriched = facts.enriched;
        }
        out << item;
    }
    return out;
}

Item fromRow(const ScannedFile& row, bool enriched)
{
    Item item;
    item.path = row.path;
    item.name = row.name;
    item.ext = row.ext;
    item.size = row.size;
    item.modified = row.modified;
    item.fileId = row.id;
    item.enriched = enriched;
    return item;
}

int merge(QList<Item>& package, const QList<Item>& batch, const std::function<bool(const QString&)>& sensitive)
{
    QSet<QString> seen;
    seen.reserve(package.size() + batch.size());
    for (const Item& i : package)
        seen.insert(i.path);
    int added = 0;
    for (const Item& i : batch) {
        // Paths are compared as text, so two spellings of one file both stay. An empty `sensitive`
        // lets every place through.
        if (seen.contains(i.path) || (sensitive && sensitive(i.path)))
            continue;
        seen.insert(i.path);
        package << i;
        ++added;
    }
    return added;
}

} // namespace PackageItems
