// The assistant's answer to a metadata question (how many, how much space, the
// largest / smallest / oldest / newest files), read from the index alone. The
// read runs off the main thread; the message is built where it is posted.
#pragma once

#include "Model/Assistant/QuestionRoutes.h"
#include "Model/Models/ChatRecords.h"
#include "Model/Models/ScannedFile.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class SQLiteStore;

namespace MetadataAnswers {

// The listed kinds show this many files at most.
inline constexpr int kListedFiles = 6;

struct Read {
    std::vector<ScannedFile> rows; // largest / smallest / oldest / newest
    qint64 count = 0;              // count / totalSize
    qint64 totalSize = 0;
};

// What the answer needs from the store; the listed kinds read rows only, the
// others the two figures. A failed read is no rows and zeros.
Read read(SQLiteStore& store, QuestionRoutes::MetaQuery kind, const std::optional<QString>& group);

// The reply, in the current locale; dates in local time.
QString text(QuestionRoutes::MetaQuery kind, const std::optional<QString>& group, const Read& read);

// The assistant message of the reply, carrying the listed files (none for
// counts and totals).
ChatMsg message(QuestionRoutes::MetaQuery kind, const std::optional<QString>& group, const Read& read);

// Reads on a pool thread and hands the message to `done` on `context`'s
// thread; nothing is handed on when `context` is gone by then. A newer
// question does not cancel one already running. `store` must outlive the read.
void answer(SQLiteStore& store, QuestionRoutes::MetaQuery kind, const std::optional<QString>& group,
            QObject* context, std::function<void(ChatMsg)> done);

} // namespace MetadataAnswers
