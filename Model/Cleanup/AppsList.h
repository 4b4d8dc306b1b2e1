// The Apps list of the clean-up screen: the applications and the
// applications' data folders of this computer, straight from the disk (never
// from the index). Each direct item of the folders below that is large enough
// becomes one row. Stateless; any thread.
#pragma once

#include "Model/Models/Enums.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace AppsList {

// The folders walked, in order: /opt, ~/Applications (AppImages), the system
// and user flatpak installations, flatpak app data (~/.var/app), /snap, and
// the per-user data, settings and cache folders.
QStringList folders(const QString& home);

// The group of every row of the list.
inline constexpr const char* kGroup = "Apps";

// The rows of one folder's direct items (hidden ones skipped) of at least
// `minBytes`; false when the folder cannot be listed.
bool rowsOf(const QString& folder, qint64 minBytes, QList<ScannedFile>& out);

// The list's order (stable): size, modification or last use.
void sortRows(QList<ScannedFile>& rows, CleanupSort sort);

} // namespace AppsList
