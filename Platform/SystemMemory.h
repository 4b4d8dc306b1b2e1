// Facts about the machine's memory that decide start-up defaults (low-memory
// mode, the AI-summary option, the summary depth).
#pragma once

#include <QtGlobal>

namespace SystemMemory {

// The machine's installed physical memory in bytes; 0 when it cannot be read.
quint64 physicalBytes();

// Keeps memory the process frees (up to a bound) for its next allocations
// instead of handing it back to the system at once. The index's read
// connections drop their page caches whenever another connection commits, and
// refilling them from pages the system has to hand out again costs more than
// the reads themselves. Heaps also grow kHeapGrowthStep past what an
// allocation lacks (address space only). Call once at the start of the process.
void keepFreedHeap();
constexpr int kHeapGrowthStep = 16 * 1024 * 1024;

// The most heaps glibc makes for the process's threads (its default is eight
// for every core). A thread past them takes turns on one already made: the
// six enrichment workers, the scan and the search pool each still find one of
// their own most of the time, and memory a thread frees goes back to a heap
// the next threads use instead of one that may stay idle from then on.
constexpr int kThreadHeaps = 8;

// Holds glibc to kThreadHeaps heaps. Call once at the start of the process,
// before it starts any thread (the bound is fixed at the first heap past one).
void shareThreadHeaps();

// Qt Quick packs a window's small images (symbols, icons) into one texture
// as large as the window rounded up to powers of two: 2048 x 1024 pixels,
// 8 MB, for the main window at its default size. With software OpenGL
// (llvmpipe) that texture is the process's own memory for as long as the
// window lives. Holds it to kTextureAtlasSide pixels a side (1 MB), what Qt
// gives a window of up to 512 pixels; an image over half of that gets a
// texture of its own size instead. Call before the first window shows; a
// size set in the environment (QSG_ATLAS_WIDTH, QSG_ATLAS_HEIGHT) stays.
void holdTextureAtlasSmall();
constexpr int kTextureAtlasSide = 512;

// The process's resident set in bytes; 0 when it cannot be read.
qint64 residentBytes();

// Hands the memory the process has freed back to the system: what
// keepFreedHeap keeps, and free pages inside the heaps of every thread. Call
// when a long piece of work is over and the process goes to rest (after the
// background enrichment pass, the freed heap of its workers alone is some
// 80 MB on a home of 200,000 files). Returns the bytes the resident set shrank by.
qint64 returnFreedHeap();

// While one lives, what the process frees at the top of a heap goes back to
// the system at once, as it does without keepFreedHeap; once the last ends,
// returnFreedHeap. For letting go of a large block made once on a worker:
// returnFreedHeap hands back free pages inside a thread's heap but not the
// free room at its top, which a block the heap grew for becomes when freed.
// Cheap to make, but not for long: until it ends no heap keeps what is freed.
class HeapGivenBack {
public:
    HeapGivenBack();
    ~HeapGivenBack();
    HeapGivenBack(const HeapGivenBack&) = delete;
    HeapGivenBack& operator=(const HeapGivenBack&) = delete;
};

} // namespace SystemMemory
