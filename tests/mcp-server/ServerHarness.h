// An in-process korvane-mcp server over a fixture index in a temporary home.
#pragma once

#include "Platform/SentenceEmbedding.h"
#include "mcp-server/MCPStore.h"
#include "mcp-server/McpServer.h"
#include "tests/mcp-server/McpFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <gtest/gtest.h>

struct ServerHarness {
    TempHome home;
    IndexFixture index{home};
    std::unique_ptr<McpServer> server;
    std::vector<QByteArray> lines;

    // Starts the server as korvane-mcp does (the index is opened now).
    void start(bool withModel = true)
    {
        server = std::make_unique<McpServer>(MCPStore::init(), withModel ? &SentenceEmbedding::shared() : nullptr,
                                             [this](const QByteArray& l) { lines.push_back(l); });
    }
    ToolText call(const QString& name, const QJsonObject& args = {})
    {
        if (!server)
            start();
        return toolText(server->callTool(name, args));
    }
    // The answer text parsed as JSON.
    QJsonValue json(const QString& name, const QJsonObject& args = {})
    {
        const ToolText t = call(name, args);
        EXPECT_FALSE(t.isError) << t.text.toStdString();
        const QJsonDocument doc = QJsonDocument::fromJson(t.text.toUtf8());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    void marker(const QString& name, bool present)
    {
        const QString path = home.korvaneData() + "/" + name;
        if (present)
            writeFile(path, {});
        else
            QFile::remove(path);
    }
};
