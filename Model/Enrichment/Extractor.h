// Content extraction: which files are read as text and the automatic tags
// every file gets.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QStringList>

namespace Extractor {

// Lower-case extensions whose content is read as plain text (40).
extern const QStringList textExts;

// Automatic tags of a file, at most three, in order: the name of the folder
// that holds it, its type group lower-cased, its extension lower-cased; empty
// ones and exact repeats dropped.
QStringList tags(const ScannedFile& file);

} // namespace Extractor
