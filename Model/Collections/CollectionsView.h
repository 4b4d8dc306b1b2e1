// What the collections screen shows, worked out away from the view: the
// cards the search and the sort leave, the texts of a card and of the pane,
// and which linked file the keys and the preview act on.
#pragma once

#include "Model/Models/Collections.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace CollectionsView {

enum class Sort { recent, name, size };

// The sort menu's entries, in menu order.
QStringList sortLabels();
// The sort a menu label names; nothing for any other text.
std::optional<Sort> sortFromLabel(const QString& label);

// `collections` (in the store's order) whose names contain `query` (as typed,
// not trimmed; case-insensitive), stably ordered by `sort`: ties keep the
// store's order.
QList<FileCollection> visible(const QList<FileCollection>& collections, const QString& query, Sort sort);

// "1 item · 2 kB", "1,204 items · —".
QString countLine(qint64 itemCount, qint64 totalSize);
// "3 missing", digits without grouping.
QString missingText(qint64 missing);
// "1 linked item", "0 linked items".
QString linkCountLine(qint64 count);
// "Updated 5 min. ago" for a time in seconds since 1970.
QString updatedLine(double updatedAt, const QDateTime& now);

// The file the keys and the preview act on: the item at `activePath` when one
// is set (nothing when it is gone or unavailable); else a ticked item's;
// else the first available one.
std::optional<ScannedFile> activePreviewFile(const QList<CollectionItem>& items, const QSet<QString>& ticked,
                                             const std::optional<QString>& activePath);
// The active path after moving `step` places through the available files
// (clamped at both ends, counting from the first when the path is unset or
// gone); nothing when no file is available.
std::optional<QString> moveActivePreview(const QList<CollectionItem>& items, const std::optional<QString>& activePath,
                                         int step);

} // namespace CollectionsView
