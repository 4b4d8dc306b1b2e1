// The cloud engine's client against an OpenAI-compatible endpoint on
// loopback: what it sends, what it makes of whole and streamed answers, of
// error bodies and statuses, of the model list, and which endpoints it
// refuses to send the key to.
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/CloudStream.h"
#include "tests/Engines/FakeChatServer.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace CloudLLM;

namespace {

// Wraps the text as a streamed chunk, choices[0].delta.content. With an empty string the content
// key is still there, so delta("") stands for a piece that is present but empty, not for a missing
// one.
QJsonObject delta(const char* content)
{
    return {{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", content}}}}}}};
}

// Gives the line without its line end, so a test that joins lines by hand has to add one. Compact
// output is needed: indented JSON holds newlines and would break one event into several lines.
QByteArray dataLine(const QJsonObject& o)
{
    return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact);
}

struct CloudLLMTest : ::testing::Test {
    // gtest builds a new fixture for each test, so the request counts and indexes below start from
    // zero.
    FakeChatServer server;
    // The effort cache lives for the process: each test names its own model.
    Config config(const QString& model = QStringLiteral("m")) const
    {
        // The fixture's address makes the model name, and it stays the same for the whole test.
        // Two calls of config() in one test therefore agree, while config("thinker") and
        // config("plain") give different models on the same endpoint.
        return {server.base(), model + QString::number(qintptr(this)), QStringLiteral("sk-test")};
    }
    QList<Message> ask(const QString& text = QStringLiteral("hi")) const
    {
        return {{"system", "be brief", {}}, {"user", text, {}}};
    }
};

} // namespace

TEST_F(CloudLLMTest, WholeAnswerSendsTheChatRequestAndGivesTheContent)
{
    // The answer has to be queued before the call, because this form of complete() returns only
    // when the exchange is over.
    server.push(FakeChatServer::reply({{"role", "assistant"}, {"content", "Hello there"}}));
    const Outcome<QString> answer = complete(config(), ask());
    ASSERT_TRUE(answer.ok()) << answer.error.message.toStdString();
    // The value is an optional. The ASSERT above leaves the test on failure, so an empty one is
    // never dereferenced here.
    EXPECT_EQ(*answer.value, "Hello there");

    ASSERT_EQ(server.count(), 1);
    const FakeChatServer::Request r = server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.authorization, "Bearer sk-test");
    EXPECT_EQ(r.contentType, "application/json");
    const QJsonObject body = r.json();
    EXPECT_EQ(body["model"].toString(), config().model);
    // Compared as a JSON value rather than through toBool(), which would also give false for a
    // missing key. The request has to carry stream: false explicitly.
    EXPECT_EQ(body["stream"], QJsonValue(false));
    EXPECT_FALSE(body.contains("reasoning_effort"));
    EXPECT_FALSE(body.contains("tools"));
    // Comparing the whole array also shows that a message without images has role and content and
    // no further key.
    EXPECT_EQ(body["messages"].toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", "be brief"}},
                          QJsonObject{{"role", "user"}, {"content", "hi"}}}));

    // An empty content is an answer too.
    server.push(FakeChatServer::reply({{"content", ""}}));
    // The optional is compared as a whole: a failed call holds no value and would differ from an
    // empty string.
    EXPECT_EQ(complete(config(), ask()).value, QString());
}

TEST_F(CloudLLMTest, OneTrailingSlashOfTheBaseIsDropped)
{
    // The client removes at most one slash before it appends its path. A base ending in "/v1//"
    // becomes "/v1/", and adding "/chat/completions" gives "/v1//chat/completions".
    for (const auto& [suffix, path] : {std::pair{"", "/v1/chat/completions"}, std::pair{"/", "/v1/chat/completions"},
                                       std::pair{"//", "/v1//chat/completions"}}) {
        server.push(FakeChatServer::reply({{"content", "ok"}}));
        Config c = config();
        c.baseURL += suffix;
        ASSERT_TRUE(complete(c, ask()).ok()) << suffix;
        // The server keeps the requests of all rounds, so the one just made is the last.
        EXPECT_EQ(server.requests().last().path, path) << suffix;
    }
}

TEST_F(CloudLLMTest, FailedExchangesGiveTheEndpointsWordsElseAFixedText)
{
    // The endpoint's own words win if they are a string in error.message or in a top-level
    // message; otherwise the status picks a fixed text. {"error":"quota"} has a string where an
    // object is expected, and {"message":7} holds a number, so both fall back to the text for
    // their status, 429 and 503.
    struct Case {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {401, R"({"error":{"message":"Incorrect API key provided"}})", "Incorrect API key provided"},
        {401, "", "Invalid API key (HTTP 401)."},
        {404, "<html>nope</html>", QString::fromUtf8("Endpoint or model not found (HTTP 404) \u2014 check the base URL and model name.")},
        {429, R"({"error":"quota"})", "Rate limited or out of credits (HTTP 429)."},
        {429, R"({"message":"slow down"})", "slow down"},
        {500, "Internal Server Error", "The endpoint returned HTTP 500."},
        {503, R"({"error":{"message":7}})", "The endpoint returned HTTP 503."},
        // A 2xx body that is no chat completion.
        {200, "not json", "Unexpected response shape from the endpoint."},
        {200, R"({"choices":[]})", "Unexpected response shape from the endpoint."},
        {200, R"({"choices":[{"message":{"content":3}}]})", "Unexpected response shape from the endpoint."},
    };
    for (const Case& c : cases) {
        server.push({c.status, c.body});
        const Outcome<QString> answer = complete(config(), ask());
        // A 200 status alone is not success: the last three cases fail on their body. Without an
        // error here a caller would take an unreadable answer for an empty one.
        EXPECT_FALSE(answer.ok()) << c.status << " " << c.body.constData();
        EXPECT_EQ(answer.error.message, c.message) << c.status << " " << c.body.constData();
    }
}

TEST_F(CloudLLMTest, AnUnreachableEndpointSaysSo)
{
    // Listening on port 0 lets the system choose a free port. After close() nothing listens on
    // that number, so connecting to it fails at once without leaving this computer.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const Config c{QStringLiteral("http://127.0.0.1:%1/v1").arg(port), "m", "k"};
    EXPECT_TRUE(complete(c, ask()).error.message.startsWith("Couldn't reach the endpoint: "));
    EXPECT_TRUE(listModels(c.baseURL, c.apiKey).error.message.startsWith("Couldn't reach the endpoint: "));
    // A stream passes the network's own words on.
    const std::optional<CloudError> streamed = stream(c, ask(), {}, [](const QString&) {});
    // For stream() an empty optional means that it ended well, so a value is the failure. The
    // ASSERT guards the two uses of the pointer operator below.
    ASSERT_TRUE(streamed);
    EXPECT_FALSE(streamed->message.isEmpty());
    EXPECT_FALSE(streamed->message.startsWith("Couldn't reach"));
}

TEST_F(CloudLLMTest, TheKeyGoesOnlyOverHttpsOrToThisComputer)
{
    const QString invalid =
        QString::fromUtf8("Invalid endpoint URL \u2014 expected something like https://api.openai.com/v1");
    const QString refused = QString::fromUtf8(
        "The key is only sent over https (or http to this computer) \u2014 use an https:// endpoint");
    struct Case {
        const char* base;
        QString refusal;
    } cases[] = {
        {"https://api.example.com/v1", {}},
        {"http://127.0.0.1:8080/v1", {}},
        {"http://localhost:11434/v1", {}},
        {"http://[::1]:1234/v1", {}},
        {"api.example.com/v1", invalid},
        {"https://", invalid},
        {"", invalid},
        {"http://api.example.com/v1", refused},
        {"http://192.168.1.20:8080/v1", refused},
        {"ftp://127.0.0.1/v1", refused},
        {"file:///tmp/v1", refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endpointRefusal(c.base), c.refusal) << c.base;

    // Refused endpoints get no request at all: the message comes before any
    // network use, for every kind of call.
    for (const char* base : {"http://api.example.com/v1", "api.example.com/v1", "ftp://127.0.0.1/v1"}) {
        const Config c{base, "m", "sk-secret"};
        // The table above has already fixed the wording, so it is enough here that each kind of
        // call passes on what endpointRefusal() says.
        const QString expected = endpointRefusal(base);
        EXPECT_EQ(complete(c, ask()).error.message, expected) << base;
        EXPECT_EQ(completeRaw(c, {}, QJsonArray(), {}).error.message, expected) << base;
        EXPECT_EQ(listModels(base, "sk-secret").error.message, expected) << base;
        // Set by the callback, so it shows whether a refused stream delivered anything before it
        // reported the refusal.
        bool pieces = false;
        const std::optional<CloudError> streamed = stream(c, ask(), "low", [&](const QString&) { pieces = true; });
        ASSERT_TRUE(streamed) << base;
        EXPECT_EQ(streamed->message, expected) << base;
        EXPECT_FALSE(pieces);
    }
    EXPECT_EQ(server.count(), 0);
}

TEST_F(CloudLLMTest, ImagesTravelAsPartsAfterTheText)
{
    // Without images the content is a plain string. With images it becomes a list of parts that
    // starts with the text, which is kept even when empty, followed by one image_url part per
    // image in the given order. Data URLs and web addresses are both passed on unchanged.
    const Message text{"user", "plain", {}};
    EXPECT_EQ(text.wireFormat(), (QJsonObject{{"role", "user"}, {"content", "plain"}}));
    const Message shots{"user", "", {"data:image/png;base64,AAA", "https://x/y.png"}};
    EXPECT_EQ(shots.wireFormat(),
              (QJsonObject{{"role", "user"},
                           {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", ""}},
                                                  QJsonObject{{"type", "image_url"},
                                                              {"image_url", QJsonObject{{"url", "data:image/png;base64,AAA"}}}},
                                                  QJsonObject{{"type", "image_url"},
                                                              {"image_url", QJsonObject{{"url", "https://x/y.png"}}}}}}}));
}

TEST_F(CloudLLMTest, StreamedAnswersDeliverEachNonEmptyPiece)
{
    // Each case lists the lines of one response body and the pieces that must come out of it. In
    // the long case "17" is valid JSON but no object, and a null content is no string, so neither
    // gives a piece. The line that begins with a tab does not start with "data:" and is ignored,
    // so "no" never arrives. White space around the payload is allowed, which lets "tabbed"
    // through despite its tab, trailing space and carriage return.
    struct Case {
        const char* name;
        QList<QByteArray> lines;
        QStringList pieces;
    } cases[] = {
        {"with [DONE]; lines after it are not read",
         {dataLine(delta("Hel")), dataLine(delta("lo")), "data: [DONE]", dataLine(delta("late"))},
         {"Hel", "lo"}},
        {"[DONE] without the space", {dataLine(delta("a")), "data:[DONE]", dataLine(delta("b"))}, {"a"}},
        {"end of body without [DONE]", {dataLine(delta("x")), dataLine(delta("y"))}, {"x", "y"}},
        {"garbage, comments, events, roles and empty pieces are skipped",
         {": keep-alive", "event: message", "", "data: {not json", "data: 17", "data: {\"choices\":[]}",
          "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}", dataLine(delta("")),
          "data: {\"choices\":[{\"delta\":{\"content\":null,\"tool_calls\":[]}}]}", "\tdata: " + dataLine(delta("no")),
          "data:\t" + QJsonDocument(delta("tabbed")).toJson(QJsonDocument::Compact) + " \r", dataLine(delta("!"))},
         {"tabbed", "!"}},
        {"only roles: no pieces", {"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}", "data: [DONE]"}, {}},
    };
    for (const Case& c : cases) {
        server.push(FakeChatServer::events(c.lines));
        QStringList pieces;
        const std::optional<CloudError> ended = stream(config(), ask(), {}, [&](const QString& p) { pieces << p; });
        // Ending without an error does not depend on [DONE] or on having received a piece: a body
        // that simply ends and one with only roles both count as complete.
        EXPECT_FALSE(ended) << c.name << ": " << (ended ? ended->message.toStdString() : std::string());
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
    // The cases differ only in their answers, so looking at the first request is enough. The
    // effort passed was empty, and an empty effort leaves the key out instead of sending an empty
    // string.
    const QJsonObject body = server.requests().first().json();
    EXPECT_EQ(body["stream"], QJsonValue(true));
    EXPECT_FALSE(body.contains("reasoning_effort"));
}

TEST_F(CloudLLMTest, LinesSplitAnywhereReadTheSame)
{
    // The three lines end in three ways: with \r\n, with \n and with nothing. The last one can be
    // recognised as complete only when the body is over.
    const QByteArray body = dataLine(delta("one")) + "\r\n" + dataLine(delta("two")) + "\n" + dataLine(delta("three"));
    // Size 1 cuts between every two bytes, also inside "data:" and between \r and \n; the last
    // size feeds the whole body in one call. The parser has to keep an unfinished line from one
    // feed() to the next.
    for (int size : {1, 3, 7, int(body.size())}) {
        QStringList pieces;
        CloudStream lines([&](const QString& p) { pieces << p; });
        for (qsizetype at = 0; at < body.size(); at += size)
            lines.feed(body.mid(at, size));
        // Without this call "three" would be missing, since no line end follows it in the body.
        lines.finish();
        EXPECT_EQ(pieces, (QStringList{"one", "two", "three"})) << size;
    }
}

TEST_F(CloudLLMTest, AFailedStreamDeliversNothingAndSaysWhy)
{
    server.push({401, R"({"error":{"message":"bad key"}})"});
    // Both failed streams append to this one list, so the check at the end covers the two of them.
    // An error body must never reach the callback as if it were text of the answer.
    QStringList pieces;
    std::optional<CloudError> ended = stream(config(), ask(), {}, [&](const QString& p) { pieces << p; });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->message, "bad key");
    server.push({429, ""});
    ended = stream(config(), ask(), {}, [&](const QString& p) { pieces << p; });
    ASSERT_TRUE(ended);
    // With an empty body the text comes from the status, the same one that complete() gives for
    // 429.
    EXPECT_EQ(ended->message, "Rate limited or out of credits (HTTP 429).");
    EXPECT_TRUE(pieces.isEmpty());
}

TEST_F(CloudLLMTest, AnEndpointRefusingReasoningIsAskedAgainWithoutItAndRemembered)
{
    const Config c = config("thinker");
    // The message speaks of 'reasoning', not of reasoning_effort, and that is enough for the
    // client to try again without the effort.
    const FakeChatServer::Answer refusal{400, R"({"error":{"message":"Unsupported parameter: 'reasoning' for this model."}})"};
    server.push(refusal);
    server.push(FakeChatServer::events({dataLine(delta("fine")), "data: [DONE]"}));
    QStringList pieces;
    // The caller sees only the second exchange: the 400 is swallowed, no error is returned and the
    // pieces come from the repeated request.
    EXPECT_FALSE(stream(c, ask(), "low", [&](const QString& p) { pieces << p; }));
    EXPECT_EQ(pieces, QStringList{"fine"});
    ASSERT_EQ(server.count(), 2);
    EXPECT_EQ(server.requests()[0].json()["reasoning_effort"].toString(), "low");
    EXPECT_FALSE(server.requests()[1].json().contains("reasoning_effort"));
    // The refusal is now remembered for this endpoint and model, outside of any object that the
    // test owns.
    EXPECT_TRUE(effortRejected(c));

    // The next stream to the same endpoint and model leaves the effort out.
    server.push(FakeChatServer::events({dataLine(delta("again"))}));
    EXPECT_FALSE(stream(c, ask(), "low", [](const QString&) {}));
    // Index 2 is the third request: refusal, repetition, then this one. Only one answer was queued
    // for it, as no first attempt with the effort is expected.
    EXPECT_FALSE(server.requests()[2].json().contains("reasoning_effort"));

    // Another model is asked with its effort; a stream without effort is not retried.
    const Config other = config("plain");
    // The endpoint is the same as before and only the model differs, so one model's refusal must
    // not take the effort away from another.
    EXPECT_FALSE(effortRejected(other));
    server.push(refusal);
    const std::optional<CloudError> ended = stream(other, ask(), {}, [](const QString&) {});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->message, "Unsupported parameter: 'reasoning' for this model.");
    // Three requests came before and this stream added just one. It was sent without an effort, so
    // there was nothing to drop and the refusal goes to the caller.
    EXPECT_EQ(server.count(), 4);

    // A retry that fails too ends with its own error.
    const Config third = config("third");
    server.push(refusal);
    server.push({500, "boom"});
    const std::optional<CloudError> second = stream(third, ask(), "low", [](const QString&) {});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, "The endpoint returned HTTP 500.");
    // Four requests before, plus the refused one and its repetition. The repetition is made once;
    // its 500 is what the caller gets, not the 400 that led to it.
    EXPECT_EQ(server.count(), 6);
}

TEST_F(CloudLLMTest, RawCompletionsCarryToolsAndGiveTheMessageObject)
{
    const QJsonObject message{{"role", "assistant"},
                              {"content", QJsonValue::Null},
                              {"tool_calls", QJsonArray{QJsonObject{{"id", "c1"}}}}};
    server.push(FakeChatServer::reply(message));
    // The "extra" key is there to show that raw messages are passed on as they are, whereas
    // Message::wireFormat() builds its objects from its own fields.
    const QJsonArray messages{QJsonObject{{"role", "user"}, {"content", "x"}, {"extra", 1}}};
    // The tools are optional: an empty array is sent as an empty list, while std::nullopt further
    // down leaves the key out altogether.
    Outcome<QJsonObject> reply = completeRaw(config(), messages, QJsonArray(), "none");
    ASSERT_TRUE(reply.ok()) << reply.error.message.toStdString();
    // The message object comes back whole, with its null content and tool_calls, because the tool
    // loop has to send it back unchanged in the next step.
    EXPECT_EQ(*reply.value, message);
    QJsonObject body = server.requests().last().json();
    EXPECT_EQ(body["messages"].toArray(), messages);
    EXPECT_EQ(body["tools"], QJsonValue(QJsonArray())) << "an empty tool list is still sent";
    EXPECT_EQ(body["reasoning_effort"].toString(), "none");

    server.push(FakeChatServer::reply({{"content", "done"}}));
    ASSERT_TRUE(completeRaw(config(), messages, std::nullopt, {}).ok());
    body = server.requests().last().json();
    EXPECT_FALSE(body.contains("tools"));
    EXPECT_FALSE(body.contains("reasoning_effort"));

    // This choice has text but no message object, so there is nothing to return and the call
    // fails.
    server.push(FakeChatServer::json({{"choices", QJsonArray{QJsonObject{{"text", "legacy"}}}}}));
    EXPECT_EQ(completeRaw(config(), messages, std::nullopt, {}).error.message,
              "Unexpected response shape from the endpoint.");
}

TEST_F(CloudLLMTest, TheReasoningOffRequestIsRecognised)
{
    // The message has to mention both tools and reasoning_effort. Either one alone gives false,
    // since switching reasoning off would not help when only tools, or only the effort, are
    // refused.
    for (const auto& [message, wanted] :
         {std::pair{"Function tools with reasoning_effort are not supported for gpt-5 in /v1/chat/completions.", true},
          std::pair{"Tool use requires you to set reasoning_effort to none", true},
          std::pair{"reasoning_effort is not supported", false}, std::pair{"tools are not supported", false},
          std::pair{"Reasoning is required", false}})
        EXPECT_EQ(requiresDisabledReasoning({message}), wanted) << message;
}

TEST_F(CloudLLMTest, TheModelListKeepsChatModelsSorted)
{
    // Of these ten entries three remain. The embedding, whisper and image models are dropped, the
    // last one despite its capitals, as are the empty id, the object without an id and the bare
    // number. The second gpt-4o is merged with the first.
    server.push(FakeChatServer::json(
        {{"object", "list"},
         {"data", QJsonArray{QJsonObject{{"id", "gpt-4o"}}, QJsonObject{{"id", "text-embedding-3-small"}},
                             QJsonObject{{"id", "whisper-1"}}, QJsonObject{{"id", "Claude-x"}},
                             QJsonObject{{"id", "gpt-4o"}}, QJsonObject{{"id", ""}}, QJsonObject{{"name", "x"}},
                             QJsonValue(5), QJsonObject{{"id", "GPT-IMAGE-1"}}, QJsonObject{{"id", "alpha"}}}}}));
    // The slash added to the base is dropped here as it is for chat requests, hence the plain
    // "/v1/models" below.
    const Outcome<QStringList> models = listModels(server.base() + "/", "sk-test");
    ASSERT_TRUE(models.ok()) << models.error.message.toStdString();
    // The order ignores case. By character code "Claude-x" would come before "alpha".
    EXPECT_EQ(*models.value, (QStringList{"alpha", "Claude-x", "gpt-4o"}));
    const FakeChatServer::Request r = server.requests().last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/v1/models");
    EXPECT_EQ(r.authorization, "Bearer sk-test");

    // Only embeddings: all of them rather than nothing.
    server.push(FakeChatServer::json(
        {{"data", QJsonArray{QJsonObject{{"id", "embed-b"}}, QJsonObject{{"id", "Embed-a"}}}}}));
    EXPECT_EQ(listModels(server.base(), "k").value, (QStringList{"Embed-a", "embed-b"}));

    server.push(FakeChatServer::json({{"data", QJsonArray()}}));
    // An endpoint without models is a success with an empty list, which differs from the empty
    // optional of a failure.
    EXPECT_EQ(listModels(server.base(), "k").value, QStringList());

    // Three ways to miss the shape: data that is no array, a top level that is no object, and text
    // that is no JSON. All end in the same message.
    for (const QByteArray& bad : {QByteArray(R"({"data":{}})"), QByteArray("[]"), QByteArray("nope")}) {
        server.push({200, bad});
        EXPECT_EQ(listModels(server.base(), "k").error.message,
                  "The endpoint's /models response wasn't in the expected shape.")
            << bad.constData();
    }
    server.push({401, ""});
    // The status is judged before the body. With a 200 this empty body would have been reported as
    // a wrong shape.
    EXPECT_EQ(listModels(server.base(), "k").error.message, "Invalid API key (HTTP 401).");
}

TEST_F(CloudLLMTest, CallbackCallsAnswerOnTheContextsThreadWithoutWaiting)
{
    // Lives on the test's thread, so the callbacks are delivered there, through its event loop.
    QObject context;
    server.push(FakeChatServer::reply({{"content", "async"}}));
    std::optional<Outcome<QString>> answer;
    QThread* deliveredOn = nullptr;
    complete(&context, config(), ask(), [&](const Outcome<QString>& o) {
        answer = o;
        deliveredOn = QThread::currentThread();
    });
    EXPECT_FALSE(answer) << "the call returns before the answer";
    // qWaitFor runs the event loop while it waits; a plain sleep would never let the callback in.
    // The 20 seconds are only a limit, as the wait ends once the answer is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
    EXPECT_EQ(answer->value, QString("async"));
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    server.push(FakeChatServer::json({{"data", QJsonArray{QJsonObject{{"id", "b"}}, QJsonObject{{"id", "a"}}}}}));
    std::optional<Outcome<QStringList>> models;
    listModels(&context, server.base(), "k", [&](const Outcome<QStringList>& o) { models = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.has_value(); }, 20000));
    EXPECT_EQ(models->value, (QStringList{"a", "b"}));

    server.push(FakeChatServer::events({dataLine(delta("p1")), dataLine(delta("p2")), "data: [DONE]"}));
    QStringList pieces;
    // Two layers: the outer optional tells whether the end was reported at all, the inner one
    // holds the error, if there was one. "Ended well" is therefore a set outer value with an empty
    // inner one.
    std::optional<std::optional<CloudError>> ended;
    stream(&context, config(), ask(), {}, [&](const QString& p) { pieces << p; },
           [&](const std::optional<CloudError>& e) { ended = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 20000));
    EXPECT_FALSE(*ended);
    // The wait stopped at the end callback, so this also shows that all pieces are delivered
    // before the end is.
    EXPECT_EQ(pieces, (QStringList{"p1", "p2"}));
}

TEST_F(CloudLLMTest, AStoppedStreamEndsWithAnError)
{
    FakeChatServer::Answer stalls = FakeChatServer::events({dataLine(delta("first"))});
    // Keeps the response open after the first event, so that the stream can only end by being
    // stopped.
    stalls.hold = true;
    server.push(stalls);
    QObject context;
    QStringList pieces;
    std::optional<std::optional<CloudError>> ended;
    const Cancel cancel = stream(&context, config(), ask(), {}, [&](const QString& p) { pieces << p; },
                                 [&](const std::optional<CloudError>& e) { ended = e; });
    // Stopping only after the first piece makes sure that a running stream is interrupted, not one
    // that has yet to send its request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pieces.isEmpty(); }, 20000));
    EXPECT_FALSE(ended) << "the stream is still open";
    cancel->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 20000));
    // A stopped stream reports an error, so a caller can tell a partial text from a finished one.
    // What had arrived before stays delivered.
    EXPECT_TRUE(ended->has_value());
    EXPECT_EQ(pieces, QStringList{"first"});
}

TEST_F(CloudLLMTest, CallbacksForAContextThatIsGoneAreDropped)
{
    server.push(FakeChatServer::reply({{"content", "late"}}));
    bool called = false;
    {
        // Destroyed at the end of this block, before the test has run its event loop, so the
        // answer cannot have been delivered yet.
        QObject context;
        complete(&context, config(), ask(), [&](const Outcome<QString>&) { called = true; });
    }
    // The first request has to reach the server before the next call is made, or the two could
    // take each other's queued answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() == 1; }, 20000));
    // Let the answer arrive and be posted (it finds no receiver).
    server.push(FakeChatServer::reply({{"content", "sync"}}));
    EXPECT_TRUE(complete(config(), ask()).ok());
    // Runs whatever has been posted to this thread. A callback that was still on its way would be
    // called here and set the flag.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
