// What the AI access screen shows of the shared files: every shared file
// exactly once, in the newest saved share group that lists it, else in a
// folder block of its own when at least two shared files of one folder are in
// no saved group, else among the loose files.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>

#include <vector>

namespace SharedGroups {

struct Display {
    QList<AppStateTypes::SharedDisplayGroup> groups;
    QList<ScannedFile> loose;
};

// `rows`: the shared rows as the store gives them (most recently modified
// first); `saved`: the share groups, newest first; `home`: the home folder,
// shown as "~" in the second line of a folder block.
Display compute(const std::vector<ScannedFile>& rows, const QList<AppStateTypes::ShareGroup>& saved,
                const QString& home);

// `path` with `home` as "~": the home folder itself is "~", a path under it
// "~/…"; anything else is returned as it is.
QString abbreviate(const QString& path, const QString& home);

// The last component of `path`, or `path` itself when that is empty ("/").
QString lastComponent(const QString& path);

// Orders files by name: plain code-point comparison of canonically composed
// names, stable.
void sortByName(QList<ScannedFile>& files);

// The saved groups with `group` merged in: an existing group of the same id
// takes the union of both path lists (its own order first) and the new label
// and sub, where it stands; a new id goes to the front.
QList<AppStateTypes::ShareGroup> merged(QList<AppStateTypes::ShareGroup> saved, const AppStateTypes::ShareGroup& group);

// The share groups without `path`: the other paths keep their order, and a
// group left without paths goes.
QList<AppStateTypes::ShareGroup> withoutPath(const QList<AppStateTypes::ShareGroup>& groups, const QString& path);

} // namespace SharedGroups
