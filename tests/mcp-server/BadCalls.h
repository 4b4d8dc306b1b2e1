// Tool calls whose arguments their tool's input schema does not allow, and
// the argument each refusal must name: shared by the stdio tests and the
// bridge's.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

struct BadCall {
    const char* tool;
    QJsonObject arguments;
    const char* named; // the argument the refusal must name
};

// For every tool: a required argument missing, one of the wrong type, one
// the schema does not have.
inline std::vector<BadCall> badCalls()
{
    std::vector<BadCall> calls = {
        {"list_files", {{"limit", "x"}}, "limit"},
        {"list_files", {{"offset", 1.5}}, "offset"},
        {"list_files", {{"bogus", 1}}, "bogus"},
        {"list_tags", {{"bogus", true}}, "bogus"},
        {"traverse_package", {{"path", ""}}, "path"},
    };
    struct Required {
        const char* tool;
        const char* argument;
    };
    for (const Required& r : {Required{"search_files", "query"}, Required{"semantic_search", "query"},
                              Required{"get_metadata", "path"}, Required{"get_summary", "path"},
                              Required{"traverse_package", "path"}, Required{"read_file_content", "path"},
                              Required{"retrieve_passages", "query"}, Required{"search_library", "query"},
                              Required{"ask_korvane", "question"}}) {
        calls.push_back({r.tool, {}, r.argument});
        calls.push_back({r.tool, {{r.argument, 5}}, r.argument});
        calls.push_back({r.tool, {{r.argument, "/d/a.txt"}, {"extra", "x"}}, "extra"});
    }
    return calls;
}

inline QByteArray callLine(int id, const BadCall& c)
{
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"method", "tools/call"},
                                     {"params", QJsonObject{{"name", c.tool}, {"arguments", c.arguments}}}})
               .toJson(QJsonDocument::Compact)
        + "\n";
}

