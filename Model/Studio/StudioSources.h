// The sources of a studio document: which files a folder walk takes, the
// record of a file the index does not hold, and the media stem under which
// pictures mined from a source are named.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QString>
#include <QStringList>

namespace StudioSources {

// The document types a folder walk takes as sources (lower case).
extern const QStringList docExts;

inline constexpr int kMaxFolderDocuments = 60;
inline constexpr qint64 kMaxDocumentBytes = 99'999'999;
inline constexpr qint64 kMaxImageBytes = 19'999'999;

// A record for a file the index does not hold: a negative id made from the
// path, its size and modification time (0 and now when unreadable).
ScannedFile recordFor(const QString& path);

// The media stem: the name without ".ext" (any case), its runs of letters
// and digits joined with "-", at most 40 characters; possibly empty.
QString mediaBase(const ScannedFile& file);

// A stem of its own for a source whose plain stem another source holds:
// the plain stem, "-" and six hexadecimal digits of the path's hash.
QString distinctBase(const QString& base, const QString& path);

// The toast after a folder walk.
QString folderToast(int documents, int images, const QString& folderName);

} // namespace StudioSources
