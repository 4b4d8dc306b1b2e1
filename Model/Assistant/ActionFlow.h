// The state object's side of the assistant's file actions: preparing an
// action (asking what the kind needs and publishing the plan as a preview),
// and the buttons of the preview and of the receipt card: confirm, dismiss,
// stop, undo. The file work runs on a background task; its result comes back
// to the thread the flow lives on, where the conversation is changed.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/AssistantPrompter.h"
#include "Model/AssistantTools/FileAssistantTools.h"
#include "Model/Models/FeatureContext.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// What the chat panel shows of the file actions.
struct AssistantActionState {
    std::optional<AssistantActionPlan> plan;      // the previewed plan
    bool busy = false;                            // an action or an undo runs
    std::optional<QUuid> executingPlanID;         // the plan being carried out
    QList<AssistantOperationReceipt> receipts;    // newest first, at most 30

    bool operator==(const AssistantActionState&) const = default;
};

// What a request named itself for its action (NamedTargets), ahead of the
// working set's selection and the folder panel.
struct AssistantActionTargets {
    QList<ScannedFile> files;             // empty: the working set's selection
    std::optional<QString> folder;        // copy, move, organize: no panel is asked
    std::optional<QString> refusedFolder; // named but no folder of the library: said before the panel

    bool operator==(const AssistantActionTargets&) const = default;
};

class AssistantActionFlow {
public:
    struct Services {
        // A message over the main window: a note, or why an action was refused.
        std::function<void(const QString& text, ToastKind kind)> toast;
        // Puts plain text on the clipboard.
        std::function<void(const QString& text)> copyText;
        // Opens a web page in the default browser.
        std::function<void(const QUrl& url)> openUrl;
        std::function<void()> refreshIndexStats;
        // The conversation or the action state changed: publish them.
        std::function<void()> changed;
        // Today in the user's zone (the suggested package name). Unset: the clock.
        std::function<QDate()> today;
    };

    static constexpr int receiptLimit = 30;
    static constexpr int cardRowLimit = 20;
    static constexpr int shareNameLimit = 20;

    // `chat`, `prompter` and the flow live on one thread; the tools are shared
    // with the background task.
    AssistantActionFlow(AssistantChat& chat, std::shared_ptr<FileAssistantTools> tools, AssistantPrompter& prompter,
                        Services services);
    ~AssistantActionFlow();
    AssistantActionFlow(const AssistantActionFlow&) = delete;
    AssistantActionFlow& operator=(const AssistantActionFlow&) = delete;

    const AssistantActionState& state() const { return m_state; }
    FileAssistantTools& tools() const { return *m_tools; }

    // Asks what the kind needs and publishes its plan as the preview: on the
    // files the request named, else on the working set's selection.
    void prepare(AssistantActionKind kind, const AssistantActionTargets& named = {});
    // Runs the previewed plan (after the password, for a password ZIP).
    void confirm();
    // Dismisses the preview; the plan is never carried out.
    void dismiss();
    // Asks the running action to stop before its next item.
    void stop();
    // Reverses the action of a receipt.
    void undo(const QUuid& receiptID);
    // Reads the newest receipts of the tools again (a chat start).
    void refreshReceipts();

    // The web app a share hands the files to: ChatGPT, Gemini, else Claude.
    static QUrl shareTargetUrl(const QString& target);

private:
    void prepareOn(AssistantActionKind kind, const QList<ScannedFile>& files, const AssistantActionTargets& named);
    void publishPlan(const ToolResult<AssistantActionPlan>& result, const QString& failurePrefix,
                     std::optional<int> previewCount);
    void start(const AssistantActionPlan& plan, const std::optional<QString>& password);
    void finishAction(const AssistantActionPlan& plan, const ToolResult<AssistantOperationReceipt>& result);
    void handOff(const AssistantActionPlan& plan);
    void restingPhase();
    void changed();
    // Runs `work` on the thread pool and `then` with its result on this thread,
    // unless the flow is gone by then.
    template <class T>
    void inBackground(std::function<T()> work, std::function<void(const T&)> then);

    AssistantChat& m_chat;
    std::shared_ptr<FileAssistantTools> m_tools;
    AssistantPrompter& m_prompter;
    Services m_services;
    AssistantActionState m_state;
    // Receives the background results on the flow's thread; gone with the flow.
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
