// What the model is told about each tool, in the order of dispatch.
#include "Model/Engines/InsightTools.h"

#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Engines/SqlQueryTool.h"

namespace {

QJsonObject described(const char* type, const char* description)
{
    return {{"type", QLatin1String(type)}, {"description", QString::fromUtf8(description)}};
}

QJsonObject oneOf(const QStringList& values)
{
    return {{"type", "string"}, {"enum", QJsonArray::fromStringList(values)}};
}

const QJsonObject& folderPath()
{
    static const QJsonObject p = described("string", "absolute indexed folder path");
    return p;
}

} // namespace

std::vector<InsightTools::Spec> InsightTools::specs()
{
    const QJsonObject isoDate = described("string", "optional ISO-8601 date");
    std::vector<Spec> out = {
        {"list_scope",
         "List the files in the current assistant scope. Call this first when unsure what files you are working with.",
         {},
         {}},
        {"search_index",
         "Search the user's whole file index with natural-language keywords plus deterministic type, source, date, "
         "photo-place and size filters. Returns matching files with path, type, size and modified date.",
         {{"query", described("string", "2-6 short keywords")},
          {"limit", described("integer", "max results, default 20")}},
         {"query"}},
        {"search_files",
         "Search indexed files with deterministic structured filters. SQLite, not the model, decides which files "
         "match.",
         {{"keywords", described("string", "optional content/name keywords")},
          {"type_group", described("string", "optional exact group such as PDF or Images")},
          {"source", described("string", "optional absolute folder path")},
          {"modified_after", isoDate},
          {"modified_before", isoDate},
          {"accessed_before", isoDate},
          {"min_bytes", described("integer", "optional minimum file size")},
          {"max_bytes", described("integer", "optional maximum file size")},
          {"probable_duplicates_only", described("boolean", "same-name and same-size candidates only")},
          {"sort", oneOf(AssistantQueryParser::sortNames())},
          {"limit", described("integer", "max results, default 100")}},
         {}},
        {"folder_inventory",
         "Count indexed folders, files, and bytes under a folder.",
         {{"path", folderPath()}},
         {"path"}},
        {"list_folder_children",
         "List immediate indexed child folders, including empty folders. Includes recursive byte and file counts.",
         {{"path", folderPath()}, {"limit", described("integer", "max child folders, default 100")}},
         {"path"}},
        {"folder_breakdown",
         "Rank immediate child folders by bytes, file count, or recent growth.",
         {{"path", folderPath()},
          {"sort", oneOf({"bytes", "count", "recent"})},
          {"limit", described("integer", "max child folders, default 100")}},
         {"path"}},
        {"scoped_files",
         "Return largest, oldest, least-used, or probable duplicate files in a folder.",
         {{"path", folderPath()},
          {"mode", oneOf({"largest", "stale", "duplicates"})},
          {"limit", described("integer", "max files, default 100")}},
         {"path", "mode"}},
        {"type_breakdown",
         "Group files under a folder by type, count, and storage.",
         {{"path", folderPath()}},
         {"path"}},
        {"retrieve_passages",
         "Semantic retrieval: given a question, returns the most relevant text passages from the in-scope files (or "
         "from specific paths). Use for content questions.",
         {{"question", described("string", "what you want to find")},
          {"paths", QJsonObject{{"type", "array"},
                                {"items", QJsonObject{{"type", "string"}}},
                                {"description", "optional: restrict to these file paths"}}}},
         {"question"}},
        {"get_summary",
         QString::fromUtf8("The cached one-line AI summary and entity tags for one file, if it was enriched. Cheap "
                           "\u2014 prefer this before reading a file."),
         {{"path", described("string", "absolute file path")}},
         {"path"}},
        {"read_chunk",
         "Read a window of a file's extracted plain text (PDF/Office/text/OCR). Returns the requested slice plus the "
         "total text length so you can page through large files.",
         {{"path", described("string", "absolute file path")},
          {"offset", described("integer", "character offset, default 0")},
          {"length", described("integer", "characters to read, default 4000, max 12000")}},
         {"path"}},
        {"analyze_folder",
         "Analyze an indexed folder before cleanup: type distribution, stale files, screenshots, installers and "
         "probable duplicates. Read-only.",
         {{"path", described("string", "absolute folder path")}},
         {"path"}},
    };
    if (SqlQueryTool::locate())
        out.push_back({"sql_query",
                       "Run one read-only DuckDB SELECT over a tabular file (CSV, TSV, Parquet, JSON/NDJSON). The file "
                       "is exposed as table `t`. Use this instead of reading big data files \u2014 e.g. SELECT col, "
                       "SUM(x) FROM t GROUP BY 1. Results are capped at 200 rows.",
                       {{"path", described("string", "absolute path of the csv/tsv/parquet/json file")},
                        {"sql", described("string", "a single SELECT (or WITH...SELECT) referencing table t")}},
                       {"path", "sql"}});
    return out;
}

QJsonArray InsightTools::openAISpecs()
{
    QJsonArray out;
    for (const Spec& s : specs()) {
        const QJsonObject parameters{{"type", "object"},
                                     {"properties", s.parameters},
                                     {"required", QJsonArray::fromStringList(s.required)}};
        out.append(QJsonObject{
            {"type", "function"},
            {"function", QJsonObject{{"name", s.name}, {"description", s.description}, {"parameters", parameters}}}});
    }
    return out;
}
