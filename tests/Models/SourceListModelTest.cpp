// The source list model: a well-behaved list model (checked by Qt's model
// tester) whose `root` role is the same object the source cards read, and
// which reports a changed entry by row and a different list by reset.
#include "Model/Models/SourceListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

SuggestedRoot source(const QString& name, bool selected = false)
{
    SuggestedRoot r;
    r.name = name;
    r.path = "/home/u/" + name;
    r.url = QUrl::fromLocalFile(r.path);
    r.meta = "home folder";
    r.icon = "folder.fill";
    r.selected = selected;
    return r;
}

struct WatchedSources {
    SourceListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy counts{&model, &SourceListModel::countChanged};
};

} // namespace

TEST(SourceListModel, RowsAndRolesReadAsTheEntriesSay)
{
    WatchedSources w;
    SuggestedRoot plain = source("Notes");
    plain.url.reset(); // an entry known by its path only
    const SuggestedRoot spaced = source("My Music", true);
    w.model.setRoots({plain, spaced});
    ASSERT_EQ(w.model.rowCount(), 2);
    EXPECT_EQ(w.model.count(), 2);

    const QModelIndex second = w.model.index(1);
    EXPECT_EQ(second.data(SourceListModel::IdRole).toString(), spaced.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(second.data(SourceListModel::NameRole).toString(), "My Music");
    EXPECT_EQ(second.data(SourceListModel::PathRole).toString(), "/home/u/My Music");
    EXPECT_EQ(second.data(SourceListModel::UrlRole).toString(), "file:///home/u/My Music");
    EXPECT_EQ(second.data(SourceListModel::MetaRole).toString(), "home folder");
    EXPECT_EQ(second.data(SourceListModel::IconRole).toString(), "folder.fill");
    EXPECT_TRUE(second.data(SourceListModel::SelectedRole).toBool());
    EXPECT_FALSE(w.model.index(0).data(SourceListModel::UrlRole).isValid()); // absent, not ""

    // The `root` role is the whole entry, as the cards take it.
    const QVariantMap root = second.data(SourceListModel::RootRole).toMap();
    EXPECT_EQ(root, SourceListModel::toMap(spaced));
    EXPECT_EQ(root.value("id").toString(), spaced.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(root.value("url").toString(), "file:///home/u/My Music");
    EXPECT_TRUE(root.value("selected").toBool());
    EXPECT_EQ(w.model.get(1), root);
    EXPECT_TRUE(w.model.get(2).isEmpty());
    EXPECT_TRUE(w.model.get(-1).isEmpty());

    const QHash<int, QByteArray> roles = w.model.roleNames();
    EXPECT_EQ(roles.value(SourceListModel::RootRole), "root");
    EXPECT_EQ(roles.value(SourceListModel::NameRole), "name");
    EXPECT_EQ(roles.value(SourceListModel::SelectedRole), "selected");
}

TEST(SourceListModel, SameEntriesReportOnlyTheChangedRowsOtherEntriesReset)
{
    WatchedSources w;
    QList<SuggestedRoot> list{source("Desktop"), source("Documents"), source("Pictures")};
    w.model.setRoots(list);
    ASSERT_EQ(w.resets.size(), 1);
    ASSERT_EQ(w.counts.size(), 1);

    list[1].meta = "added folder · metadata only";
    w.model.setRoots(list);
    EXPECT_EQ(w.resets.size(), 1);
    ASSERT_EQ(w.changes.size(), 1);
    EXPECT_EQ(w.changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(w.model.index(1).data(SourceListModel::MetaRole).toString(), "added folder · metadata only");

    w.model.setRoots(list); // nothing changed: nothing reported
    EXPECT_EQ(w.changes.size(), 1);
    EXPECT_EQ(w.resets.size(), 1);

    // The same entries in another order, and another entry of the same count:
    // a reset each, with the count unchanged.
    std::swap(list[0], list[2]);
    w.model.setRoots(list);
    EXPECT_EQ(w.resets.size(), 2);
    EXPECT_EQ(w.model.index(0).data(SourceListModel::NameRole).toString(), "Pictures");
    list[2] = source("Music");
    w.model.setRoots(list);
    EXPECT_EQ(w.resets.size(), 3);
    EXPECT_EQ(w.counts.size(), 1);

    w.model.setRoots({});
    EXPECT_EQ(w.resets.size(), 4);
    EXPECT_EQ(w.counts.size(), 2);
    EXPECT_EQ(w.model.count(), 0);
}
