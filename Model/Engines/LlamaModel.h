// The on-device model on llama.cpp: a GGUF chat model the user puts in the
// models folder (<data folder>/models) or chooses in Settings. The model is
// loaded by the first reply that needs it (on that reply's background
// thread), kept warm while replies keep coming, and unloaded after a quiet
// period. Sessions keep their transcript as messages and render it with the
// model's own chat template for every reply.
#pragma once

#include "Model/Engines/LocalModel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TimerSource;

class LlamaModel : public LocalModel {
public:
    struct Config {
        // The model file chosen in Settings; empty means "look in the models
        // folder". Unset: the settings key korvane.localModel.path.
        std::function<QString()> chosenPath;
        // Unset: <data folder>/models. The first *.gguf by name is used.
        QString modelsFolder;
        // The memory the model must fit in. Unset: the machine's memory.
        std::function<quint64()> memoryBytes;
        // Where the idle unload waits; unset: Qt timers on the creating thread.
        TimerSource* timers = nullptr;
        int idleUnloadMs = 5 * 60 * 1000;
        int contextTokens = 4096; // capped by what the model was trained for
        int maxReplyTokens = 1024;
        int threads = 0;   // 0: every core
        uint32_t seed = 0; // 0: a fresh seed for every reply
    };

    // The shared state sessions keep hold of (a session may outlive the model
    // object; it then loads the model itself again when it needs it).
    struct Core;

    LlamaModel();
    explicit LlamaModel(Config config);
    ~LlamaModel() override;

    Availability availability() override;
    std::unique_ptr<LocalSession> makeSession(const QString& instructions, QList<LocalTool> tools,
                                              int maxToolSteps) override;

    // The model file availability looks at now; empty when there is none.
    QString modelPath() const;

    // The file a model would load: `chosen` when set, else the first *.gguf
    // by name in `modelsFolder`; empty when there is none.
    static QString modelPathFor(const QString& chosen, const QString& modelsFolder);
    // <data folder>/models.
    static QString defaultModelsFolder();

    // Frees the loaded model unless a reply is using it (the next reply loads
    // whichever file is chosen then).
    void release();

    // Loads the model now and blocks until it is loaded (never on the UI
    // thread); false with a plain reason when it cannot be.
    bool load(QString* error = nullptr);
    bool isLoaded() const;

    // The model's tokens for `text` (no start token); empty when no model
    // can be loaded.
    QList<int> tokenize(const QString& text);

    // One message of a conversation as the chat template sees it.
    struct ChatMessage {
        QString role; // system, user, assistant
        QString content;
    };
    // The text the model reads for `messages`, ending where its reply starts:
    // rendered with the model's own chat template when the runtime knows it,
    // else as ChatML. Empty when no model can be loaded.
    QString chatPrompt(const QList<ChatMessage>& messages);

    // Whether this build carries the llama.cpp runtime at all.
    static bool runtimeBuiltIn();

private:
    std::shared_ptr<Core> m_core;
};
