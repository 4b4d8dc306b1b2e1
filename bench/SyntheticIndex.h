// The synthetic index the search benches share: `rows` files through the scan
// writer with the name-index triggers in place, named `<term> <term> <i>.<ext>`
// from 24 words and 5 extensions, spread over /bench/dN/sM folders, with
// random sizes and times (the same rows for the same `rng` seed).
#pragma once

#include "Model/Store/SQLiteStore.h"

#include "Platform/SentenceEmbedding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace SyntheticIndex {

inline const char* const kTerms[] = {"invoice", "report", "holiday", "budget",  "photo",   "draft",  "meeting", "notes",
                                     "contract", "summary", "beach", "family", "project", "design", "letter",  "receipt",
                                     "archive", "travel",  "paris",  "berlin", "tax",     "resume", "slides",  "review"};
constexpr int kTermCount = int(sizeof(kTerms) / sizeof(kTerms[0]));
inline const char* const kExt[] = {"pdf", "jpg", "docx", "txt", "xlsx"};
inline const char* const kGroup[] = {"PDF", "Images", "Documents", "Documents", "Spreadsheets"};

inline void writeFiles(SQLiteStore& store, qint64 rows, std::mt19937& rng)
{
    store.installFTSTriggers();
    store.markFTSBuilt();
    store.beginScan({QStringLiteral("/bench")}, 1);
    for (qint64 i = 0; i < rows; ++i) {
        const int e = int(rng() % 5);
        ScannedFile f;
        f.name = QStringLiteral("%1 %2 %3.%4")
                     .arg(QLatin1String(kTerms[rng() % kTermCount]), QLatin1String(kTerms[rng() % kTermCount]))
                     .arg(i)
                     .arg(QLatin1String(kExt[e]));
        f.path = QStringLiteral("/bench/d%1/s%2/%3").arg(i / 50000).arg((i / 500) % 100).arg(f.name);
        f.ext = QLatin1String(kExt[e]);
        f.group = QLatin1String(kGroup[e]);
        f.size = qint64(rng() % 10000000);
        f.modified = 1500000000.0 + double(rng() % 200000000);
        store.write(f);
    }
    store.finishScan(false);
}

// A random unit vector of the sentence embedding's size: a stored vector.
inline std::vector<float> unitVector(std::mt19937& rng)
{
    std::normal_distribution<float> d;
    std::vector<float> v(SentenceEmbedding::kDimension);
    double n = 0;
    for (float& x : v) {
        x = d(rng);
        n += double(x) * x;
    }
    for (float& x : v)
        x = float(x / std::sqrt(n));
    return v;
}

// One figure line: p50 and p95 of the timings in milliseconds.
inline void report(const char* label, std::vector<double> ms, int width = 28)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-*s p50 %8.1f ms   p95 %8.1f ms   (%zu runs)\n", width, label, at(0.5), at(0.95), ms.size());
}

} // namespace SyntheticIndex
