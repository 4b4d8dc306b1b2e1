// korvane-duckdb: one read-only query over one data file, for the assistant's
// sql_query tool.
//
//   korvane-duckdb <file> <query>
//
// The file is exposed as the view `t`, the query runs as
// `SELECT * FROM (<query>) LIMIT 200`, and the rows are written to standard
// output as CSV with a header line (nothing at all when there are no rows).
// Errors go to standard error with a non-zero exit status.
//
// The query comes from a language model that may have read hostile text, so
// before it runs the database is locked down: no extension is fetched or
// loaded, the only path it may read is the file itself (its real path, never
// a folder: a folder would let links inside it lead elsewhere), no other
// outside access, and no later setting can undo any of that. The order of the
// settings matters: the temporary folder is cleared first because DuckDB
// otherwise adds it to the allowed places.
#include <duckdb.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

int fail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

std::string quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string lowerExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

// The table function that reads a file of this kind, or empty.
std::string readerFor(const std::string& ext)
{
    if (ext == "csv" || ext == "tsv" || ext == "txt")
        return "read_csv_auto";
    if (ext == "parquet")
        return "read_parquet";
    if (ext == "json" || ext == "ndjson" || ext == "geojson")
        return "read_json_auto";
    return {};
}

// One CSV field: quoted when it holds a separator, a quote or a line break.
void writeField(std::string& line, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += value;
        return;
    }
    line += '"';
    for (char c : value) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

class Database {
public:
    ~Database()
    {
        if (m_con)
            duckdb_disconnect(&m_con);
        if (m_db)
            duckdb_close(&m_db);
    }

    bool open(std::string& error)
    {
        char* message = nullptr;
        if (duckdb_open_ext(nullptr, &m_db, nullptr, &message) != DuckDBSuccess) {
            error = message ? message : "could not open DuckDB";
            duckdb_free(message);
            return false;
        }
        if (duckdb_connect(m_db, &m_con) != DuckDBSuccess) {
            error = "could not connect to DuckDB";
            return false;
        }
        return true;
    }

    // Runs a statement of our own whose result is not needed.
    bool exec(const std::string& sql, std::string& error)
    {
        duckdb_result result;
        const bool ok = duckdb_query(m_con, sql.c_str(), &result) == DuckDBSuccess;
        if (!ok) {
            const char* message = duckdb_result_error(&result);
            error = message ? message : "statement failed";
        }
        duckdb_destroy_result(&result);
        return ok;
    }

    // Runs exactly one statement (a prepared statement cannot hold two) and
    // writes its rows as CSV.
    bool printQuery(const std::string& sql, std::string& error)
    {
        duckdb_prepared_statement prepared = nullptr;
        if (duckdb_prepare(m_con, sql.c_str(), &prepared) != DuckDBSuccess) {
            const char* message = duckdb_prepare_error(prepared);
            error = message ? message : "could not prepare the query";
            duckdb_destroy_prepare(&prepared);
            return false;
        }
        duckdb_result result;
        const bool ok = duckdb_execute_prepared(prepared, &result) == DuckDBSuccess;
        duckdb_destroy_prepare(&prepared);
        if (!ok) {
            const char* message = duckdb_result_error(&result);
            error = message ? message : "the query failed";
            duckdb_destroy_result(&result);
            return false;
        }
        const idx_t columns = duckdb_column_count(&result);
        const idx_t rows = duckdb_row_count(&result);
        if (rows > 0) {
            std::string out;
            for (idx_t c = 0; c < columns; ++c) {
                if (c)
                    out += ',';
                const char* name = duckdb_column_name(&result, c);
                writeField(out, name ? name : "");
            }
            out += '\n';
            for (idx_t r = 0; r < rows; ++r) {
                for (idx_t c = 0; c < columns; ++c) {
                    if (c)
                        out += ',';
                    if (duckdb_value_is_null(&result, c, r))
                        continue;
                    char* value = duckdb_value_varchar(&result, c, r);
                    writeField(out, value ? value : "");
                    duckdb_free(value);
                }
                out += '\n';
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        duckdb_destroy_result(&result);
        return true;
    }

private:
    duckdb_database m_db = nullptr;
    duckdb_connection m_con = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: korvane-duckdb <file> <query>", 2);

    char resolved[PATH_MAX];
    if (!realpath(argv[1], resolved))
        return fail(std::string("cannot open ") + argv[1]);
    const std::string file = resolved;
    const std::string reader = readerFor(lowerExtension(file));
    if (reader.empty())
        return fail("unsupported file type: " + file, 2);

    Database db;
    std::string error;
    if (!db.open(error))
        return fail(error);

    const std::vector<std::string> lockDown = {
        "SET temp_directory=''",
        "SET autoinstall_known_extensions=false",
        "SET autoload_known_extensions=false",
        "SET allowed_paths=[" + quoted(file) + "]",
        "SET enable_external_access=false",
        "SET lock_configuration=true",
    };
    for (const std::string& statement : lockDown)
        if (!db.exec(statement, error))
            return fail("could not lock the database down: " + error);

    if (!db.exec("CREATE VIEW t AS SELECT * FROM " + reader + "(" + quoted(file) + ")", error))
        return fail(error);
    // The line break keeps a trailing "--" comment in the query from hiding
    // the closing parenthesis.
    if (!db.printQuery("SELECT * FROM (" + std::string(argv[2]) + "\n) LIMIT 200", error))
        return fail(error);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
