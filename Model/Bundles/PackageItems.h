// The package: the files the next transfer bundle carries. Turning chosen
// paths into items (folders walked for their regular files, hidden entries
// left out) and merging a batch into the package (repeats and places on the
// sensitive list dropped).
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace PackageItems {

using Item = AppStateTypes::PackageItem;

// What an item records of the index: its row id and whether it has an analysis.
struct IndexFacts {
    std::optional<qint64> fileId;
    bool enriched = false;
};
using IndexLookup = std::function<IndexFacts(const QString& path)>;

// The items for `paths`, in order: a missing path gives nothing, a folder
// its regular files below it (hidden entries neither listed nor entered,
// links not followed), anything else one item of the path as given. Runs
// on the caller's thread and reads the disk; `now` stands for unknown times.
QList<Item> describe(const QStringList& paths, const IndexLookup& lookup, double now);

// An index row as an item.
Item fromRow(const ScannedFile& row, bool enriched);

// Appends the items of `batch` whose path is not in `package` yet (nor
// earlier in the batch) and does not lie in a sensitive place; returns how
// many were appended.
int merge(QList<Item>& package, const QList<Item>& batch, const std::function<bool(const QString&)>& sensitive);

} // namespace PackageItems
