// A sentence vector in 8 bits a value, as the index keeps a second, small
// copy of every file vector for the meaning search (a quarter of the floats'
// bytes, so a fresh korvane-mcp reads 100,000s of them in a fraction of the
// time). Each value is a whole multiple of the vector's own step,
// max |v[j]| / 127, rounded to the nearest; the blob also carries the float
// vector's length, so a likeness can be estimated without the floats, with
// a bound on how far the estimate can be from the floats' own result.
//
// Blob layout (little-endian): float step, float length |v|, then one signed
// byte a value.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace QuantisedVector {

constexpr qsizetype kHeaderBytes = 8;

// The small copy of `v`; empty for an empty vector and for one with a value
// that is not a finite number (that one is only kept as floats).
QByteArray encode(const std::vector<float>& v);
QByteArray encode(const float* v, size_t n);

struct View {
    float step = 0;
    float length = 0;
    const int8_t* values = nullptr;
    size_t size = 0;
};
// The parts of a blob encode() made; nothing for a blob too short to be one
// or whose header is not finite.
std::optional<View> view(const void* blob, qsizetype bytes);

} // namespace QuantisedVector
