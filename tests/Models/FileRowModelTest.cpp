// The shared file-row model: a well-behaved list model (checked by Qt's model
// tester) that reports a changed row or selection by row and a different list
// by reset.
#include "Model/Models/FileRowModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

ScannedFile file(qint64 id, const QString& name, qint64 size = 10)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = "/home/u/" + name;
    f.ext = name.section('.', -1);
    f.size = size;
    f.modified = 1700000000.0 + double(id);
    return f;
}

QList<ScannedFile> files(int n)
{
    QList<ScannedFile> out;
    for (int i = 1; i <= n; ++i)
        out << file(i, QStringLiteral("f%1.txt").arg(i));
    return out;
}

struct WatchedRows {
    FileRowModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy counts{&model, &FileRowModel::countChanged};
};

} // namespace

TEST(FileRowModel, RowsAndRolesReadAsTheFilesSay)
{
    WatchedRows w;
    ScannedFile grouped = file(3, "report.pdf", 4096);
    grouped.group = "Documents";
    w.model.setFiles({file(1, "a.txt"), grouped});
    ASSERT_EQ(w.model.rowCount(), 2);
    EXPECT_EQ(w.model.count(), 2);
    const QModelIndex second = w.model.index(1);
    EXPECT_EQ(second.data(FileRowModel::NameRole).toString(), "report.pdf");
    EXPECT_EQ(second.data(FileRowModel::PathRole).toString(), "/home/u/report.pdf");
    EXPECT_EQ(second.data(FileRowModel::SizeRole).toLongLong(), 4096);
    EXPECT_EQ(second.data(FileRowModel::GroupRole).toString(), "Documents");
    EXPECT_FALSE(w.model.index(0).data(FileRowModel::GroupRole).isValid()); // absent, not ""
    EXPECT_EQ(second.data(FileRowModel::ThumbnailKeyRole).toString(), "/home/u/report.pdf|1700000003|4096");
    EXPECT_EQ(w.model.get(1).value("name").toString(), "report.pdf");
    EXPECT_TRUE(w.model.get(5).isEmpty());
    EXPECT_EQ(w.model.rowOf(3), 1);
    EXPECT_EQ(w.model.rowOf(99), -1);
    const QHash<int, QByteArray> roles = w.model.roleNames();
    EXPECT_EQ(roles.value(FileRowModel::SelectedRole), "selected");
    EXPECT_EQ(roles.value(FileRowModel::ThumbnailKeyRole), "thumbnailKey");
}

TEST(FileRowModel, SameFilesReportOnlyTheChangedRowsOtherFilesReset)
{
    WatchedRows w;
    w.model.setFiles(files(1000));
    ASSERT_EQ(w.resets.size(), 1);

    QList<ScannedFile> next = files(1000);
    next[500].size = 99; // one file grew
    w.model.setFiles(next);
    EXPECT_EQ(w.resets.size(), 1);
    ASSERT_EQ(w.changes.size(), 1);
    EXPECT_EQ(w.changes.at(0).at(0).value<QModelIndex>().row(), 500);
    EXPECT_EQ(w.model.index(500).data(FileRowModel::SizeRole).toLongLong(), 99);

    w.model.setFiles(next); // nothing changed: nothing reported
    EXPECT_EQ(w.changes.size(), 1);

    QList<ScannedFile> reordered = next;
    std::swap(reordered[0], reordered[1]);
    w.model.setFiles(reordered);
    EXPECT_EQ(w.resets.size(), 2);
    EXPECT_EQ(w.counts.size(), 1); // the count stayed 1000 after the first fill

    w.model.setFiles({});
    EXPECT_EQ(w.model.count(), 0);
    EXPECT_EQ(w.counts.size(), 2);
}

TEST(FileRowModel, UpdateAndSelectionTouchOnlyTheirRows)
{
    WatchedRows w;
    w.model.setFiles(files(5));
    ScannedFile renamed = file(4, "renamed.txt");
    EXPECT_TRUE(w.model.updateFile(renamed));
    EXPECT_FALSE(w.model.updateFile(file(42, "elsewhere.txt")));
    ASSERT_EQ(w.changes.size(), 1);
    EXPECT_EQ(w.model.index(3).data(FileRowModel::NameRole).toString(), "renamed.txt");

    w.changes.clear();
    w.model.setSelectedIds({2, 4});
    ASSERT_EQ(w.changes.size(), 2);
    EXPECT_TRUE(w.model.index(1).data(FileRowModel::SelectedRole).toBool());
    EXPECT_FALSE(w.model.index(0).data(FileRowModel::SelectedRole).toBool());
    EXPECT_EQ(w.changes.at(0).at(2).value<QList<int>>(), QList<int>{FileRowModel::SelectedRole});

    w.changes.clear();
    w.model.setSelectedIds({4, 5}); // 2 leaves, 5 joins, 4 stays
    EXPECT_EQ(w.changes.size(), 2);
}
