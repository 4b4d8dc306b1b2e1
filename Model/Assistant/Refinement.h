// Follow-up requests that narrow or reorder the working set ("only pdfs",
// "exclude images", "sort by size"), and resolving a source named in a
// request to its folder. Plain functions over the chat state; they run on the
// main thread of the state object.
#pragma once

#include "Model/Assistant/AssistantChat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a follow-up asks of the working set, by the first rule that applies to
// the lower-cased request: begins with "sort " or contains " first" → sort;
// begins with "exclude " or "remove ", or contains "without " → exclude;
// begins with "only ", "keep only" or "just " → keep.
enum class RefinementKind { none, sort, exclude, keep };
RefinementKind refinementKind(const QString& request);

// What an exclude or keep request asks of a file: the parsed filters (type
// group, extensions, modification, use and capture bounds, places, sizes) and
// the request's content words less the refinement and filter words, each of
// which must occur in the file's name, extension or type group.
struct RefinementFilter {
    AssistantSearchFilters filters;
    QStringList terms;
};
RefinementFilter refinementFilter(const QString& request, const QDateTime& now);

// The files that match, in order. Capture bounds and places need the photo
// metadata, read from `store` only for files that pass every other condition;
// a file without it (or without a store) does not match.
QList<ScannedFile> refinementMatches(const QList<ScannedFile>& files, const RefinementFilter& filter,
                                     SQLiteStore* store);

// Treats `request` as a refinement of the chat's working set. False, with
// nothing changed, when there is no working set or the request is no
// refinement. Otherwise the set is sorted (stably; "largest"/"size", "oldest",
// "name"/"alphabet", else newest first), or the files matching the request's
// filters and words are excluded or kept; the list shows the first page again,
// the visible files become the result files and the reading tools' scope, and
// the reply "Updated the working set — N files remain selected." carries them.
// Photo bounds and places read each candidate's photo metadata from the store.
bool refineAssistantResults(AssistantChat& chat, const AssistantWorld& world, const QString& request);

// The folder a request is about. A name is matched, ignoring case, against
// the selected sources in order (name, then path, then the path's last
// component) and gives that source's path; an unmatched absolute name is
// taken as it is. Without a name, or for any other name, the folder the
// request itself names (Desktop, Downloads), if any.
std::optional<QString> resolveAssistantSource(const std::optional<QString>& name, const QString& request,
                                              const AssistantWorld& world);
