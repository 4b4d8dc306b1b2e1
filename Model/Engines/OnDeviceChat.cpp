/*
 * Carries out the interactive requests to the on-device model and turns each outcome into
 * something a caller can show or test. Chat is split in two: makeChatSession() builds a session
 * that the caller keeps, and chatRespond() runs one turn in it, so the transcript lasts between
 * turns. The planner, the streamed generation and the studio analysis each use a fresh session
 * that ends with the call. Those three give nothing on any failure, while chat always returns a
 * text or the overflow flag.
 */
#include "Model/Engines/OnDeviceChat.h"

#include "Model/Engines/OnDeviceRequest.h"
#include "Model/Engines/SqlQueryTool.h"

namespace {

const QString kPlannerInstructions = QStringLiteral(
    "You are an intent planner for a local file assistant. Return only the requested JSON object. Never answer the "
    "user's question and never claim a filesystem action happened.");
const QString kApology = QStringLiteral("Sorry — I hit an error answering that.");
const QString kNoConversation = QStringLiteral("On-device chat has no conversation open — start a new chat.");

bool sqlFound(const std::function<bool()>& lookup)
{
    // An unset lookup falls back to searching for the command; a set one decides alone, even when
    // it says no.
    return lookup ? lookup() : SqlQueryTool::locate().has_value();
}

bool available(LocalModel& model) { return model.availability() == LocalModel::Availability::available; }

} // namespace

namespace OnDeviceChat {

QString chatInstructions()
{
    return QStringLiteral(
        "You are a helpful assistant answering questions about the user's own files.\n"
        "Messages may include PASSAGES retrieved from those files. When they don't contain\n"
        "what you need, use the tools to search the index, retrieve passages, read files,\n"
        "or run SQL over tabular files. Answer only from evidence you gathered; cite the\n"
        "source filename(s) in square brackets. Be concise.");
}

std::unique_ptr<LocalSession> makeChatSession(LocalModel& model, const ChatToolSet& tools,
                                              const OnDeviceToolCatalogue::Activity& onActivity)
{
    if (!available(model))
        return nullptr;
    return model.makeSession(chatInstructions(),
                             OnDeviceToolCatalogue::chatTools(tools.run, onActivity, sqlFound(tools.sqlFound)),
                             kChatToolSteps);
}

std::optional<QString> planAssistantTurn(LocalModel& model, const QString& prompt)
{
    // Only the instructions ask for JSON here; no schema constrains the reply, so the text may
    // hold more than the object or none at all.
    const std::optional<LocalReply> reply = OnDeviceRequest::ask(model, kPlannerInstructions, prompt);
    if (!reply || !reply->ok())
        return std::nullopt;
    return reply->text;
}

ChatReply chatRespond(LocalModel& model, LocalSession* session, const QString& prompt)
{
    if (!session) {
        // With no session, the model's state picks the text: an available model means that no
        // conversation was opened, and any other state has its own message.
        const LocalModel::Availability state = model.availability();
        return {state == LocalModel::Availability::available ? kNoConversation : LocalModel::message(state), false};
    }
    const LocalReply reply = session->respond(prompt);
    switch (reply.outcome) {
    case LocalReply::Outcome::ok:
        return {reply.text, false};
    case LocalReply::Outcome::overflow:
        // The text is empty on purpose: the flag tells the caller to retry, so there is nothing to
        // show yet.
        return {QString(), true};
    case LocalReply::Outcome::failed:
        if (!reply.error.isEmpty())
            return {kApology + QStringLiteral(" (") + reply.error + QLatin1Char(')'), false};
        break;
    case LocalReply::Outcome::cancelled:
        break;
    }
    return {kApology, false};
}

std::optional<QString> oneShotStreaming(LocalModel& model, const QString& instructions, const QString& prompt,
                                        const std::function<void(const QString&)>& onPartial,
                                        const std::atomic_bool* cancel)
{
    if (!available(model))
        return std::nullopt;
    // No tools and zero tool steps, so the model can only answer.
    const std::unique_ptr<LocalSession> session = model.makeSession(instructions, {}, 0);
    if (!session)
        return std::nullopt;
    // The caller's cancel is tested as each step arrives: once set, no more
    // text is handed out and the result is nothing, whatever the model does.
    bool cancelled = false;
    // respond() blocks until the reply is done, so the callback may capture these locals by
    // reference. The flag also goes to the session itself, which lets the model stop early instead
    // of generating text nobody receives.
    const LocalReply reply = session->respond(
        prompt,
        [&](const QString& snapshot) {
            if (cancelled || (cancel && cancel->load())) {
                cancelled = true;
                return;
            }
            if (onPartial)
                onPartial(snapshot);
        },
        cancel);
    // The local flag is tested besides the outcome because a session may still report ok after a
    // step was refused. A cancel set after the last snapshot doesn't discard an ok reply.
    if (cancelled || !reply.ok())
        return std::nullopt;
    return reply.text.trimmed();
}

std::optional<QString> studioAnalyze(LocalModel& model, const StudioToolSet& tools, const QString& instructions,
                                     const QString& prompt, const OnDeviceToolCatalogue::Activity& onActivity)
{
    if (!available(model))
        return std::nullopt;
    // Python is offered only when its check is set and says yes, whereas an unset SQL check still
    // leads to a lookup.
    const bool python = tools.pythonReady && tools.pythonReady();
    const std::unique_ptr<LocalSession> session = model.makeSession(
        instructions, OnDeviceToolCatalogue::studioTools(tools.run, onActivity, sqlFound(tools.sqlFound), python),
        kStudioToolSteps);
    if (!session)
        return std::nullopt;
    const LocalReply reply = session->respond(prompt);
    // Overflow, cancellation and failure all become nothing here, so the caller can't tell them
    // apart or see the error text.
    if (!reply.ok())
        return std::nullopt;
    return reply.text;
}

} // namespace OnDeviceChat
