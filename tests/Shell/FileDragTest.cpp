// Drag-out: which URLs a row drags, the text/uri-list payload, and the press
// gesture that tells a drag from a click.
#include "Model/Shell/FileDrag.h"
#include "tests/support/TempHome.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    DragGesture g;
    // 3 points is still a click.
    g.press({10, 10}, Qt::NoModifier);
    EXPECT_FALSE(g.move({13, 10}));
    EXPECT_TRUE(g.release());
    // 4 points in any direction starts the drag, once; the release is no click.
    g.press({10, 10}, Qt::NoModifier);
    EXPECT_FALSE(g.move({12, 12}));
    EXPECT_TRUE(g.move({10, 6}));
    EXPECT_FALSE(g.move({40, 40}));
    EXPECT_FALSE(g.release());
    // Modified presses pass through and never drag.
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier}) {
        g.press({0, 0}, m);
        EXPECT_EQ(g.phase(), DragGesture::Phase::passthrough);
        EXPECT_FALSE(g.move({50, 0}));
        EXPECT_FALSE(g.release());
        EXPECT_EQ(g.phase(), DragGesture::Phase::idle);
    }
}

} // namespace
