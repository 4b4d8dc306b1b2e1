// A conversation with the llama.cpp model: the transcript as messages,
// rendered with the model's chat template (ChatML when the model has none the
// runtime knows) and evaluated afresh for each reply.
//
// Tools: with tools, every step of a reply is constrained to one JSON object,
// either {"tool": "<name>", "arguments": {…}} (the tool runs, its output goes
// into the transcript as the next user message, "Result of <name>:\n…") or
// {"answer": "<text>"}. After `maxToolSteps` tool calls only the answer form
// is allowed. Streamed snapshots show the answer text as it is written.
#pragma once

#include "Model/Engines/LlamaModel.h"

#include <QList>
#include <QString>

#include <memory>

class LlamaSession : public LocalSession {
public:
    LlamaSession(std::shared_ptr<LlamaModel::Core> core, QString instructions, QList<LocalTool> tools,
                 int maxToolSteps);

    LocalReply respond(const QString& prompt, const std::function<void(const QString&)>& onSnapshot = {},
                       const std::atomic_bool* cancel = nullptr) override;
    LocalReply respondStructured(const QString& prompt, const QJsonObject& schema,
                                 const std::atomic_bool* cancel = nullptr) override;

    using Message = LlamaModel::ChatMessage;
    const QList<Message>& transcript() const { return m_transcript; }

    // The answer text written so far inside a partial {"answer": "…"} step;
    // empty until the answer's string has begun.
    static QString partialAnswer(const QByteArray& json);

private:
    std::shared_ptr<LlamaModel::Core> m_core;
    QList<LocalTool> m_tools;
    int m_maxToolSteps;
    QList<Message> m_transcript;
};
