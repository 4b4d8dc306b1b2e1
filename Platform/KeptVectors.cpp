#include "Platform/KeptVectors.h"

#include <cmath>
#include <sys/mman.h>

#include <cstdint>

void KeptVectors::append(const float* v, size_t n)
{
    float squares = 0;
    for (size_t j = 0; j < n; ++j)
        squares += v[j] * v[j];
    m_values.insert(m_values.end(), v, v + n);
    m_starts.push_back(m_values.size());
    m_squares.push_back(squares);
}

void KeptVectors::reserve(size_t vectors, size_t floats)
{
    m_starts.reserve(vectors + 1);
    m_squares.reserve(vectors);
    if (floats <= m_values.capacity())
        return;
    m_values.reserve(floats);
    // Only whole huge pages inside the block can be backed by one; a refusal
    // leaves ordinary pages.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(m_values.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(m_values.data() + floats)) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void KeptVectors::clear()
{
    m_values.clear();
    m_starts.assign(1, 0);
    m_squares.clear();
}

std::vector<float> KeptVectors::dots(const std::vector<float>& query) const
{
    constexpr size_t kLanes = 8;
    const size_t n = size();
    const size_t dim = query.size();
    std::vector<float> out(n, 0.0f);
    if (dim == 0)
        return out;
    const float* q = query.data();
    size_t i = 0;
    while (i < n) {
        bool full = i + kLanes <= n;
        for (size_t k = 0; full && k < kLanes; ++k)
            full = length(i + k) == dim;
        if (full) {
            const float* v[kLanes];
            float dot[kLanes] = {};
            for (size_t k = 0; k < kLanes; ++k)
                v[k] = vector(i + k);
            for (size_t j = 0; j < dim; ++j) {
                const float x = q[j];
                for (size_t k = 0; k < kLanes; ++k)
                    dot[k] += x * v[k][j];
            }
            for (size_t k = 0; k < kLanes; ++k)
                out[i + k] = dot[k];
            i += kLanes;
            continue;
        }
        if (length(i) == dim) {
            const float* v = vector(i);
            float dot = 0;
            for (size_t j = 0; j < dim; ++j)
                dot += q[j] * v[j];
            out[i] = dot;
        }
        ++i;
    }
    return out;
}

std::vector<float> KeptVectors::cosines(const std::vector<float>& query) const
{
    std::vector<float> scores = dots(query);
    float queryNorm = 0;
    for (const float x : query)
        queryNorm += x * x;
    queryNorm = std::sqrt(queryNorm);
    for (size_t i = 0; i < scores.size(); ++i) {
        if (query.empty() || length(i) != query.size()) {
            scores[i] = 0;
            continue;
        }
        const float den = queryNorm * std::sqrt(squares(i));
        scores[i] = den == 0 ? 0 : scores[i] / den;
    }
    return scores;
}
