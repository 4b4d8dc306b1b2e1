// Bytes no compressor makes smaller: an xorshift sequence from a seed, the
// same bytes for the same seed on every run.
#pragma once

#include <QByteArray>

inline QByteArray noiseBytes(qsizetype size, quint32 seed)
{
    QByteArray noise(size, Qt::Uninitialized);
    quint32 x = seed;
    for (char& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x);
    }
    return noise;
}
