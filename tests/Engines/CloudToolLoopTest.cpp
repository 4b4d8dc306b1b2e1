// The cloud model calling tools in steps against a scripted endpoint on
// loopback: the conversation it is sent, the calls that run (together, in
// order, malformed ones skipped), the step cap with its forced final request,
// and the step repeated with reasoning off.
#include "Model/Engines/CloudToolLoop.h"
#include "tests/Engines/FakeChatServer.h"
#include "tests/support/QtPrinters.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace CloudLLM;

namespace {

// Endpoints send the arguments as a string that contains JSON, so tests normally pass a string.
// The default, Undefined, leaves the key out, which is not the same as sending null.
QJsonObject call(const QString& id, const QString& name, const QJsonValue& arguments = QJsonValue::Undefined)
{
    QJsonObject function{{"name", name}};
    if (!arguments.isUndefined())
        function.insert("arguments", arguments);
    return {{"id", id}, {"type", "function"}, {"function", function}};
}

QJsonObject asksFor(const QJsonArray& calls)
{
    return {{"role", "assistant"}, {"content", QJsonValue::Null}, {"tool_calls", calls}};
}

QJsonObject says(const QString& text)
{
    return {{"role", "assistant"}, {"content", text}};
}

// The loop hands this list to the endpoint but does not check calls against it: tests below call
// read_file and other names that are not in it, and those calls run.
const QJsonArray specs{QJsonObject{
    {"type", "function"},
    {"function", QJsonObject{{"name", "search_files"}, {"description", "find"}, {"parameters", QJsonObject{}}}}}};

struct CloudToolLoopTest : ::testing::Test {
    FakeChatServer server;
    // Guards ran, because the calls of one step run at the same time on different threads.
    std::mutex lock;
    QList<std::pair<QString, QJsonObject>> ran;
    QStringList activity;

    Config config() const { return {server.base(), "tool-model", "sk"}; }

    // Runs the loop with a fixed history of two messages. Every conversation thus opens with four
    // messages: system, "earlier", "before" and the question. The indexes and sizes checked below
    // build on that.
    Outcome<QString> run(int maxSteps, std::function<ToolAnswer(const QString&, const QJsonObject&)> tool = {})
    {
        // An empty std::function tests as false and would throw when called, so a default tool
        // takes its place.
        if (!tool)
            tool = [](const QString& name, const QJsonObject&) {
                // The first text goes back to the model, the second is the activity line for the
                // user.
                return ToolAnswer{"result of " + name, "Ran " + name};
            };
        return agentLoop(
            config(), "system text", {{"user", "earlier", {"data:image/png;base64,AA"}}, {"assistant", "before", {}}},
            "the question", specs, maxSteps,
            [&, tool](const QString& name, const QJsonObject& args) {
                {
                    // Held only while the call is recorded. If it were still held during tool(),
                    // the calls would run one after the other, and the test whose two tools wait
                    // for each other would time out.
                    std::lock_guard l(lock);
                    ran.append({name, args});
                }
                return tool(name, args);
            },
            [&](const QString& line) { activity << line; });
    }
    // The index counts from 0 and the request must already have been made.
    QJsonArray sentMessages(int request) const { return server.requests().at(request).json()["messages"].toArray(); }
};

} // namespace

TEST_F(CloudToolLoopTest, ToolResultsGoBackInCallOrderAndTheAnswerEndsTheLoop)
{
    const QJsonObject first = asksFor({call("c1", "search_files", R"({"query":"tax"})"), call("c2", "read_file", "{}")});
    server.push(FakeChatServer::reply(first));
    server.push(FakeChatServer::reply(says("The answer.")));

    // Both calls must be running at once for either to finish.
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    // Each call reports its start and then waits for the other. Waiting releases the mutex, which
    // lets the second call in. If the calls ran in sequence, the first would give up after 20
    // seconds with started at 1 and answer "alone", so the test would fail instead of hanging.
    const Outcome<QString> answer = run(8, [&](const QString& name, const QJsonObject&) {
        std::unique_lock l(m);
        ++started;
        cv.notify_all();
        const bool together = cv.wait_for(l, std::chrono::seconds(20), [&] { return started == 2; });
        return ToolAnswer{name + (together ? " together" : " alone"), name == "read_file" ? "" : "Searched"};
    });
    ASSERT_TRUE(answer.ok()) << answer.error.message.toStdString();
    EXPECT_EQ(*answer.value, "The answer.");
    EXPECT_EQ(activity, QStringList{"Searched"}) << "empty activity lines are not reported";

    ASSERT_EQ(server.count(), 2);
    const QJsonObject firstBody = server.requests()[0].json();
    EXPECT_EQ(firstBody["tools"].toArray(), specs);
    EXPECT_FALSE(firstBody.contains("reasoning_effort"));
    const QJsonArray opening{QJsonObject{{"role", "system"}, {"content", "system text"}},
                             QJsonObject{{"role", "user"}, {"content", "earlier"}},
                             QJsonObject{{"role", "assistant"}, {"content", "before"}},
                             QJsonObject{{"role", "user"}, {"content", "the question"}}};
    EXPECT_EQ(sentMessages(0), opening) << "history goes without its images";
    // The second request repeats the opening, then adds the model's reply and one tool message per
    // call, tied to it by tool_call_id: 4 + 1 + 2 = 7 messages. The results stand in the order of
    // the calls, whichever finished first.
    QJsonArray second = opening;
    second.append(first);
    second.append(QJsonObject{{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "search_files together"}});
    second.append(QJsonObject{{"role", "tool"}, {"tool_call_id", "c2"}, {"content", "read_file together"}});
    EXPECT_EQ(sentMessages(1), second);
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(CloudToolLoopTest, MalformedCallsAreSkippedAndBadArgumentsReadAsEmpty)
{
    // The first three calls cannot be answered or run: one has no id, one a function that is no
    // object, one no name. The other five run. Arguments that are missing, broken, a list, or an
    // object instead of a string are read as empty; only c5 delivers its limit of 3.
    const QJsonObject reply = asksFor({
        QJsonObject{{"type", "function"}, {"function", QJsonObject{{"name", "no_id"}}}},
        QJsonObject{{"id", "c0"}, {"function", "not an object"}},
        QJsonObject{{"id", "c9"}, {"function", QJsonObject{{"arguments", "{}"}}}},
        call("c1", "missing_args"),
        call("c2", "broken_args", "{not json"),
        call("c3", "list_args", "[1,2]"),
        call("c4", "object_args", QJsonObject{{"ignored", true}}),
        call("c5", "good_args", R"({"limit":3})"),
    });
    server.push(FakeChatServer::reply(reply));
    server.push(FakeChatServer::reply(says("done")));
    ASSERT_EQ(run(8).value, QString("done"));

    // The calls are recorded in whatever order their threads get there, so they are sorted by name
    // before comparing.
    std::sort(ran.begin(), ran.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const QList<std::pair<QString, QJsonObject>> expected{{"broken_args", {}},
                                                          {"good_args", {{"limit", 3}}},
                                                          {"list_args", {}},
                                                          {"missing_args", {}},
                                                          {"object_args", {}}};
    EXPECT_EQ(ran, expected);
    const QJsonArray sent = sentMessages(1);
    // Indexes 0 to 3 are the opening, so 4 is the model's reply and the tool results start at 5.
    EXPECT_EQ(sent[4].toObject(), reply) << "the reply goes back unchanged, malformed calls and all";
    QStringList ids;
    for (qsizetype i = 5; i < sent.size(); ++i)
        ids << sent[i].toObject()["tool_call_id"].toString();
    // Not sorted, because this order is part of what is tested: results follow the calls, and
    // skipped calls get no message at all.
    EXPECT_EQ(ids, (QStringList{"c1", "c2", "c3", "c4", "c5"}));
}

TEST_F(CloudToolLoopTest, RepliesWithoutCallsEndTheLoop)
{
    // A reply counts as final when no usable call object is in it, whatever its tool_calls hold.
    // When it has no text either, a fixed sentence takes its place, and that is returned as an
    // answer, not as an error.
    struct Case {
        const char* name;
        QJsonObject reply;
        QString answer;
    } cases[] = {
        {"empty call list with text", {{"tool_calls", QJsonArray()}, {"content", "direct"}}, "direct"},
        {"calls that are not objects", {{"tool_calls", QJsonArray{1, "x"}}, {"content", "odd"}}, "odd"},
        {"empty content", says(""), "The model returned an empty response."},
        {"no content", QJsonObject{{"role", "assistant"}}, "The model returned an empty response."},
    };
    for (const Case& c : cases) {
        // The server is shared by the cases and its count keeps growing, so only the difference
        // tells how many requests a case made.
        const int before = server.count();
        server.push(FakeChatServer::reply(c.reply));
        EXPECT_EQ(run(8).value, c.answer) << c.name;
        EXPECT_EQ(server.count(), before + 1) << c.name;
    }
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(CloudToolLoopTest, TheStepCapForcesAFinalAnswerWithoutTools)
{
    // Each of the three allowed steps asks for another tool. The fourth answer is for the final
    // request, which the loop adds once the cap is reached.
    for (int step = 0; step < 3; ++step)
        server.push(FakeChatServer::reply(asksFor({call(QString("c%1").arg(step), "search_files", "{}")})));
    server.push(FakeChatServer::reply(says("")));
    const Outcome<QString> answer = run(3);
    ASSERT_TRUE(answer.ok());
    // Unlike an empty reply within the steps, which is replaced by a fixed sentence, an empty text
    // in the final request is returned as it is.
    EXPECT_EQ(*answer.value, "") << "an empty final text is the answer";
    ASSERT_EQ(server.count(), 4);
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(activity.size(), 3);
    const QJsonObject last = server.requests()[3].json();
    EXPECT_FALSE(last.contains("tools"));
    EXPECT_FALSE(last.contains("reasoning_effort"));
    EXPECT_EQ(last["messages"].toArray().last().toObject(),
              (QJsonObject{{"role", "user"}, {"content", forcedFinalPrompt}}));
    // Four opening messages, a reply and a tool result for each of the three steps, and the final
    // prompt: 4 + 6 + 1 = 11.
    EXPECT_EQ(last["messages"].toArray().size(), 4 + 3 * 2 + 1);
}

TEST_F(CloudToolLoopTest, NoStepsMeansOneForcedRequest)
{
    // The endpoint asks for a tool although none was offered. That call is not run, and as the
    // content is null there is no text to return, so the fixed sentence comes out.
    server.push(FakeChatServer::reply(asksFor({call("c1", "search_files")})));
    EXPECT_EQ(run(0).value, QString("The model couldn't produce a final answer."));
    ASSERT_EQ(server.count(), 1);
    const QJsonObject only = server.requests()[0].json();
    EXPECT_FALSE(only.contains("tools"));
    // The four opening messages and the final prompt, since no step ran in between.
    EXPECT_EQ(only["messages"].toArray().size(), 5);
    EXPECT_EQ(only["messages"].toArray().last().toObject()["content"].toString(), forcedFinalPrompt);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(CloudToolLoopTest, AStepRefusedWithReasoningOnIsRepeatedOnceWithReasoningOff)
{
    // The text names both tools and reasoning_effort, which is what marks a refusal that can be
    // cured by switching reasoning off.
    const FakeChatServer::Answer refusal{
        400, R"({"error":{"message":"Function tools with reasoning_effort are not supported for this model."}})"};
    server.push(refusal);
    server.push(FakeChatServer::reply(asksFor({call("c1", "search_files", "{}")})));
    server.push(FakeChatServer::reply(says("after tools")));
    EXPECT_EQ(run(8).value, QString("after tools"));
    ASSERT_EQ(server.count(), 3);
    EXPECT_FALSE(server.requests()[0].json().contains("reasoning_effort"));
    // The effort is set to "none" rather than left out: the refused request had no effort in it
    // either, so leaving it out would only repeat that request.
    EXPECT_EQ(server.requests()[1].json()["reasoning_effort"].toString(), "none");
    EXPECT_FALSE(server.requests()[2].json().contains("reasoning_effort")) << "the repetition is not remembered";

    // A repetition that fails ends the loop with its own message.
    server.push(refusal);
    server.push({429, ""});
    EXPECT_EQ(run(8).error.message, "Rate limited or out of credits (HTTP 429).");
    // Three requests before, then the refusal and one repetition. The 429 is not tried again.
    EXPECT_EQ(server.count(), 5);

    // Other failures end the loop at once, dropping what the tools gathered.
    server.push(FakeChatServer::reply(asksFor({call("c1", "search_files", "{}")})));
    server.push({500, R"({"error":{"message":"overloaded"}})"});
    // The first step succeeds and its tool runs, but the 500 of the second step makes the whole
    // outcome an error, with no partial answer.
    const Outcome<QString> failed = run(8);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error.message, "overloaded");
    EXPECT_EQ(server.count(), 7);
}

TEST_F(CloudToolLoopTest, ACancelledLoopSendsNothingMore)
{
    const Cancel cancel = makeCancel();
    // Set before the loop starts, so it has to be looked at before the first request and not just
    // between steps.
    cancel->store(true);
    const Outcome<QString> answer =
        agentLoop(config(), "s", {}, "q", specs, 8, [](const QString&, const QJsonObject&) { return ToolAnswer{}; },
                  {}, cancel);
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(server.count(), 0);
}

TEST_F(CloudToolLoopTest, AToolSetSuppliesTheSpecsAndRunsTheCalls)
{
    server.push(FakeChatServer::reply(asksFor({call("c1", "search_files", R"({"query":"x"})")})));
    server.push(FakeChatServer::reply(says("found it")));
    // Atomic because the loop may run tools on threads other than the test's.
    std::atomic_int runs = 0;
    // Bundles a function that supplies the specs with one that runs a call, so agentRespond()
    // takes both from one object where agentLoop() gets them as separate arguments.
    const ToolSet tools{[] { return specs; },
                        [&](const QString& name, const QJsonObject& args) {
                            ++runs;
                            return ToolAnswer{name + ":" + args["query"].toString(), "Searched for x"};
                        }};
    QStringList lines;
    const Outcome<QString> answer =
        agentRespond(config(), "s", {}, "q", tools, 8, [&](const QString& l) { lines << l; });
    EXPECT_EQ(answer.value, QString("found it"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lines, QStringList{"Searched for x"});
    EXPECT_EQ(server.requests()[0].json()["tools"].toArray(), specs);
    // The last message of the second request is the tool's result. It shows that name and parsed
    // arguments reached the tool and that its text went back to the model.
    EXPECT_EQ(sentMessages(1).last().toObject()["content"].toString(), "search_files:x");
}
