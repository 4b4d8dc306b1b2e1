// Folder totals summed over file rows: each folder's own entries whatever the
// order the rows come in, and the recent bytes of every folder for a cut-off
// set first, then moved later and earlier, against a plain sum of the rows.
#include "Model/Store/FolderTotals.h"

#include <gtest/gtest.h>

#include <QMap>

#include <string>
#include <vector>

namespace {

struct TotalsRow {
    std::string path;
    qint64 size;
    qint64 modified;
};

// Rows of two folders interleaved, a deep file whose folders hold no file of
// their own, and the root's own file.
const std::vector<TotalsRow> kTotalsRows = {
    {"/h/a/1.txt", 10, 100}, {"/h/b/1.txt", 20, 200}, {"/h/a/2.txt", 30, 300}, {"/h/b/2.txt", 40, 400},
    {"/h/a/3.txt", 50, 500}, {"/h/c/d/e/deep.bin", 60, 600}, {"/top.txt", 70, 700}, {"/h/h.txt", 80, 150},
};

FolderTotals totalsFromRows(const std::vector<TotalsRow>& rows)
{
    FolderTotals t;
    t.reserve(qsizetype(rows.size()));
    for (const TotalsRow& r : rows)
        t.addFile(r.path, r.size, r.modified);
    t.finish();
    return t;
}

// What a folder's entries must be, summed from the rows themselves.
QMap<QString, std::pair<qint64, qint64>> expectedEntries(const std::string& folder, qint64 recentSince)
{
    QMap<QString, std::pair<qint64, qint64>> out; // name -> bytes, recent
    const std::string prefix = folder + "/";
    for (const TotalsRow& r : kTotalsRows) {
        if (r.path.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = r.path.substr(prefix.size());
        const std::string name = rest.substr(0, rest.find('/'));
        auto& e = out[QString::fromStdString(name)];
        e.first += r.size;
        e.second += r.modified >= recentSince ? r.size : 0;
    }
    return out;
}

QMap<QString, std::pair<qint64, qint64>> shownEntries(const QList<DirChild>& kids)
{
    QMap<QString, std::pair<qint64, qint64>> out;
    for (const DirChild& d : kids)
        out.insert(d.name, {d.bytes, d.recentBytes});
    return out;
}

} // namespace

TEST(FolderTotals, EveryFolderHasItsOwnEntriesWhateverTheRowOrder)
{
    FolderTotals t = totalsFromRows(kTotalsRows);
    EXPECT_EQ(t.fileCount(), 8);
    struct Case {
        const char* folder;
        QStringList paths; // largest first
    };
    const std::vector<Case> cases = {
        {"/h/a", {"/h/a/3.txt", "/h/a/2.txt", "/h/a/1.txt"}},
        {"/h/b", {"/h/b/2.txt", "/h/b/1.txt"}},
        {"/h", {"/h/a", "/h/h.txt", "/h/b", "/h/c"}}, // b and c tie: by name
        {"/h/c/d", {"/h/c/d/e"}},
        {"", {"/h", "/top.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QStringList paths;
        for (const DirChild& d : t.children(QString::fromLatin1(c.folder), 100, 0))
            paths << d.path;
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(t.entriesIn(c.folder), c.paths.size());
        EXPECT_TRUE(t.holdsFiles(c.folder));
    }
    EXPECT_FALSE(t.holdsFiles("/h/z"));
    EXPECT_EQ(t.entriesIn("/h/z"), 0);
    EXPECT_TRUE(t.children(QStringLiteral("/h/z"), 100, 0).isEmpty());
}

TEST(FolderTotals, RecentBytesFollowTheCutOffSetFirstThenMovedEitherWay)
{
    FolderTotals t = totalsFromRows(kTotalsRows);
    // First a cut-off, then later, earlier, the same again, before every file,
    // after every file: every folder's entries as the rows sum them.
    const std::vector<qint64> cutOffs = {250, 450, 120, 120, 0, 10000, 300};
    for (const qint64 cut : cutOffs) {
        SCOPED_TRACE(cut);
        for (const std::string folder : {"", "/h", "/h/a", "/h/b", "/h/c"})
            EXPECT_EQ(shownEntries(t.children(QString::fromStdString(folder), 100, cut)), expectedEntries(folder, cut)) << folder;
    }
    // The same through the two-step read many folders use.
    FolderTotals fresh = totalsFromRows(kTotalsRows);
    fresh.setRecentSince(450);
    EXPECT_EQ(shownEntries(fresh.childrenFor(QStringLiteral("/h"), 100)), expectedEntries("/h", 450));
    fresh.setRecentSince(200);
    EXPECT_EQ(shownEntries(fresh.childrenFor(QStringLiteral("/h"), 100)), expectedEntries("/h", 200));
}
