// Work over a range of items split across threads: the calling thread takes
// the first run, helper threads the others, and whatever no thread could be
// started for runs on the calling thread too. Every item is in exactly one
// run, whatever the number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace SplitWork {

// Calls work(begin, end) over [0, n): at most `threads` runs (0: one per
// core), each at least `perRun` items long, every run but the last a
// multiple of `align` items. Returns when every run is done.
template <class Work>
void run(size_t n, size_t perRun, unsigned threads, size_t align, Work&& work)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min<size_t>(threads, std::max<size_t>(1, n / std::max<size_t>(1, perRun)));
    if (parts <= 1) {
        work(size_t(0), n);
        return;
    }
    align = std::max<size_t>(1, align);
    const size_t step = (n / parts + align - 1) / align * align;
    std::vector<std::jthread> helpers; // joined when they go, also if `work` throws here
    helpers.reserve(parts - 1);
    size_t begin = step; // the calling thread takes the first run
    for (; begin < n; begin += step) {
        const size_t end = std::min(n, begin + step);
        try {
            helpers.emplace_back([&work, begin, end] { work(begin, end); });
        } catch (const std::system_error&) {
            break; // no thread to be had: the rest runs here
        }
    }
    work(size_t(0), std::min(n, step));
    if (begin < n)
        work(begin, n);
}

} // namespace SplitWork
