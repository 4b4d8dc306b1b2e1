/*
 * Turns each question into a Prompt, gives it to the host with a closure that owns the caller's
 * continuation, and converts the host's reply into a path, a text or a bool. Nothing is stored
 * here between question and reply.
 */
#include "Model/Assistant/AssistantPrompts.h"

namespace {

QStringList buttonsOf(const TextQuestion& q)
{
    // The accept label comes first and the cancel label second; an empty label becomes OK or
    // Cancel.
    return {q.acceptButton.isEmpty() ? QStringLiteral("OK") : q.acceptButton,
            q.cancelButton.isEmpty() ? QStringLiteral("Cancel") : q.cancelButton};
}

} // namespace

void AssistantPrompts::chooseFolder(const FolderQuestion& question, Answer answer)
{
    Prompt p = Prompt::open(question.prompt, question.message, Prompt::Pick::folders, false);
    p.buttons = {question.prompt, QStringLiteral("Cancel")};
    p.createFolders = true;
    m_host.ask(p, [answer = std::move(answer)](const PromptAnswer& a) {
        // value(0) yields an empty text when the chooser was accepted without a path, which keeps
        // that case apart from nullopt, the cancelled one.
        answer(a.confirmed() ? std::optional<QString>(a.paths.value(0)) : std::nullopt);
    });
}

void AssistantPrompts::chooseSaveFile(const SaveQuestion& question, Answer answer)
{
    m_host.ask(Prompt::save(question.prompt, QString(), question.suggestedName, question.prompt),
               [answer = std::move(answer)](const PromptAnswer& a) {
                   answer(a.confirmed() ? std::optional<QString>(a.paths.value(0)) : std::nullopt);
               });
}

void AssistantPrompts::askText(const TextQuestion& question, Answer answer)
{
    Prompt p = Prompt::text(question.message, question.informative, question.initialText, question.acceptButton);
    p.buttons = buttonsOf(question);
    m_host.ask(p, [answer = std::move(answer)](const PromptAnswer& a) {
        // An empty text that was confirmed is still an answer; only a reply that was not confirmed
        // becomes nullopt.
        answer(a.confirmed() ? std::optional<QString>(a.text) : std::nullopt);
    });
}

void AssistantPrompts::askSecret(const TextQuestion& question, Answer answer)
{
    Prompt p = Prompt::secretText(question.message, question.informative, question.acceptButton);
    p.buttons = buttonsOf(question);
    m_host.ask(p, [answer = std::move(answer)](const PromptAnswer& a) {
        answer(a.confirmed() ? std::optional<QString>(a.text) : std::nullopt);
    });
}

void AssistantPrompts::confirm(const TextQuestion& question, std::function<void(bool accepted)> answer)
{
    m_host.ask(Prompt::alert(question.message, question.informative, buttonsOf(question)),
               [answer = std::move(answer)](const PromptAnswer& a) { answer(a.confirmed()); });
}
