// Keyword detectors that recognise the frequent shapes of a chat request which
// the index alone can answer, before any engine is asked: metadata questions
// (counts, totals, the largest, smallest, oldest or newest files), questions
// about where photos were taken, actions on the working set, follow-ups asking
// to summarise files just listed, and requests to show files of a kind.
// Every detector is a pure function of the text (and, for follow-ups, of the
// files last listed); "contains" is a plain substring test on the lower-cased
// text, so a word also matches inside a longer one ("zipper" says zip).
#pragma once

#include "Model/AssistantTools/AssistantActionKind.h"
#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuestionRoutes {

enum class MetaQuery { largest, smallest, oldest, newest, count, totalSize };

struct MetadataIntent {
    MetaQuery kind = MetaQuery::count;
    std::optional<QString> group; // type group name; none means every file
    bool operator==(const MetadataIntent&) const = default;
};

struct FileShowIntent {
    bool show = false;
    std::optional<QString> group;
    QString terms; // the words that remain, joined with single spaces
    bool operator==(const FileShowIntent&) const = default;
};

// The maximal runs of letters of `text`, as written (no case change).
QStringList letterWords(const QString& text);

// The type group of the first letter word that names a kind of file whose
// representative extension has a group (the user's custom groups first).
// Callers pass lower-cased text.
std::optional<QString> metaTypeGroup(const QString& text);

// The metadata question the text asks, if any. Without a type word the text
// must name files, a disk, a drive, a folder or documents.
std::optional<MetadataIntent> metadataIntent(const QString& text);

// True when the text speaks of photos or places, so the known place names
// are worth looking up (their words in the text: AssistantQueryParser::placeHits).
bool photoLocationIntent(const QString& text);

// The file action the text asks for, by the first matching rule.
std::optional<AssistantActionKind> assistantActionIntent(const QString& text);

// The files of `results` (last listed, in their order) the text asks to
// summarise; empty when the text is no such follow-up.
QList<ScannedFile> summarizeFollowUp(const QString& text, const QList<ScannedFile>& results);

// Whether the text asks to see files, of which kind, and the words it leaves
// to search for.
FileShowIntent fileShowIntent(const QString& text);

} // namespace QuestionRoutes
