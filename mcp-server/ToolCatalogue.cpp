#include "mcp-server/ToolCatalogue.h"

#include "mcp-server/Markers.h"
#include "Platform/MCPRevisions.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <initializer_list>

namespace ToolCatalogue {

namespace {

struct Arg {
    const char* name;
    const char* type;
    QString description; // empty: the schema has no description
};

// The tools whose answer is a JSON object, given as structuredContent too.
const QStringList& objectAnswers()
{
    static const QStringList names = {
        QStringLiteral("list_files"),       QStringLiteral("search_files"),     QStringLiteral("semantic_search"),
        QStringLiteral("get_metadata"),     QStringLiteral("traverse_package"), QStringLiteral("retrieve_passages"),
        QStringLiteral("search_library"),   QStringLiteral("ask_korvane"),
    };
    return names;
}

QString titleOf(const QString& name)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("list_files"), QStringLiteral("List shared files")},
        {QStringLiteral("search_files"), QStringLiteral("Search shared files by name")},
        {QStringLiteral("semantic_search"), QStringLiteral("Search shared files by meaning")},
        {QStringLiteral("get_metadata"), QStringLiteral("File details")},
        {QStringLiteral("get_summary"), QStringLiteral("File summary")},
        {QStringLiteral("list_tags"), QStringLiteral("List tags")},
        {QStringLiteral("traverse_package"), QStringLiteral("List a folder's shared files")},
        {QStringLiteral("read_file_content"), QStringLiteral("Read a shared file")},
        {QStringLiteral("retrieve_passages"), QStringLiteral("Find passages")},
        {QStringLiteral("search_library"), QStringLiteral("Search the whole library")},
        {QStringLiteral("ask_korvane"), QStringLiteral("Ask Korvane")},
    };
    return titles.value(name);
}

QJsonObject tool(const QString& name, const QString& description, std::initializer_list<Arg> args,
                 const char* required = nullptr)
{
    QJsonObject properties;
    for (const Arg& a : args) {
        QJsonObject schema{{QStringLiteral("type"), QLatin1String(a.type)}};
        if (!a.description.isEmpty())
            schema.insert(QStringLiteral("description"), a.description);
        // An empty path names no file.
        if (QLatin1String(a.name) == QLatin1String("path"))
            schema.insert(QStringLiteral("minLength"), 1);
        properties.insert(QLatin1String(a.name), schema);
    }
    QJsonObject inputSchema{{QStringLiteral("type"), QStringLiteral("object")},
                            {QStringLiteral("properties"), properties},
                            {QStringLiteral("additionalProperties"), false}};
    if (required)
        inputSchema.insert(QStringLiteral("required"), QJsonArray{QLatin1String(required)});
    QJsonObject t{{QStringLiteral("name"), name},
                  {QStringLiteral("title"), titleOf(name)},
                  {QStringLiteral("description"), description},
                  {QStringLiteral("inputSchema"), inputSchema},
                  // Every tool only reads, the same call gives the same answer
                  // while nothing changes, and nothing outside this computer is
                  // reached.
                  {QStringLiteral("annotations"),
                   QJsonObject{{QStringLiteral("title"), titleOf(name)},
                               {QStringLiteral("readOnlyHint"), true},
                               {QStringLiteral("destructiveHint"), false},
                               {QStringLiteral("idempotentHint"), true},
                               {QStringLiteral("openWorldHint"), false}}}};
    if (objectAnswers().contains(name))
        t.insert(QStringLiteral("outputSchema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}});
    return t;
}

} // namespace

const QJsonArray& baseTools()
{
    static const QJsonArray tools = {
        tool(QStringLiteral("list_files"),
             QStringLiteral("List the nominated files this server can see, paginated. Use offset to page through "
                            "the full set."),
             {{"offset", "integer", QStringLiteral("start index (default 0)")},
              {"limit", "integer", QStringLiteral("page size (default 200, max 1000)")}}),
        tool(QStringLiteral("search_files"),
             QStringLiteral("Search nominated files by name substring. Returns metadata only."),
             {{"query", "string", QStringLiteral("substring to match in file names")},
              {"limit", "integer", QStringLiteral("max results (default 50, max 500)")}},
             "query"),
        tool(QStringLiteral("semantic_search"),
             QStringLiteral("Find nominated files by meaning using on-device sentence embeddings."),
             {{"query", "string", {}}, {"limit", "integer", {}}}, "query"),
        tool(QStringLiteral("get_metadata"),
             QStringLiteral("Get metadata (and summary if analysed) for one nominated file by path."),
             {{"path", "string", {}}}, "path"),
        tool(QStringLiteral("get_summary"),
             QStringLiteral("Get the on-device AI summary for one nominated file by path."), {{"path", "string", {}}},
             "path"),
        tool(QStringLiteral("list_tags"), QStringLiteral("List entity tags across nominated files."), {}),
        tool(QStringLiteral("traverse_package"),
             QStringLiteral("List nominated files under a folder or package path."), {{"path", "string", {}}},
             "path"),
        tool(QStringLiteral("read_file_content"),
             QStringLiteral("Read the text of a nominated file (on-device extraction: Poppler for PDFs, Tesseract "
                            "OCR for images, UTF-8 for text). GATED to nominated files; sensitive paths always "
                            "denied."),
             {{"path", "string", {}}}, "path"),
        tool(QStringLiteral("retrieve_passages"),
             QStringLiteral("RAG retrieval: return the most relevant PASSAGES (not whole files) for a query, using "
                            "on-device passage embeddings. Each hit is {path, ord, text, similarity} — a short "
                            "excerpt with a citation (path + passage index). Far cheaper than reading whole files "
                            "and gives precise, quotable context. Scoped to nominated files whose content you're "
                            "allowed to read."),
             {{"query", "string", {}}, {"limit", "integer", QStringLiteral("passages to return (default 8, max 50)")}},
             "query"),
    };
    return tools;
}

const QJsonArray& libraryTools()
{
    static const QJsonArray tools = {
        tool(QStringLiteral("search_library"),
             QStringLiteral("Search the user's ENTIRE indexed library (not just nominated files) by name, tag, or "
                            "on-device summary. Returns metadata + summaries only — NOT file content. Each result "
                            "includes `nominated`: if false, ask the user to nominate it before reading its "
                            "content."),
             {{"query", "string", {}}, {"limit", "integer", QStringLiteral("max results (default 30, max 200)")}},
             "query"),
        tool(QStringLiteral("ask_korvane"),
             QStringLiteral("Retrieve the most relevant on-device summaries from across the user's WHOLE library to "
                            "answer a natural-language question. Returns ranked {path, summary, similarity, "
                            "nominated} for you to synthesize an answer with citations. Grounding is "
                            "summaries/metadata only — to quote file content, ask the user to nominate the cited "
                            "files, then use read_file_content."),
             {{"question", "string", {}},
              {"limit", "integer", QStringLiteral("passages to retrieve (default 8, max 30)")}},
             "question"),
    };
    return tools;
}

QJsonArray forRevision(const QJsonArray& tools, const QString& revision)
{
    QJsonArray out;
    for (const QJsonValue& v : tools) {
        QJsonObject t = v.toObject();
        if (!MCPRevisions::hasTitles(revision)) {
            t.remove(QStringLiteral("title"));
            QJsonObject annotations = t.value(QStringLiteral("annotations")).toObject();
            annotations.remove(QStringLiteral("title"));
            t.insert(QStringLiteral("annotations"), annotations);
        }
        if (!MCPRevisions::hasToolAnnotations(revision))
            t.remove(QStringLiteral("annotations"));
        if (!MCPRevisions::hasStructuredResults(revision))
            t.remove(QStringLiteral("outputSchema"));
        out.append(t);
    }
    return out;
}

std::optional<QJsonObject> find(const QString& name)
{
    // The library tools too when they are not offered: a client that kept an
    // older list is told by the tool itself that whole-library access is off.
    QJsonArray all = baseTools();
    for (const QJsonValue& v : libraryTools())
        all.append(v);
    for (const QJsonValue& v : all) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    }
    return std::nullopt;
}

QJsonArray currentTools()
{
    QJsonArray tools = baseTools();
    if (LibraryGate::libraryOn()) {
        for (const auto& t : libraryTools())
            tools.append(t);
    }
    return tools;
}

} // namespace ToolCatalogue
