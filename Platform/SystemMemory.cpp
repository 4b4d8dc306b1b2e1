#include "Platform/SystemMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

void shareThreadHeaps()
{
    mallopt(M_ARENA_MAX, kThreadHeaps);
}

void growThreadHeap(qint64 bytes)
{
    // Blocks below glibc's mmap threshold come from the thread's heap; freed
    // last to first, each joins the heap's free top again.
    constexpr size_t kBlock = 120 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(size_t(std::max<qint64>(0, bytes) / qint64(kBlock)) + 1);
    for (qint64 grown = 0; grown < bytes; grown += qint64(kBlock)) {
        void* b = std::malloc(kBlock);
        if (!b)
            break;
        blocks.push_back(b);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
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
