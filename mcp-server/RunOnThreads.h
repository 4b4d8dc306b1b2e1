// Runs `work(0)` … `work(n - 1)` side by side: every part but the first on a
// thread of its own, the first on the calling thread, and returns when all
// have ended. The vector reads split their rows into runs this way.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

template <class Work>
void runOnThreads(size_t n, Work&& work)
{
    std::vector<std::thread> threads;
    threads.reserve(n > 0 ? n - 1 : 0);
    for (size_t part = 1; part < n; ++part)
        threads.emplace_back([&work, part] { work(part); });
    if (n > 0)
        work(size_t(0));
    for (std::thread& t : threads)
        t.join();
}
