// What one click on a file of the sidebar's lists does (the shared files and
// the index search results): a file already in the document is taken out,
// any other is added. A picture the user picked was copied into the media
// under a name of its own ("photo-2.png" when "photo.png" was taken), so it
// is known by the origin path recorded for that media file, never by its
// name: an unrelated media file named like an indexed one is neither shown
// as added nor removed by a click on that file.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace StudioSourcePick {

// Media file name (inside "media/") → the absolute path it was copied from.
using Origins = QHash<QString, QString>;

enum class Action { add, removeSource, removeMedia };

struct Pick {
    Action action = Action::add;
    // For removeMedia: the project-relative media path ("media/<name>").
    QString mediaPath;
    bool added() const { return action != Action::add; }
};

// The media path copied from `path`, in the order of `media`; empty when none.
QString mediaFrom(const QString& path, const QStringList& media, const Origins& origins);

Pick pickFor(const ScannedFile& file, const QList<ScannedFile>& sources, const QStringList& media,
             const Origins& origins);

} // namespace StudioSourcePick
