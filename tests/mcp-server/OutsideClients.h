// MCP clients nobody here wrote, pinned in tools/npm: the official
// TypeScript SDK v1 (legacy handshake), the SDK v2 client in the legacy
// handshake and pinned to 2026-07-28, and the MCP Inspector's CLI in both
// eras. Each lists the tools and calls one, over stdio (korvane-mcp as its
// child) or through the loopback bridge.
#pragma once

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct OutsideClient {
    const char* name;
    enum Kind { sdkV1, sdkV2, inspector } kind;
    bool modern; // 2026-07-28 rather than a handshake revision
};

inline const std::vector<OutsideClient>& outsideClients()
{
    static const std::vector<OutsideClient> clients = {
        {"TypeScript SDK 1.32 (2025-11-25)", OutsideClient::sdkV1, false},
        {"TypeScript SDK client 2.6, legacy", OutsideClient::sdkV2, false},
        {"TypeScript SDK client 2.6, pinned to 2026-07-28", OutsideClient::sdkV2, true},
        {"MCP Inspector 2.12 CLI, legacy", OutsideClient::inspector, false},
        {"MCP Inspector 2.12 CLI, modern", OutsideClient::inspector, true},
    };
    return clients;
}

// Where the client finds korvane-mcp: a command over stdio, or the bridge.
struct ClientTarget {
    QString command;         // stdio
    QString url, token;      // the bridge
};

// What a client saw.
struct ClientSeen {
    bool ran = false;
    QString failure;         // its standard error when it did not run
    QStringList tools;       // names, in order
    QJsonArray toolDefinitions;
    QString text;            // the call's first text
    bool isError = false;
    QJsonObject structured;  // structuredContent, when the client shows it
};

inline QString npmDir() { return QStringLiteral(KORVANE_SOURCE_DIR "/tools/npm"); }

inline QByteArray runNode(const QStringList& args, int* exitCode, QByteArray* err)
{
    QProcess p;
    p.setWorkingDirectory(npmDir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("npm_config_update_notifier", "false");
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable("node"), args);
    if (!p.waitForFinished(90000))
        p.kill();
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}

inline ClientSeen runOutsideClient(const OutsideClient& c, const ClientTarget& target, const QString& tool,
                                   const QString& argName, const QString& argValue)
{
    ClientSeen seen;
    const bool stdio = !target.command.isEmpty();
    const QJsonObject env{{"HOME", qEnvironmentVariable("HOME")},
                          {"XDG_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME")},
                          {"PATH", qEnvironmentVariable("PATH")}};
    const QJsonObject plan{{"env", env},
                           {"calls", QJsonArray{QJsonObject{{"name", tool},
                                                            {"arguments", QJsonObject{{argName, argValue}}}}}}};
    const QString planText = QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact));
    int code = -1;
    QByteArray err;
    if (c.kind != OutsideClient::inspector) {
        QStringList args;
        if (c.kind == OutsideClient::sdkV1)
            args = stdio ? QStringList{npmDir() + "/mcp-client-check.mjs", target.command, planText}
                         : QStringList{npmDir() + "/mcp-http-check.mjs", target.url, target.token, planText};
        else
            args = stdio ? QStringList{npmDir() + "/mcp-check-v2.mjs", "stdio", c.modern ? "modern" : "legacy",
                                       target.command, planText}
                         : QStringList{npmDir() + "/mcp-check-v2.mjs", "http", c.modern ? "modern" : "legacy",
                                       target.url, target.token, planText};
        const QJsonObject out = QJsonDocument::fromJson(runNode(args, &code, &err)).object();
        if (code != 0) {
            seen.failure = QString::fromUtf8(err);
            return seen;
        }
        seen.ran = true;
        seen.toolDefinitions = out.value("tools").toArray();
        const QJsonObject call = out.value("calls").toArray().first().toObject();
        seen.text = call.value("text").toString();
        seen.isError = call.value("isError").toBool();
        seen.structured = call.value("structured").toObject();
    } else {
        const QString cli = npmDir() + "/node_modules/@modelcontextprotocol/inspector/clients/launcher/build/index.js";
        QStringList common{cli, "--cli"};
        if (stdio)
            common << target.command << "-e" << "HOME=" + env.value("HOME").toString() << "-e"
                   << "XDG_DATA_HOME=" + env.value("XDG_DATA_HOME").toString();
        else
            common << target.url << "--transport" << "http" << "--header" << "Authorization: Bearer " + target.token;
        common << "--protocol-era" << (c.modern ? "modern" : "legacy");
        const QJsonObject listed = QJsonDocument::fromJson(runNode(common + QStringList{"--method", "tools/list"}, &code, &err)).object();
        if (code != 0) {
            seen.failure = QString::fromUtf8(err);
            return seen;
        }
        seen.toolDefinitions = listed.value("tools").toArray();
        // The CLI reads every output it prints; a result with isError set it
        // prints too, and exits non-zero.
        const QByteArray called = runNode(common + QStringList{"--method", "tools/call", "--tool-name", tool, "--tool-arg",
                                                               argName + "=" + argValue},
                                          &code, &err);
        const qsizetype end = called.indexOf("\n}\n");
        const QJsonDocument doc = QJsonDocument::fromJson(end < 0 ? called : called.left(end + 2));
        const QJsonObject result = doc.object();
        if (!result.contains("content")) {
            seen.failure = QString::fromUtf8(called + err);
            return seen;
        }
        seen.ran = true;
        seen.text = result.value("content").toArray().first().toObject().value("text").toString();
        seen.isError = result.value("isError").toBool();
        seen.structured = result.value("structuredContent").toObject();
    }
    for (const QJsonValue& t : seen.toolDefinitions)
        seen.tools << t.toObject().value("name").toString();
    return seen;
}

inline void expectClientsInstalled()
{
    ASSERT_FALSE(QStandardPaths::findExecutable("node").isEmpty()) << "node is not installed: run scripts/setup.sh";
    for (const char* package : {"sdk", "client", "inspector"})
        ASSERT_TRUE(QFileInfo::exists(npmDir() + "/node_modules/@modelcontextprotocol/" + package + "/package.json"))
            << "the pinned MCP clients are not installed: run scripts/setup.sh (npm ci in tools/npm)";
}
