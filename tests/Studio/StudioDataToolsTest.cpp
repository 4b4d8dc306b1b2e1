// run_python in the real sandboxed environment, the row loader over the real
// korvane-duckdb, and which data files the tools may open at all.
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "tests/support/SandboxedPython.h"
#include "tests/Studio/StudioToolsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <unistd.h>

namespace {

QString rowsCsv(int n)
{
    QString text = "city,lat,lng\n";
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("c%1,%2,%3\n").arg(i).arg(40 + (i % 100) / 100.0).arg(-70 - (i % 50) / 100.0);
    return text;
}

} // namespace

using StudioDataTools = StudioToolsFixture;

TEST_F(StudioDataTools, RunPythonNeedsAScriptAndAProjectFolder)
{
    setContext({});
    EXPECT_EQ(run("run_python", {{"script", "  \n\t \n"}}),
              (ToolAnswer {"run_python needs a script.", "Empty python script"}));
    setContext({}, false);
    EXPECT_EQ(run("run_python", {{"script", "print(1)"}}),
              (ToolAnswer {"No project folder to write outputs into.", "Python without a project"}));
}

TEST_F(StudioDataTools, LoadsRowsThroughTheLockedDownCommand)
{
    if (!SqlQueryTool::locate())
        GTEST_SKIP() << "korvane-duckdb is not built (scripts/setup.sh installs DuckDB)";
    const QString dir = home.root() + "/data";
    writeFile(dir + "/O'Hare flights.csv", "code,lat,lng,ok\nORD,41.97,-87.9,true\nMDW,41.78,-87.75,false\n");
    // Pattern characters in a name: DuckDB must not read x[1].csv as x1.csv.
    writeFile(dir + "/x[1].csv", "a\n1\n");
    writeFile(dir + "/x1.csv", "a\n2\n");
    writeFile(dir + "/all*.csv", "a\n3\n");
    writeFile(dir + "/allx.csv", "a\n4\n");
    writeFile(dir + "/big.csv", rowsCsv(30000).toUtf8());
    writeFile(dir + "/lines.ndjson", "{\"v\":1}\n{\"v\":null}\n");
    writeFile(dir + "/places.geojson", "{\"type\":\"FeatureCollection\",\"features\":[]}");
    writeFile(dir + "/book.xlsx", "PK");
    writeFile(dir + "/empty.csv", "a,b\n");
    writeFile(home.home() + "/.ssh/known.csv", "host\nexample\n");
    QFile::link(home.home() + "/.ssh/known.csv", dir + "/innocent.csv");

    const std::optional<QList<QJsonObject>> flights = StudioTools::loadRows(dir + "/O'Hare flights.csv");
    ASSERT_TRUE(flights.has_value());
    ASSERT_EQ(flights->size(), 2);
    EXPECT_EQ(flights->at(0), (QJsonObject {{"code", "ORD"}, {"lat", 41.97}, {"lng", -87.9}, {"ok", true}}));

    struct Case {
        const char* name;
        std::optional<int> rows;
        std::optional<QJsonValue> first;
    };
    const std::vector<Case> cases {
        {"x[1].csv", 1, QJsonValue(1)},
        {"all*.csv", 1, QJsonValue(3)},
        {"big.csv", StudioTools::kMaxRows, {}},
        {"lines.ndjson", 2, QJsonValue(1)},
        {"empty.csv", 0, {}},
        {"places.geojson", std::nullopt, {}}, // tabular to the listing, but no row reader
        {"book.xlsx", std::nullopt, {}},
        {"missing.csv", std::nullopt, {}},
        {"innocent.csv", std::nullopt, {}}, // a link into ~/.ssh
    };
    for (const Case& c : cases) {
        const std::optional<QList<QJsonObject>> rows = StudioTools::loadRows(dir + "/" + c.name);
        ASSERT_EQ(rows.has_value(), c.rows.has_value()) << c.name;
        if (!rows)
            continue;
        EXPECT_EQ(rows->size(), *c.rows) << c.name;
        if (c.first)
            EXPECT_EQ(rows->first().value(rows->first().keys().first()), *c.first) << c.name;
    }
}

TEST_F(StudioDataTools, NeverFetchesTheH3ExtensionAndGivesThePlainRows)
{
    if (!SqlQueryTool::locate())
        GTEST_SKIP() << "korvane-duckdb is not built (scripts/setup.sh installs DuckDB)";
    const QString csv = home.root() + "/data/cells.csv";
    writeFile(csv, "cell,v\n8828308281fffff,3\n");
    const std::optional<QList<QJsonObject>> rows = StudioTools::loadRows(csv, "ce\"ll");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->first(), (QJsonObject {{"cell", "8828308281fffff"}, {"v", 3}}));
    EXPECT_FALSE(QFileInfo::exists(home.home() + "/.duckdb")) << "no extension was installed";

    // The command itself refuses to install or load an extension, whatever
    // it is asked.
    QProcess duck;
    duck.setWorkingDirectory(home.root());
    duck.start(*SqlQueryTool::locate(), {csv, "SELECT 1 FROM t; INSTALL h3 FROM community; LOAD h3"});
    ASSERT_TRUE(duck.waitForFinished(60000));
    EXPECT_NE(duck.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.home() + "/.duckdb"));
}

TEST_F(StudioDataTools, OpensOnlySourcesArtifactsAndReadableIndexedFiles)
{
    if (!SqlQueryTool::locate())
        GTEST_SKIP() << "korvane-duckdb is not built (scripts/setup.sh installs DuckDB)";
    // Header-only files: a file the tools may open ends at "no rows", before
    // any rendering.
    const QString csv = "city,lat,lng\n";
    const ScannedFile source = file(home.root() + "/elsewhere/source.csv", csv.toUtf8());
    const ScannedFile indexedInScope = indexed(docs() + "/indexed.csv", csv.toUtf8());
    const ScannedFile stranger = file(home.root() + "/elsewhere/stranger.csv", csv.toUtf8());
    const ScannedFile secret = file(home.home() + "/.ssh/hosts.csv", csv.toUtf8());
    writeFile(media() + "/extract.csv", csv.toUtf8());
    QDir().mkpath(media());
    QFile::link(stranger.path, media() + "/link-out.csv");
    // Second names (hard links): of the secret, chosen as a source; of a file
    // elsewhere, chosen as a source by itself; in the media folder and in a
    // chosen source folder.
    const auto hardLink = [](const QString& target, const QString& link) {
        EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
            << link.toStdString();
    };
    const auto record = [](const QString& path) {
        ScannedFile f;
        f.id = -1;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        return f;
    };
    hardLink(secret.path, home.root() + "/elsewhere/hosts-copy.csv");
    const ScannedFile secretCopy = record(home.root() + "/elsewhere/hosts-copy.csv");
    hardLink(stranger.path, home.root() + "/elsewhere/stranger-copy.csv");
    const ScannedFile strangerCopy = record(home.root() + "/elsewhere/stranger-copy.csv");
    hardLink(stranger.path, media() + "/stranger-in-media.csv");
    hardLink(stranger.path, docs() + "/stranger-in-docs.csv");
    ScannedFile inDocs = record(docs() + "/stranger-in-docs.csv");
    inDocs.id = 0;
    store.indexSingle(inDocs);

    struct Case {
        QString path;
        bool opens;
    };
    const std::vector<Case> cases {
        {source.path, true},
        {indexedInScope.path, true},
        {media() + "/extract.csv", true},
        {stranger.path, false},
        {secret.path, false},               // even as a source of the document
        {media() + "/link-out.csv", false}, // a link out of the artifacts folder
        {media() + "/../media/extract.csv", true},
        {"relative/extract.csv", false},
        {secretCopy.path, false},                    // the secret under another name
        {strangerCopy.path, true},                   // a source chosen by itself
        {media() + "/stranger-in-media.csv", false}, // a second name in the artifacts folder
        {docs() + "/stranger-in-docs.csv", false},   // a second name in a chosen source folder
    };
    StudioTools::Context ctx;
    ctx.sources = {source, secret, secretCopy, strangerCopy};
    ctx.mediaDir = media();
    tools->setContext(ctx);
    for (const Case& c : cases) {
        const ToolAnswer a = run("render_map", {{"data_path", c.path}, {"layer", "points"}});
        if (c.opens)
            EXPECT_EQ(a, (ToolAnswer {"The data file has no rows.", "Map data empty"})) << c.path.toStdString();
        else
            EXPECT_EQ(a, (ToolAnswer {"Data file not found: " + c.path, "Map data missing"})) << c.path.toStdString();
    }
}

// The real environment, made once for the suite, with scripts in bubblewrap.
class StudioPythonTool : public SandboxedPython::Suite<StudioToolsFixture> {
protected:
    void SetUp() override
    {
        SandboxedPython::Suite<StudioToolsFixture>::SetUp();
        if (IsSkipped())
            return;
        services.python = [] { return PythonRuntime({venv(), {"/usr/bin/python3"}}); };
        services.pythonTimeoutSeconds = 60;
        makeTools();
    }
};

TEST_F(StudioPythonTool, WritesFiguresAndTablesAndRegistersOnlyTheImages)
{
    const ScannedFile sales = file(docs() + "/sales.csv", "month,sales\nJan,3\nFeb,5\nMar,4\n");
    const ScannedFile brief = file(docs() + "/brief.pdf", "%PDF-1.4");
    const ScannedFile hidden = file(home.home() + "/.ssh/keys.csv", "k\n1\n");
    setContext({sales, brief, hidden});
    const QString script = R"(import os, sys
import pandas as pd
import matplotlib.pyplot as plt
print(sorted(k for k in os.environ if k.startswith('KORVANE_DS_')))
df = pd.read_csv(os.environ['KORVANE_DS_SALES'])
ax = df.plot(x='month', y='sales', kind='bar')
ax.figure.savefig('chart-a.png')
ax.figure.savefig(os.path.join(os.environ['KORVANE_OUT'], 'chart-b.PNG'), format='png')
plt.close(ax.figure)
df.to_csv('summary.csv', index=False)
)";
    const ToolAnswer a = run("run_python", {{"script", script}});
    EXPECT_EQ(a.result, "OK (exit 0)\n--- output ---\n['KORVANE_DS_SALES']\n\nFILES WRITTEN to " + media()
                            + ":\nmedia/chart-a.png\nmedia/chart-b.PNG\nmedia/summary.csv")
        << a.result.toStdString();
    EXPECT_EQ(a.activity, "Ran Python — 3 files written");
    EXPECT_EQ(tools->artifacts(), (QStringList {"media/chart-a.png", "media/chart-b.PNG"}));
    EXPECT_TRUE(QFileInfo(media() + "/summary.csv").isFile());

    // A quiet script that writes nothing.
    EXPECT_EQ(run("run_python", {{"script", "x = 1\n"}}), (ToolAnswer {"OK (exit 0)", "Ran Python — ok"}));
    // A failing one: its code, its output, and the tool does not retry.
    const ToolAnswer failed = run("run_python", {{"script", "import sys\nprint('half')\nsys.exit(3)\n"}});
    EXPECT_EQ(failed, (ToolAnswer {"FAILED (exit 3)\n--- output ---\nhalf\n", "Python script failed (exit 3)"}));
}

// A script sees a dataset as the read gate opened it: a hard link to the
// private key chosen as a source is the key and is not among the datasets,
// and a source that is a link now is not followed.
TEST_F(StudioPythonTool, DatasetsAreTheJudgedFilesNeverASecondNameOfAKey)
{
    const ScannedFile sales = file(docs() + "/sales.csv", "month,sales\nJan,3\n");
    const QString key = home.home() + "/.ssh/id_ed25519";
    ASSERT_TRUE(writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjE\n"));
    ASSERT_EQ(::link(QFile::encodeName(key).constData(), QFile::encodeName(docs() + "/keys.csv").constData()), 0);
    ScannedFile keys = sales;
    keys.path = docs() + "/keys.csv";
    keys.name = "keys.csv";
    ASSERT_TRUE(QFile::link(key, docs() + "/linked.csv"));
    ScannedFile linked = sales;
    linked.path = docs() + "/linked.csv";
    linked.name = "linked.csv";
    setContext({sales, keys, linked});
    const QString script = R"(import os
names = sorted(k for k in os.environ if k.startswith('KORVANE_DS_'))
print(names)
for k in names:
    print(open(os.environ[k]).read(), end='')
)";
    const ToolAnswer a = run("run_python", {{"script", script}});
    EXPECT_FALSE(a.result.contains("PRIVATE KEY")) << a.result.toStdString();
    EXPECT_EQ(a.result, "OK (exit 0)\n--- output ---\n['KORVANE_DS_SALES']\nmonth,sales\nJan,3\n")
        << a.result.toStdString();
}

// Every tool the studio's engine is offered, asked about every kind of file
// (a source, a hard link to the private key chosen as a source, a file
// outside the sources, the key itself, a link out of the source folder),
// with the reader the app gives it: nothing of the key or the outside file
// reaches an answer. A tool missing from the table makes it fail.
TEST_F(StudioPythonTool, NoToolAnswersWithTheKeyOrAFileOutsideTheSources)
{
    services.reader.extractText = [](const QString& path, const QString& ext) {
        return ToolAccess::readGranted(path, ext, [](const QString& opened, const QString&) -> std::optional<QString> {
            QFile f(opened);
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return QString::fromUtf8(f.readAll());
        });
    };
    makeTools();
    const ScannedFile sales = indexed(docs() + "/sales.csv", "city,lat,lng\n");
    const QString key = home.home() + "/.ssh/id_ed25519";
    ASSERT_TRUE(writeFile(key, "k\nPRIVATEKEYMARKER\n"));
    const QString outside = home.home() + "/Private/diary.csv";
    ASSERT_TRUE(writeFile(outside, "k\nUNSHAREDMARKER\n"));
    ASSERT_EQ(::link(QFile::encodeName(key).constData(), QFile::encodeName(docs() + "/keys.csv").constData()), 0);
    ASSERT_TRUE(QFile::link(outside, docs() + "/diary-link.csv"));
    ScannedFile keys = sales;
    keys.path = docs() + "/keys.csv";
    keys.name = "keys.csv";
    store.indexSingle(keys);
    store.indexSingle(file(outside, "k\nUNSHAREDMARKER\n"));
    for (const QString& p : {docs() + "/keys.csv", outside})
        store.saveAnalysis(p, p.endsWith("keys.csv") ? "PRIVATEKEYMARKER summary" : "UNSHAREDMARKER summary",
                           {"UNSHAREDMARKER"}, "text");
    setContext({sales, keys});
    const QStringList paths = {sales.path, docs() + "/keys.csv", docs() + "/diary-link.csv", outside, key};

    QJsonArray pathArgs;
    for (const QString& p : paths)
        pathArgs.append(QJsonObject{{"path", p},
                                    {"data_path", p},
                                    {"layer", "points"},
                                    {"sql", "select * from t"},
                                    {"question", "what is in it"},
                                    {"paths", QJsonArray{p}}});
    QString script = "import os, glob\nfor k in sorted(os.environ):\n    if k.startswith('KORVANE_DS_'):\n"
                     "        print(open(os.environ[k]).read())\n";
    for (const QString& p : paths)
        script += "try:\n    print(open('" + p + "').read())\nexcept Exception as e:\n    print('refused')\n";
    const std::map<QString, QJsonArray> table = {
        {"list_sources", {QJsonObject{}}},
        {"read_chunk", pathArgs},
        {"retrieve_passages", pathArgs},
        {"get_summary", pathArgs},
        {"list_artifacts", {QJsonObject{}}},
        {"search_projects", {QJsonObject{{"query", "diary"}}}},
        {"sql_query", pathArgs},
        {"run_python", {QJsonObject{{"script", script}}}},
        {"render_chart", {QJsonObject{{"type", "bar"}}}},
        {"render_map", pathArgs},
    };
    // Every tool that can be offered: all that the offer may find.
    StudioTools::setOfferForTests(StudioTools::Offer{true, true, true});
    QSet<QString> offered;
    for (const InsightTools::Spec& spec : StudioTools::specs())
        offered.insert(spec.name);
    StudioTools::setOfferForTests(std::nullopt);
    QSet<QString> tabled;
    for (const auto& [name, _] : table)
        tabled.insert(name);
    ASSERT_EQ(tabled, offered) << "a studio tool is missing from this table, or the table names one that is gone";

    bool ranPython = false;
    for (const auto& [name, argsList] : table) {
        for (const QJsonValue& args : argsList) {
            const ToolAnswer a = run(name, args.toObject());
            for (const char* word : {"PRIVATEKEYMARKER", "UNSHAREDMARKER"})
                EXPECT_FALSE(a.result.contains(word))
                    << name.toStdString() << " " << QJsonDocument(args.toObject()).toJson().toStdString() << " gave "
                    << word << ": " << a.result.left(300).toStdString();
            ranPython = ranPython || (name == "run_python" && a.result.startsWith("OK (exit 0)"));
        }
    }
    EXPECT_TRUE(ranPython);
}
