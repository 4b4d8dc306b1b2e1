// Where an installed Korvane keeps its pieces, relative to the running
// program, so an install works wherever its prefix is (/usr, /opt/korvane,
// a folder in the home):
//
//   <prefix>/bin/Korvane                     the application
//   <prefix>/libexec/korvane/korvane-mcp     the helpers it starts
//   <prefix>/libexec/korvane/korvane-duckdb
//   <prefix>/lib/korvane/                    private libraries and modules
//   <prefix>/share/korvane/                  the resource folder
//   <prefix>/share/applications/korvane.desktop
//
// A run from the build tree (build/bin) has everything beside the program
// instead; `isBuildTree` tells the two apart.
#pragma once

#include <QString>
#include <QStringList>

namespace InstallLayout {

// The prefix a program in `exeDir` belongs to: two folders up from
// libexec/korvane, one up from anywhere else (bin).
QString prefix(const QString& exeDir);

QString helperFolder(const QString& exeDir);     // <prefix>/libexec/korvane
QString libraryFolder(const QString& exeDir);    // <prefix>/lib/korvane
QString resourceFolder(const QString& exeDir);   // <prefix>/share/korvane
QString desktopEntry(const QString& exeDir);     // <prefix>/share/applications/korvane.desktop

// Where a module `fileName` loaded at run time is looked for, in order, for a
// program in `exeDir`: beside the program (the build tree), then in its
// prefix's lib/korvane. Empty for an empty `exeDir`.
QStringList moduleSearchPath(const QString& exeDir, const QString& fileName);

// korvane-mcp for a program in `exeDir`: the one beside it (the build tree),
// else the one in its prefix's libexec/korvane; mcpServerPath() for the
// running program.
QString mcpServerPathIn(const QString& exeDir);
QString mcpServerPath();

// True when `exeDir` is the bin folder of the build this program was
// compiled in (never for an installed copy, even with the build still there).
bool isBuildTree(const QString& exeDir);

// The folder of the running executable (through /proc/self/exe, so it works
// before and without a QCoreApplication).
QString runningExecutableDir();

} // namespace InstallLayout
