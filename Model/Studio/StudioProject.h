// One saved studio document as the projects list and pickers show it. The
// project's folder is its whole record; `id` is the folder's name.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct StudioProject {
    QString id;                       // the folder's name (an upper-case UUID for projects made here)
    QString name;                     // display name, from the manifest
    std::optional<QString> brandID;   // the brand kit the document uses
    QStringList sourcePaths;          // absolute paths of the indexed source files
    int versionCount = 0;             // version files in the folder
    QDateTime updatedAt;              // time of the last save (UTC)
    QString folder;                   // absolute path of the project's folder
    std::optional<QString> pageLabel; // label of the page size, from the manifest
    bool isTemplate = false;          // marked as a template by the user

    bool operator==(const StudioProject&) const = default;
};
