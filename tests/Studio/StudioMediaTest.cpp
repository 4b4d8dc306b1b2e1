// Media: copied pictures and their names, staged screenshots from the
// clipboard, removal, and where media paths resolve.
#include "tests/Studio/StudioSourcesFixture.h"

#include <QImage>

namespace {

// Encodes a real picture in memory, for tests that decode or measure the file. Where only names
// and copying matter, other tests write plain text under a picture's extension.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

TEST_F(StudioSourcesTest, CopiedPicturesTakeTheNextFreeName)
{
    const QString photo = put("photo.png", png(10, 10));
    st->addMedia({QUrl::fromLocalFile(photo)});
    EXPECT_EQ(toasts.last(), "Added photo.png — tell the model where to place it");
    EXPECT_TRUE(st->projectID().has_value()); // made on first use
    // Adding the same file again makes a second copy, photo-2.png, instead of replacing or reusing
    // the first. The extension keeps its case, and the toast says "them" once two pictures are
    // named.
    st->addMedia({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(put("team.JPG", "j"))});
    EXPECT_EQ(st->media(), (QStringList{"media/photo.png", "media/photo-2.png", "media/team.JPG"}));
    EXPECT_EQ(toasts.last(), "Added photo-2.png, team.JPG — tell the model where to place them");
    EXPECT_EQ(mediaFiles(), (QStringList{"photo-2.png", "photo.png", "team.JPG"}));

    // A picture handed over as a source joins the media instead.
    st->addSource(file(put("shots/diagram.WEBP", "w")));
    EXPECT_TRUE(st->sourceFiles().isEmpty());
    EXPECT_EQ(st->media().last(), "media/diagram.WEBP");
}

TEST_F(StudioSourcesTest, DropsWithoutPicturesAndFailedCopies)
{
    st->addMedia({QUrl::fromLocalFile(put("report.pdf"))});
    EXPECT_EQ(toasts.last(), "Drop image files or folders to add them to the document");
    st->addMedia({});
    EXPECT_EQ(toasts.size(), 2);

    // A folder of documents only: just the walk's toast.
    put("Docs/a.pdf");
    st->addMedia({QUrl::fromLocalFile(home.root() + "/files/Docs")});
    // The count runs over the whole test, so going from 2 to 3 shows that the folder drop raised
    // exactly one toast and no second one about missing pictures.
    EXPECT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts.last(), "Added 1 source file from Docs");

    // Three pictures, one gone: the toast names the two copied.
    st->addMedia({QUrl::fromLocalFile(put("a.png")), QUrl::fromLocalFile(home.root() + "/files/gone.png"),
                  QUrl::fromLocalFile(put("b.gif"))});
    EXPECT_EQ(toasts.last(), "Added a.png, b.gif — tell the model where to place them");
    st->addMedia({QUrl::fromLocalFile(home.root() + "/files/gone.png")});
    // When every copy fails the toast reports the failure, in the singular for one picture and in
    // the plural for two. A partial failure, as above, is not mentioned.
    EXPECT_EQ(toasts.last(), "Couldn't copy the dropped image");
    st->addMedia({QUrl::fromLocalFile(home.root() + "/files/x.png"), QUrl::fromLocalFile(home.root() + "/files/y.png")});
    EXPECT_EQ(toasts.last(), "Couldn't copy the dropped images");
}

TEST_F(StudioSourcesTest, PastedPicturesAreStagedAtMost1600PixelsLong)
{
    struct Case {
        QSize in;
        QSize staged;
    };
    // The longer side is brought down to 1600 and the other follows in proportion: 3200x1000
    // halves to 1600x500, and 1000x3001 becomes 533x1600, since 1000 * 1600 / 3001 is about 533.2.
    // A picture exactly at the limit keeps its size.
    for (const Case& c : {Case{{3200, 1000}, {1600, 500}}, Case{{1600, 1200}, {1600, 1200}},
                          Case{{1000, 3001}, {533, 1600}}}) {
        QImage image(c.in, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard.clear();
        clipboard.setImageData(image);
        // Screenshots staged in the previous round are dropped first, so the count of one below
        // belongs to this paste alone.
        st->setPendingShots({});
        ASSERT_TRUE(st->pasteImagesFromClipboard());
        ASSERT_EQ(st->pendingShots().size(), 1);
        const QString shot = st->pendingShots().first();
        EXPECT_TRUE(shot.startsWith("media/shot-") && shot.endsWith(".png")) << shot.toStdString();
        EXPECT_EQ(QImage(openFolder() + "/" + shot).size(), c.staged);
        EXPECT_EQ(toasts.last(), "Attached screenshot to your next message");
    }
    // Staged screenshots are not media, now or when the project is read again.
    EXPECT_TRUE(st->media().isEmpty());
    st->loadMedia();
    EXPECT_TRUE(st->media().isEmpty());

    // An empty image and one only 4 pixels wide are both refused, with false as the result.
    EXPECT_FALSE(st->stageScreenshot(QImage()));
    EXPECT_FALSE(st->stageScreenshot(QImage(4, 40, QImage::Format_RGB32)));
}

TEST_F(StudioSourcesTest, PastedFilesComeBeforePictureData)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    clipboard.setImageData(image);
    // The clipboard now holds both picture data and a file. Files decide the outcome even when
    // none is a picture: the blue image is not used as a fallback, and nothing is staged.
    clipboard.setUrls({QUrl::fromLocalFile(put("notes.txt"))});
    EXPECT_FALSE(st->pasteImagesFromClipboard()); // files, none a picture
    EXPECT_TRUE(st->pendingShots().isEmpty());

    // Two of the four files are skipped without failing the paste: c.txt is not a picture, and
    // d.png has a picture's name but contents that cannot be decoded.
    clipboard.setUrls({QUrl::fromLocalFile(put("a.png", png(20, 20))), QUrl::fromLocalFile(put("b.png", png(30, 20))),
                       QUrl::fromLocalFile(put("c.txt")), QUrl::fromLocalFile(put("d.png", "not a picture"))});
    EXPECT_TRUE(st->pasteImagesFromClipboard());
    EXPECT_EQ(toasts.last(), "Attached 2 screenshots to your next message");
    ASSERT_EQ(st->pendingShots().size(), 2);
    EXPECT_NE(st->pendingShots().at(0), st->pendingShots().at(1)); // same millisecond: two files
    // The 30x20 picture is the second one staged, so screenshots keep the clipboard's order.
    EXPECT_EQ(QImage(openFolder() + "/" + st->pendingShots().at(1)).size(), QSize(30, 20));

    clipboard.clear();
    EXPECT_FALSE(st->pasteImagesFromClipboard());
}

TEST_F(StudioSourcesTest, RemovingMediaAndScreenshotsDeletesTheirFiles)
{
    st->addMedia({QUrl::fromLocalFile(put("logo.png")), QUrl::fromLocalFile(put("Chart.png"))});
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(st->stageScreenshot(image));
    const QString shot = st->pendingShots().first();

    st->removeMedia("media/logo.png");
    st->removePendingShot(shot);
    st->removeMedia("media/../manifest.json"); // never outside the media folder
    EXPECT_EQ(st->media(), QStringList{"media/Chart.png"});
    EXPECT_TRUE(st->pendingShots().isEmpty());
    // The folder listing shows that the files themselves are gone, the screenshot's included, and
    // not just their entries in the lists.
    EXPECT_EQ(mediaFiles(), QStringList{"Chart.png"});
}

TEST_F(StudioSourcesTest, MediaPathsAndAssetFoldersResolveAgainstTheProject)
{
    // Until a project exists there is no folder to resolve against, so all three give empty
    // results instead of a path relative to somewhere else.
    EXPECT_TRUE(st->assetRoots().isEmpty());
    EXPECT_TRUE(st->mediaURL("media/a.png").isEmpty());
    EXPECT_TRUE(st->mediaFilePath("media/a.png").isEmpty());

    const BrandKit acme = kit("acme");
    st->prepare();
    st->setBrand(acme);
    // Adding a picture creates the project, which gives the lookups below a folder to work with.
    st->addMedia({QUrl::fromLocalFile(put("a.png"))});
    // The order is part of the result: the brand kit's folder comes before the project's.
    EXPECT_EQ(st->assetRoots(), (QStringList{acme.folder, openFolder()}));
    EXPECT_EQ(st->mediaURL("media/a.png"), QUrl::fromLocalFile(openFolder() + "/media/a.png"));
}
