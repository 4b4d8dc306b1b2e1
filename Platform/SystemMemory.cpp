#include "Platform/SystemMemory.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <malloc.h>
#include <unistd.h>

namespace SystemMemory {

namespace {

constexpr int kTrimThreshold = 256 * 1024 * 1024;

// Whether keepFreedHeap has set glibc's thresholds, and how many
// HeapGivenBack live; under heapSettingsMutex.
bool freedHeapKept = false;
int givenBackScopes = 0;
std::mutex heapSettingsMutex;

void setKeptThresholds()
{
    // glibc gives freed memory at the top of a heap back once it exceeds the
    // trim threshold; 256 MB covers the largest page cache a read connection keeps.
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    // A heap that runs out grows by what the allocation lacks plus this
    // padding, one system call a step (mprotect for a thread's heap, brk for
    // the main one). At glibc's 128 kB, threads making many small rows at
    // once (the folder tree's first rows: about 10,000 calls) wait on each
    // other's calls. The padding is address space only: a page is resident
    // once something is put in it, and the trim threshold keeps it.
    mallopt(M_TOP_PAD, kHeapGrowthStep);
}

} // namespace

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
    std::lock_guard<std::mutex> lock(heapSettingsMutex);
    freedHeapKept = true;
    if (givenBackScopes == 0) // else the last HeapGivenBack sets them
        setKeptThresholds();
}

void shareThreadHeaps()
{
    mallopt(M_ARENA_MAX, kThreadHeaps);
}

void holdTextureAtlasSmall()
{
    for (const char* side : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"})
        if (qEnvironmentVariableIsEmpty(side))
            qputenv(side, QByteArray::number(kTextureAtlasSide));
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

HeapGivenBack::HeapGivenBack()
{
    std::lock_guard<std::mutex> lock(heapSettingsMutex);
    if (givenBackScopes++ == 0 && freedHeapKept) {
        // A heap's free top goes back once it passes the threshold, less
        // the padding kept for the heap's next growth.
        mallopt(M_TRIM_THRESHOLD, 0);
        mallopt(M_TOP_PAD, 0);
    }
}

HeapGivenBack::~HeapGivenBack()
{
    {
        std::lock_guard<std::mutex> lock(heapSettingsMutex);
        if (--givenBackScopes > 0)
            return;
        if (freedHeapKept)
            setKeptThresholds();
    }
    returnFreedHeap();
}

} // namespace SystemMemory
