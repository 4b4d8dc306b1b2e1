// Turns a person's free-text request for files ("large videos from last week
// in downloads") into the assistant's structured filter, without any model:
// words for kinds of file, two well-known folders, duplicates, sizes in MB or
// GB, relative dates measured from a given moment and sort words. What is not
// understood stays as keywords. Never fails.
#pragma once

#include "Model/AssistantTools/AssistantSearchFilters.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace AssistantQueryParser {

AssistantSearchFilters parse(const QString& request, const QDateTime& now);

// The sort whose name is exactly `name` ("newest" … "leastUsed").
std::optional<AssistantSearchSort> sortNamed(const QString& name);
// The six sort names in their order.
QStringList sortNames();

// The words of the place names (lower-cased letter runs of 4 or more letters)
// that are also such words of `text`, without the generic "united", "states",
// "city", "centre", "center" and "kingdom"; sorted, each once.
QStringList placeHits(const QString& text, const QStringList& places);

} // namespace AssistantQueryParser
