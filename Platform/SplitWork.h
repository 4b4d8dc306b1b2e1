// Work over a range of items split across threads: the calling thread takes
// part, the threads of one process-wide pool the rest, and every item is in
// exactly one run, whatever the number of threads. The pool's threads start
// once and wait between calls, so a short call pays no thread start-up; the
// calling thread also runs whatever runs no pool thread has picked up yet, so
// a call finishes even when every pool thread is busy elsewhere (or when the
// call is made from a pool thread).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>

namespace SplitWork {

// Runs task(0) … task(count - 1), each once, on the calling thread and the
// pool's threads; returns when all are done. An exception of a task is
// thrown here after every other task has finished (the first one, if several).
void runTasks(size_t count, const std::function<void(size_t)>& task);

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
    const size_t step = ((n + parts - 1) / parts + align - 1) / align * align;
    const size_t runs = (n + step - 1) / step;
    runTasks(runs, [&work, step, n](size_t i) { work(i * step, std::min(n, (i + 1) * step)); });
}

} // namespace SplitWork
