#include "Platform/KeptVectors.h"

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORVANE_KEPT_VECTORS_AVX2 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>

#include "Platform/SplitWork.h"

void KeptVectors::append(const float* v, size_t n)
{
    float squares = 0;
    for (size_t j = 0; j < n; ++j)
        squares += v[j] * v[j];
    m_values.insert(m_values.end(), v, v + n);
    m_starts.push_back(m_values.size());
    m_squares.push_back(squares);
}

void KeptVectors::append(const KeptVectors& other)
{
    const size_t base = m_values.size();
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    for (size_t i = 1; i < other.m_starts.size(); ++i)
        m_starts.push_back(base + other.m_starts[i]);
    m_squares.insert(m_squares.end(), other.m_squares.begin(), other.m_squares.end());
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

template <class Work>
void KeptVectors::split(unsigned threads, Work&& work) const
{
    // Runs of whole groups of eight, the last one taking the rest.
    SplitWork::run(size(), kVectorsPerThread, threads, 8, std::forward<Work>(work));
}

namespace {

#ifdef KORVANE_KEPT_VECTORS_AVX2
// dot[k] = sum over j of q[j] * v[k][j] for eight vectors of `dim` floats,
// with AVX: eight floats of each vector are loaded and transposed, so one
// register holds element j of all eight and each lane adds its products in
// element order, as the plain loop does (a multiply, then an add: no fused
// multiply-add, so every lane is the same float).
__attribute__((target("avx2"))) void eightDotsAvx(const float* q, const float* const* v, size_t dim, float* dot)
{
    __m256 acc = _mm256_setzero_ps();
    size_t j = 0;
    for (; j + 8 <= dim; j += 8) {
        const __m256 r0 = _mm256_loadu_ps(v[0] + j), r1 = _mm256_loadu_ps(v[1] + j);
        const __m256 r2 = _mm256_loadu_ps(v[2] + j), r3 = _mm256_loadu_ps(v[3] + j);
        const __m256 r4 = _mm256_loadu_ps(v[4] + j), r5 = _mm256_loadu_ps(v[5] + j);
        const __m256 r6 = _mm256_loadu_ps(v[6] + j), r7 = _mm256_loadu_ps(v[7] + j);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
        const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
        const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
        const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
        const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
        // column[t] holds element j + t of the eight vectors
        const __m256 column[8] = {
            _mm256_permute2f128_ps(s0, s4, 0x20), _mm256_permute2f128_ps(s1, s5, 0x20),
            _mm256_permute2f128_ps(s2, s6, 0x20), _mm256_permute2f128_ps(s3, s7, 0x20),
            _mm256_permute2f128_ps(s0, s4, 0x31), _mm256_permute2f128_ps(s1, s5, 0x31),
            _mm256_permute2f128_ps(s2, s6, 0x31), _mm256_permute2f128_ps(s3, s7, 0x31),
        };
        for (int t = 0; t < 8; ++t)
            acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_broadcast_ss(q + j + t), column[t]));
    }
    _mm256_storeu_ps(dot, acc);
    for (; j < dim; ++j)
        for (size_t k = 0; k < 8; ++k)
            dot[k] += q[j] * v[k][j];
}

const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
constexpr bool kHaveAvx2 = false;
void eightDotsAvx(const float*, const float* const*, size_t, float*) {}
#endif

} // namespace

void KeptVectors::dotsOf(const std::vector<float>& query, size_t begin, size_t end, float* out) const
{
    constexpr size_t kLanes = 8;
    const size_t dim = query.size();
    if (dim == 0)
        return;
    const float* q = query.data();
    size_t i = begin;
    while (i < end) {
        bool full = i + kLanes <= end;
        for (size_t k = 0; full && k < kLanes; ++k)
            full = length(i + k) == dim;
        if (full) {
            const float* v[kLanes];
            float dot[kLanes] = {};
            for (size_t k = 0; k < kLanes; ++k)
                v[k] = vector(i + k);
            if (kHaveAvx2) {
                eightDotsAvx(q, v, dim, out + i);
                i += kLanes;
                continue;
            }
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
}

std::vector<float> KeptVectors::dots(const std::vector<float>& query) const
{
    return dots(query, 1);
}

std::vector<float> KeptVectors::dots(const std::vector<float>& query, unsigned threads) const
{
    std::vector<float> out(size(), 0.0f);
    split(threads, [&](size_t begin, size_t end) { dotsOf(query, begin, end, out.data()); });
    return out;
}

void KeptVectors::cosinesOf(const std::vector<float>& query, float queryNorm, size_t begin, size_t end,
                            float* out) const
{
    for (size_t i = begin; i < end; ++i) {
        if (query.empty() || length(i) != query.size()) {
            out[i] = 0;
            continue;
        }
        const float den = queryNorm * std::sqrt(squares(i));
        out[i] = den == 0 ? 0 : out[i] / den;
    }
}

std::vector<float> KeptVectors::cosines(const std::vector<float>& query) const
{
    return cosines(query, 1);
}

std::vector<float> KeptVectors::cosines(const std::vector<float>& query, unsigned threads) const
{
    float queryNorm = 0;
    for (const float x : query)
        queryNorm += x * x;
    queryNorm = std::sqrt(queryNorm);
    std::vector<float> scores(size(), 0.0f);
    split(threads, [&](size_t begin, size_t end) {
        dotsOf(query, begin, end, scores.data());
        cosinesOf(query, queryNorm, begin, end, scores.data());
    });
    return scores;
}
