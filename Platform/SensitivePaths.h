// The one list of places whose files are never shared with outside assistants:
// key rings, keys and tokens, cloud and cluster credentials, browser profiles
// and Korvane's own data. Sharing from any screen, korvane-mcp and the
// assistant's file tools all ask here, so they can never disagree.
#pragma once

#include <QString>
#include <QStringList>

namespace SensitivePaths {

// True when `path` (absolute) lies in a sensitive place. Both the path as
// given and its resolved real path (links followed, as far as the path
// exists) are checked, so a link into ~/.ssh is as sensitive as ~/.ssh.
bool isSensitive(const QString& path);

// The same test on the path's text only, for a path that is already resolved
// (a real path read from an open descriptor) or for rows in memory.
bool isSensitiveText(const QString& path);

// The path with every link resolved, as far as it exists (the missing tail is
// appended as written); empty when a component cannot be read.
QString resolved(const QString& path);

// The sensitive places of this user that exist as absolute paths: each
// entry of the list under the home folder (".env.*" files of the home
// included), the system's password files and Korvane's data folder. Places
// that count wherever they stand (a ".ssh" of another home, a project's
// ".env") cannot be listed and are not here.
QStringList places();

// What the list holds, for messages and tests: home-relative entries as
// "~/.ssh", absolute ones as they are.
QStringList describe();

} // namespace SensitivePaths
