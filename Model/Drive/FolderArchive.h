// One folder packed into one archive: "<name>.tar.zst" (a zip holding the
// folder itself when zstd is missing) under a free name in the destination,
// then tested, listed and checked to hold every file of the folder with its
// size. An archive that fails any check is deleted (it is the engine's own
// file); the folder itself is never touched here. Blocking, for a worker;
// raising the toolbox's stop ends it early with nothing kept.
#pragma once

#include "Model/Drive/KorvaneArchive.h"
#include "Platform/Originals.h"

namespace FolderArchive {

struct Result {
    // The archive kept; empty when none was written or it failed its checks.
    QString archive;
    bool written = false;
    bool verified = false;
    qint64 archiveBytes = 0;
    // Files of the folder the archive lacked (when it failed that check).
    QStringList missing;
    // The run was stopped (the toolbox's stop raised): nothing is kept.
    bool cancelled = false;
    // The folder as it was before the archive read it: it may go to the
    // Trash later only while it is still that (`trashOriginal`).
    Originals::Read original;
};

// The regular files below `folder` (hidden ones too, links left out) as
// paths relative to the folder's parent ("Photos/2019/a.jpg") with sizes.
QList<QPair<QString, qint64>> expectedFiles(const QString& folder);

Result archive(const QString& folder, const QString& destination, const KorvaneArchive::Toolbox& tools);

// Moves the archived folder to the Trash with `trash`, unless it changed
// since its archive read it (then it stays and `changed` names what changed).
Originals::Removal trashOriginal(const Result& archived, const std::function<bool(const QString&)>& trash);

// The toasts of a folder archive ("—" for sizes below 1 byte).
QString archivedText(const QString& name, qint64 folderBytes, qint64 archiveBytes);
QString failedCheckText(const QString& name);
QString notArchivedText(const QString& name);
QString cancelledText(const QString& name);
QString changedText(const QString& name); // "Kept “Photos”: it changed while it was being archived."

} // namespace FolderArchive
