// Text builders of enrichment: passages of a long text for retrieval, tag
// merging, the extensions behind a request, extensions typed by the user, and
// the two template briefings the deep dive shows when no language model
// writes one. Pure functions: no store, no published state.
#pragma once

#include "Model/Enrichment/Content.h"
#include "Model/Models/ImageMeta.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace EnrichText {

// One passage: its place among the kept passages, the offset of its window in
// the trimmed text (in characters), and its text.
struct Passage {
    int ord = 0;
    int start = 0;
    QString text;
};

inline constexpr int kPassageChars = 1800;
inline constexpr int kPassageStep = 1600;
inline constexpr int kMinPassageChars = 40;
inline constexpr int kMaxPassages = 64;

// Windows of 1800 characters every 1600 characters (200 overlap) over the
// trimmed text; windows with fewer than 40 characters after trimming are
// skipped; at most 64. A text of 40 to 1800 characters is one passage; a
// shorter one gives none.
std::vector<Passage> makeChunks(const QString& text);

// `existing` unchanged, then each new non-empty tag whose lower-cased form is
// not there yet; at most 20 in all.
QStringList mergeTags(const QStringList& existing, const QStringList& incoming);

// The list without empty strings and without later repeats that differ only in
// case (the first form stays).
QStringList orderedUnique(const QStringList& items);

// Every extension enrichment reads: images, PDF, Office, iWork, plain text.
QStringList enrichableExts();
// The extensions of the named type groups that enrichment reads; an empty set
// of groups gives every enrichable extension, in enrichableExts() order.
QStringList enrichExts(const QSet<QString>& groups);

// Extensions typed by the user: split at commas and white space, dots and
// spaces trimmed, lower-cased; empty pieces dropped; order and repeats kept.
QStringList parseExts(const QString& text);

// "a", "a and b", "a, b and c".
QString listPhrase(const QStringList& items);

// A sentence and tags from the local image-caption model.
struct Caption {
    QString sentence;
    QStringList tags;
};

// The fixed-template briefing of an image from what image analysis saw, its
// recognised text, its metadata and an optional caption.
QString imageBriefing(const Content::ImageVision& vision, const std::optional<QString>& ocr,
                      const std::optional<ImageMeta>& meta, const std::optional<Caption>& caption);

// The fixed-template briefing of a document's text.
QString textBriefing(const QString& text);

// Runs of text separated by spaces, line feeds or tabs.
int wordCount(const QString& text);

} // namespace EnrichText
