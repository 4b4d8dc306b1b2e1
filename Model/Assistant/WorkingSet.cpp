#include "Model/Assistant/WorkingSet.h"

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
