// Where some tables of the index stood when rows were read from them, for the
// rows the store keeps in memory between searches. The schema's triggers count
// every change of the tables the kept rows come from (table change_count; the
// scan writer, which runs with triggers off, counts its own batches), so a
// commit that touches none of them (an audit row, a tag, enrichment for the
// kept names) leaves the kept rows as they are. An index without a count for
// one of the tables falls back to PRAGMA data_version of the reading
// connection, which moves with every commit of any other connection.
#pragma once

#include <QtGlobal>

#include <sqlite3.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace StoreSql {

struct TableMark {
    bool counted = false;       // the counts; otherwise data_version alone
    std::vector<qint64> values; // one count per table, in the order asked; or data_version
    bool operator==(const TableMark&) const = default;
};

// The mark of `tables` on `conn` (read in the caller's read transaction, so it
// names the state the rows read next come from); nothing when neither the
// counts nor data_version can be read.
inline std::optional<TableMark> tableMark(sqlite3* conn, std::initializer_list<const char*> tables)
{
    if (!conn)
        return std::nullopt;
    std::string sql = "SELECT ";
    for (const char* table : tables) {
        if (sql.size() > 7)
            sql += ", ";
        sql += "(SELECT n FROM change_count WHERE name = '";
        sql += table;
        sql += "')";
    }
    std::optional<TableMark> mark;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        TableMark counts{true, {}};
        for (int i = 0; i < int(tables.size()); ++i) {
            if (sqlite3_column_type(stmt, i) != SQLITE_INTEGER) {
                counts.counted = false;
                break;
            }
            counts.values.push_back(sqlite3_column_int64(stmt, i));
        }
        if (counts.counted)
            mark = std::move(counts);
    }
    sqlite3_finalize(stmt);
    if (mark)
        return mark;
    if (sqlite3_prepare_v2(conn, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        mark = TableMark{false, {sqlite3_column_int64(stmt, 0)}};
    sqlite3_finalize(stmt);
    return mark;
}

} // namespace StoreSql
