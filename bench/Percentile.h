// Timing figures the benches print: a duration in milliseconds, and the
// nearest-rank percentile of a set of samples (0 for none).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}
