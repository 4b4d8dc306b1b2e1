// What the enrichment writer has done in this process, summed over every
// store: the transactions it committed, the saves they held, and the
// processor and wall time of the thread writing them. Read by the benches to
// see the writer's share of a run independently of how loaded the machine is.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace EnrichmentWriteTotals {

struct Totals {
    std::int64_t transactions = 0;
    std::int64_t saves = 0;
    std::int64_t cpuNanos = 0;  // the writing thread's processor time
    std::int64_t wallNanos = 0; // from taking the write queue to its commit
};

namespace detail {
inline std::atomic<std::int64_t> transactions{0};
inline std::atomic<std::int64_t> saves{0};
inline std::atomic<std::int64_t> cpuNanos{0};
inline std::atomic<std::int64_t> wallNanos{0};
} // namespace detail

inline std::int64_t nanos(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline void add(std::int64_t transactions, std::int64_t saves, std::int64_t cpu, std::int64_t wall)
{
    detail::transactions.fetch_add(transactions, std::memory_order_relaxed);
    detail::saves.fetch_add(saves, std::memory_order_relaxed);
    detail::cpuNanos.fetch_add(cpu, std::memory_order_relaxed);
    detail::wallNanos.fetch_add(wall, std::memory_order_relaxed);
}

inline Totals read()
{
    return {detail::transactions.load(std::memory_order_relaxed), detail::saves.load(std::memory_order_relaxed),
            detail::cpuNanos.load(std::memory_order_relaxed), detail::wallNanos.load(std::memory_order_relaxed)};
}

} // namespace EnrichmentWriteTotals
