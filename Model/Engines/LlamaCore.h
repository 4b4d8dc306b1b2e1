// What LlamaModel and its sessions share: the configuration, the loaded
// model (if any), and the idle unload. Internal to the llama.cpp backend.
#pragma once

#include "Model/Engines/LlamaModel.h"
#include "Platform/TimerSource.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <mutex>
#include <string>

struct llama_model;
struct llama_vocab;

// A loaded model file; freed when the last reply using it ends.
struct LoadedLlama {
    llama_model* model = nullptr;
    const llama_vocab* vocab = nullptr;
    std::string chatTemplate; // the model's own; empty: none the runtime knows
    int trainedContext = 0;

    ~LoadedLlama();
};

// The prompt text for `messages` in the model's chat template (ChatML when
// the runtime cannot render the model's own).
std::string renderChat(const LoadedLlama& model, const QList<LlamaModel::ChatMessage>& messages);

struct LlamaModel::Core {
    explicit Core(Config config);
    ~Core();

    Config config;

    QString modelPath() const;
    Availability availability();

    // The loaded model for one reply, loading it first when needed. The
    // reply holds it until it ends, then calls replyEnded().
    std::shared_ptr<LoadedLlama> acquire(QString* error);
    void replyEnded();
    bool isLoaded() const;
    void unloadIfIdle();

    // Called by the owning LlamaModel as it goes: no more idle timers.
    void detach();

private:
    void restartIdleTimer();

    mutable std::mutex m_mutex;
    std::shared_ptr<LoadedLlama> m_loaded;
    QString m_loadedPath;
    int m_busy = 0;
    // The file a load failed for, as it was then: it stays unreadable until
    // it changes.
    QString m_failedPath;
    QDateTime m_failedModified;
    qint64 m_failedSize = -1;

    std::unique_ptr<TimerSource> m_ownTimers;
    TimerSource* m_timers = nullptr;
    std::unique_ptr<QObject> m_home; // the idle timer's thread
    std::unique_ptr<Debounce> m_idle;
};
