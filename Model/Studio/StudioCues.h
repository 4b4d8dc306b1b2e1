// What marks a studio request as data work: a source in a tabular or
// geographic format, and the words that ask for figures and numbers (the
// analysis cue) or for real computation over the data (the script cue).
// Pure; any thread.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace StudioCues {

// Lower-case extensions of data sources.
inline const QStringList dataExts = {"csv", "tsv", "parquet", "json", "ndjson", "geojson", "xlsx", "xls"};

bool isData(const ScannedFile& file);
bool anyData(const QList<ScannedFile>& files);

// Matches of the cues anywhere in `text`, ignoring case.
int analysisMatches(const QString& text);
int scriptMatches(const QString& text);

} // namespace StudioCues
