// Drag-out: which URLs a row drags, the text/uri-list payload, and the press
// gesture that tells a drag from a click.
#include "Model/Shell/FileDrag.h"
#include "tests/support/TempHome.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Files {
    QTemporaryDir dir;
    QString a, b, c;
    Files()
    {
        a = dir.filePath("a.txt");
        b = dir.filePath("b b.pdf");
        c = dir.filePath("c.png");
        for (const QString& p : {a, b, c})
            writeFile(p, "x");
    }
};

QStringList paths(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        out << u.toLocalFile();
    return out;
}

TEST(FileDrag, UrlListsTable)
{
    Files f;
    const QString gone = f.dir.filePath("deleted.txt");
    struct Case {
        const char* what;
        QString file;
        QStringList selection;
        QStringList expected;
    } cases[] = {
        {"a file in the selection drags the whole selection in its order", f.b, {f.c, f.a, f.b}, {f.c, f.a, f.b}},
        {"a file outside the selection drags alone", f.a, {f.b, f.c}, {f.a}},
        {"no selection", f.a, {}, {f.a}},
        {"deleted files are left out", f.a, {f.a, gone, f.c}, {f.a, f.c}},
        {"a deleted row drags nothing", gone, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths(FileDrag::urlsFor(c.file, c.selection)), c.expected) << c.what;

    EXPECT_EQ(paths(FileDrag::urlsFor(QUrl::fromLocalFile(f.b))), QStringList{f.b});
    EXPECT_TRUE(FileDrag::urlsFor(QUrl::fromLocalFile(gone)).isEmpty());
    EXPECT_TRUE(FileDrag::urlsFor(QUrl()).isEmpty());
    EXPECT_TRUE(FileDrag::urlsFor(QUrl("https://example.invalid/x")).isEmpty());
}

TEST(FileDrag, PayloadIsAUriList)
{
    Files f;
    std::unique_ptr<QMimeData> data(FileDrag::mimeData(FileDrag::urlsFor(f.b, {f.a, f.b})));
    ASSERT_TRUE(data->hasFormat("text/uri-list"));
    const QString list = QString::fromUtf8(data->data("text/uri-list"));
    const QStringList lines = list.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QUrl(lines[0]).toLocalFile(), f.a);
    EXPECT_TRUE(lines[1].endsWith("b%20b.pdf")) << "spaces are percent-encoded";
    EXPECT_EQ(paths(data->urls()), QStringList({f.a, f.b}));
}

TEST(FileDrag, PressGesture)
{
    using Step = DragGesture::Step;
    DragGesture g;
    // 3 points is still a click.
    g.press({10, 10}, Qt::NoModifier);
    EXPECT_EQ(g.move({13, 10}), Step::none);
    EXPECT_TRUE(g.release());
    // 4 points in any direction starts the drag, once; the release is no click.
    g.press({10, 10}, Qt::NoModifier);
    EXPECT_EQ(g.move({12, 12}), Step::none);
    EXPECT_EQ(g.move({10, 6}), Step::drag);
    EXPECT_EQ(g.move({40, 40}), Step::none);
    EXPECT_FALSE(g.release());
    // Modified presses pass through and never drag.
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier}) {
        g.press({0, 0}, m);
        EXPECT_EQ(g.phase(), DragGesture::Phase::passthrough);
        EXPECT_EQ(g.move({50, 0}), Step::none);
        EXPECT_FALSE(g.release());
        EXPECT_EQ(g.phase(), DragGesture::Phase::idle);
    }
}

// A row of a list that selects by dragging: up or down picks rows from 12
// points on, sideways still drags the file, and neither ends as a click.
TEST(FileDrag, RangingRowGesture)
{
    using Step = DragGesture::Step;
    struct Case {
        const char* what;
        std::vector<QPointF> moves;
        std::vector<Step> steps;
    } cases[] = {
        {"straight down", {{0, 3}, {0, 6}, {0, 11}, {0, 12}, {1, 40}, {30, 40}},
         {Step::none, Step::claim, Step::none, Step::range, Step::range, Step::range}},
        {"up, a little aslant", {{-2, -5}, {-4, -13}}, {Step::claim, Step::range}},
        {"sideways", {{5, 1}, {0, 30}}, {Step::drag, Step::none}},
        {"down a little, then sideways", {{0, 5}, {9, 5}, {0, 30}}, {Step::claim, Step::drag, Step::none}},
        {"diagonal", {{4, 4}}, {Step::drag}},
    };
    for (const Case& c : cases) {
        DragGesture g;
        g.setRanges(true);
        g.press({0, 0}, Qt::NoModifier);
        std::vector<Step> got;
        for (const QPointF& p : c.moves)
            got.push_back(g.move(p));
        EXPECT_EQ(got, c.steps) << c.what;
        EXPECT_FALSE(g.release()) << c.what;
        EXPECT_FALSE(g.holding()) << c.what;
    }
    // A still press is a click; a Shift press passes through.
    DragGesture g;
    g.setRanges(true);
    g.press({0, 0}, Qt::NoModifier);
    EXPECT_EQ(g.move({0, 3}), Step::none);
    EXPECT_TRUE(g.release());
    g.press({0, 0}, Qt::ShiftModifier);
    EXPECT_EQ(g.move({0, 40}), Step::none);
    EXPECT_FALSE(g.holding());
}

} // namespace
