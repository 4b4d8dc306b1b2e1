/*
 * Sorts shared files into display blocks and edits the saved groups that those blocks come from.
 * compute lets the saved groups claim their paths first, gathers the unclaimed files by parent
 * folder, and leaves single files loose. One set of claimed paths runs through both passes and
 * keeps a file from showing twice. merged and withoutPath return changed lists and leave the
 * caller's own untouched.
 */
#include "Model/Access/SharedGroups.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace SharedGroups {

QString abbreviate(const QString& path, const QString& home)
{
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash stops a sibling from matching: with home "/home/ann", "/home/ann/docs"
    // becomes "~/docs" but "/home/annex" stays whole.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString lastComponent(const QString& path)
{
    // A path that ends in a slash has an empty last section, so "/docs/" comes back whole, just as
    // "/" does.
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? path : last;
}

void sortByName(QList<ScannedFile>& files)
{
    // Composed forms make canonically equal names compare equal.
    QList<std::pair<QString, ScannedFile>> keyed;
    keyed.reserve(files.size());
    for (const ScannedFile& f : files)
        keyed.append({f.name.normalized(QString::NormalizationForm_C), f});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        files[i] = keyed[i].second;
}

Display compute(const std::vector<ScannedFile>& rows, const QList<AppStateTypes::ShareGroup>& saved,
                const QString& home)
{
    Display out;
    QHash<QString, const ScannedFile*> byPath;
    byPath.reserve(qsizetype(rows.size()));
    for (const ScannedFile& r : rows) {
        // The first row of a repeated path wins. The map points into rows, which must stay
        // unchanged while it is in use.
        if (!byPath.contains(r.path))
            byPath.insert(r.path, &r);
    }

    QSet<QString> claimed;
    for (const AppStateTypes::ShareGroup& g : saved) {
        QList<ScannedFile> members;
        for (const QString& p : g.paths) {
            const auto it = byPath.constFind(p);
            // A saved path that is no longer shared is skipped, and so is one that an earlier
            // group in the list has claimed.
            if (it == byPath.cend() || claimed.contains(p))
                continue;
            claimed.insert(p);
            members << **it;
        }
        if (members.isEmpty())
            continue;
        sortByName(members);
        out.groups << AppStateTypes::SharedDisplayGroup{g.id, g.label, g.sub, g.kind, members};
    }

    // The rest by parent folder, in the order the folders were first met.
    QHash<QString, qsizetype> folderIndex;
    QList<std::pair<QString, QList<ScannedFile>>> folders;
    for (const ScannedFile& r : rows) {
        if (claimed.contains(r.path))
            continue;
        // A path listed twice in the index shows once.
        claimed.insert(r.path);
        const qsizetype slash = r.path.lastIndexOf(QLatin1Char('/'));
        // For "/docs/a.txt" the last slash is at 5, which gives "/docs". For "/a.txt" it is at 0,
        // where the cut would leave an empty string, so the root is named outright.
        const QString parent = slash <= 0 ? QStringLiteral("/") : r.path.left(slash);
        auto it = folderIndex.constFind(parent);
        if (it == folderIndex.cend()) {
            it = folderIndex.insert(parent, folders.size());
            folders.append({parent, {}});
        }
        folders[*it].second << r;
    }

    QList<AppStateTypes::SharedDisplayGroup> automatic;
    for (auto& [parent, files] : folders) {
        if (files.size() == 1) {
            out.loose << files.front();
            continue;
        }
        sortByName(files);
        automatic << AppStateTypes::SharedDisplayGroup{QStringLiteral("dir:") + parent, lastComponent(parent),
                                                       abbreviate(parent, home), QStringLiteral("dir"), files};
    }
    // Larger folders come first, and the stable sort keeps equal ones in the order they were met.
    // Saved groups are not re-sorted.
    std::stable_sort(automatic.begin(), automatic.end(),
                     [](const auto& a, const auto& b) { return a.files.size() > b.files.size(); });
    out.groups << automatic;
    sortByName(out.loose);
    return out;
}

QList<AppStateTypes::ShareGroup> merged(QList<AppStateTypes::ShareGroup> saved, const AppStateTypes::ShareGroup& group)
{
    for (AppStateTypes::ShareGroup& g : saved) {
        if (g.id != group.id)
            continue;
        // The set grows with each added path, so repeats within the new group are dropped too: a,
        // b merged with b, c, c gives a, b, c. The kind stays as it was saved.
        QSet<QString> have(g.paths.cbegin(), g.paths.cend());
        for (const QString& p : group.paths) {
            if (!have.contains(p)) {
                have.insert(p);
                g.paths << p;
            }
        }
        g.label = group.label;
        g.sub = group.sub;
        return saved;
    }
    saved.prepend(group);
    return saved;
}

QList<AppStateTypes::ShareGroup> withoutPath(const QList<AppStateTypes::ShareGroup>& groups, const QString& path)
{
    QList<AppStateTypes::ShareGroup> kept;
    for (AppStateTypes::ShareGroup g : groups) {
        g.paths.removeAll(path);
        if (!g.paths.isEmpty())
            kept << g;
    }
    return kept;
}

} // namespace SharedGroups
