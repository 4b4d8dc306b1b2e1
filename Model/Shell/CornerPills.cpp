#include "Model/Shell/CornerPills.h"

#include <algorithm>

namespace CornerPills {

int archiveLift(bool importShown) { return importShown ? kStep : 0; }

int stackHeight(bool archiveShown, bool importShown, bool downloadShown)
{
    const int right = (archiveShown ? 1 : 0) + (importShown ? 1 : 0);
    const int left = downloadShown ? 1 : 0;
    return std::max(right, left) * kStep;
}

} // namespace CornerPills
