#include "Platform/SystemMemory.h"

#include <unistd.h>

namespace SystemMemory {

quint64 physicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

} // namespace SystemMemory
