#include "mcp-server/QuantisedVectors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

QuantisedVectors::Block& QuantisedVectors::last()
{
    if (m_blocks.empty())
        m_blocks.emplace_back();
    return m_blocks.back();
}

void QuantisedVectors::append(const QuantisedVector::View& v)
{
    Block& b = last();
    b.values.insert(b.values.end(), v.values, v.values + v.size);
    b.starts.push_back(b.values.size());
    b.steps.push_back(v.step);
    b.lengths.push_back(v.length);
    ++m_size;
}

void QuantisedVectors::append(const std::vector<float>& floats)
{
    const QByteArray small = QuantisedVector::encode(floats);
    if (const auto v = QuantisedVector::view(small.constData(), small.size())) {
        append(*v);
        return;
    }
    Block& b = last();
    b.values.resize(b.values.size() + floats.size(), 0);
    b.starts.push_back(b.values.size());
    b.steps.push_back(-1);
    b.lengths.push_back(0);
    ++m_size;
}

void QuantisedVectors::append(QuantisedVectors&& other)
{
    for (Block& b : other.m_blocks)
        if (!b.steps.empty())
            m_blocks.push_back(std::move(b));
    m_size += other.m_size;
    other.clear();
}

size_t QuantisedVectors::length(size_t i) const
{
    for (const Block& b : m_blocks) {
        if (i < b.steps.size())
            return b.length(i);
        i -= b.steps.size();
    }
    return 0;
}

bool QuantisedVectors::replace(size_t i, const std::vector<float>& floats)
{
    for (Block& b : m_blocks) {
        if (i >= b.steps.size()) {
            i -= b.steps.size();
            continue;
        }
        if (b.length(i) != floats.size())
            return false;
        const QByteArray small = QuantisedVector::encode(floats);
        if (const auto v = QuantisedVector::view(small.constData(), small.size())) {
            std::copy(v->values, v->values + v->size, b.values.begin() + qsizetype(b.starts[i]));
            b.steps[i] = v->step;
            b.lengths[i] = v->length;
        } else {
            std::fill(b.values.begin() + qsizetype(b.starts[i]), b.values.begin() + qsizetype(b.starts[i + 1]), 0);
            b.steps[i] = -1;
            b.lengths[i] = 0;
        }
        return true;
    }
    return false;
}

void QuantisedVectors::dropLast()
{
    while (!m_blocks.empty() && m_blocks.back().steps.empty())
        m_blocks.pop_back();
    if (m_blocks.empty())
        return;
    Block& b = m_blocks.back();
    b.starts.pop_back();
    b.values.resize(b.starts.back());
    b.steps.pop_back();
    b.lengths.pop_back();
    --m_size;
}

void QuantisedVectors::reserve(size_t vectors, size_t values)
{
    Block& b = last();
    b.values.reserve(b.values.size() + values);
    b.starts.reserve(b.starts.size() + vectors);
    b.steps.reserve(b.steps.size() + vectors);
    b.lengths.reserve(b.lengths.size() + vectors);
}

void QuantisedVectors::clear()
{
    m_blocks.clear();
    m_size = 0;
}

// The likeness the floats give is dot(q, v) / (|q| |v|), summed in float.
// With v[j] = step * k[j] + r[j], |r[j]| ≤ step / 2, the estimate
// step * dot(q, k) / (|q| |v|) is off by at most step * Σ|q[j]| / 2 / (|q| |v|)
// from the real-number likeness; both sums in float are off from theirs by
// at most about n * 2⁻²⁴ of Σ|q[j] v[j]| ≤ |q| |v| (and of step * 127 Σ|q[j]|),
// which the margins below cover several times over.
void QuantisedVectors::Block::bounds(const std::vector<float>& query, float queryNorm, float queryAbsSum,
                                     float* out) const
{
    const size_t n = query.size();
    const float rounding = float(n + 16) * std::ldexp(1.0f, -22); // a few times n·2⁻²⁴
    const float* q = query.data();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] < 0) {
            out[i] = std::numeric_limits<float>::infinity();
            continue;
        }
        if (n == 0 || length(i) != n || lengths[i] == 0) {
            out[i] = 0; // KeptVectors gives exactly 0: another length, or a vector of zeros
            continue;
        }
        if (lengths[i] < 1e-18f || lengths[i] > 1e18f) {
            // Its sum of squares in float may underflow or overflow: not bounded here.
            out[i] = std::numeric_limits<float>::infinity();
            continue;
        }
        const int8_t* k = values.data() + starts[i];
        float lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        size_t j = 0;
        for (; j + 8 <= n; j += 8)
            for (int l = 0; l < 8; ++l)
                lanes[l] += q[j + size_t(l)] * float(k[j + size_t(l)]);
        float dot = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        for (; j < n; ++j)
            dot += q[j] * float(k[j]);
        const float den = queryNorm * lengths[i];
        const float estimate = steps[i] * dot / den;
        const float reach = steps[i] * queryAbsSum * (0.5f + 127.0f * rounding) / den;
        out[i] = estimate + reach * 1.01f + 2.0f * rounding;
    }
}

std::vector<float> QuantisedVectors::upperBounds(const std::vector<float>& query) const
{
    double squares = 0;
    double absSum = 0;
    bool finite = true;
    for (const float x : query) {
        finite = finite && std::isfinite(x);
        squares += double(x) * x;
        absSum += std::fabs(double(x));
    }
    std::vector<float> out(size(), std::numeric_limits<float>::infinity());
    const float queryNorm = float(std::sqrt(squares));
    if (!finite || queryNorm < 1e-18f || queryNorm > 1e18f)
        return out; // nothing is bounded: every vector is scored by its floats
    const float queryAbsSum = float(absSum);
    std::vector<std::thread> threads;
    size_t first = 0;
    for (const Block& b : m_blocks) {
        float* at = out.data() + first;
        if (b.steps.size() >= 4096 && &b != &m_blocks.back())
            threads.emplace_back([&b, &query, queryNorm, queryAbsSum, at] { b.bounds(query, queryNorm, queryAbsSum, at); });
        else
            b.bounds(query, queryNorm, queryAbsSum, at);
        first += b.steps.size();
    }
    for (std::thread& t : threads)
        t.join();
    return out;
}
