// The synthetic index the search benches share: `rows` files through the scan
// writer with the name-index triggers in place, named `<term> <term> <i>.<ext>`
// from 24 words and 5 extensions, spread over /bench/dN/sM folders, with
// random sizes and times (the same rows for the same `rng` seed).
#pragma once

#include "Model/Store/SQLiteStore.h"

#include <random>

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

} // namespace SyntheticIndex
