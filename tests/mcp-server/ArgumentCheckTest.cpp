// Arguments a tool's input schema does not allow are refused before the tool
// runs, naming the argument: as JSON-RPC error -32602 up to 2025-06-18, as a
// tool result with isError from 2025-11-25 on (the model reads it and can
// correct its call). Nothing runs and nothing is audited.
#include "mcp-server/ArgumentCheck.h"
#include "tests/mcp-server/BadCalls.h"
#include "tests/mcp-server/McpFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

TEST(McpArguments, EveryToolRefusesAMissingAWronglyTypedAndAnExtraArgument)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/d/a.txt");
    index.nominate("/d/a.txt");
    writeFile(home.korvaneData() + "/mcp.librarymeta", {}); // the library tools too
    const std::vector<BadCall> calls = badCalls();
    for (const char* revision : {"2025-03-26", "2025-06-18", "2025-11-25"}) {
        SCOPED_TRACE(revision);
        QByteArray input = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":")"
            + QByteArray(revision) + R"("}})" "\n";
        for (size_t i = 0; i < calls.size(); ++i)
            input += callLine(int(i) + 1, calls[i]);
        const McpRun run = runMcp(input);
        QList<QByteArray> lines = run.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), qsizetype(calls.size()) + 1) << run.out.toStdString();
        const bool asToolErrors = QByteArray(revision) == "2025-11-25";
        for (size_t i = 0; i < calls.size(); ++i) {
            const BadCall& c = calls[i];
            SCOPED_TRACE(std::string(c.tool) + " " + QJsonDocument(c.arguments).toJson(QJsonDocument::Compact).toStdString());
            const QJsonObject reply = QJsonDocument::fromJson(lines[qsizetype(i) + 1]).object();
            EXPECT_EQ(reply.value("id"), QJsonValue(int(i) + 1));
            QString message;
            if (asToolErrors) {
                const ToolText t = toolText(reply.value("result").toObject());
                EXPECT_TRUE(t.isError);
                message = t.text;
            } else {
                EXPECT_EQ(reply.value("error").toObject().value("code"), QJsonValue(-32602));
                message = reply.value("error").toObject().value("message").toString();
            }
            EXPECT_TRUE(message.contains(QLatin1String(c.named))) << message.toStdString();
        }
    }
    // None of them ran.
    EXPECT_TRUE(index.auditRows().isEmpty()) << index.auditRows().join('\n').toStdString();
}

TEST(McpArguments, WhatTheSchemaAllowsGoesThrough)
{
    const QJsonObject schema = QJsonDocument::fromJson(R"({"type":"object","additionalProperties":false,
        "required":["path"],"properties":{"path":{"type":"string","minLength":1},"limit":{"type":"integer"},
        "ratio":{"type":"number","minimum":0,"maximum":1},"flag":{"type":"boolean"}}})").object();
    struct Case {
        const char* arguments;
        bool allowed;
    };
    const Case cases[] = {
        {R"({"path":"/a"})", true},
        {R"({"path":"/a","limit":3})", true},
        {R"({"path":"/a","limit":3.0})", true}, // JSON Schema counts 3.0 as an integer
        {R"({"path":"/a","limit":-7,"ratio":0.5,"flag":false})", true},
        {R"({"path":"/a","limit":"3"})", false},
        {R"({"path":"/a","limit":null})", false},
        {R"({"path":"/a","ratio":1.5})", false},
        {R"({"path":"/a","flag":"true"})", false},
        {R"({"path":["/a"]})", false},
        {R"({"path":""})", false},
        {R"({"limit":3})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!ArgumentCheck::check(schema, QJsonDocument::fromJson(c.arguments).object()), c.allowed)
            << c.arguments;
    // An open schema lets other arguments through.
    QJsonObject open = schema;
    open.remove("additionalProperties");
    EXPECT_FALSE(ArgumentCheck::check(open, QJsonDocument::fromJson(R"({"path":"/a","x":1})").object()));
}
