#include "Model/Store/FolderTotalsRead.h"

#include "Model/Store/StoreSql.h"

#include "Platform/SplitWork.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace FolderTotalsRead {

namespace {

// A slice of about this many rows is worth a connection and a thread of its
// own; at most kMaxSlices are read at once.
constexpr qint64 kRowsPerSlice = 32768;
constexpr int kMaxSlices = 4;

// The rows of one range of row ids, in row order.
struct Slice {
    qint64 from = 0;
    qint64 to = 0;
    FolderTotals totals;
    std::vector<std::pair<std::string, qint64>> folders; // folder rows: path, modified
    bool read = false;
    int rc = SQLITE_DONE;
};

int readRange(sqlite3* conn, Slice& slice)
{
    // Nearly every row is a file's: one pass over the table in row order
    // reads them sooner than the folder flag's index with a lookup of each
    // row. The folder rows come in the same pass, for their modification times.
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn,
                           "SELECT path, size, modified, is_dir FROM file NOT INDEXED WHERE rowid BETWEEN ?1 AND ?2",
                           -1, &s, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(s);
        return SQLITE_ERROR;
    }
    sqlite3_bind_int64(s, 1, slice.from);
    sqlite3_bind_int64(s, 2, slice.to);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (!text)
            continue;
        const std::string_view path(text, size_t(sqlite3_column_bytes(s, 0)));
        if (sqlite3_column_int(s, 3) == 0)
            slice.totals.addFile(path, sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2));
        else if (!path.empty() && path.front() == '/')
            slice.folders.emplace_back(std::string(path), sqlite3_column_int64(s, 2));
    }
    sqlite3_finalize(s);
    return rc;
}

// Reads `slice` on a connection of its own when that one sees the caller's
// state of the file rows; leaves it unread otherwise.
void readOnOwnConnection(const StoreSql::TableMark& mark, const std::function<sqlite3*()>& openReader, Slice& slice)
{
    sqlite3* own = openReader ? openReader() : nullptr;
    if (!own)
        return;
    if (StoreSql::exec(own, "BEGIN")) {
        if (StoreSql::tableMark(own, {"file"}) == mark) {
            slice.rc = readRange(own, slice);
            slice.read = true;
        }
        StoreSql::endRead(own);
    }
    sqlite3_close_v2(own);
}

} // namespace

int slicesFor(qint64 maxRowid)
{
    return int(std::clamp<qint64>(maxRowid / kRowsPerSlice, 1, kMaxSlices));
}

int read(sqlite3* conn, const StoreSql::TableMark& mark, qint64 maxRowid, int slices,
         const std::function<sqlite3*()>& openReader, FolderTotals& totals, FolderListings& listings)
{
    // Another connection's table mark names the same rows only when it counts them.
    if (!mark.counted || !openReader)
        slices = 1;
    slices = std::max(1, slices);
    std::vector<Slice> ranges(static_cast<size_t>(slices));
    const qint64 step = std::max<qint64>(1, maxRowid / slices + 1);
    for (int i = 0; i < slices; ++i) {
        ranges[size_t(i)].from = i == 0 ? std::numeric_limits<qint64>::min() : qint64(i) * step;
        ranges[size_t(i)].to = i == slices - 1 ? std::numeric_limits<qint64>::max() : qint64(i + 1) * step - 1;
        // The first slice's totals take in the others': room for every row
        // there (held to four million; only address space until the rows
        // come) spares growing them at the join.
        ranges[size_t(i)].totals.reserve(qsizetype(std::min<qint64>(i == 0 ? maxRowid : step, qint64(1) << 22)));
    }
    if (slices == 1) {
        ranges[0].rc = readRange(conn, ranges[0]);
        ranges[0].read = true;
    } else {
        SplitWork::runTasks(size_t(slices), [&](size_t i) {
            if (i == 0) {
                ranges[0].rc = readRange(conn, ranges[0]);
                ranges[0].read = true;
            } else {
                readOnOwnConnection(mark, openReader, ranges[i]);
            }
        });
    }
    // What no other connection could read in the caller's state is read here.
    for (Slice& slice : ranges)
        if (!slice.read) {
            slice.rc = readRange(conn, slice);
            slice.read = true;
        }
    for (const Slice& slice : ranges)
        if (slice.rc != SQLITE_DONE)
            return slice.rc;

    totals = std::move(ranges[0].totals);
    for (size_t i = 1; i < ranges.size(); ++i)
        totals.append(std::move(ranges[i].totals));
    for (Slice& slice : ranges) {
        for (auto& [path, modified] : slice.folders)
            listings.addFolder(std::move(path), modified);
        slice.folders = {};
    }

    return finishWithListed(conn, totals, false, listings);
}

int finishWithListed(sqlite3* conn, FolderTotals& totals, bool totalsFinished, FolderListings& listings)
{
    // The folders the last scan listed whole (few next to the files).
    int rc = SQLITE_DONE;
    sqlite3_stmt* d = nullptr;
    if (sqlite3_prepare_v2(conn, "SELECT path, listed_whole_at FROM dir_index WHERE listed_whole_at > 0", -1, &d,
                           nullptr)
        == SQLITE_OK) {
        while ((rc = sqlite3_step(d)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(d, 0));
            if (text)
                listings.addListedWhole(std::string_view(text, size_t(sqlite3_column_bytes(d, 0))),
                                        sqlite3_column_int64(d, 1));
        }
    }
    // Without them (an index that cannot say) every folder is listed on disk.
    sqlite3_finalize(d);
    if (rc != SQLITE_DONE)
        return rc;
    const auto holdsFiles = [&totals](std::string_view folder) { return totals.holdsFiles(folder); };
    if (totalsFinished) {
        listings.finish(holdsFiles);
        return SQLITE_DONE;
    }
    // The two are independent (holdsFiles reads only what adding made), so
    // they finish side by side.
    SplitWork::runTasks(2, [&](size_t task) {
        if (task == 0)
            totals.finish();
        else
            listings.finish(holdsFiles);
    });
    return SQLITE_DONE;
}

} // namespace FolderTotalsRead
