// Sentence vectors kept in memory one after another (the meaning searches
// keep 100,000s between queries), with their sums of squares, and their dot
// products with a query vector. Every sum runs in element order, exactly as a
// plain loop over one vector sums it, so each result is the same float.
#pragma once

#include <cstddef>
#include <vector>

class KeptVectors {
public:
    // Adds a vector of `n` floats (n may be 0).
    void append(const float* v, size_t n);
    // Room for `vectors` vectors of `floats` floats in all, asked for before a
    // read, so the floats are never moved; the memory is asked for in huge
    // pages where the system offers them (100,000s of page faults cost seconds).
    void reserve(size_t vectors, size_t floats);
    // Empties the set but keeps its memory, so a read of about the same size
    // again touches no new pages.
    void clear();

    size_t size() const { return m_squares.size(); }
    size_t length(size_t i) const { return m_starts[i + 1] - m_starts[i]; }
    const float* vector(size_t i) const { return m_values.data() + m_starts[i]; }
    // Sum of v[j] * v[j] over the vector's elements.
    float squares(size_t i) const { return m_squares[i]; }

    // For every vector as long as `query`: the sum of query[j] * v[j]; 0 for
    // the others. Eight vectors are summed side by side.
    std::vector<float> dots(const std::vector<float>& query) const;
    // Cosine likeness of `query` with every vector: dot / (|query| * |v|),
    // 0 for vectors of another length and for a zero length.
    std::vector<float> cosines(const std::vector<float>& query) const;

private:
    std::vector<float> m_values;
    std::vector<size_t> m_starts{0};
    std::vector<float> m_squares;
};
