#include "Model/Engines/AgentCLI.h"

#include <thread>

namespace AgentCLI {

Reply respond(Provider provider, const QString& prompt, const Limits& limits, const OutputFn& onOutput,
              const std::shared_ptr<ProcessBox>& box)
{
    const std::optional<QString> bin = AgentTools::path(provider);
    if (!bin)
        return {false, AgentTools::notInstalledMessage(provider)};
    QString folderError;
    const QString folder = AgentRun::workingFolder(&folderError);
    if (folder.isEmpty())
        return {false, folderError};
    AgentRun::Request request;
    request.executable = *bin;
    request.arguments = AgentTools::tool(provider).arguments;
    request.input = prompt.toUtf8();
    request.timeoutSeconds = limits.timeoutSeconds;
    request.grace = limits.grace;
    request.workingFolder = folder;
    request.pathVariable = AgentRun::childPath(AgentTools::searchFolders(), qgetenv("PATH"));
    return AgentRun::run(request, onOutput, box);
}

std::shared_ptr<ProcessBox> respondAsync(Provider provider, const QString& prompt, const Limits& limits,
                                         OutputFn onOutput, std::function<void(const Reply&)> onDone)
{
    auto box = std::make_shared<ProcessBox>();
    std::thread([=, onOutput = std::move(onOutput), onDone = std::move(onDone)] {
        const Reply reply = respond(provider, prompt, limits, onOutput, box);
        if (onDone)
            onDone(reply);
    }).detach();
    return box;
}

} // namespace AgentCLI
