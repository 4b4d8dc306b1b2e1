// All workspaces' settings as one document in the settings file, under
// "korvane.slack.workspaces.v2": {"schemaVersion": 2, "workspaces": {team id:
// settings}}.
//
// Records are read one by one: a record that does not read is left out and
// the others are kept; before such a document is written over, it is copied
// whole to "korvane.slack.workspaces.v2.unreadable" so nothing the user set is
// lost without a trace. The settings an earlier version kept in separate
// "korvane.slack.*" keys are taken over once, for a single workspace.
#pragma once

#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackWorkspaceSettings.h"

#include <QDateTime>
#include <QMap>

class Settings;

namespace SlackWorkspaceStore {

inline constexpr char documentKey[] = "korvane.slack.workspaces.v2";
inline constexpr char setAsideKey[] = "korvane.slack.workspaces.v2.unreadable";
// Set once the earlier separate keys have been taken over.
inline constexpr char legacyTakenKey[] = "korvane.slack.legacySettingsTaken";

using Workspaces = QMap<QString, SlackWorkspaceSettings>;

// What the document holds, without changing anything. `complete` is false
// when the document exists but some or all of it did not read.
struct Stored {
    Workspaces workspaces;
    bool exists = false;
    bool complete = true;
};
Stored read(const Settings& settings, const QDateTime& now = QDateTime::currentDateTime());

// The settings of exactly the given connections: stored ones (with the
// connection's current team name and user), fresh ones for connections that
// have none. Writes the result back.
Workspaces load(const QMap<QString, SlackConnection>& connections, Settings& settings,
                const QDateTime& now = QDateTime::currentDateTime());

// Writes the document.
void save(const Workspaces& workspaces, Settings& settings);

} // namespace SlackWorkspaceStore
