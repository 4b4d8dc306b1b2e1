// What can be seen in an image without a downloaded model: faces, human
// bodies and cat faces from OpenCV's cascade detectors (Debian's opencv-data),
// and the kind of picture and its dominant colour from image statistics
// ("photo", "screenshot", "document"; "blue", "white", ...). Enrichment turns
// these findings into search tags. Safe to call from several threads at once.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace ImageTags {

// One finding with how sure the detector is (0 to 1). `precise` marks a
// finding the detector stands by (a clear decision, not a near miss).
struct Observation {
    QString identifier;
    double confidence = 0;
    bool precise = false;
};

struct Findings {
    bool decoded = false;                     // the image could be read at all
    std::vector<Observation> classifications; // kind of picture, dominant colour
    std::vector<Observation> animals;         // "Cat" per cat face
    std::vector<double> humans;               // confidence of each body found
    int faces = 0;                            // frontal faces
};

// Image files larger than this are not decoded.
inline constexpr qint64 kMaxFileBytes = 128LL * 1024 * 1024;

// The findings for the first image in the file (first frame or page), its
// pixels taken as stored (no orientation applied). Empty findings when the
// file cannot be decoded.
Findings analyse(const QString& path);
Findings analyse(const QImage& image);

// The folder of the cascade files; empty when opencv-data is not installed.
QString cascadeFolder();

} // namespace ImageTags
