// The working set: the files the latest result answer produced, which the next
// turns refine, select from and act on. It lives in memory only and is
// replaced whole whenever a new result arrives.
#pragma once

#include "Model/AssistantTools/AssistantSearchFilters.h"
#include "Model/Models/ScannedFile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The files an action that changes files may act on. With nothing explicitly
// picked this is the whole visible set, and the caller must have the user
// confirm "all N files" before acting: an emptied selection (cleared, or its
// last picked file excluded) must never quietly become every file of the set.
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
    int displayLimit = pageSize;   // how many visible files the list shows
    QDateTime createdAt;

    bool operator==(const AssistantResultSet&) const = default;

    // `files` less the excluded ones, in order.
    QList<ScannedFile> visibleFiles() const;
    // The picked visible files in list order; with nothing picked, every visible
    // file (reading answers such as summaries work on the whole set then).
    QList<ScannedFile> selectedFiles() const;
    // What an action that moves, renames, trashes or otherwise changes files
    // works on; reading answers keep using selectedFiles().
    ChangeSelection selectionForChange() const;

    // The chat list's selection and paging. Identifiers need not be in the set.
    void toggleSelection(qint64 id);
    void selectAll();      // every visible file
    void clearSelection(); // nothing picked: reading answers see every visible file
    void loadMore();       // one more page, at most the visible count
    void exclude(qint64 id);
};
