// The studio tool set as a whole: which tools it offers and how it describes
// them, how it dispatches a call, how it names the files tools write, and
// that the reading tools work within the document's sources.
#include "Model/Studio/ChartRenderer.h"
#include "Model/Studio/MapRenderer.h"
#include "tests/Studio/StudioToolsFixture.h"

#include <QJsonArray>

namespace {

QStringList names(const std::vector<InsightTools::Spec>& specs)
{
    QStringList out;
    for (const InsightTools::Spec& s : specs)
        out << s.name;
    return out;
}

const InsightTools::Spec* find(const std::vector<InsightTools::Spec>& specs, const QString& name)
{
    for (const InsightTools::Spec& s : specs)
        if (s.name == name)
            return &s;
    return nullptr;
}

QStringList enumOf(const InsightTools::Spec& spec, const QString& param)
{
    QStringList out;
    for (const QJsonValue& v : spec.parameters.value(param).toObject().value("enum").toArray())
        out << v.toString();
    return out;
}

} // namespace

using StudioToolSet = StudioToolsFixture;

TEST_F(StudioToolSet, OffersTheSevenToolsAndTheOptionalOnesOnlyWhenTheirProgramsAreThere)
{
    const QStringList always {"list_sources",   "read_chunk",      "retrieve_passages", "get_summary",
                              "list_artifacts", "search_projects", "render_chart"};
    struct Case {
        StudioTools::Offer offer;
        QStringList extra;
    };
    const std::vector<Case> cases {
        {{false, false, false}, {}},
        {{true, false, false}, {"render_map"}},
        {{false, true, false}, {"sql_query"}},
        {{false, false, true}, {"run_python"}},
        {{true, true, true}, {"render_map", "sql_query", "run_python"}},
    };
    for (const Case& c : cases) {
        StudioTools::setOfferForTests(c.offer);
        EXPECT_EQ(names(StudioTools::specs()), always + c.extra);
        EXPECT_EQ(StudioTools::openAISpecs().size(), always.size() + c.extra.size());
    }
}

TEST_F(StudioToolSet, DescribesItsToolsExactlyWithEnumerationsBuiltAtTheCall)
{
    StudioTools::setOfferForTests(StudioTools::Offer {true, true, true});
    const std::vector<InsightTools::Spec> specs = StudioTools::specs();

    const InsightTools::Spec* map = find(specs, "render_map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->description.toUtf8().size(), 1173);
    EXPECT_EQ(map->description.size(), 1145);
    EXPECT_TRUE(map->description.contains("a single-hue ramp like Oceanic, Emerald, Inferno, or \"brand\"; "));
    EXPECT_TRUE(map->description.contains("• basemap: \"dark\" by default — light only on white/pale pages.\n"));
    EXPECT_EQ(map->required, (QStringList {"data_path", "layer"}));
    EXPECT_EQ(enumOf(*map, "layer"), (QStringList {"arcs", "geojson", "h3", "heatmap", "points"}));
    EXPECT_EQ(enumOf(*map, "ramp"),
              (QStringList {"brand", "viridis", "magma", "plasma", "turbo"} + MapRenderer::gradientNames()));
    EXPECT_EQ(enumOf(*map, "scale"), (QStringList {"linear", "quantile", "quantize"}));
    EXPECT_EQ(map->parameters.size(), 25);

    const InsightTools::Spec* chart = find(specs, "render_chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(enumOf(*chart, "type"), (QStringList {"area", "bar", "donut", "line", "pie", "scatter"}));
    EXPECT_EQ(chart->required, (QStringList {"type", "x", "series"}));
    const QJsonObject series = chart->parameters.value("series").toObject().value("items").toObject();
    EXPECT_EQ(series.value("required").toArray(), QJsonArray {"values"});
    EXPECT_EQ(series.value("properties").toObject().value("values").toObject().value("items").toObject().value("type"),
              "number");

    const InsightTools::Spec* search = find(specs, "search_projects");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->description.contains("past document (\"find my airport report from last month\"). Returns"));
    EXPECT_EQ(find(specs, "run_python")->description.left(60),
              "Run a Python script in the local analysis environment (duckd");

    // The function-calling form: a tool without parameters has empty maps.
    const QJsonArray openAI = StudioTools::openAISpecs();
    const QJsonObject first = openAI.first().toObject();
    EXPECT_EQ(first.value("type"), "function");
    const QJsonObject function = first.value("function").toObject();
    EXPECT_EQ(function.value("name"), "list_sources");
    const QJsonObject params = function.value("parameters").toObject();
    EXPECT_EQ(params.value("type"), "object");
    EXPECT_TRUE(params.value("properties").isObject() && params.value("properties").toObject().isEmpty());
    EXPECT_TRUE(params.value("required").isArray() && params.value("required").toArray().isEmpty());
    const QJsonObject chunk = openAI.at(1).toObject().value("function").toObject();
    EXPECT_EQ(chunk.value("parameters").toObject().value("required").toArray(), QJsonArray {"path"});
    EXPECT_EQ(chunk.value("parameters").toObject().value("properties").toObject().value("length").toObject(),
              (QJsonObject {{"type", "integer"}, {"description", "characters to read, default 4000, max 12000"}}));
}

TEST_F(StudioToolSet, DispatchesByExactNameAndTakesDefaultsForBadArguments)
{
    setContext({}, false);
    struct Case {
        const char* name;
        QJsonObject args;
        QString result;
        QString activity;
    };
    const std::vector<Case> cases {
        {"List_Sources", {}, "Unknown tool 'List_Sources'.", "Unknown tool List_Sources"},
        {"", {}, "Unknown tool ''.", "Unknown tool "},
        {"list_sources", {{"anything", 1}}, "No source files are picked for this document.", "Listed sources (none)"},
        {"list_artifacts", {}, "No project folder yet.", "No artifacts folder"},
        // A query or script of the wrong kind reads as empty.
        {"search_projects", {{"query", QJsonArray {"report"}}}, "Give search_projects a few words to match.",
         "Empty project search"},
        {"run_python", {{"script", 42}}, "run_python needs a script.", "Empty python script"},
        // The chart type defaults to bar, which needs labels.
        {"render_chart", {{"type", 7}, {"series", QJsonArray {QJsonObject {{"values", QJsonArray {1, 2}}}}}},
         "render_chart needs `x` labels and at least one series of numbers.", "Chart spec incomplete"},
        {"render_map", {{"layer", true}, {"data_path", 3}}, "Data file not found: ", "Map data missing"},
        {"retrieve_passages", {{"question", 5}}, "retrieve_passages needs a question.", "Empty retrieval"},
    };
    for (const Case& c : cases) {
        const ToolAnswer a = run(c.name, c.args);
        EXPECT_EQ(a.result, c.result) << c.name;
        EXPECT_EQ(a.activity, c.activity) << c.name;
    }
}

TEST_F(StudioToolSet, RunsAToolThatIsNotOfferedAndReportsItsOwnFailure)
{
    // No Python environment in this home: run_python is not offered, yet runs.
    StudioTools::setOfferForTests(std::nullopt);
    EXPECT_FALSE(names(StudioTools::specs()).contains("run_python"));
    setContext({});
    const ToolAnswer a = run("run_python", {{"script", "print(1)"}});
    EXPECT_EQ(a.result, "FAILED (exit -1)\n--- output ---\n" + PythonRuntime::notReadyMessage);
    EXPECT_EQ(a.activity, "Python script failed (exit -1)");
    EXPECT_TRUE(tools->artifacts().isEmpty());
}

TEST_F(StudioToolSet, NamesArtifactsByTheSmallestFreeNumber)
{
    const QString dir = media();
    EXPECT_EQ(StudioTools::nextArtifactName("chart", "svg", dir), "chart-1.svg") << "a missing folder counts as empty";
    writeFile(dir + "/chart-1.svg", "<svg/>");
    writeFile(dir + "/chart-3.svg", "<svg/>");
    writeFile(dir + "/map-1.json", "{}");
    QDir().mkpath(dir + "/map-2.png");
    EXPECT_EQ(StudioTools::nextArtifactName("chart", "svg", dir), "chart-2.svg");
    EXPECT_EQ(StudioTools::nextArtifactName("map", "png", dir), "map-1.png") << "a recipe does not take its image's name";
    writeFile(dir + "/map-1.png", "png");
    EXPECT_EQ(StudioTools::nextArtifactName("map", "png", dir), "map-3.png") << "a folder takes a name too";
    QFile::remove(dir + "/chart-1.svg");
    EXPECT_EQ(StudioTools::nextArtifactName("chart", "svg", dir), "chart-1.svg");
}

TEST_F(StudioToolSet, TheReadingToolsWorkWithinTheDocumentsSources)
{
    std::vector<ScannedFile> sources;
    for (const char* n : {"alpha.txt", "beta.txt", "gamma.txt"})
        sources.push_back(indexed(docs() + "/" + n, "Quarterly figures for the northern region."));
    const ScannedFile other = indexed(docs() + "/delta.txt", "Quarterly figures again.");

    EXPECT_EQ(run("retrieve_passages", {{"question", "zebra crossings"}}).result, "No files available to retrieve from.");
    // Every file holds the words; only the document's three are searched.
    setContext(sources);
    const ToolAnswer found = run("retrieve_passages", {{"question", "quarterly figures"}});
    for (const char* n : {"alpha.txt", "beta.txt", "gamma.txt"})
        EXPECT_TRUE(found.result.contains(QStringLiteral("[%1]").arg(n))) << n << "\n" << found.result.toStdString();
    EXPECT_FALSE(found.result.contains("delta.txt")) << found.result.toStdString();

    // read_chunk takes the path the model gives, within the reader's rule:
    // an indexed file in a chosen source yes, a key in ~/.ssh never.
    EXPECT_TRUE(run("read_chunk", {{"path", other.path}}).result.startsWith("TEXT of delta.txt [chars 0..<"));
    const QString key = home.home() + "/.ssh/id_ed25519";
    writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----");
    const ToolAnswer refused = run("read_chunk", {{"path", key}});
    EXPECT_FALSE(refused.result.contains("BEGIN OPENSSH")) << refused.result.toStdString();
    EXPECT_TRUE(refused.result.contains("not accessible")) << refused.result.toStdString();
}

TEST_F(StudioToolSet, KeepsTheArtifactListUntilItsOwnerEmptiesIt)
{
    tools->setArtifacts({"media/a.png"});
    setContext({});
    EXPECT_EQ(tools->artifacts(), QStringList {"media/a.png"}) << "a new context leaves the list alone";
    tools->setArtifacts({});
    EXPECT_TRUE(tools->artifacts().isEmpty());
}
