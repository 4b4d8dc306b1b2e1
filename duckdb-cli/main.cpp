// korvane-duckdb: one read-only query over one data file, for the assistant's
// sql_query tool, and the rows of one data file, for the studio's maps.
//
//   korvane-duckdb <file> <query>
//   korvane-duckdb --rows <file> <limit>
//
// <file> may be "/proc/self/fd/N" of a descriptor the caller passed open:
// then that open file is read, whatever its names say by now.
//
// The file is exposed as the view `t`. The first form runs the query as
// `SELECT * FROM (<query>) LIMIT 200` and writes the rows to standard output
// as CSV with a header line (nothing at all when there are no rows). The
// second runs `SELECT * FROM t LIMIT <limit>` and writes the rows as one JSON
// array of objects (numbers and booleans as JSON ones, NULL as null, anything
// else as text). Errors go to standard error with a non-zero exit status.
//
// The query comes from a language model that may have read hostile text, so
// before it runs the database is locked down: no extension is fetched or
// loaded, the only path it may read is the file itself (its real path, never
// a folder: a folder would let links inside it lead elsewhere), no other
// outside access, and no later setting can undo any of that. The order of the
// settings matters: the temporary folder is cleared first because DuckDB
// otherwise adds it to the allowed places.
#include <duckdb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cmath>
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

void writeJsonString(std::string& out, std::string_view value)
{
    out += '"';
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// One cell as JSON: numbers and booleans as such (a number that is not finite
// as null), everything else as its text.
void writeJsonValue(std::string& out, duckdb_result* result, duckdb_type type, idx_t c, idx_t r)
{
    if (duckdb_value_is_null(result, c, r)) {
        out += "null";
        return;
    }
    switch (type) {
    case DUCKDB_TYPE_BOOLEAN:
        out += duckdb_value_boolean(result, c, r) ? "true" : "false";
        return;
    case DUCKDB_TYPE_TINYINT:
    case DUCKDB_TYPE_SMALLINT:
    case DUCKDB_TYPE_INTEGER:
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_UTINYINT:
    case DUCKDB_TYPE_USMALLINT:
    case DUCKDB_TYPE_UINTEGER:
        out += std::to_string(duckdb_value_int64(result, c, r));
        return;
    case DUCKDB_TYPE_FLOAT:
    case DUCKDB_TYPE_DOUBLE:
    case DUCKDB_TYPE_DECIMAL: {
        const double v = duckdb_value_double(result, c, r);
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, written.ptr);
        return;
    }
    default:
        break;
    }
    char* text = duckdb_value_varchar(result, c, r);
    writeJsonString(out, text ? text : "");
    duckdb_free(text);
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
    // writes its rows as CSV, or as JSON.
    bool printQuery(const std::string& sql, std::string& error, bool json = false)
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
        if (json) {
            std::string out = "[";
            for (idx_t r = 0; r < rows; ++r) {
                out += r ? ",{" : "{";
                for (idx_t c = 0; c < columns; ++c) {
                    if (c)
                        out += ',';
                    const char* name = duckdb_column_name(&result, c);
                    writeJsonString(out, name ? name : "");
                    out += ':';
                    writeJsonValue(out, &result, duckdb_column_type(&result, c), c, r);
                }
                out += '}';
            }
            out += "]\n";
            std::fwrite(out.data(), 1, out.size(), stdout);
        } else if (rows > 0) {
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
    const bool rowsMode = argc == 4 && std::string_view(argv[1]) == "--rows";
    if (argc != 3 && !rowsMode)
        return fail("usage: korvane-duckdb <file> <query> | korvane-duckdb --rows <file> <limit>", 2);
    const char* fileArg = rowsMode ? argv[2] : argv[1];
    std::string limit;
    if (rowsMode) {
        limit = argv[3];
        if (limit.empty() || limit.size() > 9 || limit.find_first_not_of("0123456789") != std::string::npos)
            return fail("the row limit must be a whole number", 2);
    }

    // A file handed over open, as "/proc/self/fd/N" of a descriptor this
    // process inherited: it is read through that descriptor, never by a name
    // someone may have changed since it was judged. Its real name only
    // chooses the reader.
    const std::string_view given = fileArg;
    const std::string_view procFd = "/proc/self/fd/";
    std::string file;
    std::string readable;
    if (given.substr(0, procFd.size()) == procFd && given.size() > procFd.size()
        && given.find_first_not_of("0123456789", procFd.size()) == std::string_view::npos) {
        struct stat st {};
        const int fd = std::atoi(fileArg + procFd.size());
        char name[PATH_MAX];
        const ssize_t n = readlink(fileArg, name, sizeof name - 1);
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || n <= 0)
            return fail(std::string("cannot open ") + fileArg);
        name[n] = 0;
        file = name;
        // A file renamed over or removed since it was opened is still the
        // one to read; its old name still tells its kind.
        const std::string_view deleted = " (deleted)";
        if (file.size() > deleted.size() && file.compare(file.size() - deleted.size(), deleted.size(), deleted) == 0)
            file.resize(file.size() - deleted.size());
        readable = fileArg;
    } else {
        char resolved[PATH_MAX];
        if (!realpath(fileArg, resolved))
            return fail(std::string("cannot open ") + fileArg);
        file = resolved;
        readable = file;
    }
    const std::string reader = readerFor(lowerExtension(file));
    if (reader.empty())
        return fail("unsupported file type: " + file, 2);

    // DuckDB reads a path holding *, ? or [ as a pattern, which would name
    // other files (or none). Such a file is handed over as its open
    // descriptor's path, which holds no pattern characters and leads to
    // exactly this file.
    if (readable.find_first_of("*?[]{}") != std::string::npos) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return fail("cannot open " + file);
        readable = "/proc/self/fd/" + std::to_string(fd);
    }

    Database db;
    std::string error;
    if (!db.open(error))
        return fail(error);

    const std::vector<std::string> lockDown = {
        "SET temp_directory=''",
        "SET autoinstall_known_extensions=false",
        "SET autoload_known_extensions=false",
        "SET allowed_paths=[" + quoted(readable) + "]",
        "SET enable_external_access=false",
        "SET lock_configuration=true",
    };
    for (const std::string& statement : lockDown)
        if (!db.exec(statement, error))
            return fail("could not lock the database down: " + error);

    if (!db.exec("CREATE VIEW t AS SELECT * FROM " + reader + "(" + quoted(readable) + ")", error))
        return fail(error);
    if (rowsMode) {
        if (!db.printQuery("SELECT * FROM t LIMIT " + limit, error, true))
            return fail(error);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The line break keeps a trailing "--" comment in the query from hiding
    // the closing parenthesis.
    if (!db.printQuery("SELECT * FROM (" + std::string(argv[2]) + "\n) LIMIT 200", error))
        return fail(error);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
