// The agent command-line tools Korvane can hand a prompt to, how each one is
// started and where it is looked for. A prompt carries text from the user's
// files, and a file can try to steer the agent, so every tool runs in its
// most restrictive read-only mode; the command lines live in this one table
// and a tool whose restriction cannot be set is never offered.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace AgentTools {

// In the order the tools are offered.
enum class Provider { ClaudeCode, Codex, Cursor };

struct Tool {
    Provider provider;
    QString rawName;      // the engine name: "claudeCode", "codex", "cursor"
    QString displayName;  // only for the not-installed message
    QString executable;
    QStringList arguments;  // never the prompt: that goes to standard input
    bool offered;           // false when the tool cannot be kept read-only
};

const QList<Tool>& tools();
const Tool& tool(Provider provider);
std::optional<Provider> fromRawName(const QString& rawName);

// The folders searched, in order: the fixed system folders, the usual
// per-user install folders under the home folder, then each node version
// under ~/.nvm/versions/node, highest name first (plain text order, so "9.x"
// comes before "22.x"), then the absolute folders of PATH not named yet.
// Computed on each call.
QStringList searchFolders();

// The full path of the tool's executable: the first executable file named
// like the tool in the search folders. Answers, found or not, are kept until
// the application restarts, so screens can ask on every redraw.
std::optional<QString> path(Provider provider);

// The offered tools whose executable is found, in table order.
QList<Provider> installed();

// "{display name} isn't installed (looked in N common locations)."
QString notInstalledMessage(Provider provider);

// For tests: forget every cached answer; replace the folders outside the
// home folder, the fixed system ones and PATH's (nullopt restores them).
void clearCacheForTest();
void setFixedFoldersForTest(std::optional<QStringList> folders);

} // namespace AgentTools
