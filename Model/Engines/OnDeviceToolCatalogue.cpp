/*
 * Holds two fixed tables of tool records and turns them into callable LocalTool objects. One
 * record yields both the schema shown to the model and the check made on each call, which keeps
 * the two in step. A call is checked field by field, its field names are translated to the
 * dispatcher's keys, and the result goes to the caller's dispatch function; a call that fails the
 * check is answered with an explanatory text instead. The tables are constant once built, and each
 * tool owns copies of its record and callbacks.
 */
#include "Model/Engines/OnDeviceToolCatalogue.h"

#include "Model/Engines/ToolArgs.h"

#include <QJsonArray>

namespace OnDeviceToolCatalogue {

namespace {

using Kind = Field::Kind;

// These texts must stay above the field lists: statics of one file are built from top to bottom,
// and kChunkFields copies kFilePath while it is being built.
const QString kIndexedFolder = QStringLiteral("Absolute indexed folder path");
const QString kFilePath = QStringLiteral("Absolute file path");
const QString kWhatToFind = QStringLiteral("What you want to find");
// Shared by the records and the filters in chatTools and studioTools; if the two spellings
// differed, the filter would let the tool through even when it is switched off.
const QString kSqlName = QStringLiteral("sql_query");
const QString kPythonName = QStringLiteral("run_python");

// read_chunk, retrieve_passages and sql_query take the same arguments in
// both sets; only their descriptions and dispatchers differ.
const QList<Field> kChunkFields{{"path", Kind::text, kFilePath},
                                {"offset", Kind::integer, "Character offset, default 0"},
                                {"length", Kind::integer, "Characters to read, up to 12000"}};
const QList<Field> kRetrieveFields{{"question", Kind::text, kWhatToFind}};
const QList<Field> kSqlFields{{"path", Kind::text, "Absolute path of the tabular file"},
                              {"sql", Kind::text, "A single SELECT referencing table t"}};

// The model's field names that the dispatchers know by another key.
QString dispatcherKey(const QString& field)
{
    if (field == QLatin1String("typeGroup"))
        return QStringLiteral("type_group");
    if (field == QLatin1String("specJSON"))
        return QStringLiteral("spec_json");
    // Other fields keep their name, so a new field needs a branch only when its dispatcher key
    // differs.
    return field;
}

// The text is returned as the tool's result, so the model can read which field to correct. A
// read_chunk call without an offset gives: The arguments for read_chunk were invalid: "offset" is
// missing or is not a whole number. Nothing was run.
QString invalidArguments(const QString& tool, const Field& field)
{
    return QStringLiteral("The arguments for %1 were invalid: \"%2\" is missing or is not %3. Nothing was run.")
        .arg(tool, field.name, field.kind == Kind::text ? QStringLiteral("a text") : QStringLiteral("a whole number"));
}

// Goes through the fields in record order and stops at the first bad one, so a refusal names a
// single field. Keys the record does not list are not looked at.
std::optional<Field> firstBadField(const ToolRecord& record, const QJsonObject& generated)
{
    for (const Field& f : record.fields) {
        // Whatever is not text counts as a whole number here, in invalidArguments and in schema; a
        // further kind has to be added in all three.
        const bool ok = f.kind == Kind::text ? ToolArgs::text(generated, f.name).has_value()
                                             : ToolArgs::integer(generated, f.name).has_value();
        if (!ok)
            return f;
    }
    return std::nullopt;
}

// Keeps the record order and asks `offered` once per name. Each tool gets its own copies of the
// callbacks, so the caller's function objects may go away, but anything those capture by reference
// must live as long as the tools.
QList<LocalTool> tools(const QList<ToolRecord>& records, const Dispatch& dispatch, const Activity& onActivity,
                       const std::function<bool(const QString& name)>& offered)
{
    QList<LocalTool> out;
    for (const ToolRecord& r : records) {
        if (offered(r.name))
            out << tool(r, dispatch, onActivity);
    }
    return out;
}

} // namespace

const QList<ToolRecord>& chatRecords()
{
    // Built on the first call, which the language makes thread-safe, and constant afterwards; the
    // reference stays valid until the program exits.
    static const QList<ToolRecord> records{
        {"list_scope", "List the files currently in scope for this conversation.", {}},
        {"search_index",
         "Keyword-search the user's whole file index. Returns matching files with paths and metadata.",
         {{"query", Kind::text, "2-6 short search keywords"}}},
        {"search_files",
         "Deterministic structured search by keywords, type group, and absolute source folder.",
         {{"keywords", Kind::text, "Optional name/content keywords; use an empty string for none"},
          {"typeGroup", Kind::text, "Exact type group or empty string"},
          {"source", Kind::text, "Absolute source folder or empty string"}}},
        {"folder_inventory",
         "Return exact indexed folder count, file count, and bytes under an absolute folder path.",
         {{"path", Kind::text, kIndexedFolder}}},
        {"list_folder_children",
         "List immediate indexed child folders with recursive byte and file counts.",
         {{"path", Kind::text, kIndexedFolder}}},
        {"folder_breakdown",
         "Rank immediate child folders by bytes, file count, or recent growth.",
         {{"path", Kind::text, kIndexedFolder}, {"sort", Kind::text, "Sort mode: bytes, count, or recent"}}},
        {"scoped_files",
         "Return largest, stale, or probable duplicate files within one indexed folder.",
         {{"path", Kind::text, kIndexedFolder}, {"mode", Kind::text, "Mode: largest, stale, or duplicates"}}},
        {"type_breakdown",
         "Group files in an indexed folder by type, count, and storage.",
         {{"path", Kind::text, kIndexedFolder}}},
        {"retrieve_passages",
         "Semantic retrieval: returns the most relevant text passages from the in-scope files for a question.",
         kRetrieveFields},
        {"get_summary",
         "The cached one-line AI summary and tags for one file. Cheap — prefer before reading a file.",
         {{"path", Kind::text, kFilePath}}},
        {"read_chunk",
         "Read a window of a file's extracted plain text; returns the slice and total length for paging.",
         kChunkFields},
        {"analyze_folder",
         "Read-only analysis of an indexed folder: type distribution, stale files, screenshots, installers, and "
         "probable duplicates.",
         {{"path", Kind::text, "Absolute folder path"}}},
        {kSqlName,
         "Run one read-only DuckDB SELECT over a tabular file (csv/tsv/parquet/json), exposed as table t. Use for "
         "big data files instead of reading them.",
         kSqlFields},
    };
    return records;
}

const QList<ToolRecord>& studioRecords()
{
    // A chart or map spec is a single text field here, so the argument check proves only that it
    // is text; malformed JSON inside it still reaches the dispatcher.
    static const QList<ToolRecord> records{
        {"list_sources",
         "List the document's source files with paths, types and whether they're tabular data. Call this first.",
         {}},
        {"read_chunk", "Read a window of a source file's extracted plain text.", kChunkFields},
        {"retrieve_passages",
         "Semantic retrieval over the source files: the most relevant text passages for a question.",
         kRetrieveFields},
        {"render_chart",
         "Render a brand-styled chart figure. Pass ONE JSON object string: "
         "{\"type\":\"bar|line|area|scatter|pie|donut\",\"title\":\"…\",\"x\":[labels],"
         "\"series\":[{\"name\":\"…\",\"values\":[numbers]}]}. Returns the media/ path to place.",
         {{"specJSON", Kind::text, "The chart spec as one JSON object string"}}},
        {"render_map",
         "Render a static map figure from a data file. Pass ONE JSON object string: "
         "{\"data_path\":\"/abs/file.csv\",\"layer\":\"points|heatmap|h3|geojson|arcs\",\"lat_field\":\"…\","
         "\"lng_field\":\"…\",\"value_field\":\"…\"}. Returns the media/ path to place.",
         {{"specJSON", Kind::text, "The map spec as one JSON object string"}}},
        {kSqlName, "Run one read-only DuckDB SELECT over a tabular source file, exposed as table t.", kSqlFields},
        {kPythonName,
         "Run a Python 3 script locally (duckdb, pandas, h3, matplotlib). Data files are in KORVANE_DS_* env vars; "
         "write outputs to the KORVANE_OUT folder.",
         {{"script", Kind::text, "Complete Python 3 script"}}},
    };
    return records;
}

QJsonObject schema(const ToolRecord& record)
{
    QJsonObject properties;
    QJsonArray required;
    for (const Field& f : record.fields) {
        // The model is shown the field's own name, such as typeGroup; dispatcherKey is applied
        // only to what it sends back.
        properties.insert(f.name, QJsonObject{{"type", f.kind == Kind::text ? "string" : "integer"},
                                              {"description", f.guide}});
        required.append(f.name);
    }
    return QJsonObject{{"type", "object"}, {"properties", properties}, {"required", required}};
}

std::optional<QJsonObject> dispatchArguments(const ToolRecord& record, const QJsonObject& generated)
{
    if (firstBadField(record, generated))
        return std::nullopt;
    QJsonObject out;
    // Copying by the record's fields, not by the generated keys, drops extra keys the model may
    // have added.
    for (const Field& f : record.fields) {
        const QJsonValue value = generated.value(f.name);
        // search_files: an empty type group or source means "any", so the
        // dispatcher sees it absent; empty keywords still go through.
        const bool optionalFilter = record.name == QLatin1String("search_files") && f.name != QLatin1String("keywords");
        // For example, empty keywords, an empty typeGroup and source "/a" become empty keywords
        // and source "/a", with no type_group key at all.
        if (optionalFilter && value.toString().isEmpty())
            continue;
        out.insert(dispatcherKey(f.name), value);
    }
    return out;
}

// `dispatch` must hold a function, since it is called without a test; `onActivity` may be empty.
LocalTool tool(const ToolRecord& record, Dispatch dispatch, Activity onActivity)
{
    LocalTool t;
    t.name = record.name;
    t.description = record.description;
    t.parameters = schema(record);
    t.call = [record, dispatch = std::move(dispatch), onActivity = std::move(onActivity)](const QJsonObject& args) {
        if (const std::optional<Field> bad = firstBadField(record, args))
            return invalidArguments(record.name, *bad);
        // The dereference relies on dispatchArguments failing for no other reason than the
        // firstBadField check that has just passed. Should it gain another way to fail, that case
        // must be handled here first.
        const ToolAnswer answer = dispatch(record.name, *dispatchArguments(record, args));
        if (onActivity)
            onActivity(answer.activity);
        return answer.result;
    };
    return t;
}

QList<LocalTool> chatTools(const Dispatch& dispatch, const Activity& onActivity, bool withSql)
{
    // With SQL all thirteen records are offered, without it the first twelve.
    return tools(chatRecords(), dispatch, onActivity, [withSql](const QString& name) { return withSql || name != kSqlName; });
}

QList<LocalTool> studioTools(const Dispatch& dispatch, const Activity& onActivity, bool withSql, bool withPython)
{
    return tools(studioRecords(), dispatch, onActivity, [withSql, withPython](const QString& name) {
        if (name == kSqlName)
            return withSql;
        if (name == kPythonName)
            return withPython;
        // A new studio tool is offered unconditionally unless it gets its own branch above.
        return true;
    });
}

} // namespace OnDeviceToolCatalogue
