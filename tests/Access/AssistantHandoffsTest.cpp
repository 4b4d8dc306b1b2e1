// Handing shared files to an assistant: the ready prompts on the clipboard,
// which application comes forward (after the message has been seen), and the
// web assistants' hand-off with the bridge's configuration.
#include "Model/Access/AccessState.h"
#include "Model/Access/AssistantHandoffs.h"
#include "Platform/TimerSource.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Delays that run only when the test says so.
struct HeldTimers : TimerSource {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;
    std::vector<int> delays;
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        delays.push_back(ms);
        held.push_back({context, std::move(fn)});
    }
    void fire()
    {
        auto now = std::move(held);
        held.clear();
        for (auto& [context, fn] : now) {
            if (context)
                fn();
        }
    }
};

LocalClient catalogued(const QString& id)
{
    for (const LocalClient& c : LocalClients::catalog()) {
        if (c.id == id)
            return c;
    }
    ADD_FAILURE() << id.toStdString();
    return {};
}

bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class HandoffsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FeatureContext context;
        context.timers = &timers;
        context.toast = [this](const QString& m) { toasts << m; };
        AccessState::Services s;
        s.copyText = [this](const QString& t) { clipboard = t; };
        s.openClientApp = [this](const LocalClient& c) {
            opened << c.id;
            return true;
        };
        s.openWebApp = [this](const QUrl& u) { web << u; };
        s.bridgeRunning = [this] { return running; };
        s.startBridge = [this] {
            ++starts;
            running = true;
            return QString("tok%1").arg(starts);
        };
        s.bridgeToken = [this] { return QString("published"); };
        s.bridgeConfig = [](const QString& token) { return "config with " + token; };
        access = std::make_unique<AccessState>(context, s);
    }

    HeldTimers timers;
    QStringList toasts;
    QString clipboard;
    QList<LocalClient> clients;
    QStringList opened;
    QList<QUrl> web;
    bool running = false;
    int starts = 0;
    std::unique_ptr<AccessState> access;
};

} // namespace

TEST_F(HandoffsTest, PromptsNameTheFileOrTheBlock)
{
    ScannedFile f;
    f.name = "Q3 \"final\".pdf";
    f.path = "/home/u/Docs/Q3 \"final\".pdf";
    access->copyFilePrompt(f);
    EXPECT_EQ(clipboard, "Access Korvane and read this file and summarize it: \"Q3 \"final\".pdf\" "
                         "(/home/u/Docs/Q3 \"final\".pdf)");
    EXPECT_EQ(toasts.back(), "Prompt copied — paste into your assistant");

    struct Case {
        QString kind;
        QString want;
    };
    const Case cases[] = {
        {"dir", "Access Korvane and list the files shared from the \"Docs\" folder, then summarize what's in them."},
        {"set", "Access Korvane and list the files in my shared set \"Docs\", then summarize what's in them."},
        {"anything", "Access Korvane and list the files in my shared set \"Docs\", then summarize what's in them."},
    };
    for (const Case& c : cases) {
        access->copyGroupPrompt(AppStateTypes::SharedDisplayGroup{"id", "Docs", "sub", c.kind, {}});
        EXPECT_EQ(clipboard, c.want) << c.kind.toStdString();
    }
}

TEST_F(HandoffsTest, TheAssistantComesForwardAfterTheMessage)
{
    LocalClient claude = catalogued("claude-desktop");
    claude.installed = true;
    access->setLocalClients({claude});
    ScannedFile f;
    f.id = 7;
    f.name = "a.txt";
    f.path = "/home/u/a.txt";
    access->openFileInAssistant(f, "claude-desktop");
    EXPECT_EQ(toasts.back(), "Prompt copied — paste into Claude Desktop");
    EXPECT_TRUE(clipboard.endsWith("\"a.txt\" (/home/u/a.txt)"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(timers.delays, std::vector<int>{1100});
    timers.fire();
    EXPECT_EQ(opened, QStringList{"claude-desktop"});

    // An unknown client does nothing; a state gone before the wait opens nothing.
    access->openFileInAssistant(f, "nobody");
    EXPECT_EQ(timers.held.size(), 0u);
    access->openFileInAssistant(f, "claude-desktop");
    access.reset();
    timers.fire();
    EXPECT_EQ(opened, QStringList{"claude-desktop"});
}

TEST_F(HandoffsTest, WhatBringsAClientForward)
{
    QTemporaryDir apps, bin;
    const LocalClients::Desktop desktop{{apps.path()}, {bin.path()}};
    ASSERT_TRUE(writeText(apps.filePath("com.anthropic.claude.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Claude\nExec=claude\n"));
    ASSERT_TRUE(writeText(bin.filePath("windsurf"), "#!/bin/sh\n"));
    QFile(bin.filePath("windsurf")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Only the second desktop id of Claude Desktop is installed.
    const auto claude = AssistantHandoffs::launchTarget(catalogued("claude-desktop"), desktop);
    ASSERT_TRUE(claude.has_value());
    EXPECT_EQ(claude->kind, AssistantHandoffs::LaunchTarget::Kind::desktopId);
    EXPECT_EQ(claude->value, "com.anthropic.claude.desktop");
    // No desktop entry, but its program.
    const auto windsurf = AssistantHandoffs::launchTarget(catalogued("windsurf"), desktop);
    ASSERT_TRUE(windsurf.has_value());
    EXPECT_EQ(windsurf->kind, AssistantHandoffs::LaunchTarget::Kind::program);
    EXPECT_EQ(windsurf->value, bin.filePath("windsurf"));
    // A command-line client has nothing to bring forward.
    EXPECT_FALSE(AssistantHandoffs::launchTarget(catalogued("claude-code"), desktop).has_value());
    EXPECT_FALSE(AssistantHandoffs::launchTarget(catalogued("cursor"), desktop).has_value());
}

TEST_F(HandoffsTest, ReadInOffersInstalledClientsOnly)
{
    for (const LocalClient& c : LocalClients::catalog()) {
        LocalClient x = c;
        x.installed = c.id != "cursor";
        clients << x;
    }
    access->setLocalClients(clients);
    QStringList ids;
    for (const LocalClient& c : access->sharableAssistants())
        ids << c.id;
    EXPECT_EQ(ids, (QStringList{"claude-desktop", "claude-code", "codex", "windsurf", "cline"}));
    EXPECT_EQ(access->sharableAssistantRows().size(), 5);
}

TEST_F(HandoffsTest, WebAssistantsGetTheBridgeConfiguration)
{
    struct Case {
        QString name;
        QString host; // empty: nothing happens
    };
    const Case cases[] = {
        {"chatgpt", "chatgpt.com"}, {"openai", "chatgpt.com"},      {"claude", "claude.ai"},
        {"anthropic", "claude.ai"}, {"gemini", "gemini.google.com"}, {"google", "gemini.google.com"},
        {"grok", "grok.com"},       {"xai", "grok.com"},             {"Claude", ""},
        {"copilot", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        web.clear();
        clipboard.clear();
        access->openProvider(c.name);
        if (c.host.isEmpty()) {
            EXPECT_TRUE(web.isEmpty());
            EXPECT_TRUE(clipboard.isEmpty());
            continue;
        }
        ASSERT_EQ(web.size(), 1);
        EXPECT_EQ(web[0].host(), c.host);
        EXPECT_EQ(web[0].scheme(), "https");
    }
    // The first known name started the bridge with its new token; later ones
    // find it running and copy the published token.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(clipboard, "");
    running = false;
    access->openProvider("claude");
    EXPECT_EQ(clipboard, "config with tok2");
    access->openProvider("claude");
    EXPECT_EQ(clipboard, "config with published");
    EXPECT_EQ(starts, 2);
}
