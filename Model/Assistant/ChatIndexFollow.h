// The chat's files as the index holds them now. A file the conversation shows
// (the working set, the latest results, the files under its messages) may
// leave the index while the chat is open: the chat's own Trash, Find's, the
// clean-up's, a walk that found it gone. A file the application moved or
// renamed keeps its row, under its new path. Following the index, a file that
// left it leaves the working set (and with it the selection and the
// exclusions) and the grids; a moved one is shown, and acted on, at its new
// place.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Models/ScannedFile.h"

#include <QHash>
#include <QSet>

class SQLiteStore;

namespace ChatIndexFollow {

// The ids of every file the conversation holds (working set, results, messages).
QSet<qint64> shownIds(const AssistantChat& chat);
// The index's rows of `ids` as they are now, by id; an id with no row is absent.
QHash<qint64, ScannedFile> rowsNow(SQLiteStore& store, const QSet<qint64>& ids);
// Brings the conversation's files in line with `now`: a file whose id is not
// in it is dropped, one whose row changed takes the new row. Returns whether
// anything changed.
bool follow(AssistantChat& chat, const QHash<qint64, ScannedFile>& now);

} // namespace ChatIndexFollow
