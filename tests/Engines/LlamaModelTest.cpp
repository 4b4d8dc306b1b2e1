// The llama.cpp backend of the on-device model, on a tiny random-weight GGUF
// the suite writes itself: which files count as a model, loading and
// tokenising, sessions over several turns, context overflow, cancelled
// streams, replies held to a JSON schema, the tool-call loop with its step
// cap, and the idle unload. The model's answers are nonsense; only their
// shape is checked.
#include "Model/Engines/LlamaModel.h"
#include "Model/Engines/LlamaSession.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Engines/SchemaGrammar.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"
#include "tests/support/TempHome.h"
#include "tests/support/TinyGguf.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Timers that fire only when the test says so.
class ManualTimers : public TimerSource {
public:
    // A recorded request. The context is held through a QPointer, which turns null when the object
    // is destroyed, so a timer whose owner is gone can be told from one still wanted.
    struct Pending {
        int ms;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<Pending> pending;

    // Only records the request: no clock or event loop takes part, so a test can read the
    // asked-for delay from `pending` and pick the moment it fires.
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        pending.push_back({ms, context, std::move(fn)});
    }
    // Runs every timer that is still wanted; returns how many ran.
    int fireAll()
    {
        // The list is moved out before anything runs because a callback may call singleShot again.
        // That would grow the vector being walked; instead the new timer lands in `pending` and
        // waits for the next fireAll.
        auto due = std::move(pending);
        pending.clear();
        int ran = 0;
        for (auto& p : due)
            if (p.context) {
                // Reached only while the context lives. Skipped entries are dropped without being
                // counted, which is how a test can tell a replaced timer from one that fired.
                p.fn();
                ++ran;
            }
        return ran;
    }
};

// Qt's UTF-8 decoder puts U+FFFD where the bytes are invalid, so a text without it was not cut in
// the middle of a multi-byte character.
bool cleanText(const QString& text)
{
    return !text.contains(QChar::ReplacementCharacter);
}

class LlamaModelTest : public ::testing::Test {
protected:
    // Members are built in this order and `models` reads `home`, so `home` has to stay above it.
    // The models built in the test bodies keep a pointer to `timers`, which outlives them as part
    // of the fixture.
    TempHome home;
    ManualTimers timers;
    QString models = home.korvaneData() + "/models";

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and the test body is then not run, so a build
        // without the runtime reports skips rather than failures.
        if (!LlamaModel::runtimeBuiltIn())
            GTEST_SKIP() << "built without the llama.cpp runtime (scripts/setup.sh installs it)";
        QDir().mkpath(models);
    }

    QString writeModel(const QString& name = "tiny.gguf", TinyGguf::Options options = {})
    {
        const QString path = models + "/" + name;
        // EXPECT and not ASSERT, because the fatal macros only compile in functions returning
        // void. After a failed write the path is still returned and the test goes on to fail at
        // its own checks.
        EXPECT_TRUE(TinyGguf::write(path, options));
        return path;
    }

    // Baseline settings for the tests: a given seed and a single thread make sampling repeatable,
    // and 48 tokens keep replies short. Tests change fields on their copy before building the
    // model, for instance a larger maxReplyTokens where a reply needs room to finish.
    LlamaModel::Config config(uint32_t seed = 1)
    {
        LlamaModel::Config c;
        c.timers = &timers;
        c.seed = seed;
        c.maxReplyTokens = 48;
        c.threads = 1;
        return c;
    }
};

TEST_F(LlamaModelTest, AvailabilityNamesWhatIsMissing)
{
    using A = LocalModel::Availability;
    // No models folder content and nothing chosen.
    {
        LlamaModel model(config());
        EXPECT_EQ(model.availability(), A::noModel);
        EXPECT_EQ(model.makeSession("x", {}, 0), nullptr);
        // The engine gets its own model over the same empty folder and has to pass the absence on:
        // not available, and a null session rather than one that fails later.
        OnDeviceLLM engine(std::make_shared<LlamaModel>(config()));
        EXPECT_FALSE(engine.available());
        EXPECT_EQ(engine.makeAgentSession({}, "x"), nullptr);
    }
    // A file chosen in Settings that is not there.
    Settings().setText(SettingsKeys::localModelPath, home.root() + "/gone.gguf");
    // Each check from here on builds a new model after the setting has changed, so none of them
    // shows whether an existing model would notice the change.
    EXPECT_EQ(LlamaModel(config()).availability(), A::noModel);

    // Not a model file at all.
    QFile junk(home.root() + "/notes.gguf");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("these are notes, not weights");
    junk.close();
    Settings().setText(SettingsKeys::localModelPath, junk.fileName());
    {
        // The file exists but does not begin with the bytes "GGUF", so availability can already
        // tell without a load. A load attempt must give the same message that availability maps
        // to.
        LlamaModel model(config());
        EXPECT_EQ(model.availability(), A::modelUnreadable);
        QString error;
        EXPECT_FALSE(model.load(&error));
        EXPECT_EQ(error, LocalModel::message(A::modelUnreadable));
    }

    // The chosen file wins over the models folder; clearing it falls back to
    // the first model there.
    const QString tiny = writeModel();
    // A usable model now sits in the folder, yet the path still names the junk file: an unreadable
    // choice is not silently replaced by another model.
    EXPECT_EQ(LlamaModel(config()).modelPath(), junk.fileName());
    Settings().setText(SettingsKeys::localModelPath, "");
    EXPECT_EQ(LlamaModel(config()).modelPath(), tiny);
    EXPECT_EQ(LlamaModel(config()).availability(), A::available);

    // Too big for the memory there is.
    auto small = config();
    // Overrides the memory figure with 32 MiB, 33,554,432 bytes. The file is the one just found
    // available, so memory alone changes the verdict. The quint64 cast makes the product 64 bits
    // wide.
    small.memoryBytes = [] { return quint64(32) * 1024 * 1024; };
    EXPECT_EQ(LlamaModel(small).availability(), A::notEnoughMemory);
    EXPECT_EQ(LocalModel::message(A::notEnoughMemory),
              "The on-device model needs more free memory than this computer has right now.");
}

TEST_F(LlamaModelTest, AFileThatLooksLikeAModelButDoesNotLoadIsReportedUnreadable)
{
    QFile broken(models + "/broken.gguf");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // 64 bytes in all: the right four-byte mark, then 60 bytes of 0xff that make no sense as the
    // rest of a header. It passes the cheap check and fails the real load.
    broken.write(QByteArray("GGUF") + QByteArray(60, '\xff'));
    broken.close();
    LlamaModel model(config());
    EXPECT_EQ(model.availability(), LocalModel::Availability::available); // only the header was read so far
    // Making a session does not load the weights, so it succeeds here and the bad file only comes
    // to light in the first respond.
    auto session = model.makeSession("Be brief.", {}, 0);
    ASSERT_NE(session, nullptr);
    const LocalReply reply = session->respond("hello");
    EXPECT_EQ(reply.outcome, LocalReply::Outcome::failed);
    EXPECT_EQ(reply.error, LocalModel::message(LocalModel::Availability::modelUnreadable));
    // The failed load is remembered by this model object: the same call returned `available` a few
    // lines earlier.
    EXPECT_EQ(model.availability(), LocalModel::Availability::modelUnreadable);
    EXPECT_FALSE(model.isLoaded());
}

TEST_F(LlamaModelTest, LoadsAndTokenises)
{
    writeModel();
    LlamaModel model(config());
    // Building the model loads nothing; the weights come in with load() or, as other tests show,
    // with the first reply.
    EXPECT_FALSE(model.isLoaded());
    QString error;
    ASSERT_TRUE(model.load(&error)) << error.toStdString();
    EXPECT_TRUE(model.isLoaded());

    const QString text = "hello world, find my tax report";
    const QList<int> tokens = model.tokenize(text);
    ASSERT_FALSE(tokens.isEmpty());
    // The text is 31 ASCII bytes, so fewer than 31 tokens means that at least one token covers
    // several bytes.
    EXPECT_LT(tokens.size(), text.toUtf8().size()); // whole pieces, not just bytes
    // Anything else falls back to its bytes.
    EXPECT_GE(model.tokenize(QString::fromUtf8("\xe2\x82\xac")).size(), 3);
}

TEST_F(LlamaModelTest, TheConversationIsRenderedWithTheModelsChatTemplate)
{
    const QList<LlamaModel::ChatMessage> chat{{"system", "Be brief."}, {"user", "hello"}};
    // Each expected text ends with an opened assistant turn, which is where generation starts. In
    // the second case the blank line after each role header is not in the template string: the
    // runtime recognises the markers and applies its own built-in format instead of running the
    // template.
    const struct {
        const char* name;
        QString chatTemplate;
        QString expected;
    } cases[] = {
        {"none: ChatML", "",
         "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nhello<|im_end|>\n<|im_start|>assistant\n"},
        {"a template the runtime knows",
         "{{ '<|start_header_id|>' + message['role'] + '<|end_header_id|>' }}{{ '<|eot_id|>' }}",
         "<|start_header_id|>system<|end_header_id|>\n\nBe brief.<|eot_id|>"
         "<|start_header_id|>user<|end_header_id|>\n\nhello<|eot_id|>"
         "<|start_header_id|>assistant<|end_header_id|>\n\n"},
        {"one it does not: ChatML", "{% for m in messages %}[[{{ m.content }}]]{% endfor %}",
         "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nhello<|im_end|>\n<|im_start|>assistant\n"},
    };
    for (const auto& c : cases) {
        TinyGguf::Options options;
        options.chatTemplate = c.chatTemplate;
        // `c` is a reference into the array, so the pointer difference is the case's index and the
        // files become t0.gguf, t1.gguf and t2.gguf. With a copy of the element the subtraction
        // would be meaningless.
        const QString file = writeModel(QString("t%1.gguf").arg(&c - cases), options);
        auto conf = config();
        // Names the file directly, as the folder holds several models from the second case on and
        // picking the first would test the wrong template.
        conf.chosenPath = [file] { return file; };
        LlamaModel model(conf);
        EXPECT_EQ(model.chatPrompt(chat), c.expected) << c.name;
    }
}

TEST_F(LlamaModelTest, ASessionKeepsEveryTurnInItsTranscript)
{
    writeModel();
    LlamaModel model(config());
    auto made = model.makeSession("You answer briefly.", {}, 0);
    // The transcript is reached through the concrete class. `made` keeps ownership and `session`
    // only borrows, so `made` must live as long as the pointer is used.
    auto* session = dynamic_cast<LlamaSession*>(made.get());
    ASSERT_NE(session, nullptr);
    const QStringList prompts{"hello", "what is in my tax folder?", "and the photos?"};
    for (const QString& p : prompts) {
        const LocalReply reply = session->respond(p);
        ASSERT_EQ(reply.outcome, LocalReply::Outcome::ok) << reply.error.toStdString();
        EXPECT_TRUE(cleanText(reply.text));
    }
    const auto& t = session->transcript();
    // One system entry plus a user and assistant pair per prompt: 1 + 2 * 3 = 7. User turns sit at
    // odd indexes and replies at even ones, so the last prompt is t[5] and its reply t[6].
    ASSERT_EQ(t.size(), 1 + 2 * prompts.size());
    EXPECT_EQ(t[0].role, "system");
    EXPECT_EQ(t[0].content, "You answer briefly.");
    for (int i = 0; i < prompts.size(); ++i) {
        EXPECT_EQ(t[1 + 2 * i].role, "user");
        EXPECT_EQ(t[1 + 2 * i].content, prompts[i]);
        EXPECT_EQ(t[2 + 2 * i].role, "assistant");
    }
}

TEST_F(LlamaModelTest, AConversationThatNoLongerFitsOverflowsAndKeepsItsTranscript)
{
    writeModel();
    auto c = config();
    // A context of 160 tokens, shared by the transcript, the new prompt and a reply of up to 16
    // tokens, is small enough to fill within a few turns.
    c.contextTokens = 160;
    c.maxReplyTokens = 16;
    LlamaModel model(c);
    auto made = model.makeSession("Be brief.", {}, 0);
    auto* session = dynamic_cast<LlamaSession*>(made.get());
    ASSERT_NE(session, nullptr);

    QString longPrompt;
    // 150 times seven characters gives 1050, far too much for the small context even with nothing
    // else in it.
    for (int i = 0; i < 150; ++i)
        longPrompt += "folder ";
    EXPECT_EQ(session->respond(longPrompt).outcome, LocalReply::Outcome::overflow);
    // The refused prompt leaves no trace: only the system entry remains, so the session can go on
    // with a shorter prompt, as the loop below does.
    EXPECT_EQ(session->transcript().size(), 1);

    // Turns that fit on their own overflow once the transcript has grown.
    LocalReply reply;
    int turns = 0;
    // The limit of 20 only stops the loop if overflow never comes; the outcome check after it then
    // fails instead of the test hanging.
    do {
        reply = session->respond("what is in my tax folder?");
        ++turns;
    } while (reply.ok() && turns < 20);
    EXPECT_EQ(reply.outcome, LocalReply::Outcome::overflow);
    EXPECT_GT(turns, 1);
    // `turns` includes the one that overflowed, which added nothing. If the fourth turn overflows,
    // three pairs were kept and the size is 1 + 2 * 3 = 7.
    EXPECT_EQ(session->transcript().size(), 1 + 2 * (turns - 1));
}

TEST_F(LlamaModelTest, AStreamShowsTheWholeTextSoFarAndStopsWhenCancelled)
{
    writeModel();
    auto c = config(3);
    // The reply has to produce at least three snapshots, otherwise the flag is never set and the
    // outcome is not `cancelled`. The larger limit gives it that room.
    c.maxReplyTokens = 200;
    LlamaModel model(c);
    auto session = model.makeSession("", {}, 0);
    ASSERT_NE(session, nullptr);

    std::atomic_bool cancel = false;
    QStringList snapshots;
    const LocalReply reply = session->respond(
        "tell me a story",
        [&](const QString& s) {
            snapshots << s;
            // The flag is set from inside the callback, so the session must look at it again
            // before handing out more: exactly three snapshots are expected, not three or more.
            if (snapshots.size() == 3)
                cancel = true;
        },
        &cancel);
    EXPECT_EQ(reply.outcome, LocalReply::Outcome::cancelled);
    ASSERT_EQ(snapshots.size(), 3);
    // Snapshots are cumulative, so each one must begin with the one before it. A session that sent
    // only the new piece would fail here.
    for (int i = 1; i < snapshots.size(); ++i)
        EXPECT_TRUE(snapshots[i].startsWith(snapshots[i - 1]));
    for (const QString& s : snapshots)
        EXPECT_TRUE(cleanText(s));

    // Already cancelled: nothing is generated.
    int more = 0;
    // `cancel` is still true from the first call, and this call relies on that.
    EXPECT_EQ(session->respond("again", [&](const QString&) { ++more; }, &cancel).outcome,
              LocalReply::Outcome::cancelled);
    EXPECT_EQ(more, 0);
}

TEST_F(LlamaModelTest, FreeTextIsAlwaysValidUtf8)
{
    writeModel();
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        auto c = config(seed);
        c.maxReplyTokens = 120;
        LlamaModel model(c);
        auto session = model.makeSession("", {}, 0);
        // The prompt holds characters of two, three and four bytes. The reply may stop at its
        // token limit with a character half written, and even then its text must decode without
        // replacement characters.
        const LocalReply reply = session->respond(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81"));
        ASSERT_TRUE(reply.ok()) << seed;
        EXPECT_TRUE(cleanText(reply.text)) << seed;
    }
}

TEST_F(LlamaModelTest, StructuredRepliesAlwaysParseAsTheirSchema)
{
    writeModel();
    // All five properties are required and others are forbidden, so a valid reply has exactly five
    // members. The length and item limits bound the strings and the list, which random weights
    // might otherwise never end.
    const QJsonObject schema{
        {"type", "object"},
        {"properties",
         QJsonObject{
             {"title", QJsonObject{{"type", "string"}, {"maxLength", 24}}},
             {"count", QJsonObject{{"type", "integer"}}},
             {"urgent", QJsonObject{{"type", "boolean"}}},
             {"kind", QJsonObject{{"type", "string"}, {"enum", QJsonArray{"pdf", "photo", "folder"}}}},
             {"tags", QJsonObject{{"type", "array"}, {"items", QJsonObject{{"type", "string"}, {"maxLength", 12}}}, {"maxItems", 3}}},
         }},
        {"required", QJsonArray{"title", "count", "urgent", "kind", "tags"}},
        {"additionalProperties", false},
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        auto c = config(seed);
        // Enough tokens for the object to be closed. A reply cut off at the limit would be
        // unfinished JSON and could not be parsed.
        c.maxReplyTokens = 600;
        LlamaModel model(c);
        auto session = model.makeSession("You sort files.", {}, 0);
        const LocalReply reply = session->respondStructured("Describe my tax report.", schema);
        ASSERT_EQ(reply.outcome, LocalReply::Outcome::ok) << seed << " " << reply.error.toStdString();
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(reply.text.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << reply.text.toStdString();
        EXPECT_EQ(o.size(), 5) << reply.text.toStdString();
        EXPECT_TRUE(o["title"].isString());
        EXPECT_TRUE(o["count"].isDouble());
        // JSON has a single number type in Qt, so isDouble() also accepts fractions. Comparing
        // with the floor makes the integer check: 3 equals its floor, 3.5 does not.
        EXPECT_EQ(o["count"].toDouble(), std::floor(o["count"].toDouble()));
        EXPECT_TRUE(o["urgent"].isBool());
        EXPECT_TRUE(QStringList({"pdf", "photo", "folder"}).contains(o["kind"].toString())) << reply.text.toStdString();
        EXPECT_TRUE(o["tags"].isArray());
        EXPECT_LE(o["tags"].toArray().size(), 3);
    }
}

TEST_F(LlamaModelTest, ASchemaTheConverterRefusesFailsPlainly)
{
    writeModel();
    LlamaModel model(config());
    auto session = model.makeSession("", {}, 0);
    // The reference points to a definition this schema does not contain. Making the session
    // succeeds because it never sees the schema; the refusal comes back as a failed reply.
    const QJsonObject bad{{"$ref", "#/definitions/missing"}};
    const LocalReply reply = session->respondStructured("x", bad);
    EXPECT_EQ(reply.outcome, LocalReply::Outcome::failed);
    EXPECT_TRUE(reply.error.startsWith("The answer's format could not be set up")) << reply.error.toStdString();
}

TEST_F(LlamaModelTest, ToolCallsRunUpToTheStepCapThenTheModelMustAnswer)
{
    writeModel();
    const QJsonObject parameters{
        {"type", "object"},
        {"properties", QJsonObject{{"kind", QJsonObject{{"type", "string"}, {"enum", QJsonArray{"pdf", "photo"}}}}}},
        {"required", QJsonArray{"kind"}},
    };
    // Summed over all runs, since the checks inside the loop would also hold if no tool were ever
    // called. Runs with a cap of 0 can add nothing to it.
    int totalCalls = 0;
    for (int cap : {0, 1, 2}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            auto c = config(seed);
            c.maxReplyTokens = 1500;
            LlamaModel model(c);
            // Fresh for each run and declared before the session, because the tool's callback
            // writes to it by reference.
            QList<QJsonObject> calls;
            LocalTool count{"count_files", "Counts the files of one kind.", parameters,
                            [&](const QJsonObject& args) {
                                calls << args;
                                return QStringLiteral("3 files");
                            }};
            OnDeviceLLM engine(std::make_shared<LlamaModel>(c));
            auto made = model.makeSession("You help with files.", {count}, cap);
            auto* session = dynamic_cast<LlamaSession*>(made.get());
            ASSERT_NE(session, nullptr);
            const LocalReply reply = session->respond("how many pdfs do I have?");
            ASSERT_EQ(reply.outcome, LocalReply::Outcome::ok) << cap << "/" << seed << " " << reply.error.toStdString();
            EXPECT_TRUE(cleanText(reply.text));
            EXPECT_LE(calls.size(), cap) << seed;
            // The weights are random, so valid arguments can only come from generation being held
            // to the tool's parameter schema.
            for (const QJsonObject& a : calls)
                EXPECT_TRUE(a["kind"] == "pdf" || a["kind"] == "photo");
            // Each call and its result are in the transcript, then the answer.
            const auto& t = session->transcript();
            // System, user and final answer make three entries, and each call adds two. With two
            // calls that is seven: calls at t[2] and t[4], results at t[3] and t[5], the answer at
            // t[6].
            ASSERT_EQ(t.size(), 1 + 2 + 2 * calls.size());
            for (int i = 0; i < calls.size(); ++i) {
                EXPECT_TRUE(t[2 + 2 * i].content.contains("\"tool\""));
                EXPECT_EQ(t[3 + 2 * i].content, "Result of count_files:\n3 files");
            }
            // The transcript keeps the last step as the JSON the model wrote, while the caller
            // gets only the value of its "answer" member.
            EXPECT_EQ(QJsonDocument::fromJson(t.last().content.toUtf8()).object()["answer"].toString(), reply.text);
            totalCalls += int(calls.size());
        }
    }
    EXPECT_GT(totalCalls, 0); // the round trip happened at least once
    // The instructions tell the model its tools and how to call them.
    LlamaModel model(config());
    // The tool has no callback, which is fine here: making a session only describes its tools in
    // the system text and runs none of them.
    auto made = model.makeSession("Help.", {LocalTool{"count_files", "Counts files.", parameters, {}}}, 8);
    const QString system = dynamic_cast<LlamaSession*>(made.get())->transcript().first().content;
    EXPECT_TRUE(system.startsWith("Help.\n\n"));
    EXPECT_TRUE(system.contains("- count_files: Counts files. Arguments: {"));
}

TEST_F(LlamaModelTest, TheModelIsUnloadedAfterItHasBeenIdle)
{
    writeModel();
    auto c = config();
    c.idleUnloadMs = 90'000;
    LlamaModel model(c);
    auto session = model.makeSession("", {}, 0);
    ASSERT_TRUE(session->respond("hello").ok());
    EXPECT_TRUE(model.isLoaded());
    // One finished reply arms one timer, and nothing is unloaded until the test fires it.
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending[0].ms, 90'000);

    // Another reply starts the quiet period over: only the last timer counts.
    ASSERT_TRUE(session->respond("again").ok());
    // ManualTimers never removes an entry when a newer one is armed, so the outdated timer has to
    // be skipped through its dead context. A count of 2 would mean the first reply's timer could
    // still unload a model in use.
    EXPECT_EQ(timers.fireAll(), 1);
    EXPECT_FALSE(model.isLoaded());

    // The next reply loads it again.
    ASSERT_TRUE(session->respond("once more").ok());
    EXPECT_TRUE(model.isLoaded());
}

TEST(LlamaSessionAnswerText, ReadsTheAnswerOfAPartialStep)
{
    const struct {
        QByteArray json;
        QString answer;
    } cases[] = {
        {"", ""},
        {"{\"tool\": \"x\"", ""},
        {"{ \"answer\" : \"", ""},
        {"{\"answer\":\"Two fi", "Two fi"},
        {"{\"answer\":\"a\\nb \\\"q\\\" \\u00e9", QString::fromUtf8("a\nb \"q\" \xc3\xa9")},
        {"{\"answer\":\"cut \\u00", "cut "},
        {"{\"answer\":\"done\"}", "done"},
        {"{\"answer\":\"euro \xe2\x82", "euro "}, // half a character is held back
    };
    for (const auto& c : cases)
        EXPECT_EQ(LlamaSession::partialAnswer(c.json), c.answer) << c.json.toStdString();
}

TEST(SchemaGrammarTest, ToolStepsOfferEachToolOrAnAnswer)
{
    const QJsonObject args{{"type", "object"}};
    const QJsonObject withTools = SchemaGrammar::toolStepSchema({{"a", args}, {"b", args}});
    const QJsonArray forms = withTools["anyOf"].toArray();
    // Two tools and the answer form make three alternatives: the tools in the order given, then
    // the answer. The checks below rely on that order.
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms[0].toObject()["properties"].toObject()["tool"].toObject()["const"], "a");
    EXPECT_EQ(forms[2].toObject()["required"].toArray(), QJsonArray{"answer"});
    // Without tools there is nothing to choose between, so the bare answer form is returned with
    // no anyOf around it.
    EXPECT_EQ(SchemaGrammar::toolStepSchema({}), forms[2].toObject());
}

} // namespace
