// The working set: the files the latest result answer produced, which the next
// turns refine, select from and act on. It lives in memory only and is
// replaced whole whenever a new result arrives.
#pragma once

#include "Model/Models/AssistantSearchFilters.h"
#include "Model/Models/ScannedFile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The files an action that changes files may act on. With nothing picked
// this is the whole visible set, and the caller must have the user confirm
// "all N files" before acting: an emptied selection (its last picked file
// excluded or unticked) must never quietly become every file of the set.
// After the user chose "None" it is no files at all.
struct ChangeSelection {
    QList<ScannedFile> files;
    bool needsAllConfirmation = false;

    bool operator==(const ChangeSelection&) const = default;
};

struct AssistantResultSet {
    static constexpr int pageSize = 120;

    QUuid id = QUuid::createUuid();
    QString query;                 // the request that produced the set
    QList<ScannedFile> files;      // in list order; a keep refinement shortens it
    QSet<qint64> selectedIDs;      // the files the user picked
    QSet<qint64> excludedIDs;      // removed from view without leaving `files`
    AssistantSearchFilters filters;
    int totalMatches = 0;
    int displayLimit = pageSize;   // how many files the chat's lists show
    QDateTime createdAt;
    // The user chose "None": an empty selection then picks no file, until
    // "All" (or a refinement that picks its files) picks again.
    bool noneChosen = false;

    bool operator==(const AssistantResultSet&) const = default;

    // `files` less the excluded ones, in order.
    QList<ScannedFile> visibleFiles() const;
    // The picked visible files in list order; with nothing picked, every visible
    // file (reading answers such as summaries work on the whole set then),
    // except after "None", when it is no file.
    QList<ScannedFile> selectedFiles() const;
    // What an action that moves, renames, trashes or otherwise changes files
    // works on; reading answers keep using selectedFiles().
    ChangeSelection selectionForChange() const;

    // The chat list's selection and paging. Identifiers need not be in the set.
    void toggleSelection(qint64 id);
    void selectAll();      // every visible file
    void clearSelection(); // "None": no file is picked, and none counts as all
    // One more page of a list of `listCount` files that shows the first
    // `displayLimit` of them, at most up to that count; the limit never
    // shrinks. The working set's own list (excluded files stay in it, as
    // the chat shows them) unless another is given.
    void loadMore(std::optional<int> listCount = std::nullopt);
    void exclude(qint64 id);
};
