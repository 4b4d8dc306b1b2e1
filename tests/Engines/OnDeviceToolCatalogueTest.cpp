// The tools the on-device model may call: their names, order, descriptions
// and schemas as the model sees them, and what reaches the dispatchers when
// the model calls them.
#include "Model/Engines/OnDeviceToolCatalogue.h"
#include "tests/support/Names.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace Catalogue = OnDeviceToolCatalogue;

namespace {

const LocalTool& named(const QList<LocalTool>& tools, const QString& name)
{
    for (const LocalTool& t : tools) {
        if (t.name == name)
            return t;
    }
    throw std::runtime_error("no tool " + name.toStdString());
}

struct Recorder {
    QList<QPair<QString, QJsonObject>> calls;
    QStringList activity;
    QString label;

    Catalogue::Dispatch dispatch()
    {
        return [this](const QString& name, const QJsonObject& args) {
            calls.append({name, args});
            return ToolAnswer{label + " result of " + name, label + " activity of " + name};
        };
    }
    Catalogue::Activity onActivity()
    {
        return [this](const QString& line) { activity << line; };
    }
};

} // namespace

TEST(OnDeviceToolCatalogueTest, ChatAndStudioSetsInOrder)
{
    const QStringList chat{"list_scope",        "search_index",     "search_files", "folder_inventory",
                           "list_folder_children", "folder_breakdown", "scoped_files", "type_breakdown",
                           "retrieve_passages", "get_summary",      "read_chunk",   "analyze_folder"};
    EXPECT_EQ(namesOf(Catalogue::chatTools({}, {}, false)), chat);
    EXPECT_EQ(namesOf(Catalogue::chatTools({}, {}, true)), chat + QStringList{"sql_query"});

    const QStringList studio{"list_sources", "read_chunk", "retrieve_passages", "render_chart", "render_map"};
    struct Case {
        bool sql, python;
        QStringList extra;
    };
    for (const Case& c : QList<Case>{{false, false, {}},
                                     {true, false, {"sql_query"}},
                                     {false, true, {"run_python"}},
                                     {true, true, {"sql_query", "run_python"}}})
        EXPECT_EQ(namesOf(Catalogue::studioTools({}, {}, c.sql, c.python)), studio + c.extra);
}

TEST(OnDeviceToolCatalogueTest, DescriptionsAndGuidesAsTheModelReadsThem)
{
    const auto chat = Catalogue::chatTools({}, {}, true);
    const auto studio = Catalogue::studioTools({}, {}, true, true);
    EXPECT_EQ(named(chat, "get_summary").description,
              "The cached one-line AI summary and tags for one file. Cheap — prefer before reading a file.");
    EXPECT_EQ(named(chat, "sql_query").description,
              "Run one read-only DuckDB SELECT over a tabular file (csv/tsv/parquet/json), exposed as table t. Use "
              "for big data files instead of reading them.");
    EXPECT_EQ(named(studio, "sql_query").description,
              "Run one read-only DuckDB SELECT over a tabular source file, exposed as table t.");
    EXPECT_EQ(named(studio, "render_chart").description,
              "Render a brand-styled chart figure. Pass ONE JSON object string: "
              "{\"type\":\"bar|line|area|scatter|pie|donut\",\"title\":\"…\",\"x\":[labels],\"series\":[{\"name\":"
              "\"…\",\"values\":[numbers]}]}. Returns the media/ path to place.");
    EXPECT_EQ(named(studio, "render_map").description,
              "Render a static map figure from a data file. Pass ONE JSON object string: "
              "{\"data_path\":\"/abs/file.csv\",\"layer\":\"points|heatmap|h3|geojson|arcs\",\"lat_field\":\"…\","
              "\"lng_field\":\"…\",\"value_field\":\"…\"}. Returns the media/ path to place.");
    EXPECT_EQ(named(studio, "run_python").description,
              "Run a Python 3 script locally (duckdb, pandas, h3, matplotlib). Data files are in KORVANE_DS_* env "
              "vars; write outputs to the KORVANE_OUT folder.");

    const auto guide = [](const LocalTool& t, const QString& field) {
        return t.parameters["properties"][field]["description"].toString();
    };
    EXPECT_EQ(guide(named(chat, "search_files"), "keywords"),
              "Optional name/content keywords; use an empty string for none");
    EXPECT_EQ(guide(named(chat, "folder_breakdown"), "sort"), "Sort mode: bytes, count, or recent");
    EXPECT_EQ(guide(named(chat, "scoped_files"), "path"), "Absolute indexed folder path");
    EXPECT_EQ(guide(named(studio, "render_map"), "specJSON"), "The map spec as one JSON object string");
    // The same names in both sets take the same arguments.
    for (const char* shared : {"read_chunk", "retrieve_passages", "sql_query"})
        EXPECT_EQ(named(chat, shared).parameters, named(studio, shared).parameters) << shared;
}

TEST(OnDeviceToolCatalogueTest, SchemasListFieldsWithTypesGuidesAndOrder)
{
    const auto chat = Catalogue::chatTools({}, {}, false);
    EXPECT_EQ(QJsonDocument(named(chat, "read_chunk").parameters).toJson(QJsonDocument::Compact),
              R"({"properties":{"length":{"description":"Characters to read, up to 12000","type":"integer"},)"
              R"("offset":{"description":"Character offset, default 0","type":"integer"},)"
              R"("path":{"description":"Absolute file path","type":"string"}},)"
              R"("required":["path","offset","length"],"type":"object"})");
    EXPECT_EQ(QJsonDocument(named(chat, "list_scope").parameters).toJson(QJsonDocument::Compact),
              R"({"properties":{},"required":[],"type":"object"})");
    EXPECT_EQ(named(chat, "search_files").parameters["required"].toArray(),
              (QJsonArray{"keywords", "typeGroup", "source"}));
}

TEST(OnDeviceToolCatalogueTest, ArgumentsReachTheDispatcherUnderItsKeysUnchanged)
{
    struct Case {
        QString tool;
        QJsonObject generated;
        QJsonObject dispatched;
    };
    const QList<Case> cases{
        {"list_scope", {{"anything", 1}}, {}},
        {"search_files", {{"keywords", ""}, {"typeGroup", ""}, {"source", ""}}, {{"keywords", ""}}},
        {"search_files", {{"keywords", ""}, {"typeGroup", "Documents"}, {"source", ""}},
         {{"keywords", ""}, {"type_group", "Documents"}}},
        {"search_files", {{"keywords", "tax"}, {"typeGroup", "PDF"}, {"source", "/home/u/Docs"}},
         {{"keywords", "tax"}, {"type_group", "PDF"}, {"source", "/home/u/Docs"}}},
        {"read_chunk", {{"path", " /a.txt "}, {"offset", -5}, {"length", 50000}},
         {{"path", " /a.txt "}, {"offset", -5}, {"length", 50000}}},
        {"folder_breakdown", {{"path", "/d"}, {"sort", "sideways"}}, {{"path", "/d"}, {"sort", "sideways"}}},
        {"sql_query", {{"path", "/t.csv"}, {"sql", "select 1"}, {"extra", true}}, {{"path", "/t.csv"}, {"sql", "select 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        Recorder chat;
        const auto tools = Catalogue::chatTools(chat.dispatch(), chat.onActivity(), true);
        EXPECT_EQ(named(tools, c.tool).call(c.generated), " result of " + c.tool);
        ASSERT_EQ(chat.calls.size(), 1);
        EXPECT_EQ(chat.calls[0].first, c.tool);
        EXPECT_EQ(chat.calls[0].second, c.dispatched);
        EXPECT_EQ(chat.activity, QStringList{" activity of " + c.tool});
    }

    Recorder studio;
    studio.label = "studio";
    const auto tools = Catalogue::studioTools(studio.dispatch(), studio.onActivity(), true, true);
    EXPECT_EQ(named(tools, "render_map").call({{"specJSON", "{}"}}), "studio result of render_map");
    EXPECT_EQ(named(tools, "list_sources").call({}), "studio result of list_sources");
    EXPECT_EQ(named(tools, "read_chunk").call({{"path", "/a"}, {"offset", 0}, {"length", 10}}),
              "studio result of read_chunk");
    ASSERT_EQ(studio.calls.size(), 3);
    EXPECT_EQ(studio.calls[0].second, (QJsonObject{{"spec_json", "{}"}}));
    EXPECT_EQ(studio.calls[1].second, QJsonObject{});
    EXPECT_EQ(studio.activity, (QStringList{"studio activity of render_map", "studio activity of list_sources",
                                            "studio activity of read_chunk"}));
}

TEST(OnDeviceToolCatalogueTest, MissingOrMistypedArgumentsDispatchNothing)
{
    const QList<QPair<QString, QJsonObject>> cases{
        {"read_chunk", {{"path", "/a.txt"}, {"offset", 0}}},                   // no length
        {"read_chunk", {{"path", "/a.txt"}, {"offset", "0"}, {"length", 10}}}, // text offset
        {"read_chunk", {{"path", "/a.txt"}, {"offset", 1.5}, {"length", 10}}}, // fraction
        {"folder_inventory", {{"path", 42}}},
        {"search_files", {{"keywords", "tax"}, {"typeGroup", "PDF"}}}, // no source
        {"search_index", {}},
    };
    for (const auto& [tool, generated] : cases) {
        SCOPED_TRACE(QJsonDocument(generated).toJson(QJsonDocument::Compact).toStdString());
        Recorder chat;
        const auto tools = Catalogue::chatTools(chat.dispatch(), chat.onActivity(), false);
        const QString output = named(tools, tool).call(generated);
        EXPECT_TRUE(output.startsWith("The arguments for " + tool + " were invalid:")) << output.toStdString();
        EXPECT_TRUE(chat.calls.isEmpty());
        EXPECT_TRUE(chat.activity.isEmpty());
        const auto record = std::find_if(Catalogue::chatRecords().begin(), Catalogue::chatRecords().end(),
                                         [&](const auto& r) { return r.name == tool; });
        EXPECT_EQ(Catalogue::dispatchArguments(*record, generated), std::nullopt);
    }
}
