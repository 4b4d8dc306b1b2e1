// Sentence vectors kept in memory one after another (the meaning searches
// keep 100,000s between queries), with their sums of squares, and their dot
// products with a query vector. Every sum runs in element order, exactly as a
// plain loop over one vector sums it, so each result is the same float. Large
// sets are scored on several threads, each over its own run of vectors (one
// core cannot read 200 MB of floats faster than its share of memory bandwidth);
// how they are split changes no result.
#pragma once

#include <cstddef>
#include <vector>

class KeptVectors {
public:
    // Adds a vector of `n` floats (n may be 0).
    void append(const float* v, size_t n);
    // Adds every vector of `other`, in its order (its sums of squares are kept).
    void append(const KeptVectors& other);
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
    // The same on at most `threads` threads (0: one per core); smaller sets
    // stay on the calling thread.
    std::vector<float> dots(const std::vector<float>& query, unsigned threads) const;
    // Cosine likeness of `query` with every vector: dot / (|query| * |v|),
    // 0 for vectors of another length and for a zero length.
    std::vector<float> cosines(const std::vector<float>& query) const;
    std::vector<float> cosines(const std::vector<float>& query, unsigned threads) const;

    // Sets below this many vectors are scored on the calling thread.
    static constexpr size_t kVectorsPerThread = 8192;

private:
    // dots() of vectors [begin, end) into out[begin, end).
    void dotsOf(const std::vector<float>& query, size_t begin, size_t end, float* out) const;
    // cosines() of vectors [begin, end), whose dots are already in out.
    void cosinesOf(const std::vector<float>& query, float queryNorm, size_t begin, size_t end, float* out) const;
    // Runs work(begin, end) over runs of vectors, in parallel when the set is large.
    template <class Work>
    void split(unsigned threads, Work&& work) const;

    std::vector<float> m_values;
    std::vector<size_t> m_starts{0};
    std::vector<float> m_squares;
};
