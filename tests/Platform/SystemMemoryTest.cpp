// Freed memory handed back to the system when the process goes to rest, with
// the heap setting the app starts with (which keeps freed memory otherwise).
#include "Platform/SystemMemory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>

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

// The heaps glibc holds once `threads` threads, all alive at once, have each
// allocated (malloc_info lists one <heap> per heap).
int heapsAfterThreads(int threads)
{
    std::barrier allocated(threads + 1);
    std::barrier done(threads + 1);
    std::vector<void*> blocks(size_t(threads), nullptr); // kept where the compiler cannot drop the allocations
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&, i] {
            blocks[size_t(i)] = std::malloc(1024);
            std::memset(blocks[size_t(i)], 1, 1024);
            allocated.arrive_and_wait();
            done.arrive_and_wait();
            std::free(blocks[size_t(i)]);
        });
    allocated.arrive_and_wait();
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int heaps = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++heaps;
    std::free(text);
    done.arrive_and_wait();
    for (std::thread& t : running)
        t.join();
    return heaps;
}

} // namespace

// Each case in a fresh process: the bound holds only when set before the
// process's threads make their heaps.
TEST(SystemMemory, ThreadsShareAFewHeaps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SystemMemory::shareThreadHeaps();
            const int heaps = heapsAfterThreads(32);
            std::fprintf(stderr, "%d heaps\n", heaps);
            std::_Exit(heaps <= SystemMemory::kThreadHeaps ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Without it, the same threads make a heap each (what the case above
    // would see if the bound were not set).
    EXPECT_EXIT(
        {
            const int heaps = heapsAfterThreads(32);
            std::fprintf(stderr, "%d heaps\n", heaps);
            std::_Exit(heaps > SystemMemory::kThreadHeaps ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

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

// The read-write part of the mapping that holds `p` (0 when none does).
static qint64 writableMappingAround(const void* p)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const quintptr at = quintptr(p);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool ok1 = false, ok2 = false;
        const quintptr start = range.value(0).toULongLong(&ok1, 16), end = range.value(1).toULongLong(&ok2, 16);
        if (ok1 && ok2 && start <= at && at < end)
            return fields[1].startsWith("rw") ? qint64(end - start) : 0;
    }
    return 0;
}

// With the app's heap setting a thread's new heap is made with
// kHeapGrowthStep of room at once, so the many small rows that follow take
// no system call a page; and the room is address space only: the resident set
// does not grow by it. In a fresh process, on a thread with a heap of its own.
TEST(SystemMemory, ANewThreadHeapStartsWithRoomThatIsOnlyAddressSpace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SystemMemory::keepFreedHeap();
            int failed = 0;
            std::thread([&] {
                const qint64 residentBefore = SystemMemory::residentBytes();
                void* row = std::malloc(1000);
                std::memset(row, 1, 1000);
                const qint64 room = writableMappingAround(row);
                const qint64 grown = SystemMemory::residentBytes() - residentBefore;
                std::fprintf(stderr, "room %lld kB, resident +%lld kB\n", static_cast<long long>(room / 1024),
                             static_cast<long long>(grown / 1024));
                if (room < SystemMemory::kHeapGrowthStep)
                    failed |= 1;
                if (grown > 4 * kMB)
                    failed |= 2;
                std::free(row);
            }).join();
            std::_Exit(failed);
        },
        testing::ExitedWithCode(0), "");
}

// A block a worker's heap grew for, freed: it becomes the free room at the
// heap's top, which returnFreedHeap does not hand back (glibc trims only the
// main heap's top) and keepFreedHeap keeps; freed while a HeapGivenBack
// lives, it goes back. Once the last one ends the heap keeps freed memory
// again. Each case in a fresh process, on a thread with a heap of its own.
TEST(SystemMemory, WhatIsFreedWhileAHeapGivenBackLivesGoesBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool givenBack;
        bool kept; // more than 8 of the 32 MB still resident afterwards
    };
    for (const Case& c : {Case{"freed with no HeapGivenBack", false, true}, Case{"freed while one lives", true, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                SystemMemory::keepFreedHeap();
                int failed = 0;
                std::thread([&] {
                    // Blocks small enough to come from the heap, which grows
                    // at its top for them; freed, they join that top.
                    auto fill = [] {
                        std::vector<void*> blocks;
                        for (int i = 0; i < 32 * 64; ++i) {
                            blocks.push_back(std::malloc(16 * 1024));
                            std::memset(blocks.back(), 1, 16 * 1024);
                        }
                        return blocks;
                    };
                    auto release = [](std::vector<void*>& blocks) {
                        for (void* b : blocks)
                            std::free(b);
                    };
                    const qint64 before = SystemMemory::residentBytes();
                    std::vector<void*> blocks = fill();
                    if (c.givenBack) {
                        SystemMemory::HeapGivenBack givenBack;
                        release(blocks);
                    } else {
                        release(blocks);
                        SystemMemory::returnFreedHeap();
                    }
                    const qint64 left = SystemMemory::residentBytes() - before;
                    std::fprintf(stderr, "left %lld kB\n", static_cast<long long>(left / 1024));
                    if ((left > 8 * kMB) != c.kept)
                        failed |= 1;
                    // After the last HeapGivenBack the heap keeps freed memory again.
                    if (c.givenBack) {
                        const qint64 rested = SystemMemory::residentBytes();
                        std::vector<void*> again = fill();
                        release(again);
                        const qint64 keptAgain = SystemMemory::residentBytes() - rested;
                        std::fprintf(stderr, "kept again %lld kB\n", static_cast<long long>(keptAgain / 1024));
                        if (keptAgain < 24 * kMB)
                            failed |= 2;
                    }
                }).join();
                std::_Exit(failed);
            },
            testing::ExitedWithCode(0), "");
    }
}
