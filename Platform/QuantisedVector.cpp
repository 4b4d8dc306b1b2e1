#include "Platform/QuantisedVector.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QuantisedVector {

QByteArray encode(const std::vector<float>& v) { return encode(v.data(), v.size()); }

QByteArray encode(const float* v, size_t n)
{
    if (n == 0)
        return {};
    float largest = 0;
    double squares = 0;
    for (size_t j = 0; j < n; ++j) {
        if (!std::isfinite(v[j]))
            return {};
        largest = std::max(largest, std::fabs(v[j]));
        squares += double(v[j]) * v[j];
    }
    const float step = largest / 127.0f;
    QByteArray blob(kHeaderBytes + qsizetype(n), Qt::Uninitialized);
    qToLittleEndian(step, blob.data());
    qToLittleEndian(float(std::sqrt(squares)), blob.data() + 4);
    auto* out = reinterpret_cast<int8_t*>(blob.data() + kHeaderBytes);
    for (size_t j = 0; j < n; ++j)
        out[j] = step == 0 ? int8_t(0) : int8_t(std::clamp(std::lround(v[j] / step), -127L, 127L));
    return blob;
}

std::optional<View> view(const void* blob, qsizetype bytes)
{
    if (!blob || bytes <= kHeaderBytes)
        return std::nullopt;
    const auto* b = static_cast<const uchar*>(blob);
    View out;
    out.step = qFromLittleEndian<float>(b);
    out.length = qFromLittleEndian<float>(b + 4);
    if (!std::isfinite(out.step) || !std::isfinite(out.length) || out.step < 0 || out.length < 0)
        return std::nullopt;
    out.values = reinterpret_cast<const int8_t*>(b + kHeaderBytes);
    out.size = size_t(bytes - kHeaderBytes);
    return out;
}

} // namespace QuantisedVector
