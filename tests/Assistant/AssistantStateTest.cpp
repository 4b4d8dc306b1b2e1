// The chat panel's state: which engine a conversation starts with and how it
// greets, the entry gate of "Ask Korvane", switching engines, closing, and
// what the screens see of a turn.
#include "Model/Assistant/AssistantState.h"
#include "Model/Models/LibraryFacts.h"

#include "tests/Assistant/ConversationDriver.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Engine = AppStateTypes::ChatEngine;

struct Engines {
    bool onDevice = false;
    bool aiOn = true;
    bool cloud = false;
    QString cloudModel;
    QList<AgentCLI::Provider> agents;
};

std::function<void(AssistantState::Services&)> engines(Engines e)
{
    return [e](AssistantState::Services& s) {
        s.aiFeaturesEnabled = [e] { return e.aiOn; };
        s.onDeviceAvailability = [e] {
            return e.onDevice ? LocalModel::Availability::available : LocalModel::Availability::noModel;
        };
        if (!e.onDevice)
            s.makeSession = [](std::function<void(const QString&)>) { return std::shared_ptr<LocalSession>(); };
        s.cloudConfig = [e]() -> std::optional<CloudLLM::Config> {
            if (!e.cloud)
                return std::nullopt;
            CloudLLM::Config c;
            c.model = e.cloudModel;
            return c;
        };
        s.cloudModelName = [e] { return e.cloudModel; };
        s.installedAgents = [e] { return e.agents; };
    };
}

ScannedFile file(const char* name)
{
    ScannedFile f;
    f.id = qHash(QString::fromUtf8(name));
    f.name = QString::fromUtf8(name);
    f.path = QStringLiteral("/h/") + f.name;
    return f;
}

} // namespace

TEST(AssistantStateTest, AConversationStartsWithTheFirstUsableEngineAndItsGreeting)
{
    const QList<ScannedFile> two = {file("a.pdf"), file("b.pdf")};
    const QList<ScannedFile> one = {file("a.pdf")};
    const struct {
        const char* what;
        Engines engines;
        QList<ScannedFile> scope;
        Engine engine;
        QString greeting;
    } cases[] = {
        {"on-device, several files", {.onDevice = true, .cloud = true}, two, Engine::onDevice,
         "Type a few keywords or a question — I'll search Docs and show the matching files, then can summarize any "
         "of them for you."},
        {"on-device, one file", {.onDevice = true}, one, Engine::onDevice,
         "Ask me anything across Docs. I'll retrieve the most relevant passages on-device and answer with citations."},
        {"on-device, nothing in scope", {.onDevice = true}, {}, Engine::onDevice, AssistantState::emptyScopeGreeting},
        {"switched off: the cloud", {.onDevice = true, .aiOn = false, .cloud = true, .cloudModel = "gpt-x"}, one,
         Engine::cloud,
         "Ask me anything across Docs. I'll retrieve the most relevant passages on-device, then answer via your "
         "cloud model (gpt-x)."},
        // It answers: no word of a missing model or key.
        {"only an agent tool", {.agents = {AgentCLI::Provider::Codex}}, two, Engine::codex,
         "Type a few keywords or a question — I'll search Docs and show the matching files, then can summarize any "
         "of them for you."},
        {"only an agent tool, one file", {.agents = {AgentCLI::Provider::ClaudeCode}}, one, Engine::claudeCode,
         "Ask me anything across Docs. I'll retrieve the most relevant passages on-device and answer with citations."},
        {"nothing usable", {}, two, Engine::onDevice, AssistantState::noOnDeviceGreeting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConversationDriver d(engines(c.engines));
        AssistantState& st = d.state();
        QAbstractItemModelTester tester(st.messages());
        st.startChat(c.scope, QStringLiteral("Docs"), QStringLiteral("Chat with file"));
        EXPECT_TRUE(st.chatOpen());
        EXPECT_EQ(st.chatKind(), QStringLiteral("Chat with file"));
        EXPECT_EQ(st.chatEngine(), c.engine);
        ASSERT_EQ(st.messages()->count(), 1);
        EXPECT_EQ(st.messages()->data(st.messages()->index(0), ChatMessageModel::TextRole).toString(), c.greeting);
        EXPECT_EQ(st.messages()->data(st.messages()->index(0), ChatMessageModel::RoleRole).toString(), "assistant");
    }
}

TEST(AssistantStateTest, AskKorvaneNeedsAnEngineAndSendsItsQuestionAfterTheGreeting)
{
    {
        ConversationDriver d(engines({}));
        d.state().askKorvane(std::optional<QString>(QStringLiteral("pdfs")));
        EXPECT_FALSE(d.state().chatOpen());
        EXPECT_EQ(d.toasts(), QStringList{LocalModel::message(LocalModel::Availability::noModel)});
    }
    {
        // The model is there but the AI features are off.
        ConversationDriver d(engines({.onDevice = true, .aiOn = false}));
        d.state().askKorvane(std::nullopt);
        EXPECT_FALSE(d.state().chatOpen());
        ASSERT_EQ(d.toasts().size(), 1);
        EXPECT_TRUE(d.toasts().first().contains(QStringLiteral("switched off")));
    }
    {
        ConversationDriver d(engines({.agents = {AgentCLI::Provider::ClaudeCode}}));
        AssistantState& st = d.state();
        st.askKorvane(std::optional<QString>(QStringLiteral("  find pdfs from 1999 \n")));
        EXPECT_TRUE(st.chatOpen());
        EXPECT_EQ(st.chatKind(), QStringLiteral("Ask Korvane"));
        EXPECT_EQ(st.chatTitle(), QStringLiteral("your library"));
        EXPECT_EQ(st.chat().scopeFiles.size(), 9) << "every file with a sentence vector";
        EXPECT_EQ(st.chat().scopeFiles.first().name, QStringLiteral("report.pdf")) << "newest first";
        ASSERT_EQ(st.chat().messages.size(), 3);
        EXPECT_EQ(st.chat().messages[1].text, QStringLiteral("find pdfs from 1999"));
        EXPECT_TRUE(st.chat().messages[2].text.startsWith(QStringLiteral("I found no indexed files matching")));
        EXPECT_FALSE(st.chatThinking());
    }
    {
        // A blank question opens the chat with its greeting only; the title counts the analysed files.
        LibraryFacts facts;
        LibraryFacts::IdSet analyzed;
        for (qint64 id = 1; id <= 1234; ++id)
            analyzed.insert(id);
        facts.setAnalyzedIds(analyzed);
        ConversationDriver d([&facts](AssistantState::Services& s) { s.facts = &facts; });
        d.state().askKorvane(std::optional<QString>(QStringLiteral("   ")));
        EXPECT_EQ(d.state().chat().messages.size(), 1);
        EXPECT_EQ(d.state().chatTitle(), QStringLiteral("your library · 1,234 AI-ready files"));
    }
}

TEST(AssistantStateTest, EnginesSwitchOnlyToUsableOnesAndNameThemselves)
{
    ConversationDriver d(engines({.onDevice = true, .agents = {AgentCLI::Provider::Cursor}}));
    AssistantState& st = d.state();
    st.startChat({file("a.pdf"), file("b.pdf")}, QStringLiteral("Docs"), QStringLiteral("Ask Korvane"));
    QSignalSpy changed(&st, &AssistantState::chatEngineChanged);

    st.setChatEngine(QStringLiteral("cloud")); // no key: ignored
    st.setChatEngine(QStringLiteral("nonsense"));
    EXPECT_EQ(st.chatEngine(), Engine::onDevice);
    EXPECT_EQ(changed.count(), 0);

    st.setChatEngine(QStringLiteral("cursor"));
    EXPECT_EQ(st.chatEngineName(), QStringLiteral("cursor"));
    EXPECT_EQ(st.chatEngineTitleText(), QStringLiteral("Cursor CLI"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(st.chat().messages.size(), 1) << "no message, the conversation stays";

    const QVariantList usable = st.availableEngines();
    ASSERT_EQ(usable.size(), 2);
    EXPECT_EQ(usable[0].toMap().value("id").toString(), QStringLiteral("onDevice"));
    EXPECT_EQ(usable[1].toMap().value("title").toString(), QStringLiteral("Cursor CLI"));

    ConversationDriver named(engines({.cloud = true, .cloudModel = "mistral-small"}));
    EXPECT_EQ(named.state().engineTitle(Engine::cloud), QStringLiteral("mistral-small"));
    ConversationDriver unnamed(engines({.cloud = true}));
    EXPECT_EQ(unnamed.state().engineTitle(Engine::cloud), QStringLiteral("Cloud"));
}

TEST(AssistantStateTest, ClosingKeepsTheConversationAndDropsTheWorkingState)
{
    ConversationDriver d;
    d.open();
    d.run(QStringLiteral("find pdfs in Docs"));
    d.run(QStringLiteral("(correct)"));
    AssistantState& st = d.state();
    ASSERT_TRUE(st.hasResultSet());
    ASSERT_FALSE(st.pendingClarification().isNull());
    const qsizetype messages = st.chat().messages.size();

    st.closeChat();
    EXPECT_FALSE(st.chatOpen());
    EXPECT_EQ(st.chat().messages.size(), messages);
    EXPECT_EQ(st.messages()->count(), messages);
    EXPECT_FALSE(st.hasResultSet());
    EXPECT_TRUE(st.pendingClarification().isNull());
    EXPECT_TRUE(st.lastInterpretation().isNull());
    EXPECT_EQ(st.phase(), QStringLiteral("idle"));
    EXPECT_TRUE(st.chat().lastRequest.isEmpty());
}

TEST(AssistantStateTest, TheScreensSeeTheUsersMessageAndTheBusyFlagBeforeTheAnswer)
{
    ConversationDriver d;
    d.open();
    AssistantState& st = d.state();
    QAbstractItemModelTester tester(st.messages());
    QSignalSpy inserted(st.messages(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(st.messages(), &QAbstractItemModel::modelReset);

    // A metadata question is answered off the main thread.
    st.sendChat(QStringLiteral("how many pdf files do I have?"));
    EXPECT_TRUE(st.chatThinking());
    EXPECT_EQ(st.messages()->count(), 2);
    st.sendChat(QStringLiteral("show me images")); // busy: dropped
    EXPECT_EQ(st.messages()->count(), 2);
    d.run(QStringLiteral("(correct)")); // waits for the answer; no plan ran, so nothing to correct
    EXPECT_FALSE(st.chatThinking());
    ASSERT_EQ(st.messages()->count(), 3);
    EXPECT_TRUE(st.chat().messages[2].text.startsWith(QStringLiteral("You have **4** pdf files indexed")))
        << st.chat().messages[2].text.toStdString();
    EXPECT_EQ(inserted.count(), 2) << "each message arrives as one inserted row";
    EXPECT_EQ(reset.count(), 0);

    // A new conversation starts afresh: one reset, one greeting.
    st.startChat({file("a.pdf")}, QStringLiteral("a.pdf"), QStringLiteral("Chat with file"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(st.messages()->count(), 1);
}

TEST(AssistantStateTest, ANewConversationDropsTheAnswerOfTheTurnBeforeIt)
{
    ConversationDriver d;
    d.open();
    AssistantState& st = d.state();
    st.sendChat(QStringLiteral("how many pdf files do I have?")); // answered off the main thread
    ASSERT_TRUE(st.chatThinking());
    st.startChat(QList<ScannedFile>{}, QStringLiteral("a.pdf"), QStringLiteral("Chat with file"));
    EXPECT_FALSE(st.chatThinking()) << "the new conversation is not held up by the old turn";
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(st.chat().messages.size(), 1);
    EXPECT_EQ(st.chat().messages[0].text, AssistantState::emptyScopeGreeting);
}
