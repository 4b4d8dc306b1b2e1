// Freed memory handed back to the system when the process goes to rest, with
// the heap setting the app starts with (which keeps freed memory otherwise).
#include "Platform/SystemMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kMB = 1024 * 1024;

// 96 MB in blocks small enough to come from the heap (not mappings of their
// own), all freed but the last, which keeps the heap's top in place.
void* churn()
{
    std::vector<void*> blocks;
    for (int i = 0; i < 96 * 64; ++i) {
        void* b = std::malloc(16 * 1024);
        std::memset(b, 1, 16 * 1024);
        blocks.push_back(b);
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    return blocks.back();
}

} // namespace

TEST(SystemMemory, FreedHeapOfTheMainThreadAndOfWorkersGoesBack)
{
    SystemMemory::keepFreedHeap();
    for (const bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "a worker's heap" : "the main heap");
        void* kept = nullptr;
        if (worker)
            std::thread([&] { kept = churn(); }).join();
        else
            kept = churn();
        const qint64 before = SystemMemory::residentBytes();
        const qint64 returned = SystemMemory::returnFreedHeap();
        const qint64 after = SystemMemory::residentBytes();
        EXPECT_GE(returned, 64 * kMB);
        EXPECT_LE(after, before - 64 * kMB);
        std::free(kept);
    }
    // Nothing freed since: nothing more to give back.
    EXPECT_LT(SystemMemory::returnFreedHeap(), 8 * kMB);
}
