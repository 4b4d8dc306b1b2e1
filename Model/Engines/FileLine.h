// How the assistant's tools show one file to a model: name · ext · size ·
// yyyy-MM-dd · path (joined by a space, a middle dot and a space); "?" for
// a file without an extension, the size in decimal units, the modified day
// in local time.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QString>

namespace FileLine {

QString of(const ScannedFile& file);

} // namespace FileLine
