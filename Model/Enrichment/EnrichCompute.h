// The per-file enrichment step: one indexed file in, everything enrichment
// stores about it out (how its content was read, its searchable text,
// entities, tags, vector, preview line, photo metadata with a place name).
// It reads the file through the content readers and never touches the store
// or published state, so batches run it on many workers at once.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Enrichment/Content.h"
#include "Model/Models/ScannedFile.h"

#include <functional>
#include <optional>
#include <vector>

namespace EnrichCompute {

using EnrichComputed = AppStateTypes::EnrichComputed;

// The readers the step calls. device() gives the real ones; tests replace
// single readers to steer the decision table.
struct Readers {
    std::function<bool(const QString& path)> isOnlineOnly;
    std::function<std::optional<Content::Extracted>(const QString& path, const QString& ext)> extractText;
    std::function<Content::ImageVision(const QString& path)> imageVision;
    std::function<std::optional<ImageMeta>(const QString& path)> imageMetadata;
    std::function<std::optional<QString>(double lat, double lon)> placeName;
    std::function<QStringList(const QString& text, int max)> entities;
    std::function<std::optional<std::vector<float>>(const QString& text)> embed;
    // Whether files whose data is only in the cloud may be read (downloaded).
    bool cloudDownloadAllowed = false;

    static Readers device();
};

inline constexpr int kMaxTags = 8;
inline constexpr int kMaxEntities = 6;
inline constexpr int kPreviewLineChars = 180;
// Extracted text of more than this many characters is worth a summary.
inline constexpr int kHasTextChars = 14;

inline const QString onlineOnlyMethod = QStringLiteral("online-only");
inline const QString onlineOnlyPreview = QStringLiteral("Stored in the cloud \u2014 not downloaded. Findable by name.");
inline const QString sceneMethod = QStringLiteral("Vision scene");
inline const QString exifMethod = QStringLiteral("EXIF");

// The setting "korvane.cloudDownload", read once per process.
bool cloudDownloadAllowed();

EnrichComputed compute(const ScannedFile& file, const Readers& readers);
// With the device's readers.
EnrichComputed compute(const ScannedFile& file);

// "No on-device extractor for .<ext> — metadata only."
QString noExtractorPreview(const QString& ext);

} // namespace EnrichCompute
