// The palette's group list: a well-behaved list model (checked by Qt's model
// tester, its groups' paletteFile lists too) whose groups keep their rows and paletteFile
// lists while their titles stay in place, and whose files are numbered in
// the palette's flat order.
#include "Model/Models/PaletteGroupModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Group = AppStateTypes::PaletteGroup;

ScannedFile paletteFile(qint64 id, const QString& name)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = "/home/u/" + name;
    return f;
}

Group group(const QString& title, const QList<ScannedFile>& items)
{
    Group g;
    g.title = title;
    g.items = items;
    return g;
}

struct WatchedGroups {
    PaletteGroupModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> fileTesters;

    FileRowModel* files(int row)
    {
        auto* m = model.index(row).data(PaletteGroupModel::FilesRole).value<FileRowModel*>();
        if (m)
            fileTesters.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        return m;
    }
    QVariant at(int row, int role) const { return model.index(row).data(role); }
};

} // namespace

TEST(PaletteGroupModel, RowsReadTitleCountFirstRowAndFiles)
{
    WatchedGroups w;
    w.model.setGroups({group("PDF", {paletteFile(1, "a.pdf"), paletteFile(2, "b.pdf")}), group("Images", {paletteFile(3, "c.png")})}, 1);
    ASSERT_EQ(w.model.rowCount(), 2);
    EXPECT_EQ(w.model.count(), 2);
    EXPECT_EQ(w.at(0, PaletteGroupModel::TitleRole).toString(), "PDF");
    EXPECT_EQ(w.at(0, PaletteGroupModel::ItemCountRole).toInt(), 2);
    EXPECT_EQ(w.at(0, PaletteGroupModel::FirstRowRole).toInt(), 1); // after the top hit
    EXPECT_EQ(w.at(1, PaletteGroupModel::FirstRowRole).toInt(), 3);
    FileRowModel* images = w.files(1);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->count(), 1);
    EXPECT_EQ(images->files().front().name, "c.png");
    EXPECT_EQ(w.model.roleNames().value(PaletteGroupModel::FilesRole), "files");
    EXPECT_FALSE(w.model.index(2).data(PaletteGroupModel::TitleRole).isValid());
}

TEST(PaletteGroupModel, SameTitlesKeepTheirRowsAndFileListsOthersReset)
{
    WatchedGroups w;
    w.model.setGroups({group("PDF", {paletteFile(1, "a.pdf")}), group("Images", {paletteFile(3, "c.png")})}, 0);
    FileRowModel* pdfs = w.files(0);
    QSignalSpy pdfResets(pdfs, &QAbstractItemModel::modelReset);
    w.resets.clear();

    // The next query: the same groups with other files and without a top hit.
    w.model.setGroups({group("PDF", {paletteFile(1, "a.pdf"), paletteFile(2, "b.pdf")}), group("Images", {paletteFile(3, "c.png")})}, 1);
    EXPECT_EQ(w.resets.size(), 0);
    EXPECT_EQ(w.changes.size(), 2); // both rows moved on in the flat order
    EXPECT_EQ(w.files(0), pdfs);
    EXPECT_EQ(pdfs->count(), 2);
    EXPECT_EQ(w.at(1, PaletteGroupModel::FirstRowRole).toInt(), 3);

    // Another set of titles resets the list; a title that stays keeps its paletteFile
    // list, a dropped one's goes once the events are handled.
    QPointer<FileRowModel> images = w.files(1);
    w.fileTesters.clear();
    w.model.setGroups({group("Documents", {paletteFile(4, "d.txt")}), group("PDF", {paletteFile(2, "b.pdf")})}, 0);
    EXPECT_EQ(w.resets.size(), 1);
    EXPECT_EQ(w.files(1), pdfs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(images.isNull());

    w.model.setGroups({}, 0);
    EXPECT_EQ(w.model.rowCount(), 0);
}
