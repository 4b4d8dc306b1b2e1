#include "Platform/SystemMemory.h"

#include <malloc.h>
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

void keepFreedHeap()
{
    // glibc gives freed memory at the top of the heap back once it exceeds the
    // trim threshold; 256 MB covers the largest page cache a read connection keeps.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace SystemMemory
