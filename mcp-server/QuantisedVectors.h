// The small copies of file vectors (QuantisedVector.h) kept in memory, and
// for a query vector a bound on every vector's cosine likeness: at least
// what KeptVectors gives its floats. The meaning search ranks by these
// bounds and reads the floats of only the vectors that can still reach the
// top, so its answers are those of the floats, bit for bit, while a fresh
// helper reads a quarter of the bytes. The vectors are kept in blocks, one a
// run of the read that made them, so putting the runs together moves nothing.
#pragma once

#include "Platform/QuantisedVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QuantisedVectors {
public:
    void append(const QuantisedVector::View& v);
    // A vector whose small copy is missing: made here from its floats (one
    // that cannot be made, with a value that is not a number, bounds at +∞).
    void append(const std::vector<float>& floats);
    // Every vector of `other` after these, in its order (its blocks are moved).
    void append(QuantisedVectors&& other);
    // Vector i made again from `floats` of the same length (false for
    // another length: nothing changes).
    bool replace(size_t i, const std::vector<float>& floats);
    // Removes the last vector.
    void dropLast();
    // Room for `vectors` more vectors of `values` values in all.
    void reserve(size_t vectors, size_t values);
    void clear();

    size_t size() const { return m_size; }
    // The number of values of vector i.
    size_t length(size_t i) const;

    // For every vector: a number no smaller than the cosine likeness
    // KeptVectors gives its floats with `query` (exactly 0 where that is 0
    // for certain: another length, a vector of zeros), +∞ where nothing is
    // known. Blocks are bounded on threads of their own.
    std::vector<float> upperBounds(const std::vector<float>& query) const;

private:
    struct Block {
        std::vector<int8_t> values;
        std::vector<size_t> starts{0};
        std::vector<float> steps;   // negative: unbounded
        std::vector<float> lengths; // |v| of the floats
        size_t length(size_t i) const { return starts[i + 1] - starts[i]; }
        void bounds(const std::vector<float>& query, float queryNorm, float queryAbsSum, float* out) const;
    };
    Block& last();

    std::vector<Block> m_blocks;
    size_t m_size = 0;
};
