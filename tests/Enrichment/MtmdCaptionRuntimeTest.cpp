// The caption runtime over llama.cpp's multimodal library, with the files a
// model folder can really hold: nothing, files that are not GGUF, a language
// model without its projector, a projector that is no projector; and a reply
// from a tiny random-weight model and projector the suite writes itself (its
// text is nonsense: only that it comes back whole is checked).
#include "Model/Enrichment/MtmdCaptionRuntime.h"
#include "tests/support/TempHome.h"
#include "tests/support/TinyGguf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class MtmdCaptionRuntimeTest : public ::testing::Test {
protected:
    TempHome home;

    QString folder(const QString& name)
    {
        const QString dir = home.root() + QStringLiteral("/models/") + name;
        EXPECT_TRUE(QDir().mkpath(dir));
        return dir;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static void tinyModel(const QString& path) { ASSERT_TRUE(TinyGguf::write(path)); }
};

TEST_F(MtmdCaptionRuntimeTest, TheInstalledRuntimeIsThisOne)
{
    auto installed = CaptionRuntime::installed();
    ASSERT_TRUE(installed);
    EXPECT_TRUE(dynamic_cast<MtmdCaptionRuntime*>(installed.get()));
#ifdef KORVANE_TEST_EXPECT_MTMD
    EXPECT_TRUE(MtmdCaptionRuntime::built());
#endif
    // A built runtime looks at the folder; an unbuilt one only says why it cannot.
    QString error;
    EXPECT_FALSE(installed->load(folder("empty"), &error));
    if (MtmdCaptionRuntime::built())
        EXPECT_NE(error, CaptionRuntime::unavailableReason());
    else
        EXPECT_EQ(error, CaptionRuntime::unavailableReason());
}

TEST_F(MtmdCaptionRuntimeTest, FindsOneModelAndOneProjector)
{
    struct Case {
        const char* name;
        QStringList files;
        const char* error; // empty when the folder is usable
    } cases[] = {
        {"usable", {"SmolVLM2-Q8_0.gguf", "mmproj-SmolVLM2-Q8_0.gguf", "README.md"}, ""},
        {"projector name in any case", {"model.gguf", "MMPROJ-f16.gguf"}, ""},
        {"nothing", {}, "holds no language model (.gguf)"},
        {"only a projector", {"mmproj-f16.gguf"}, "holds no language model (.gguf)"},
        {"no projector", {"model.gguf"}, "holds no image projector (mmproj*.gguf)"},
        {"an unfinished projector", {"model.gguf", "mmproj-f16.gguf.part"}, "holds no image projector"},
        {"two models", {"a.gguf", "b.gguf", "mmproj.gguf"}, "more than one language model"},
        {"two projectors", {"a.gguf", "mmproj-a.gguf", "mmproj-b.gguf"}, "more than one image projector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = folder(QString::fromUtf8(c.name));
        for (const QString& file : c.files)
            write(dir + '/' + file, "x");
        QString model, projector, error;
        const bool found = MtmdCaptionRuntime::findFiles(dir, &model, &projector, &error);
        EXPECT_EQ(found, QByteArray(c.error).isEmpty());
        if (found) {
            EXPECT_FALSE(QFileInfo(model).fileName().startsWith("mmproj", Qt::CaseInsensitive));
            EXPECT_TRUE(QFileInfo(projector).fileName().startsWith("mmproj", Qt::CaseInsensitive));
            EXPECT_TRUE(QFileInfo(model).isAbsolute());
        } else {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
            EXPECT_TRUE(error.endsWith(dir)) << error.toStdString();
        }
    }
    QString model, projector, error;
    EXPECT_FALSE(MtmdCaptionRuntime::findFiles(home.root() + "/missing", &model, &projector, &error));
    EXPECT_EQ(error, "The image-caption model folder does not exist: " + home.root() + "/missing");
}

TEST_F(MtmdCaptionRuntimeTest, UnusableFoldersFailToLoadWithAPlainError)
{
    if (!MtmdCaptionRuntime::built())
        GTEST_SKIP() << "built without llama.cpp's multimodal library";
    MtmdCaptionRuntime runtime;
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> fill;
        QString error; // %1 is the folder
    } cases[] = {
        {"no files", [](const QString&) {},
         "The image-caption model folder holds no language model (.gguf): %1"},
        {"files that are not GGUF",
         [](const QString& dir) {
             write(dir + "/model.gguf", "<html>Not found</html>");
             write(dir + "/mmproj-model.gguf", "GGUF");
         },
         "Not a GGUF model file: %1/model.gguf"},
        {"a projector that is not GGUF",
         [](const QString& dir) {
             tinyModel(dir + "/model.gguf");
             write(dir + "/mmproj-model.gguf", QByteArray(64, '\0'));
         },
         "Not a GGUF model file: %1/mmproj-model.gguf"},
        {"a text-only model without a projector", [](const QString& dir) { tinyModel(dir + "/model.gguf"); },
         "The image-caption model folder holds no image projector (mmproj*.gguf): %1"},
        {"a truncated model",
         [](const QString& dir) {
             tinyModel(dir + "/full.bin");
             QFile full(dir + "/full.bin");
             ASSERT_TRUE(full.open(QIODevice::ReadOnly));
             write(dir + "/model.gguf", full.read(full.size() / 2));
             full.remove();
             tinyModel(dir + "/mmproj-model.gguf");
         },
         "The image-caption language model could not be loaded: %1/model.gguf"},
        {"a language model where the projector belongs",
         [](const QString& dir) {
             tinyModel(dir + "/model.gguf");
             tinyModel(dir + "/mmproj-model.gguf");
         },
         "The image projector could not be loaded: %1/mmproj-model.gguf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = folder(QString::fromUtf8(c.name));
        c.fill(dir);
        QString error;
        EXPECT_EQ(runtime.load(dir, &error), nullptr);
        EXPECT_EQ(error, c.error.arg(dir));
    }
}

TEST_F(MtmdCaptionRuntimeTest, ATinyModelAndProjectorReplyToAPicture)
{
    if (!MtmdCaptionRuntime::built())
        GTEST_SKIP() << "built without llama.cpp's multimodal library";
    const QString dir = folder("tiny");
    tinyModel(dir + "/model.gguf");
    ASSERT_TRUE(TinyGguf::writeProjector(dir + "/mmproj-model.gguf"));
    MtmdCaptionRuntime runtime;
    QString error;
    const std::shared_ptr<CaptionRuntime::Model> model = runtime.load(dir, &error);
    ASSERT_TRUE(model) << error.toStdString();

    CaptionRuntime::Request request;
    request.instructions = "Describe the picture.";
    request.prompt = "What is in this photo?";
    request.imagePath = home.root() + "/photo.png";
    request.imageSide = 64;
    request.maxTokens = 12;
    request.temperature = 0; // greedy
    QImage photo(80, 60, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    ASSERT_TRUE(photo.save(request.imagePath));
    const std::optional<QString> reply = runtime.respond(*model, request, QDeadlineTimer::Forever, &error);
    ASSERT_TRUE(reply) << error.toStdString();
    EXPECT_FALSE(reply->contains(QChar::ReplacementCharacter));
    EXPECT_EQ(QString::fromUtf8(reply->toUtf8()), *reply);
}

TEST_F(MtmdCaptionRuntimeTest, RespondNeedsAModelItLoaded)
{
    struct Foreign : CaptionRuntime::Model {};
    Foreign foreign;
    MtmdCaptionRuntime runtime;
    CaptionRuntime::Request request;
    request.imagePath = home.root() + "/photo.png";
    QImage(64, 64, QImage::Format_RGB32).save(request.imagePath);
    QString error;
    EXPECT_EQ(runtime.respond(foreign, request, QDeadlineTimer(1000), &error), std::nullopt);
    EXPECT_EQ(error, MtmdCaptionRuntime::built() ? QStringLiteral("The image-caption model is not loaded.")
                                                 : CaptionRuntime::unavailableReason());
}

} // namespace
