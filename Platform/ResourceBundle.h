// The application's packaged files, found at run time: enrichment reads its
// city table from there, the shell its icon and page templates.
#pragma once

#include <QString>
#include <QStringList>

namespace ResourceBundle {

// The folder holding the application's packaged files (city table, page
// templates, scripts). Looked up once: the install prefix's share/korvane
// folder (InstallLayout), then the build's copy beside the executable, then,
// only for a program run from its own build tree, the source tree's
// resources/ (logged). Empty when none exists (logged); callers report that
// on their own feature.
QString korvaneResources();

// Candidates in lookup order, for `korvaneResources` and for tests.
QStringList candidates(const QString& executableDir);
QString firstExisting(const QStringList& candidates);

// The path of one packaged file, or empty (logged once) when it is missing.
QString file(const QString& relative);

} // namespace ResourceBundle
