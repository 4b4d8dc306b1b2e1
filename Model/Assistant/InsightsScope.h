// The rules of which files the Insights screen covers: the files the user
// picked among those shared with outside assistants, else every shared file,
// else the prepared list of recent files with a sentence vector; which picks
// survive a change of what is shared; and how a file that stops being shared
// leaves the share groups. Plain functions over lists the caller read.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QSet>
#include <QString>

namespace InsightsScope {

using Files = QList<ScannedFile>;
using IdSet = QSet<qint64>;

// The prepared list holds at most this many files.
inline constexpr int preparedFiles = 5000;
// Up to this many files, a question carries the documents' manifest even
// when nothing is picked.
inline constexpr int manifestUpTo = 24;

// The shared files by name: folders dropped, then a stable sort by name in
// plain code order ("Zeta" before "alpha").
Files sharedByName(const Files& shared);

// The scope. `shared` are the rows of the shared ids as the store gives them
// (most recently modified first). With anything picked: the picked files
// among the shared ones, in that order, folders dropped — empty when none of
// them is shared any more, never a fall-back. Else every shared file by name;
// else the prepared files.
Files scope(const IdSet& picked, const Files& shared, const Files& prepared);

// The picks that are still shared.
IdSet keepShared(const IdSet& picked, const IdSet& shared);

// Whether a question about `scopeSize` files carries the documents' manifest.
bool withManifest(qsizetype scopeSize, bool anythingPicked);

} // namespace InsightsScope
