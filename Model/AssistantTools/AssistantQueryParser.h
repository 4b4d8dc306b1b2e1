// The assistant's rule-based reader of a plain-language file request
// ("pdfs from last week over 5 mb", "photos from summer 2023", "largest files
// in downloads") into the structured filter record of an assistant search.
// No language model and no state: the same text, moment, time zone and home
// folders always give the same record. It never fails; what it does not
// understand simply stays at the record's defaults.
#pragma once

#include "Model/Models/AssistantSearchFilters.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace AssistantQueryParser {

// The user's Desktop and Downloads folders; none where the system has none.
struct HomeFolders {
    std::optional<QString> desktop;
    std::optional<QString> downloads;
};

// The folders as the desktop reports them (XDG user dirs through
// QStandardPaths, ~/Desktop and ~/Downloads without an entry); one set to the
// home folder itself, the desktop's way of turning it off, counts as none.
HomeFolders systemHomeFolders();

enum class Hemisphere { northern, southern };

// The half of the world a time zone lies in, for the season words: southern
// for the zones of the southern temperate lands (by zone name, else by the
// zone's country); northern for every other zone, including UTC and unknown ones.
Hemisphere hemisphereOf(const QTimeZone& zone);

// Reads `request` against `now`; dates are calendar dates in `zone`.
AssistantSearchFilters parse(const QString& request, const QDateTime& now, const QTimeZone& zone,
                             const HomeFolders& folders);

// The same with the system time zone and the system's home folders.
AssistantSearchFilters parse(const QString& request, const QDateTime& now);

// The six sort names ("newest" ... "leastUsed") in the order of the sorts.
QStringList sortNames();
QString sortName(AssistantSearchSort sort);
// The sort whose name is exactly `name`; "Largest" names none, and the caller
// keeps its own.
std::optional<AssistantSearchSort> sortNamed(const QString& name);
// In JSON a sort is its name alone; anything but a known name reads as none.
QJsonValue sortJson(AssistantSearchSort sort);
std::optional<AssistantSearchSort> sortFromJson(const QJsonValue& json);

// The words of the place names (lower-cased letter runs of 4 or more letters)
// that are also such words of `text`, without the generic "united", "states",
// "city", "centre", "center" and "kingdom"; sorted, each once.
QStringList placeHits(const QString& text, const QStringList& places);

} // namespace AssistantQueryParser
