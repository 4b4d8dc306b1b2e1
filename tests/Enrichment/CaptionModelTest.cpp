// The local image-caption model around a scripted runtime: reply parsing,
// the usable-sentence rule, loading and dropping the model, one caption at a
// time, and the model folder's state.
#include "Model/Enrichment/MtmdCaptionRuntime.h"
#include "Model/Enrichment/VisionCaption.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Checks VisionCaption against a scripted runtime, so no real weights are needed. The fixture
// writes two placeholder model files, builds the caption object on first use and hands it a delay
// function that queues callbacks instead of timing them. A caption call passes through the
// runtime's load and respond, whose counters and last request the tests read afterwards. A test
// changes behaviour by replacing the reply function or the load error before it captions, and
// fires an unload by calling a queued callback itself. The parsing and sentence rules are checked
// directly, without the fixture.
struct FakeModel : CaptionRuntime::Model {};

struct ScriptedRuntime : CaptionRuntime {
    std::atomic<int> loads{0};
    std::atomic<int> responds{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    // While this is not empty, load fails and reports this text as its error; clearing it lets
    // loading succeed again.
    QString loadError;
    std::optional<CaptionRuntime::Request> lastRequest;
    std::function<std::optional<QString>(QString*)> reply = [](QString*) {
        return QStringLiteral("A dog runs along a sandy beach.\ntags: dog, beach, sand");
    };

    std::shared_ptr<Model> load(const QString&, QString* error) override
    {
        ++loads;
        if (!loadError.isEmpty()) {
            *error = loadError;
            return nullptr;
        }
        return std::make_shared<FakeModel>();
    }
    std::optional<QString> respond(Model&, const Request& request, const QDeadlineTimer&, QString* error) override
    {
        ++responds;
        const int now = ++inFlight;
        int seen = maxInFlight;
        // A failed exchange reloads seen with the current maximum, so the loop ends once the value
        // is stored or another thread has recorded one at least as high.
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        lastRequest = request;
        std::optional<QString> r = reply(error);
        // Lowered after the reply has run, so the time a scripted reply sleeps or blocks counts as
        // in flight and an overlapping call would raise the maximum.
        --inFlight;
        return r;
    }
};

class CaptionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the weights and the projector must exist for the folder to count as downloaded.
        // Their contents are 7 and 9 bytes long, which the size checks rely on.
        QDir().mkpath(dir);
        touch(dir + "/SmolVLM2-Q8_0.gguf", "weights");
        touch(dir + "/mmproj-SmolVLM2-Q8_0.gguf", "projector");
    }

    static void touch(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString image(int w, int h)
    {
        const QString path = home.root() + QStringLiteral("/img-%1x%2.png").arg(w).arg(h);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        EXPECT_TRUE(img.save(path));
        return path;
    }

    // Built on first use and without a lock, so a test with several threads has to call this once
    // on its own thread first. The delay function just stores the milliseconds and the callback;
    // nothing unloads until a test runs that callback.
    VisionCaption& model()
    {
        if (!m_model)
            m_model = std::make_unique<VisionCaption>(runtime, dir, [this](int ms, std::function<void()> fn) {
                delays.push_back({ms, std::move(fn)});
            });
        return *m_model;
    }

    // Declaration order matters here: dir is computed from home, and m_model comes last so that it
    // is destroyed before the runtime and the queue its delay function writes to.
    TempHome home;
    QString dir = home.root() + QStringLiteral("/models/pub/vision");
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::vector<std::pair<int, std::function<void()>>> delays;
    std::unique_ptr<VisionCaption> m_model;
};

TEST(CaptionParse, SentenceAndTagsFromAReply)
{
    struct Case {
        const char* reply;
        QString sentence;
        QStringList tags;
    };
    // The rows fix these rules: the sentence is the first line that is not blank, trimmed; tags
    // are lowercased and empty ones dropped; a later tags line replaces an earlier one; at most
    // eight tags are kept; a tag of 24 characters stays while one of 25 is dropped. A reply
    // holding nothing but a tags line uses that line as its sentence too.
    const std::vector<Case> cases = {
        {"A dog on a beach.\nTags: Dog, Beach , ,sand", "A dog on a beach.", {"dog", "beach", "sand"}},
        {"  A lone tree in fog.  ", "A lone tree in fog.", {}},
        {"tags: a, b", "tags: a, b", {"a", "b"}},
        {"One.\ntags: a, b\nTAGS: c", "One.", {"c"}},
        {"S.\ntags: 1,2,3,4,5,6,7,8,9,10", "S.", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"S.\ntags: abcdefghijklmnopqrstuvwx, abcdefghijklmnopqrstuvwxy", "S.", {"abcdefghijklmnopqrstuvwx"}},
        {" \t \nA cat.", "A cat.", {}},
        {"\tFirst line\t\nSecond line", "First line", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const VisionCaption::Result r = VisionCaption::parse(QString::fromUtf8(c.reply));
        EXPECT_EQ(r.sentence, c.sentence);
        EXPECT_EQ(r.tags, c.tags);
    }
}

TEST(CaptionParse, UsableSentence)
{
    // The last two rows mark the letter limit: eight single letters pass and seven fail. Likewise
    // three words are enough where two are not, however many letters those two have.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"A red car.", false},          // 10 characters
        {"Blue sky today", true},       // 14 characters, 12 letters, 3 words
        {"Sunset skyline", false},      // 2 words
        {"1234 5678 90 ab", false},     // 2 letters
        {"  Blue sky today \n", true},  // trimmed first
        {"Überall grüne Äpfel", true},  // letters beyond ASCII
        {"a b c d e f g h", true},      // 8 letters, 8 words, 15 characters
        {"a b c d e f g", false},       // 7 letters
    };
    for (const auto& [text, usable] : cases)
        EXPECT_EQ(VisionCaption::isUsableSentence(QString::fromUtf8(text)), usable) << text;
}

TEST_F(CaptionModelTest, DescribesAPhotoWithTheFixedPromptAndKeepsTheModelLoaded)
{
    const auto r = model().caption(image(640, 480));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sentence, "A dog runs along a sandy beach.");
    EXPECT_EQ(r->tags, (QStringList{"dog", "beach", "sand"}));
    ASSERT_TRUE(runtime->lastRequest);
    EXPECT_EQ(runtime->lastRequest->instructions, VisionCaption::instructions);
    EXPECT_TRUE(VisionCaption::prompt.contains(QString::fromUtf8("4\u20138 short lowercase keywords")));
    EXPECT_EQ(runtime->lastRequest->maxTokens, 120);
    EXPECT_EQ(runtime->lastRequest->imageSide, 512);
    EXPECT_TRUE(model().isLoaded());

    ASSERT_TRUE(model().caption(image(300, 200)));
    // The second caption reuses the loaded model, so the runtime still counts one load.
    EXPECT_EQ(runtime->loads, 1);
    // Both captions queued an unload of their own, the first with a delay of 120000 ms, that is
    // two minutes.
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[0].first, 120000);
}

TEST_F(CaptionModelTest, TinyImagesAreRejectedWithoutLoading)
{
    struct Case {
        int w, h;
        bool captioned;
    };
    // The longer side decides: 128x40 and 40x128 are captioned although the other side is just 40,
    // while 127 pixels is one too few in either direction.
    for (const Case c : {Case{127, 40, false}, Case{40, 127, false}, Case{128, 40, true}, Case{40, 128, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(model().caption(image(c.w, c.h)).has_value(), c.captioned);
    }
    // Two of the four images got as far as the runtime; the rejected ones never reached it.
    EXPECT_EQ(runtime->responds, 2);

    // An image whose size cannot be read is tried anyway.
    const QString unknown = home.root() + "/not-an-image.jpg";
    touch(unknown, "garbage");
    EXPECT_TRUE(model().caption(unknown));
}

TEST_F(CaptionModelTest, FailuresGiveNoResultAndSayWhy)
{
    const QString photo = image(400, 300);

    runtime->reply = [](QString*) { return QStringLiteral("Sunset skyline\ntags: sun, sky"); };
    EXPECT_FALSE(model().caption(photo)); // not a usable sentence
    // A reply that was received but is unusable, here for having two words, is not an error, so
    // the reason stays empty.
    EXPECT_EQ(model().lastError(), QString());

    runtime->reply = [](QString* e) {
        *e = QStringLiteral("decode failed");
        return std::nullopt;
    };
    EXPECT_FALSE(model().caption(photo));
    EXPECT_EQ(model().lastError(), "decode failed");

    // A failed load is tried again by the next caption.
    model().unload();
    runtime->loadError = QStringLiteral("broken weights");
    // The captions above have already loaded the model once, so the checks below count from this
    // value.
    const int loadsBefore = runtime->loads;
    EXPECT_FALSE(model().caption(photo));
    EXPECT_FALSE(model().caption(photo));
    EXPECT_EQ(runtime->loads, loadsBefore + 2);
    EXPECT_EQ(model().lastError(), "broken weights");

    // Without the model's files nothing loads.
    QDir(dir).removeRecursively();
    // With the scripted load error gone, the missing files are the one reason left for the caption
    // to fail.
    runtime->loadError.clear();
    EXPECT_FALSE(model().caption(photo));
    EXPECT_EQ(model().lastError(), "The image-caption model is not downloaded.");
    // The files are checked before the runtime is asked to load, so the count has not moved since
    // the two failed loads.
    EXPECT_EQ(runtime->loads, loadsBefore + 2);
}

// The folder's files are placeholders, so the installed runtime fails: with
// the multimodal library on the files, without it on its own absence.
TEST_F(CaptionModelTest, TheInstalledRuntimeFailsWithAPlainReason)
{
    // Passing no runtime makes VisionCaption use the installed one. The expected reason depends on
    // whether that runtime was built with the multimodal library.
    VisionCaption installed(nullptr, dir, [](int, std::function<void()>) {});
    EXPECT_FALSE(installed.caption(image(400, 300)));
    EXPECT_EQ(installed.lastError(), MtmdCaptionRuntime::built()
                                         ? "Not a GGUF model file: " + dir + "/SmolVLM2-Q8_0.gguf"
                                         : CaptionRuntime::unavailableReason());
    EXPECT_FALSE(installed.isLoaded());
}

TEST_F(CaptionModelTest, UnloadTimersAndUnload)
{
    const QString photo = image(400, 300);
    ASSERT_TRUE(model().caption(photo));
    ASSERT_TRUE(model().caption(photo));
    ASSERT_EQ(delays.size(), 2u);
    delays[0].second(); // replaced by the later caption's unload
    EXPECT_TRUE(model().isLoaded());
    delays[1].second();
    EXPECT_FALSE(model().isLoaded());

    ASSERT_TRUE(model().caption(photo));
    EXPECT_EQ(runtime->loads, 2);
    model().scheduleUnload(8);
    // scheduleUnload takes seconds and the delay function milliseconds, so 8 arrives as 8000.
    EXPECT_EQ(delays.back().first, 8000);
    ASSERT_TRUE(model().caption(photo)); // a caption cancels the pending unload
    // The queue now holds five entries. The last belongs to the caption just made, so the one
    // before it, at index 3, is the 8 second unload that caption cancelled. Running it must change
    // nothing.
    delays[delays.size() - 2].second();
    EXPECT_TRUE(model().isLoaded());

    // An unload during a caption does not stop it.
    std::atomic<bool> release{false}, started{false};
    // Holds the caption inside the runtime until release is set, so that the unload below is
    // certain to arrive in the middle of it.
    runtime->reply = [&](QString*) {
        started = true;
        while (!release)
            QThread::msleep(1);
        return QStringLiteral("A dog runs along a sandy beach.");
    };
    std::optional<VisionCaption::Result> result;
    std::thread worker([&] { result = model().caption(photo); });
    while (!started)
        QThread::msleep(1);
    // This must return while the caption is still running. If it waited for the caption, release
    // would never be set and the test would hang.
    model().unload();
    release = true;
    worker.join();
    EXPECT_TRUE(result);
    // The caption kept its result, yet the unload still took effect: the model is gone once the
    // caption is over.
    EXPECT_FALSE(model().isLoaded());
}

TEST_F(CaptionModelTest, AReplyAfterTheTimeLimitIsDiscardedAndEachCaptionHasItsOwnLimit)
{
    // With a limit of 150 ms, the first reply at 250 ms is late and the second at 100 ms is in
    // time. Counted from its call, the second could take nearly 350 ms, so its limit has to start
    // when its turn comes. This call also creates the shared object before the threads start.
    model().setTimeLimitMs(150);
    std::atomic<int> calls{0};
    runtime->reply = [&](QString*) {
        // The first reply comes too late; the second waits its turn behind it
        // and still gets its whole limit.
        QThread::msleep(++calls == 1 ? 250 : 100);
        return QStringLiteral("A dog runs along a sandy beach.");
    };
    const QString photo = image(400, 300);
    std::optional<VisionCaption::Result> late, inTime;
    std::thread first([&] { late = model().caption(photo); });
    // Waits until the first caption is inside the runtime, which guarantees that the second one
    // queues behind it.
    while (runtime->responds == 0)
        QThread::msleep(1);
    std::thread second([&] { inTime = model().caption(photo); });
    first.join();
    second.join();
    EXPECT_FALSE(late);
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(model().isLoaded()); // the model stays loaded after a time-out
}

TEST_F(CaptionModelTest, CaptionsRunOneAtATime)
{
    runtime->reply = [](QString*) {
        QThread::msleep(30);
        return QStringLiteral("A dog runs along a sandy beach.");
    };
    const QString photo = image(400, 300);
    // Creates the object on this thread, because four threads calling the unlocked accessor at
    // once could each build one.
    model();
    std::vector<std::thread> callers;
    std::atomic<int> described{0};
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            if (model().caption(photo))
                ++described;
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(described, 4);
    // The 30 ms replies would overlap if the four callers were let in together, so a maximum of
    // one shows that they took turns.
    EXPECT_EQ(runtime->maxInFlight, 1);
    EXPECT_EQ(runtime->loads, 1);
}

TEST_F(CaptionModelTest, ModelFolderState)
{
    EXPECT_TRUE(model().isDownloaded());
    EXPECT_EQ(model().sizeBytes(), 7 + 9);
    touch(dir + "/nested/.hidden", "abc");
    // Hidden files in nested folders count towards the size: 7 + 9 + 3 is 19 bytes.
    EXPECT_EQ(model().sizeBytes(), 7 + 9 + 3);

    QFile::remove(dir + "/mmproj-SmolVLM2-Q8_0.gguf");
    touch(dir + "/mmproj-SmolVLM2-Q8_0.gguf.part", "half");
    EXPECT_FALSE(model().isDownloaded()); // a partial projector does not count
    QDir(dir).removeRecursively();
    EXPECT_FALSE(model().isDownloaded());
    EXPECT_EQ(model().sizeBytes(), 0);
    EXPECT_EQ(VisionCaption::defaultModelDir(), home.cacheHome() + "/Korvane/models/" + VisionCaption::repoId);
}

} // namespace
