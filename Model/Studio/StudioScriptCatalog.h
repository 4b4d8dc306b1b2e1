// The catalog of a studio document's data files that the script engine shows
// the model: every tabular source with the variable its path is in, its name,
// its size and its columns (read by our own duckdb command, locked down, with
// a time limit), then the names of the sources the writer reads itself.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace StudioScriptEngine {

// The extensions (lower case) of the files a script reads as data:
// csv, tsv, txt, parquet, json, ndjson, xlsx, xls. GeoJSON is not data here.
const QStringList& tabularExts();
// The source's recorded extension, in lower case, is one of them.
bool isTabular(const ScannedFile& source);

// A tabular source as the script sees it: its name, its path and the key of
// the variable KORVANE_DS_<key> that holds the path.
struct DataFile {
    QString name;
    QString path;
    QString key;
};
// The tabular sources in order. Each key is the runtime's key of the name;
// a key already taken by an earlier file gets "_2", "_3"… (within the 40
// characters), so two files never share one variable.
QList<DataFile> dataFiles(const QList<ScannedFile>& sources);

struct CatalogOptions {
    // The duckdb command; nothing means our own one where it is installed,
    // an empty text means none.
    std::optional<QString> duckdb;
    // How long one description may take.
    int timeoutMs = 20000;
};

// "column type" for each of the file's first 80 columns (possibly none), or
// nothing when the file's kind has no reader here, no duckdb command is
// found, or the command fails or passes its time limit. Blocks the calling
// thread while the command runs.
std::optional<QStringList> describeColumns(const QString& path, const CatalogOptions& options = {});

// The catalog text over all the document's sources (tabular and not).
QString schemaBlock(const QList<ScannedFile>& sources, const CatalogOptions& options = {});

} // namespace StudioScriptEngine
