// The texture Qt Quick packs a window's small images into, with the setting
// the application starts with, on a real X server (the test display, an Xvfb,
// drawn with OpenGL as the application is: llvmpipe there, which keeps the
// texture in the process's own memory).
#include "Platform/SystemMemory.h"

#include "tests/support/TestDisplayChild.h"
#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

TEST(TextureAtlas, TheMainWindowsTextureOfSmallImagesHoldsAtMostOneMegabyte)
{
    const QByteArray display = qgetenv("KORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "KORVANE_TEST_DISPLAY is not set (start an Xvfb and export it)";
    if (!isTestDisplayChild("KORVANE_TEXTURE_ATLAS_CHILD")) {
        runOnTestDisplay(display, "KORVANE_TEXTURE_ATLAS_CHILD",
                         "TextureAtlas.TheMainWindowsTextureOfSmallImagesHoldsAtMostOneMegabyte",
                         {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"});
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    SystemMemory::holdTextureAtlasSmall();

    QTemporaryDir dir;
    const QString symbol = dir.filePath("symbol.png");
    QImage drawn(64, 64, QImage::Format_ARGB32);
    drawn.fill(Qt::red);
    ASSERT_TRUE(drawn.save(symbol));

    // The main window at its default size, showing one small image.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nWindow { width: 1320; height: 880; visible: true\n"
                                     "  Image { objectName: \"symbol\"; source: \"%1\" } }")
                          .arg(QUrl::fromLocalFile(symbol).toString())
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    auto* image = window->findChild<QQuickItem*>("symbol");
    ASSERT_TRUE(image);

    // The image's texture, read on the thread that draws it: the packed
    // texture's size is the image's over the part of it the image takes.
    std::mutex seenMutex;
    bool seen = false, packed = false;
    QSizeF atlas;
    QObject::connect(
        window.get(), &QQuickWindow::afterRendering, window.get(),
        [&] {
            QSGTextureProvider* provider = image->textureProvider();
            QSGTexture* texture = provider ? provider->texture() : nullptr;
            if (!texture)
                return;
            const QRectF part = texture->normalizedTextureSubRect();
            std::lock_guard<std::mutex> lock(seenMutex);
            packed = texture->isAtlasTexture();
            atlas = QSizeF(texture->textureSize().width() / part.width(), texture->textureSize().height() / part.height());
            seen = true;
        },
        Qt::DirectConnection);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(seenMutex);
        return seen;
    }, 30000));

    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_TRUE(packed) << "the image was not packed with the window's other small images";
    EXPECT_LE(atlas.width() * atlas.height() * 4, 1024.0 * 1024.0)
        << "the packed texture is " << atlas.width() << " x " << atlas.height() << " pixels";
}
