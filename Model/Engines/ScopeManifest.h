// The scope manifest of a chat, comparison or studio prompt: one numbered
// block per file (path, type, size, day, indexed summary and tags, and a
// photo sentence or the start of the file's text), sized for the engine that
// reads it. The manifest goes to cloud and agent engines too, so a file's
// stored facts and text appear only when the assistant's reading tools may
// open that file; any other file is listed by its header lines alone.
// Synchronous; any thread.
#pragma once

#include "Model/Engines/ChatGrounding.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SQLiteStore;
class TextCache;
class ToolAccess;

namespace ScopeManifest {

inline constexpr int maxFiles = 24;              // more are cut to the first 24
inline constexpr int excerptFiles = 12;          // positions 1..12 may quote text
inline constexpr qint64 maxExcerptBytes = 99'999'999;
inline constexpr int maxTags = 12;

// Characters per excerpt for `n` listed files: on the device 1200 below 5
// files, 5000 / n up to 16, 300 from 17; in the cloud 8000 below 7 files,
// 48000 / n from 7 (integer divisions).
int excerptBudget(int n, bool cloud);

struct Readers {
    SQLiteStore& store;
    const ToolAccess& access;
    // The whole text of a file on disk, nothing when it gives none.
    std::function<std::optional<QString>(const QString& path, const QString& ext)> extractText;
    TextCache* cache = nullptr; // nullptr: the process-wide cache
    ChatGrounding::DateStyle dates = {};
};

// The manifest of `files` (empty for none). `cloud`: the reader is a
// large-context engine. Lengths count user-perceived characters.
QString documentManifest(const QList<ScannedFile>& files, const Readers& readers, bool cloud);

} // namespace ScopeManifest
