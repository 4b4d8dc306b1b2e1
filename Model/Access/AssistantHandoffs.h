// The texts and addresses of handing shared files to an assistant: the ready
// prompts put on the clipboard, which clients can be offered as "Read in"
// targets, and the web applications a provider name stands for.
#pragma once

#include "Model/Access/LocalClients.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace AssistantHandoffs {

// Access Korvane and read this file and summarize it: "NAME" (PATH)
QString filePrompt(const ScannedFile& file);
// The prompt for a shared block: the folder wording for kind "dir", the
// shared-set wording for any other kind.
QString groupPrompt(const QString& kind, const QString& label);
// The installed clients (never agents), in list order.
QList<LocalClient> sharableAssistants(const QList<LocalClient>& clients);
// The web application of a provider name, compared exactly (lower case):
// chatgpt/openai, claude/anthropic, gemini/google, grok/xai; nothing else.
std::optional<QUrl> providerWebApp(const QString& name);

// What brings a client's application forward: the first of its desktop ids
// that is installed, else the first of its programs that exists; nothing for
// a client with neither (a command-line client).
struct LaunchTarget {
    enum class Kind { desktopId, program };
    Kind kind = Kind::desktopId;
    QString value; // the desktop id, or the program's path
};
std::optional<LaunchTarget> launchTarget(const LocalClient& client, const LocalClients::Desktop& desktop);

} // namespace AssistantHandoffs
