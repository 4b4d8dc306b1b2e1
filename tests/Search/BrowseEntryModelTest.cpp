// The browse listing's model: a well-behaved list model (checked by Qt's model
// tester) that fills in folder totals found later and reports them, and
// selection marks, by row; another folder resets it.
#include "Model/Search/BrowseEntryModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

AppStateTypes::BrowseEntry browseEntry(qint64 id, const QString& name, bool isDir, bool indexed = true)
{
    AppStateTypes::BrowseEntry e;
    e.file.id = id;
    e.file.name = name;
    e.file.path = "/home/u/" + name;
    e.file.isDir = isDir;
    e.indexed = indexed;
    return e;
}

} // namespace

TEST(BrowseEntryModel, FolderTotalsArriveByRowAndAnotherFolderResets)
{
    BrowseEntryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Names in the list's (name) order.
    const QList<AppStateTypes::BrowseEntry> listing = {browseEntry(1, "album", true), browseEntry(2, "b.txt", false),
                                                       browseEntry(0, "loose.txt", false, false)};
    model.setEntries(listing, {});
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_FALSE(model.index(0).data(BrowseEntryModel::FolderBytesRole).isValid()); // not known yet
    EXPECT_FALSE(model.index(2).data(BrowseEntryModel::IndexedRole).toBool());

    model.setEntries(listing, {{"/home/u/album", {4096, 12}}});
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(model.index(0).data(BrowseEntryModel::FolderBytesRole).toLongLong(), 4096);
    EXPECT_EQ(model.index(0).data(BrowseEntryModel::FolderFileCountRole).toLongLong(), 12);
    EXPECT_EQ(model.get(0).value("folderFileCount").toLongLong(), 12);
    EXPECT_EQ(model.rowOf("/home/u/b.txt"), 1);
    EXPECT_TRUE(model.get(7).isEmpty());

    model.setSelectedIds({2});
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.index(1).data(BrowseEntryModel::SelectedRole).toBool());

    model.setEntries({browseEntry(9, "other", true)}, {});
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.count(), 1);
}

namespace {

AppStateTypes::BrowseEntry sized(const QString& name, qint64 size, double modified, bool isDir = false)
{
    AppStateTypes::BrowseEntry e = browseEntry(0, name, isDir);
    e.file.size = size;
    e.file.modified = modified;
    return e;
}

QStringList shownNames(const BrowseEntryModel& model)
{
    QStringList out;
    for (const auto& e : model.rows())
        out << e.file.name;
    return out;
}

} // namespace

// The header's order: one stable ascending sort per field; descending is the
// whole list reversed (equal keys too); folders sort among the files.
TEST(BrowseEntryModel, HeaderOrdersTheRows)
{
    BrowseEntryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Supplied as a listing: folders first, then names.
    model.setEntries({sized("docs", 0, 300, true), sized("Zeta.txt", 50, 100), sized("alpha.txt", 50, 400),
                      sized("Beta.pdf", 10, 200), sized("beta.pdf", 20, 200)},
                     {});
    EXPECT_EQ(model.sortField(), "name");
    EXPECT_TRUE(model.sortAscending());

    struct Step {
        const char* click;
        const char* field;
        bool ascending;
        QStringList names;
    };
    const Step steps[] = {
        // Case is ignored; "Beta.pdf" and "beta.pdf" keep their supplied order.
        {"", "name", true, {"alpha.txt", "Beta.pdf", "beta.pdf", "docs", "Zeta.txt"}},
        {"name", "name", false, {"Zeta.txt", "docs", "beta.pdf", "Beta.pdf", "alpha.txt"}},
        // Another field starts ascending; the folder's size 0 is the smallest.
        {"size", "size", true, {"docs", "Beta.pdf", "beta.pdf", "Zeta.txt", "alpha.txt"}},
        {"size", "size", false, {"alpha.txt", "Zeta.txt", "beta.pdf", "Beta.pdf", "docs"}},
        {"modified", "modified", true, {"Zeta.txt", "Beta.pdf", "beta.pdf", "docs", "alpha.txt"}},
        {"owner", "modified", true, {"Zeta.txt", "Beta.pdf", "beta.pdf", "docs", "alpha.txt"}},
        {"name", "name", true, {"alpha.txt", "Beta.pdf", "beta.pdf", "docs", "Zeta.txt"}},
    };
    QSignalSpy sortChanges(&model, &BrowseEntryModel::sortChanged);
    for (const Step& s : steps) {
        if (*s.click)
            model.sortBy(QString::fromUtf8(s.click));
        EXPECT_EQ(model.sortField(), s.field) << s.click;
        EXPECT_EQ(model.sortAscending(), s.ascending) << s.click;
        EXPECT_EQ(shownNames(model), s.names) << s.click;
    }
    EXPECT_EQ(sortChanges.size(), 5) << "an unknown field changes nothing";

    // A new listing keeps the chosen order.
    model.sortBy("size");
    model.setEntries({sized("b", 2, 0), sized("a", 9, 0), sized("c", 1, 0)}, {});
    EXPECT_EQ(shownNames(model), (QStringList{"c", "b", "a"}));
}

TEST(BrowseEntryModel, SelectableIdsFollowTheShownOrder)
{
    BrowseEntryModel model;
    model.setEntries({browseEntry(3, "c.txt", false), browseEntry(0, "loose.txt", false, false), browseEntry(1, "a.txt", false),
                      browseEntry(2, "B.txt", false)},
                     {});
    EXPECT_EQ(model.selectableIds(), (QList<qint64>{1, 2, 3}));
    model.sortBy("name");
    EXPECT_EQ(model.selectableIds(), (QList<qint64>{3, 2, 1}));
}
