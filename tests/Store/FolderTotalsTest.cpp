// Folder totals summed over file rows: each folder's own entries whatever the
// order the rows come in, the recent bytes of every folder for a cut-off set
// first, then moved later and earlier, against a plain sum of the rows, and
// rows added in slices joined in row order giving what one pass gives.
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
    // after every file, then onto files' own times either way (a file modified
    // at the cut-off is recent): every folder's entries as the rows sum them.
    const std::vector<qint64> cutOffs = {250, 450, 120, 120, 0, 10000, 300, 200, 400, 150, 500};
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

// The rows cut into slices at every place (and into three slices), each slice
// added on its own and then joined in row order: every folder's entries, their
// order and the recent bytes are those of one pass over the rows.
TEST(FolderTotals, RowsAddedInSlicesAndJoinedGiveTheTotalsOfOnePass)
{
    const auto everyFolder = [](FolderTotals& t, qint64 cut) {
        QMap<QString, QList<DirChild>> out;
        for (const char* folder : {"", "/h", "/h/a", "/h/b", "/h/c", "/h/c/d", "/h/c/d/e"})
            out.insert(QString::fromLatin1(folder), t.children(QString::fromLatin1(folder), 100, cut));
        return out;
    };
    FolderTotals whole = totalsFromRows(kTotalsRows);
    const auto expected = everyFolder(whole, 250);
    const auto sliceOf = [](size_t from, size_t to) {
        FolderTotals slice;
        for (size_t i = from; i < to; ++i)
            slice.addFile(kTotalsRows[i].path, kTotalsRows[i].size, kTotalsRows[i].modified);
        return slice;
    };
    const size_t n = kTotalsRows.size();
    std::vector<std::vector<size_t>> cuts; // where each slice after the first begins
    for (size_t at = 0; at <= n; ++at)
        cuts.push_back({at});
    cuts.push_back({2, 5});
    cuts.push_back({1, 1, 7});
    for (const std::vector<size_t>& at : cuts) {
        SCOPED_TRACE(::testing::PrintToString(at));
        FolderTotals joined = sliceOf(0, at.front());
        for (size_t k = 0; k < at.size(); ++k)
            joined.append(sliceOf(at[k], k + 1 < at.size() ? at[k + 1] : n));
        joined.finish();
        EXPECT_EQ(joined.fileCount(), qint64(n));
        EXPECT_EQ(everyFolder(joined, 250), expected);
        EXPECT_EQ(joined.entriesIn("/h"), 4);
        EXPECT_TRUE(joined.holdsFiles("/h/c/d"));
        EXPECT_FALSE(joined.holdsFiles("/h/z"));
        // A cut-off moved after the join moves every slice's files.
        EXPECT_EQ(shownEntries(joined.children(QStringLiteral("/h"), 100, 120)), expectedEntries("/h", 120));
    }
}

// A folder's rows are read into one buffer of texts: each row's name and path
// must still read as texts of their own, whatever the names' bytes (one to
// four a character, a byte that is no UTF-8), after the totals are gone, and
// when another row's texts are changed or dropped.
TEST(FolderTotals, EachRowsNameAndPathAreTextsOfTheirOwn)
{
    const std::vector<std::string> names = {"plain.txt", "caf\xc3\xa9.txt", "\xe6\x97\xa5\xe6\x9c\xac",
                                            "\xf0\x9f\x98\x80 smile", "bad\xff" "byte", "z"};
    std::vector<DirChild> rows;
    {
        FolderTotals t;
        qint64 size = 1000;
        for (const std::string& name : names)
            t.addFile("/home/u/docs/" + name, size--, 0); // in this order, largest first
        t.addFile("/home/u/docs/sub/inner.txt", 1, 0);
        t.finish();
        const QList<DirChild> kids = t.children(QStringLiteral("/home/u/docs"), 100, 0);
        rows.assign(kids.cbegin(), kids.cend());
    }
    ASSERT_EQ(rows.size(), names.size() + 1);
    QStringList expectedNames;
    for (const std::string& name : names)
        expectedNames << QString::fromUtf8(name);
    expectedNames << QStringLiteral("sub");
    const auto check = [&](size_t i) {
        SCOPED_TRACE(i);
        const DirChild& d = rows[i];
        const QString name = expectedNames[qsizetype(i)];
        EXPECT_EQ(d.name, name);
        EXPECT_EQ(d.path, QStringLiteral("/home/u/docs/") + name);
        // Ended where they end, as a text handed to a C interface must be.
        EXPECT_EQ(d.name.utf16()[d.name.size()], 0);
        EXPECT_EQ(d.path.utf16()[d.path.size()], 0);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.path.utf16())), d.path.toStdU16String());
    };
    for (size_t i = 0; i < rows.size(); ++i)
        check(i);

    // Texts changed in place, one row's after another's: the rest stay as they were.
    rows[1].path.append(QStringLiteral("-renamed"));
    rows[1].name[0] = QLatin1Char('K');
    rows[3].path.clear();
    rows[3].name += QStringLiteral(" and more");
    EXPECT_EQ(rows[1].path, QStringLiteral("/home/u/docs/caf\u00e9.txt-renamed"));
    EXPECT_EQ(rows[1].name, QStringLiteral("Kaf\u00e9.txt"));
    EXPECT_TRUE(rows[3].path.isEmpty());
    EXPECT_EQ(rows[3].name, QString::fromUtf8("\xf0\x9f\x98\x80 smile and more"));
    for (size_t i : {0, 2, 4, 5, 6})
        check(i);

    // One row kept alone, the others dropped: it can grow where they were.
    DirChild last = rows[2];
    rows.clear();
    last.name.clear();
    last.path.append(QStringLiteral("/deeper/still/and/longer/than/the/rows/that/came/after/it"));
    EXPECT_EQ(last.path, QString::fromUtf8("/home/u/docs/\xe6\x97\xa5\xe6\x9c\xac")
                             + QStringLiteral("/deeper/still/and/longer/than/the/rows/that/came/after/it"));
    EXPECT_EQ(last.path.utf16()[last.path.size()], 0);
}
