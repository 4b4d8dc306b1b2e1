// The per-file work of the two catch-up stages of the background pass: a model
// summary for analysed documents whose summary is empty, and the passages of
// analysed text files that have no first passage. Both read the file again;
// they are blocking and run on worker threads (AppStateBackgroundPass.cpp
// loops over the files on the main thread and hands each one here).
#pragma once

#include "Model/Enrichment/EnrichRun.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Store/SQLiteStore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace EnrichBacklog {

inline constexpr int kSummaryBatch = 12;
inline constexpr int kChunkBatch = 16;
// Texts shorter than these (in characters) are skipped.
inline constexpr int kMinSummaryText = 15;
inline constexpr int kMinPassageText = EnrichRun::kMinPassageSource;

// The 16 document extensions whose empty summaries are filled in.
const QStringList& summaryExts();
// "pdf", the extractor's text extensions, Office and iWork: files whose
// passages are caught up.
const QStringList& chunkExts();

// The file's text for a catch-up: none when the file is only in the cloud
// (and cloud downloads are off), gives no text, or has fewer than `minChars`
// characters.
std::optional<QString> text(const ScannedFile& file, const EnrichCompute::Readers& readers, int minChars);

// The on-device summary of a document, or none (no text, short text, no
// model, empty answer).
std::optional<QString> summary(const ScannedFile& file, const EnrichRun::Services& s);

// The passages of a text file with their vectors. Passages that get no vector
// are left out and the rest are numbered again from 0, so a stored file always
// has a first passage and leaves the backlog. Empty when nothing is to save.
std::vector<SQLiteStore::Chunk> passages(const ScannedFile& file, const EnrichRun::Services& s);

// Whether an empty answer of a stage (no summary, no passages) for this file
// stands until the file changes, so the stage need not read it again: the
// stage has its reader and its model, and the file is not a cloud-only file
// left alone.
enum class Stage { summary, passages };
bool emptyAnswerStands(Stage stage, const ScannedFile& file, const EnrichRun::Services& s);

} // namespace EnrichBacklog
