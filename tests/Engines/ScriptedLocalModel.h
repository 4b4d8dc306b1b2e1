// An on-device model that answers from a script: a reply per prompt (or per
// instructions and prompt), the tool calls it makes through the session's
// tools before answering, the snapshots it streams, overflow and failures.
// It records every session built and every request sent, so a test can check
// what the operations asked and with which tools.
#pragma once

#include "Model/Engines/LocalModel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

struct ScriptedReply {
    LocalReply reply;
    QStringList snapshots;                        // streamed before the reply
    QList<QPair<QString, QJsonObject>> toolCalls; // made in order before answering

    static ScriptedReply ok(const QString& text, QStringList snapshots = {})
    {
        return {{LocalReply::Outcome::ok, text, {}}, std::move(snapshots), {}};
    }
    static ScriptedReply failed(const QString& error = {}) { return {{LocalReply::Outcome::failed, {}, error}, {}, {}}; }
    static ScriptedReply overflow() { return {{LocalReply::Outcome::overflow, {}, {}}, {}, {}}; }
};

class ScriptedLocalModel : public LocalModel {
public:
    struct Session {
        QString instructions;
        QList<LocalTool> tools;
        int maxToolSteps = 0;

        QStringList toolNames() const
        {
            QStringList out;
            for (const LocalTool& t : tools)
                out << t.name;
            return out;
        }
    };
    struct Request {
        QString instructions;
        QString prompt;
    };

    Availability state = Availability::available;
    // The reply to a prompt; `answer`, when set, decides instead.
    QHash<QString, ScriptedReply> replies;
    std::function<ScriptedReply(const QString& instructions, const QString& prompt)> answer;
    ScriptedReply otherwise = ScriptedReply::ok(QStringLiteral("scripted answer"));

    QList<Session> sessions;
    QList<Request> requests;
    QStringList toolOutputs; // what the scripted tool calls returned, in order

    Availability availability() override { return state; }

    std::unique_ptr<LocalSession> makeSession(const QString& instructions, QList<LocalTool> tools,
                                              int maxToolSteps) override
    {
        if (state != Availability::available)
            return nullptr;
        sessions.append({instructions, std::move(tools), maxToolSteps});
        return std::make_unique<ScriptedSession>(*this, sessions.size() - 1);
    }

    QStringList prompts() const
    {
        QStringList out;
        for (const Request& r : requests)
            out << r.prompt;
        return out;
    }

private:
    class ScriptedSession : public LocalSession {
    public:
        ScriptedSession(ScriptedLocalModel& model, qsizetype index) : m_model(model), m_index(index) {}

        LocalReply respond(const QString& prompt, const std::function<void(const QString&)>& onSnapshot,
                           const std::atomic_bool* cancel) override
        {
            const Session session = m_model.sessions.at(m_index);
            m_model.requests.append({session.instructions, prompt});
            const ScriptedReply script = m_model.answer ? m_model.answer(session.instructions, prompt)
                                                        : m_model.replies.value(prompt, m_model.otherwise);
            int steps = 0;
            for (const auto& [name, args] : script.toolCalls) {
                if (steps++ >= session.maxToolSteps)
                    break;
                for (const LocalTool& t : session.tools) {
                    if (t.name == name)
                        m_model.toolOutputs << t.call(args);
                }
            }
            for (const QString& snapshot : script.snapshots) {
                if (cancel && cancel->load())
                    return {LocalReply::Outcome::cancelled, {}, {}};
                if (onSnapshot)
                    onSnapshot(snapshot);
            }
            if (cancel && cancel->load())
                return {LocalReply::Outcome::cancelled, {}, {}};
            return script.reply;
        }

        LocalReply respondStructured(const QString& prompt, const QJsonObject&, const std::atomic_bool* cancel) override
        {
            return respond(prompt, {}, cancel);
        }

    private:
        ScriptedLocalModel& m_model;
        qsizetype m_index;
    };
};
