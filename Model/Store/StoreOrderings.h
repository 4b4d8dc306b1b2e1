// Orders the store applies in memory to results it merges from several
// queries. Keys are computed once before sorting, and the sorts are stable, so
// entries that compare equal keep the order they were collected in.
#pragma once

#include "Model/Models/DriveRecords.h"

#include <QList>

namespace StoreOrderings {

// The assistant's folder listing: by name, ascending, with the current locale's
// collation ignoring case ("alpha", "Beta", "Zeta"). Folders are not put first.
void sortFolderListing(QList<DirChild>& children);

} // namespace StoreOrderings
