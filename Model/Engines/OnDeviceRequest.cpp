/*
 * Sends one prompt to a fresh session without tools and returns either the full reply or just its
 * trimmed text.
 */
#include "Model/Engines/OnDeviceRequest.h"

namespace OnDeviceRequest {

std::optional<LocalReply> ask(LocalModel& model, const QString& instructions, const QString& prompt)
{
    // Nothing means no session was built; a reply that failed or overflowed is still returned,
    // with its outcome.
    if (model.availability() != LocalModel::Availability::available)
        return std::nullopt;
    const std::unique_ptr<LocalSession> session = model.makeSession(instructions, {}, 0);
    if (!session)
        return std::nullopt;
    return session->respond(prompt);
}

std::optional<QString> trimmedAnswer(LocalModel& model, const QString& instructions, const QString& prompt)
{
    const std::optional<LocalReply> reply = ask(model, instructions, prompt);
    if (!reply || !reply->ok())
        return std::nullopt;
    return reply->text.trimmed();
}

} // namespace OnDeviceRequest
