// The on-device language model engine: whether a model can run here (asked
// afresh on every read), its state with the text screens show, and agent
// sessions that may call tools. The model is llama.cpp with a GGUF chat model
// the user installs (LlamaModel); tests hand in a LocalModel of their own.
#pragma once

#include "Model/Engines/LocalModel.h"

#include <QList>
#include <QString>

#include <memory>

class OnDeviceLLM {
public:
    // From shortest to deepest.
    enum class SummaryDepth { off, brief, deep };

    // Tool-call rounds one reply may take before the model must answer.
    static constexpr int chatToolSteps = 8;
    static constexpr int studioToolSteps = 10;

    // Over the llama.cpp model with the user's settings and models folder.
    OnDeviceLLM();
    explicit OnDeviceLLM(std::shared_ptr<LocalModel> model);
    virtual ~OnDeviceLLM();

    // Whether the on-device model is installed and can run.
    virtual bool available() const;
    LocalModel::Availability availability() const;

    // The model every operation runs on.
    LocalModel& model() const { return *m_model; }

    // A session with `instructions` that may call `tools` (each reports its
    // own activity line before it returns its result; the tool catalogue
    // binds the activity callback), at most `maxToolSteps` rounds per reply;
    // nothing when no model is available.
    std::unique_ptr<LocalSession> makeAgentSession(QList<LocalTool> tools, const QString& instructions,
                                                   int maxToolSteps = chatToolSteps) const;

private:
    std::shared_ptr<LocalModel> m_model;
};
