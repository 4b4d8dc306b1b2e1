#include "Platform/SystemMemory.h"

#include <algorithm>
#include <cstdio>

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
    // A heap that runs out grows by what the allocation lacks plus this
    // padding, one system call a step (mprotect for a thread's heap, brk for
    // the main one). At glibc's 128 kB, threads making many small rows at
    // once (the folder tree's first rows: about 10,000 calls) wait on each
    // other's calls. The padding is address space only: a page is resident
    // once something is put in it, and the trim above keeps it.
    mallopt(M_TOP_PAD, kHeapGrowthStep);
}

void shareThreadHeaps()
{
    mallopt(M_ARENA_MAX, kThreadHeaps);
}

qint64 residentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f)
        return 0;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? qint64(resident) * sysconf(_SC_PAGESIZE) : 0;
}

qint64 returnFreedHeap()
{
    const qint64 before = residentBytes();
    malloc_trim(0);
    return std::max<qint64>(0, before - residentBytes());
}

} // namespace SystemMemory
