// The clean-up screen's texts and decisions: the metric tiles, the scope
// picker's label and menu, a row's texts, which row lies under a point, the
// filter chips and what a click on one does, the Bin's card and section, the
// action bar and its toast after a move (also when a file cannot be moved),
// the compact duplicate results, and what the screen asks for when the
// application becomes active again.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/CleanupScreenTexts.h"
#include "Model/Cleanup/CleanupScreenView.h"

#include <QDateTime>

namespace V = CleanupScreenView;
using AppStateTypes::DupMode;

namespace {

// The chip labels of one row from left to right, so a comparison checks their order too.
QStringList labels(const V::ChipRow& row)
{
    QStringList out;
    for (const V::Chip& c : row.chips)
        out << c.label;
    return out;
}

// Gives one "ROW:chip" entry for each lit chip. A row with nothing lit gives no entry, which is
// how the tests below see that a value matched no chip.
QStringList lit(const QList<V::ChipRow>& rows)
{
    QStringList out;
    for (const V::ChipRow& r : rows)
        for (const V::Chip& c : r.chips)
            if (c.on)
                out << r.label + ":" + c.label;
    return out;
}

} // namespace

// The arguments are used, total and free bytes, then the scope, its name and the row count. A zero
// size means "not known yet" and shows as a dash, while a zero count is a real answer and shows as
// 0.
TEST(CleanupScreenView, MetricTilesNameTheScopeAndCountEveryRow)
{
    // The thousands and decimal marks depend on the locale, so it is pinned for as long as this
    // object lives.
    PinnedLocale english;
    const auto none = V::metrics(0, 0, 0, std::nullopt, QString(), 0);
    EXPECT_EQ(none, (QList<V::Metric>{{"Used", "—", "of —"}, {"Free", "—", "System disk"}, {"Showing", "0", "matching files"}}));

    const auto drive = V::metrics(400'000'000'000, 1'000'000'000'000, 600'000'000'000, QString("/media/u/Backup"),
                                  "Backup", 300);
    EXPECT_EQ(drive[0].v, "400.0 GB");
    EXPECT_EQ(drive[0].note, "of 1.0 TB");
    EXPECT_EQ(drive[1].note, "Backup");
    // 300 is more than the 120 rows that get drawn, so a count taken from the drawn rows would
    // show here.
    EXPECT_EQ(drive[2].v, "300") << "every loaded row counts, not only the drawn ones";
    EXPECT_EQ(V::kDrawnRows, 120);
    EXPECT_EQ(V::metrics(0, 0, 0, std::nullopt, QString(), 1234)[2].v, "1,234");
}

// The scope decides and the name only labels it: without a scope a left-over name is ignored, and
// a scope without a name still gets a text. The icon looks at nothing but whether there is a
// scope, so a plain folder has the drive icon as well.
TEST(CleanupScreenView, ScopeLabelIconAndMenu)
{
    struct Case {
        std::optional<QString> scope;
        QString name;
        QString label;
        QString icon;
    };
    const Case cases[] = {
        {std::nullopt, "", "System disk", "internaldrive"},
        {std::nullopt, "Backup", "System disk", "internaldrive"},
        {QString("/media/u/Backup"), "Backup", "Backup", "externaldrive"},
        {QString("/home/u/Projects"), "Projects", "Projects", "externaldrive"},
        {QString("/srv/x"), "", "Selected", "externaldrive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V::scopeLabel(c.scope, c.name), c.label);
        EXPECT_EQ(V::scopeIcon(c.scope), c.icon);
    }

    using K = V::MenuItem::Kind;
    const auto bare = V::scopeMenu({});
    // With no drives there is one separator and not two in a row: system disk, separator, folder.
    ASSERT_EQ(bare.size(), 3);
    EXPECT_EQ(bare[0].kind, K::systemDisk);
    EXPECT_EQ(bare[1].kind, K::separator);
    EXPECT_EQ(bare[2].title, "Choose folder…");

    // Two drives of one name stay two items, told apart by their paths.
    const auto drives = V::scopeMenu({{"USB", "/media/u/USB"}, {"USB", "/media/u/USB1"}});
    // System disk, separator, two drives, separator, folder: the drives bring their own separator
    // with them.
    ASSERT_EQ(drives.size(), 6);
    EXPECT_EQ(drives[1].kind, K::separator);
    EXPECT_EQ(drives[2].path, "/media/u/USB");
    EXPECT_EQ(drives[3].path, "/media/u/USB1");
    EXPECT_EQ(drives[3].title, "USB");
    EXPECT_EQ(drives[4].kind, K::separator);
    EXPECT_EQ(drives[5].kind, K::folder);
}

TEST(CleanupScreenView, RowTexts)
{
    PinnedLocale english;
    EXPECT_EQ(V::bytes(0), "—");
    // A negative size is treated like zero and gets the dash.
    EXPECT_EQ(V::bytes(-5), "—");
    EXPECT_EQ(V::bytes(1), "1 byte");
    EXPECT_EQ(V::openedText(0), "—");
    EXPECT_EQ(V::openedText(-1), "—");
    // Built in local time and turned back into local time by the text, so the expected 09:05 holds
    // in any time zone.
    const QDateTime t(QDate(2026, 3, 4), QTime(9, 5));
    EXPECT_EQ(V::openedText(double(t.toSecsSinceEpoch())), "03-04 · 09:05");
    EXPECT_EQ(V::extText("mov"), "MOV");
    EXPECT_EQ(V::folderText("/home/u/Movies/cut.mov", "/home/u"), "~/Movies");
    EXPECT_EQ(V::folderText("/home/u/cut.mov", "/home/u"), "~");
    // "/home/user2" begins with the letters of "/home/u" but is not inside it; the home folder
    // must match up to a slash before it becomes "~".
    EXPECT_EQ(V::folderText("/home/user2/cut.mov", "/home/u"), "/home/user2");
    // A file directly in the root still has a folder to show, not an empty text.
    EXPECT_EQ(V::folderText("/cut.mov", "/home/u"), "/");
    EXPECT_EQ(V::listLabel(), "Files — select to act · drag, Shift-click range, Ctrl-click multi");
    EXPECT_EQ(V::emptyList(), "No files match these filters.");
}

// Ranges are tried in list order with both ends included, so a point on a shared edge belongs to
// the upper row: 40 gives row 1, and 40.5 is the first tested point in row 2. A gap between rows
// gives no row instead of the nearest one.
TEST(CleanupScreenView, RowUnderAPointIncludesBothEdges)
{
    const QList<V::RowRange> ranges{{1, 0, 40}, {2, 40, 80}, {3, 90, 130}};
    struct Case {
        double y;
        std::optional<qint64> id;
    };
    const Case cases[] = {
        {-1, std::nullopt}, {0, 1}, {20, 1}, {40, 1}, // the shared edge: the first match
        {40.5, 2}, {80, 2}, {85, std::nullopt}, // between rows
        {90, 3}, {130, 3}, {130.5, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V::rowAt(ranges, c.y), c.id) << c.y;
    EXPECT_EQ(V::rowAt({}, 10), std::nullopt);

    // The QML form: a null for no row.
    CleanupScreenTexts texts;
    const QVariantList qml{QVariantMap{{"id", 7}, {"top", 10}, {"bottom", 20}}};
    // The maps carry the keys id, top and bottom, and the integers in them are read as positions.
    EXPECT_EQ(texts.rowAt(qml, 15).toLongLong(), 7);
    EXPECT_TRUE(texts.rowAt(qml, 25).isNull());
}

// A chip lights when the state holds exactly its value; there is no nearest match. A value set by
// other means can therefore leave a group dark, which is truer than lighting a chip whose filter
// is not in force.
TEST(CleanupScreenView, FilterChipsLightOnlyForTheirExactValue)
{
    V::FilterState s;
    const auto rows = V::filterRows(s, {"Images", "Videos"});
    // Row positions are fixed: sort, last opened, size, type, duplicates. The checks below go by
    // these indexes.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(labels(rows[0]), (QStringList{"Largest", "Oldest", "Least used"}));
    EXPECT_EQ(labels(rows[1]), (QStringList{"Any", "3 mo+", "6 mo+", "1 yr+"}));
    EXPECT_EQ(labels(rows[2]), (QStringList{"Any", "> 100 MB", "> 1 GB", "> 5 GB"}));
    EXPECT_EQ(labels(rows[3]), (QStringList{"All", "Images", "Videos", "Apps"}));
    EXPECT_EQ(labels(rows[4]), (QStringList{"Off", "Exact", "Similar (AI)"}));
    EXPECT_EQ(lit(rows), (QStringList{"SORT:Largest", "NOT OPENED:Any", "SIZE:Any", "TYPE:All", "DUPLICATES:Off"}));
    // The user's groups stand between "All" and "Apps", and those two stay when there are none.
    EXPECT_EQ(labels(V::filterRows(s, {})[3]), (QStringList{"All", "Apps"}));

    struct Case {
        const char* what;
        V::FilterState state;
        QStringList lit;
    };
    // Starts from a default state and applies a few changes, so each case names only the fields
    // that differ.
    const auto with = [](auto set) {
        V::FilterState st;
        set(st);
        return st;
    };
    const Case cases[] = {
        {"oldest, 6 months, 100 MB, Videos, exact",
         with([](V::FilterState& st) {
             st.sort = CleanupSort::oldest;
             st.notOpenedMonths = 6;
             // The chip carries the same literal 0.1, so the two doubles are equal bit for bit; a
             // value computed another way might not be.
             st.minGB = 0.1;
             st.typeFilter = "Videos";
             st.dupMode = DupMode::exact;
         }),
         {"SORT:Oldest", "NOT OPENED:6 mo+", "SIZE:> 100 MB", "TYPE:Videos", "DUPLICATES:Exact"}},
        {"values no chip carries light nothing in their group",
         with([](V::FilterState& st) {
             st.sort = CleanupSort::leastUsed;
             st.notOpenedMonths = 2;
             st.minGB = 0.5;
             st.typeFilter = "Music";
             st.dupMode = DupMode::similar;
         }),
         {"SORT:Least used", "DUPLICATES:Similar (AI)"}},
        {"a size a hair off 0.1 is not 0.1", with([](V::FilterState& st) { st.minGB = 0.1 + 1e-12; }),
         {"SORT:Largest", "NOT OPENED:Any", "TYPE:All", "DUPLICATES:Off"}},
        {"the applications list is its own chip",
         with([](V::FilterState& st) { st.showsApps = true; }),
         {"SORT:Largest", "NOT OPENED:Any", "SIZE:Any", "TYPE:Apps", "DUPLICATES:Off"}},
    };
    // The same two groups are offered each time, which is why "Music" finds no chip while "Videos"
    // does.
    for (const Case& c : cases)
        EXPECT_EQ(lit(V::filterRows(c.state, {"Images", "Videos"})), c.lit) << c.what;

    // A type group that happens to be called "Apps" is not the applications list.
    V::FilterState apps;
    apps.typeFilter = "Apps";
    // Two chips now read "Apps": index 1 is the user's group and index 2 the applications list.
    // Their labels are equal, so the apps flag is the one thing that tells them apart.
    const auto appRows = V::filterRows(apps, {"Apps"});
    EXPECT_EQ(lit(appRows).filter("TYPE"), QStringList{"TYPE:Apps"});
    EXPECT_FALSE(appRows[3].chips[1].apps);
    EXPECT_TRUE(appRows[3].chips[1].on);
    EXPECT_TRUE(appRows[3].chips[2].apps);
    EXPECT_FALSE(appRows[3].chips[2].on);
}

// The card and the section share the cases of no figure yet, nothing there and more than can be
// listed, and each needs its own text. The arguments of the value are the loading flag, the number
// of items and their bytes.
TEST(CleanupScreenView, BinCardAndSectionTexts)
{
    PinnedLocale english;
    EXPECT_EQ(V::binValue(false, 0, 0), "—");
    EXPECT_EQ(V::binValue(true, 0, 0), "…") << "the first listing";
    EXPECT_EQ(V::binValue(true, 3, 5000), "5.0 kB") << "a refresh keeps the last total";
    // Two items without a known size give the dash, not a total of zero.
    EXPECT_EQ(V::binValue(false, 2, 0), "—");

    struct Count {
        qint64 n;
        QString count;
        QString more;
    };
    // At most 200 entries are listed, so 200 leaves no remainder, 201 leaves 1 and 1,500 leaves
    // 1,300.
    const Count counts[] = {
        {0, "Trash is empty", ""},
        {1, "1 item — click to view", ""},
        {2, "2 items — click to view", ""},
        {200, "200 items — click to view", ""},
        {201, "201 items — click to view", "+ 1 more in the Bin"},
        {1500, "1,500 items — click to view", "+ 1,300 more in the Bin"},
    };
    for (const Count& c : counts) {
        EXPECT_EQ(V::binCount(c.n), c.count) << c.n;
        EXPECT_EQ(V::binMore(c.n), c.more) << c.n;
    }
    EXPECT_EQ(V::binEmptyTitle(2'500'000), "Empty Bin — free 2.5 MB");
    EXPECT_EQ(V::binEmptyTitle(0), "Empty Bin — free —");

    // Unreadable wins over listed entries; rows show without a message.
    EXPECT_TRUE(V::binBody(true, 4, false).startsWith("Korvane can't read the Trash"));
    // The arguments are unreadable, the number of entries and loading. Entries win over loading,
    // so a refresh does not blank a list already on show.
    EXPECT_EQ(V::binBody(false, 4, true), "");
    EXPECT_EQ(V::binBody(false, 0, true), "Reading the Bin…");
    EXPECT_EQ(V::binBody(false, 0, false), "The Bin is empty.");

    // Zero means no date at all and leaves the place empty, while a negative value is a date that
    // can't be shown and gets the dash.
    EXPECT_EQ(V::binDate(0), "") << "no date box";
    EXPECT_EQ(V::binDate(-10), "—");
    EXPECT_FALSE(V::binDate(1700000000).isEmpty());
}

TEST(CleanupScreenView, ActionBarAndTrashToast)
{
    PinnedLocale english;
    EXPECT_EQ(V::selectedText(1234), "1,234 selected");
    struct Case {
        qint64 moved;
        qint64 failed;
        bool files;
        QString toast;
    };
    // The noun follows the number moved, so one moved and one failed still reads "1 file".
    // Failures are added at the end, but when nothing moved the whole sentence changes, so the
    // toast never claims "Moved 0 files".
    const Case cases[] = {
        {2, 0, true, "Moved 2 files to Trash"},
        {1, 0, true, "Moved 1 file to Trash"},
        {1, 1, true, "Moved 1 file to Trash · 1 couldn't be moved"},
        {0, 2, true, "Couldn't move 2 files to Trash"},
        {3, 0, false, "Moved 3 items to Trash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V::trashToast(c.moved, c.failed, c.files), c.toast);
}

TEST(CleanupScreenView, DuplicateResultsHeaderScanningAndEmptyTexts)
{
    PinnedLocale english;
    struct Head {
        DupMode mode;
        qint64 sets;
        bool scanning;
        QString title;
        QString count;
        V::DupAction action;
    };
    // The action is decided in this order: a running scan offers cancel, whatever the number of
    // sets; then no sets offers nothing; then the mode chooses between removing all and keeping
    // the newest of each.
    const Head heads[] = {
        {DupMode::exact, 0, true, "Exact duplicates", "0", V::DupAction::cancel},
        {DupMode::exact, 95, false, "Exact duplicates", "95", V::DupAction::removeAll},
        {DupMode::exact, 0, false, "Exact duplicates", "0", V::DupAction::none},
        {DupMode::similar, 61, false, "Similar files", "61", V::DupAction::keepNewestOfEach},
        {DupMode::similar, 3, true, "Similar files", "3", V::DupAction::cancel},
        {DupMode::similar, 1234, false, "Similar files", "1,234", V::DupAction::keepNewestOfEach},
    };
    for (const Head& h : heads) {
        const V::DupHeader got = V::dupHeader(h.mode, h.sets, h.scanning);
        EXPECT_EQ(got.title, h.title);
        EXPECT_EQ(got.count, h.count);
        EXPECT_EQ(got.action, h.action) << h.sets;
    }

    // The line under the header: the running scan's step, then, once an
    // exact scan found sets, its result with the sizes it compared.
    const QString found = "1 duplicate set · 1.5 MB reclaimable · files of 1 MB or more";
    // An exact scan without sets leaves this line empty, because the same status is then shown by
    // the empty text; showing both would say it twice.
    EXPECT_EQ(V::dupStatusLine(DupMode::exact, 0, false, QString("x")), "") << "the empty text says it";
    EXPECT_EQ(V::dupStatusLine(DupMode::exact, 1, false, found), found);
    EXPECT_EQ(V::dupStatusLine(DupMode::exact, 1, false, std::nullopt), "");
    // A finished similar scan has no result line, even when a status is there.
    EXPECT_EQ(V::dupStatusLine(DupMode::similar, 3, false, QString("x")), "");
    EXPECT_EQ(V::dupStatusLine(DupMode::exact, 0, true, std::nullopt), "Scanning…");
    // The step reported by the scan replaces the general "Scanning…", which serves until there is
    // one.
    EXPECT_EQ(V::dupStatusLine(DupMode::exact, 0, true, QString("Finding same-size files…")), "Finding same-size files…");
    EXPECT_EQ(V::dupStatusLine(DupMode::similar, 0, true, std::nullopt),
              "Scanning for near-duplicates by name and content…");

    // The last argument says whether a similar scan has already finished. The order of tests
    // matters: scanning or found sets silence the text, then a status such as a cancelled scan
    // wins, and the standard sentence comes last.
    EXPECT_EQ(V::dupEmptyText(DupMode::exact, 0, true, std::nullopt, false), "") << "no empty text while scanning";
    EXPECT_EQ(V::dupEmptyText(DupMode::exact, 0, false, QString("Scan cancelled."), false), "Scan cancelled.");
    EXPECT_EQ(V::dupEmptyText(DupMode::exact, 0, false, std::nullopt, false),
              "No exact duplicates among files above the size filter.");
    EXPECT_EQ(V::dupEmptyText(DupMode::exact, 2, false, QString("Found 2 sets"), false), "");
    EXPECT_EQ(V::dupEmptyText(DupMode::similar, 0, false, std::nullopt, false), "") << "before the first scan";
    // Without this flag the screen would report "none found" before anything had been looked at.
    EXPECT_EQ(V::dupEmptyText(DupMode::similar, 0, false, std::nullopt, true), "No near-duplicates found in this area.");
    EXPECT_EQ(V::kExactRows, 80);
    EXPECT_EQ(V::kSimilarCards, 60);
    EXPECT_EQ(V::kSimilarFiles, 5);
}

// ---- What the screen's controls do to the clean-up state ----

class CleanupScreenState : public CleanupFixture {
protected:
    // A real file whose index row claims `size` bytes.
    ScannedFile sized(const QString& name, qint64 size, const QString& group)
    {
        // A reload drops rows whose file is missing, so a one-byte file stands behind the row,
        // while the claimed size lets a test have a 200 MB row without writing it.
        const QString path = files() + QLatin1Char('/') + name;
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(writeFile(path, "x"));
        return row(path, size, 1700000000, group);
    }
    void tenRows()
    {
        // Sizes go from 10,000 down to 9,100 in steps of 100, so no two rows tie in a sort by
        // size.
        for (int i = 0; i < 10; ++i)
            file(QString("f%1.bin").arg(i), QByteArray(10000 - i * 100, 'x'));
    }
    // Returns a state whose list has been loaded for the test's own folder. The scope change
    // starts the reload and the wait ends it, so a test begins with nothing in progress.
    CleanupState& loaded()
    {
        CleanupState& st = make();
        st.setCleanupScope(files(), "files");
        EXPECT_TRUE(settle([&] { return !st.cleanupLoading(); }));
        return st;
    }
    // Both ends are included: from 3 to 7 gives five ids. With `from` above `to` the result is
    // empty.
    QSet<qint64> ids(const QList<ScannedFile>& rows, int from, int to)
    {
        QSet<qint64> out;
        for (int i = from; i <= to; ++i)
            out.insert(rows[i].id);
        return out;
    }
};

TEST_F(CleanupScreenState, ClicksAndDragsSelectAsTheRulesSay)
{
    tenRows();
    CleanupState& st = loaded();
    ASSERT_EQ(st.cleanupRows().size(), 10);
    // The positions in the table refer to this list, taken once before the first click.
    const QList<ScannedFile> rows = st.cleanupRows();

    struct Step {
        const char* what;
        int row;
        bool shift;
        bool ctrl;
        int from;
        int to; // the selection afterwards, as a range (-1: empty)
        QList<int> extra = {};
    };
    const Step steps[] = {
        {"plain click selects one", 2, false, false, 2, 2},
        {"plain click on the only selected row clears", 2, false, false, -1, -1},
        {"plain click again", 4, false, false, 4, 4},
        {"a plain click moves the anchor", 7, false, false, 7, 7},
        {"shift range with both ends", 3, true, false, 3, 7},
        {"ctrl adds a row", 9, false, true, 3, 7, {9}},
        {"ctrl removes it again", 9, false, true, 3, 7},
    };
    // The steps run on one state, so each starts from the selection and anchor the one before left
    // behind; they can't be reordered. For example, the plain click on row 7 moves the anchor
    // there, and the shift click on row 3 then gives rows 3 to 7.
    for (const Step& s : steps) {
        st.cleanupRowTapped(rows[s.row].id, s.shift, s.ctrl);
        // A negative start stands for the empty selection, so the range helper is not called with
        // it.
        QSet<qint64> want = s.from < 0 ? QSet<qint64>() : ids(rows, s.from, s.to);
        for (int e : s.extra)
            want.insert(rows[e].id);
        EXPECT_EQ(st.cleanupSelected(), want) << s.what;
    }

    // A drag from row 3 to row 8 and back to row 5: the anchor stays row 3.
    st.setCleanupAnchorId(rows[3].id);
    EXPECT_EQ(st.cleanupAnchorIndex(), 3);
    st.cleanupDragOver(rows[8].id);
    EXPECT_EQ(st.cleanupSelected(), ids(rows, 3, 8));
    // The drag back to row 5 takes rows 6 to 8 out again: the selection is the span from the
    // anchor to the current row, not a sum of what was passed.
    st.cleanupDragOver(rows[5].id);
    EXPECT_EQ(st.cleanupSelected(), ids(rows, 3, 5));
    // A new drag takes a new anchor.
    st.setCleanupAnchorId(rows[6].id);
    st.cleanupDragOver(rows[1].id);
    // Dragging upwards from the anchor works the same way, with the ends in the other order.
    EXPECT_EQ(st.cleanupSelected(), ids(rows, 1, 6));
    // An id that is not listed leaves no anchor; the first row passed over takes it.
    st.setCleanupAnchorId(987654321);
    EXPECT_EQ(st.cleanupAnchorIndex(), std::nullopt);
    st.cleanupDragOver(rows[0].id);
    // Only row 0 is selected: the rows from the previous drag are gone, and the new anchor is also
    // the end of the range.
    EXPECT_EQ(st.cleanupSelected(), ids(rows, 0, 0));

    st.clearCleanupSelection();
    EXPECT_TRUE(st.cleanupSelected().isEmpty());
}

TEST_F(CleanupScreenState, FilterChipsSetTheirValueAndRebuildTheList)
{
    sized("big.mov", 200'000'000, "Videos");
    sized("small.txt", 5'000, "Documents");
    CleanupState& st = loaded();
    ASSERT_EQ(st.cleanupRows().size(), 2);

    // The sequence number goes up with each rebuild of the list, so comparing it shows whether one
    // was started, without waiting for the result.
    const int before = st.cleanupSeq();
    // The arguments are the group's key, the chip's value and whether it is the applications chip.
    st.chooseCleanupFilter("size", 0.1, false);
    EXPECT_EQ(st.cleanupMinGB(), 0.1);
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    // 200,000,000 bytes are above the threshold of 100,000,000 and 5,000 are not, so one row is
    // left.
    ASSERT_EQ(st.cleanupRows().size(), 1);
    EXPECT_EQ(st.cleanupRows().first().name, "big.mov");

    // From here on the choices follow each other without waiting. Each starts a rebuild that
    // overtakes the one before, and just the last result has to arrive.
    st.chooseCleanupFilter("sort", "Oldest", false);
    EXPECT_EQ(st.cleanupSort(), CleanupSort::oldest);
    st.chooseCleanupFilter("notOpened", 12, false);
    EXPECT_EQ(st.cleanupNotOpenedMonths(), 12);
    st.chooseCleanupFilter("type", "Videos", false);
    EXPECT_EQ(st.cleanupTypeFilter(), QString("Videos"));
    // An empty value is the "All" chip: it removes the filter instead of looking for a group with
    // an empty name.
    st.chooseCleanupFilter("type", QVariant(), false);
    EXPECT_EQ(st.cleanupTypeFilter(), std::nullopt);
    // Clicking the chip that is on rebuilds again.
    const int again = st.cleanupSeq();
    st.chooseCleanupFilter("type", QVariant(), false);
    EXPECT_GT(st.cleanupSeq(), again);
    // Six choices were made since `before` was read, one size, one sort, one age and three types,
    // and they must have caused at least five rebuilds.
    EXPECT_GT(st.cleanupSeq(), before + 4);
    // The list has to come to rest before the next part, which checks that the number stays as it
    // is.
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));

    // "Off" only hides the duplicate results: no rebuild.
    const int seq = st.cleanupSeq();
    st.chooseCleanupFilter("duplicates", QVariant(), false);
    EXPECT_EQ(st.cleanupDupMode(), std::nullopt);
    EXPECT_EQ(st.cleanupSeq(), seq);
    st.chooseCleanupFilter("duplicates", "Exact", false);
    EXPECT_EQ(st.cleanupDupMode(), DupMode::exact);
    // Switching duplicates on starts a scan of its own and leaves the list alone.
    EXPECT_EQ(st.cleanupSeq(), seq);
    // Waits for the scan to end, so that it does not run on into the checks after it.
    ASSERT_TRUE(settle([&] { return !st.dupScanning(); }));
    // An unknown key must be ignored without a rebuild.
    st.chooseCleanupFilter("nonsense", 1, false);
    EXPECT_EQ(st.cleanupSeq(), seq);
}

TEST_F(CleanupScreenState, BecomingActiveReadsSpaceAndBinButKeepsTheList)
{
    qint64 free = 100;
    // Reads `free` at each call, so changing the variable later acts like space being freed
    // outside the application.
    services.volumeSpace = [&] { return std::pair<qint64, qint64>{free, 1000}; };
    CleanupState& st = make();
    st.loadCleanup();
    // Waits for the list as well as the summary, since a reload still running could blur the
    // comparison of sequence numbers below.
    ASSERT_TRUE(settle([&] { return st.cleanupData().has_value() && !st.cleanupLoading(); }));
    const QString inTrash = trash() + "/files/old.txt";
    // Put straight into the Trash folder, not moved there by the state, so it can be found only by
    // reading the folder again.
    ASSERT_TRUE(writeFile(inTrash, "gone"));

    free = 700;
    const int seq = st.cleanupSeq();
    st.refreshOnActivation();
    // Both conditions are needed: the loading flag alone could be down before the refresh has
    // brought the new entry.
    ASSERT_TRUE(settle([&] { return !st.trashLoading() && st.trashEntries().size() == 1; }));
    EXPECT_EQ(st.cleanupData()->freeBytes, 700);
    EXPECT_EQ(st.cleanupSeq(), seq) << "the list is not reloaded";
}

TEST_F(CleanupScreenState, MoveToTrashToastsAfterTheMoveWithWhatFailed)
{
    const ScannedFile a = file("a.txt", QByteArray(5000, 'a'));
    const ScannedFile b = file("b.txt", QByteArray(9000, 'b'));
    // Indexed, but gone from the disk by the time it is moved: it cannot go
    // to the Trash.
    const ScannedFile ghost = file("ghost.txt", QByteArray(7000, 'g'));
    CleanupState& st = make();
    // The ghost still exists at this point and so gets into the list. It must be removed after the
    // reload, because a reload would drop its row and leave nothing to select.
    st.reloadCleanupRows();
    ASSERT_TRUE(settle([&] { return !st.cleanupLoading(); }));
    ASSERT_EQ(st.cleanupRows().size(), 3);
    ASSERT_TRUE(QFile::remove(ghost.path));
    st.cleanupRowTapped(a.id, false, false);
    // Ctrl adds the ghost to the plain selection of a.txt, so the move has one file that works and
    // one that fails.
    st.cleanupRowTapped(ghost.id, false, true);

    st.trashSelected();
    EXPECT_TRUE(toasts.isEmpty()) << "nothing is said before the move has run";
    // The move runs in the background and the toast is its last word, so waiting for the toast
    // also waits for the outcome.
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.first(), "Moved 1 file to Trash · 1 couldn't be moved");
    // The moved file leaves the selection, while the failed one keeps its place there and can be
    // tried again.
    EXPECT_EQ(st.cleanupSelected(), QSet<qint64>{ghost.id}) << "what stayed stays selected";
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/a.txt"));
    // b.txt was listed but not selected, so it must still be where it was.
    EXPECT_TRUE(QFileInfo::exists(b.path));
}
