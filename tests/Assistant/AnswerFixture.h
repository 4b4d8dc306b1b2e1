// A conversation for the answer engines' tests: a chat on the main thread
// with its target (activity sink, cloud history, fresh sessions), the three
// engines faked (a scripted on-device model, an OpenAI-compatible endpoint on
// 127.0.0.1, agent tools as shell scripts in a temporary home) and a real
// index in that home.
#pragma once

#include "Model/Assistant/AnswerResponders.h"
#include "Model/Engines/AgentTools.h"
#include "Model/Engines/OnDeviceChat.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Engines/FakeChatServer.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>

class AnswerFixture : public ::testing::Test {
protected:
    PinnedLocale locale;
    TempHome home;
    SQLiteStore store;
    FakeChatServer server;
    std::shared_ptr<ScriptedLocalModel> model = std::make_shared<ScriptedLocalModel>();
    QObject owner;
    AssistantChat chat;
    bool open = true; // the conversation is still the one the turn began in
    std::shared_ptr<CloudHistory> history = std::make_shared<CloudHistory>();
    std::shared_ptr<LocalSession> session; // the conversation's on-device session
    int freshSessions = 0;
    bool cloudSetUp = true;
    bool insights = false;
    AgentCLI::Limits agentLimits{30, std::chrono::milliseconds(100)};

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home.root() + "/run"));
        ::chmod(QFile::encodeName(home.root() + "/run").constData(), 0700);
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.root() + "/run"));
        AgentTools::setFixedFoldersForTest(QStringList{});
        AgentTools::clearCacheForTest();
        session = makeSession();
    }
    void TearDown() override
    {
        // Nothing of a turn may still be under way when the fixture goes.
        QThreadPool::globalInstance()->waitForDone();
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
    }

    std::shared_ptr<LocalSession> makeSession()
    {
        OnDeviceChat::ChatToolSet tools;
        tools.run = [](const QString&, const QJsonObject&) { return ToolAnswer{"tool result", "Read a file"}; };
        tools.sqlFound = [] { return false; };
        return std::shared_ptr<LocalSession>(OnDeviceChat::makeChatSession(*model, tools, target().activity));
    }

    AnswerTarget target()
    {
        AnswerTarget t;
        t.insights = insights;
        t.context = &owner;
        t.apply = [this](const std::function<void(AssistantChat&)>& step) {
            if (open)
                step(chat);
        };
        QPointer<QObject> ctx(&owner);
        t.activity = [this, ctx](const QString& line) {
            if (ctx)
                QMetaObject::invokeMethod(ctx.data(), [this, line] { chat.activity << line; }, Qt::QueuedConnection);
        };
        t.history = history;
        t.freshSession = [this] {
            ++freshSessions;
            session = makeSession();
            return session;
        };
        return t;
    }

    AnswerEngines engines()
    {
        AnswerEngines e;
        e.onDeviceModel = model;
        e.cloudConfig = [this]() -> std::optional<CloudLLM::Config> {
            if (!cloudSetUp)
                return std::nullopt;
            return CloudLLM::Config{server.base(), "fake-model", "key"};
        };
        e.cloudTools.specs = [] { return QJsonArray(); };
        e.cloudTools.run = [](const QString&, const QJsonObject&) { return ToolAnswer{}; };
        e.agentLimits = agentLimits;
        return e;
    }

    // Waits until the turn has cleared the busy flag.
    void waitForAnswer()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.thinking; }, 60000)) << "the turn never ended";
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QList<ChatMsg> answers() const
    {
        QList<ChatMsg> out;
        for (const ChatMsg& m : chat.messages)
            if (m.role == ChatMsg::Role::assistant)
                out << m;
        return out;
    }

    // The agent tool "claude", a shell script that keeps its input and says `body`.
    void installAgent(const QByteArray& body)
    {
        const QString folder = home.home() + "/.local/bin";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/claude";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\ncat > \"$HOME/../stdin\"\n" + body + "\n");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0755);
        AgentTools::clearCacheForTest();
    }
    QString agentInput() const
    {
        QFile f(home.root() + "/stdin");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The messages of the endpoint's `i`th request as (role, content) pairs.
    QList<QPair<QString, QString>> sent(int i) const
    {
        QList<QPair<QString, QString>> out;
        for (const QJsonValue& v : server.requests().value(i).json()["messages"].toArray())
            out << qMakePair(v["role"].toString(), v["content"].toString());
        return out;
    }

    static QByteArray piece(const QString& text)
    {
        const QJsonObject chunk{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}};
        return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact);
    }
    static FakeChatServer::Answer says(const QString& text)
    {
        return FakeChatServer::reply(QJsonObject{{"role", "assistant"}, {"content", text}});
    }

    // Indexes a file under Documents, written to disk unless `content` is null.
    ScannedFile addFile(const QString& name, const QByteArray& content, qint64 modified = 1773489600)
    {
        const QString path = home.home() + "/Documents/" + name;
        if (!content.isNull())
            EXPECT_TRUE(writeFile(path, content));
        ScannedFile f;
        f.path = path;
        f.name = name;
        f.ext = QFileInfo(name).suffix();
        f.size = content.size();
        f.modified = modified;
        store.indexSingle(f);
        return *store.fileRow(path);
    }

private:
    QByteArray m_runtime;
    bool m_hadRuntime = false;
};
