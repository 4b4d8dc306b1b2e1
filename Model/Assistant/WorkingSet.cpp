#include "Model/Assistant/WorkingSet.h"

#include <algorithm>

QList<ScannedFile> AssistantResultSet::visibleFiles() const
{
    QList<ScannedFile> visible;
    visible.reserve(files.size());
    for (const ScannedFile& file : files)
        if (!excludedIDs.contains(file.id))
            visible.append(file);
    return visible;
}

QList<ScannedFile> AssistantResultSet::selectedFiles() const
{
    if (selectedIDs.isEmpty())
        return noneChosen ? QList<ScannedFile>() : visibleFiles();
    QList<ScannedFile> selected;
    for (const ScannedFile& file : files)
        if (!excludedIDs.contains(file.id) && selectedIDs.contains(file.id))
            selected.append(file);
    return selected;
}

ChangeSelection AssistantResultSet::selectionForChange() const
{
    ChangeSelection out;
    for (const ScannedFile& file : files)
        if (!excludedIDs.contains(file.id) && selectedIDs.contains(file.id))
            out.files.append(file);
    // Picked identifiers that are no longer visible pick nothing either.
    if (out.files.isEmpty() && !noneChosen) {
        out.files = visibleFiles();
        out.needsAllConfirmation = !out.files.isEmpty();
    }
    return out;
}

void AssistantResultSet::toggleSelection(qint64 id)
{
    if (!selectedIDs.remove(id))
        selectedIDs.insert(id);
}

void AssistantResultSet::selectAll()
{
    noneChosen = false;
    selectedIDs.clear();
    for (const ScannedFile& file : files)
        if (!excludedIDs.contains(file.id))
            selectedIDs.insert(file.id);
}

void AssistantResultSet::clearSelection()
{
    selectedIDs.clear();
    noneChosen = true;
}

void AssistantResultSet::loadMore(std::optional<int> listCount)
{
    // The list that is paged is the one that is counted: capping at the
    // visible files instead would leave the last files of a list that still
    // shows its excluded ones out of reach for good.
    const int count = listCount.value_or(int(files.size()));
    displayLimit = std::max(displayLimit, std::min(displayLimit + pageSize, count));
}

void AssistantResultSet::exclude(qint64 id)
{
    excludedIDs.insert(id);
    selectedIDs.remove(id);
}
