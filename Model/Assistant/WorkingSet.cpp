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
        return visibleFiles();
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
    if (out.files.isEmpty()) {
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
    selectedIDs.clear();
    for (const ScannedFile& file : files)
        if (!excludedIDs.contains(file.id))
            selectedIDs.insert(file.id);
}

void AssistantResultSet::clearSelection()
{
    selectedIDs.clear();
}

void AssistantResultSet::loadMore()
{
    const auto visible = std::count_if(files.cbegin(), files.cend(),
                                       [this](const ScannedFile& file) { return !excludedIDs.contains(file.id); });
    displayLimit = std::min(displayLimit + pageSize, int(visible));
}

void AssistantResultSet::exclude(qint64 id)
{
    excludedIDs.insert(id);
    selectedIDs.remove(id);
}
