// The browse listing's model: a well-behaved list model (checked by Qt's model
// tester) that fills in folder totals found later and reports them, and
// selection marks, by row; another folder resets it.
#include "Model/Search/BrowseEntryModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

AppStateTypes::BrowseEntry entry(qint64 id, const QString& name, bool isDir, bool indexed = true)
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

    const QList<AppStateTypes::BrowseEntry> listing = {entry(1, "photos", true), entry(2, "a.txt", false),
                                                       entry(0, "loose.txt", false, false)};
    model.setEntries(listing, {});
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_FALSE(model.index(0).data(BrowseEntryModel::FolderBytesRole).isValid()); // not known yet
    EXPECT_FALSE(model.index(2).data(BrowseEntryModel::IndexedRole).toBool());

    model.setEntries(listing, {{"/home/u/photos", {4096, 12}}});
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(model.index(0).data(BrowseEntryModel::FolderBytesRole).toLongLong(), 4096);
    EXPECT_EQ(model.index(0).data(BrowseEntryModel::FolderFileCountRole).toLongLong(), 12);
    EXPECT_EQ(model.get(0).value("folderFileCount").toLongLong(), 12);
    EXPECT_EQ(model.rowOf("/home/u/a.txt"), 1);
    EXPECT_TRUE(model.get(7).isEmpty());

    model.setSelectedIds({2});
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.index(1).data(BrowseEntryModel::SelectedRole).toBool());

    model.setEntries({entry(9, "other", true)}, {});
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.count(), 1);
}
