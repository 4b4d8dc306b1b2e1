#include "Model/Store/KeptFolderTotals.h"

#include "Model/Store/StoreSql.h"
#include "Model/Store/TableMark.h"

#include <cstring>

namespace KeptFolderTotals {

namespace {

// Which layout the bytes are in: a build whose structures differ (another
// hash of the files that define them, another width of pointers or sizes),
// or another byte order, writes another tag and never reads these bytes.
#ifndef KORVANE_KEPT_TOTALS_LAYOUT
#error "the build names the kept totals' layout"
#endif
constexpr char kLayout[] = KORVANE_KEPT_TOTALS_LAYOUT;
constexpr size_t kTagSize = 4 + sizeof kLayout - 1 + 2;

std::string tag()
{
    std::string out("KFT2");
    out.append(kLayout, sizeof kLayout - 1);
    out.push_back(char(sizeof(void*)));
    out.push_back(char(sizeof(qsizetype)));
    return out;
}

} // namespace

std::string encode(const FolderTotals& totals, const FolderListings& listings)
{
    std::string out = tag();
    const quint32 order = 0x01020304;
    out.append(reinterpret_cast<const char*>(&order), sizeof order);
    totals.writeTo(out);
    listings.writeFolderRowsTo(out);
    return out;
}

bool decode(std::string_view body, FolderTotals& totals, FolderListings& listings)
{
    const quint32 order = 0x01020304;
    if (body.size() < kTagSize + sizeof order || body.substr(0, kTagSize) != tag()
        || std::memcmp(body.data() + kTagSize, &order, sizeof order) != 0)
        return false;
    body.remove_prefix(kTagSize + sizeof order);
    FolderTotals readTotals;
    FolderListings readListings;
    if (!readTotals.readFrom(body) || !readListings.readFolderRowsFrom(body) || !body.empty())
        return false;
    totals = std::move(readTotals);
    listings = std::move(readListings);
    return true;
}

bool load(sqlite3* conn, qint64 fileChanges, FolderTotals& totals, FolderListings& listings)
{
    sqlite3_stmt* s = nullptr;
    bool loaded = false;
    // An index without the table (opened read-only by an older schema) has none.
    if (sqlite3_prepare_v2(conn, "SELECT body FROM folder_totals_kept WHERE id = 1 AND file_changes = ?1", -1, &s,
                           nullptr)
        == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, fileChanges);
        if (sqlite3_step(s) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(s, 0);
            const int size = sqlite3_column_bytes(s, 0);
            loaded = blob && decode(std::string_view(static_cast<const char*>(blob), size_t(size)), totals, listings);
        }
    }
    sqlite3_finalize(s);
    return loaded;
}

bool save(sqlite3* conn, qint64 fileChanges, const std::string& body)
{
    if (!conn || !sqlite3_get_autocommit(conn) || !StoreSql::exec(conn, "BEGIN IMMEDIATE"))
        return false;
    // The count is read in the write transaction: no change of the file rows
    // can come between it and the row written.
    const std::optional<StoreSql::TableMark> mark = StoreSql::tableMark(conn, {"file"});
    bool written = false;
    if (mark && mark->counted && mark->values.size() == 1 && mark->values.front() == fileChanges) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn,
                               "INSERT OR REPLACE INTO folder_totals_kept(id, file_changes, body) VALUES(1, ?1, ?2)",
                               -1, &s, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, fileChanges);
            sqlite3_bind_blob64(s, 2, body.data(), sqlite3_uint64(body.size()), SQLITE_STATIC);
            written = sqlite3_step(s) == SQLITE_DONE;
        }
        sqlite3_finalize(s);
    }
    if (written && StoreSql::exec(conn, "COMMIT"))
        return true;
    StoreSql::exec(conn, "ROLLBACK");
    return false;
}

} // namespace KeptFolderTotals
