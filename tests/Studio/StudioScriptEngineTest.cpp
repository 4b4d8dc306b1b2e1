// The script engine end to end: the model is a scripted endpoint on 127.0.0.1,
// the scripts run in a real private environment inside its sandbox.
#include "Model/Studio/StudioScriptEngine.h"
#include "tests/Engines/FakeChatServer.h"
#include "tests/support/SandboxedPython.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace StudioScriptEngine;

namespace {

// A test queues the model's replies on the local server, runs the engine with options(), and then
// checks three traces: the progress lines, the requests the server received, and the files left in
// the media folder. Scripts really run, through runner(), and the model's side is made up by
// replyWith() or a raw answer.
struct StudioScriptEngineRun : SandboxedPython::Suite<> {
    TempHome home;
    PinnedLocale locale;
    FakeChatServer server;
    // Built from home, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString media = home.root() + "/project/media";
    // Held by run()'s callback while it appends a line. The tests read the lines without it, once
    // run() has returned.
    QMutex linesLock;
    QStringList lines;
    // Counts calls of the runScript that options() hands out. Runs made directly through runner()
    // are not counted.
    int scriptRuns = 0;

    // Captures the environment's folder by value and builds a new PythonRuntime on each call, so
    // the returned function depends on no fixture object and can be copied freely.
    static RunScript runner()
    {
        const QString folder = venv();
        return [folder](const QString& script, const QList<PythonRuntime::Dataset>& datasets, const QString& outDir,
                        double timeout, const std::function<void(const QString&)>& onLine) {
            return PythonRuntime({folder, {"/usr/bin/python3"}}).runScript(script, datasets, outDir, timeout, onLine);
        };
    }
    Options options()
    {
        Options o;
        const RunScript real = runner();
        // The wrapper captures the fixture to count the runs, so the options must not outlive the
        // test.
        o.runScript = [this, real](const QString& script, const QList<PythonRuntime::Dataset>& datasets,
                                   const QString& outDir, double timeout,
                                   const std::function<void(const QString&)>& onLine) {
            ++scriptRuns;
            return real(script, datasets, outDir, timeout, onLine);
        };
        // A given list keeps the run from asking the environment for its packages. Otherwise that
        // question would be a script run of its own, and the system message would depend on what
        // is installed.
        o.packages = knownPackages();
        // The catalog's columns are the catalog's tests' business.
        o.catalog.duckdb = QString();
        o.scriptTimeoutSeconds = 60;
        return o;
    }
    Request request(QList<ScannedFile> sources)
    {
        Request r;
        r.request = "Revenue by region";
        r.sources = std::move(sources);
        r.outDir = media;
        r.config = {server.base(), "test-model", "sk-test"};
        return r;
    }
    // The folder is a parameter so that two files can share a name and still be different files.
    ScannedFile source(const QString& name, const QByteArray& bytes, const QString& folder = "data")
    {
        const QString path = home.root() + '/' + folder + '/' + name;
        writeFile(path, bytes);
        ScannedFile f;
        f.name = name;
        f.path = path;
        f.ext = QFileInfo(name).suffix();
        f.size = bytes.size();
        return f;
    }
    // These are 34 bytes, the size the expected schema text states.
    ScannedFile sales() { return source("sales.csv", "region,revenue\nNorth,120\nSouth,80\n"); }
    // Each call queues one answer, and each request of the run takes the next one. All replies
    // must therefore be queued before the run starts, in the order of the attempts.
    void replyWith(const QString& script)
    {
        server.push(FakeChatServer::reply({{"role", "assistant"}, {"content", "```python\n" + script + "\n```"}}));
    }
    Result run(const Request& r, const Options& o)
    {
        // The full name is needed, because the member of the same name hides the engine's function
        // here.
        return StudioScriptEngine::run(
            r,
            [this](const QString& line) {
                QMutexLocker lock(&linesLock);
                lines << line;
            },
            o);
    }
    // The messages of the model request at `index`, as (role, content).
    QList<std::pair<QString, QString>> messages(int index) const
    {
        // The index must be below the number of requests received, so tests check the count first
        // wherever the run may have asked less often.
        QList<std::pair<QString, QString>> out;
        for (const QJsonValue& m : server.requests().at(index).json().value("messages").toArray())
            out << std::pair{m.toObject().value("role").toString(), m.toObject().value("content").toString()};
        return out;
    }
    // Hidden files are listed too, so a leftover dot file would show up in the comparisons. The
    // names come sorted.
    QStringList mediaFiles() const { return QDir(media).entryList(QDir::Files | QDir::Hidden); }
};

// The two spaces after STEP: and the tab at the end are there on purpose: the progress line shows
// the text trimmed, while the output sent back to the model keeps both. The KeyError line lacks
// the STEP: mark, so it appears in no progress line.
const QString kFailing = "import sys\nprint('STEP:  loading the sales\\t')\nprint('KeyError: revenue_total')\n"
                         "sys.exit(1)\n";

} // namespace

// A map and a PDF are not data files for the catalog. The run then ends before its first progress
// line, so nobody sees a pipeline start and give up.
TEST_F(StudioScriptEngineRun, NoDataFileMeansNoAttemptAndNoLine)
{
    Request r = request({source("regions.geojson", "{}"), source("notes.pdf", "%PDF")});
    const Result result = run(r, options());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.attempts, 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(server.count(), 0);
    EXPECT_EQ(scriptRuns, 0);
}

TEST_F(StudioScriptEngineRun, ThreeFailingScriptsEndTheRun)
{
    // The comment at the end makes the three scripts differ, so a retry can be shown to carry the
    // latest script and not the first.
    for (int i = 0; i < 3; ++i)
        replyWith(kFailing + QString("# attempt %1\n").arg(i + 1));
    Request r = request({sales(), source("notes.pdf", "%PDF")});
    // The plan and the colours belong to the first message. The retry messages checked below are
    // built without them.
    r.plan = {"Totals by region"};
    r.brandColors = {"#112233"};
    const Result result = run(r, options());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.attempts, 3);
    EXPECT_TRUE(result.summary.isEmpty());
    EXPECT_TRUE(result.figures.isEmpty());
    // Each failure gets its own line, and a rewriting line follows only while an attempt is left,
    // so the list ends with the third failure.
    EXPECT_EQ(lines, (QStringList{"Reading the data schemas\u2026",
                                  "Writing the analysis script\u2026",
                                  "Running the analysis pipeline\u2026",
                                  "Pipeline: loading the sales",
                                  "Pipeline failed (attempt 1 of 3) \u2014 exit 1",
                                  "Rewriting the script (attempt 2 of 3)\u2026",
                                  "Running the analysis pipeline\u2026",
                                  "Pipeline: loading the sales",
                                  "Pipeline failed (attempt 2 of 3) \u2014 exit 1",
                                  "Rewriting the script (attempt 3 of 3)\u2026",
                                  "Running the analysis pipeline\u2026",
                                  "Pipeline: loading the sales",
                                  "Pipeline failed (attempt 3 of 3) \u2014 exit 1"}));

    ASSERT_EQ(server.count(), 3);
    // There is no columns line, because options() leaves the catalog without a describing command.
    const QString schema = "AVAILABLE DATA FILES:\n\n- env KORVANE_DS_SALES\n  name: sales.csv \u00b7 34 bytes\n"
                           "\n(Non-tabular sources \u2014 the writing stage reads these itself: notes.pdf)\n";
    const auto first = messages(0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], std::pair(QString("system"), systemMessage()));
    EXPECT_EQ(first[1], std::pair(QString("user"), codegenMessage(r.request, schema, r.plan, r.brandColors)));
    // Every retry is a fresh conversation about the latest script only.
    for (int i = 1; i < 3; ++i) {
        const auto retry = messages(i);
        ASSERT_EQ(retry.size(), 2);
        EXPECT_EQ(retry[0], first[0]);
        EXPECT_EQ(retry[1].first, "user");
        // Request i carries the script of attempt i, so request 1 quotes the one marked attempt 1.
        // The script was cut out of its fence and trimmed, and has lost its last newline, while
        // the output goes back as it was printed.
        EXPECT_EQ(retry[1].second,
                  retryMessage(r.request, schema, "The script exited with code 1.",
                               "STEP:  loading the sales\t\nKeyError: revenue_total\n",
                               (kFailing + QString("# attempt %1\n").arg(i)).trimmed()));
    }
}

TEST_F(StudioScriptEngineRun, AnEmptyOutputIsAFailureAndTheNextAttemptSucceeds)
{
    // The folder's own files are not the run's outputs.
    writeFile(media + "/old.csv", "kept\n");
    // The script exits with code 0 but leaves totals.csv at zero bytes. An empty file does not
    // count as output, so this attempt fails with no output files.
    replyWith("import os\nout = os.environ['KORVANE_OUT']\nopen(os.path.join(out, 'totals.csv'), 'w').close()\n"
              "print('done')\n");
    // The second script writes one real table, one figure and another empty file. It also copies
    // the contents of both data files into the table, which shows that each variable leads to its
    // own file.
    replyWith(R"(import os
import matplotlib.pyplot as plt
out = os.environ['KORVANE_OUT']
first = open(os.environ['KORVANE_DS_DATA']).read().strip()
second = open(os.environ['KORVANE_DS_DATA_2']).read().strip()
print('STEP: rendering')
plt.bar(['a', 'b'], [1, 2])
plt.savefig(os.path.join(out, 'chart.png'), dpi=50)
open(os.path.join(out, 'summary.csv'), 'w').write('which,value\n' + first + '\n' + second + '\n')
open(os.path.join(out, 'blank.csv'), 'w').close()
print('North revenue: 120')
)");
    // Two files of one name, in different folders.
    Request r = request({source("data.csv", "one", "2024"), source("data.csv", "two", "2025")});
    // Both files are called data.csv, so the variables are KORVANE_DS_DATA for the first and
    // KORVANE_DS_DATA_2 for the second.
    const Result result = run(r, options());

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(result.figures, QStringList{"media/chart.png"});
    // The findings are the script's output with the STEP: lines left in. After them come the
    // figures and the text of the small table. Neither blank.csv nor old.csv, which was there
    // before the run, is mentioned.
    EXPECT_EQ(result.summary, QString("COMPUTED FINDINGS (from the analysis pipeline's output):\n"
                              "STEP: rendering\nNorth revenue: 120\n\n"
                              "\nFIGURES rendered by the pipeline \u2014 place them in the document:\n"
                              "- media/chart.png\n"
                              "\nTABLE media/summary.csv:\nwhich,value\none\ntwo\n\n"));
    // The counts in the last line leave out the empty file and the older one: one table and one
    // figure remain out of four files.
    EXPECT_EQ(lines, (QStringList{"Reading the data schemas\u2026", "Writing the analysis script\u2026",
                                  "Running the analysis pipeline\u2026",
                                  "Pipeline failed (attempt 1 of 3) \u2014 no output files",
                                  "Rewriting the script (attempt 2 of 3)\u2026", "Running the analysis pipeline\u2026",
                                  "Pipeline: rendering", "Pipeline finished \u2014 1 table, 1 figure"}));
    // A clean exit without output needs its own reason in the retry, since there is no exit code
    // to blame. The script's output, here just done, still goes along.
    EXPECT_TRUE(messages(1)[1].second.contains(
        "WHAT WENT WRONG:\nThe script exited cleanly but wrote no non-empty output files into KORVANE_OUT.\n\n"
        "SCRIPT OUTPUT / ERROR (last lines):\ndone\n\n"));
    EXPECT_TRUE(messages(0)[1].second.contains("- env KORVANE_DS_DATA\n  name: data.csv")
                && messages(0)[1].second.contains("- env KORVANE_DS_DATA_2\n  name: data.csv"));
    // The empty files are gone, the first attempt's and the second's alike.
    EXPECT_EQ(mediaFiles(), (QStringList{"chart.png", "old.csv", "summary.csv"}));
}

TEST_F(StudioScriptEngineRun, OnlySmallCsvTablesAmongTheFirstFourAreInlined)
{
    // Five tables and one figure. d.csv has 4 bytes of header and 1200 rows of 4 bytes, 4804 in
    // all, which is enough to count as large. The capital suffix of f.SVG still makes it a figure.
    replyWith(R"(import os
out = os.environ['KORVANE_OUT']
def put(name, text):
    open(os.path.join(out, name), 'w').write(text)
put('a.json', '{"x": 1}')
put('b.csv', 'k,v\nb,1\n')
put('c.txt', 'plain')
put('d.csv', 'k,v\n' + 'd,2\n' * 1200)
put('e.csv', 'k,v\ne,3\n')
put('f.SVG', '<svg xmlns="http://www.w3.org/2000/svg"/>')
print('five tables')
)");
    const Result result = run(request({sales()}), options());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(result.figures, QStringList{"media/f.SVG"});
    // The first four tables are a.json, b.csv, c.txt and d.csv. The two CSV files among them get a
    // section, b.csv with its text and d.csv with a note in place of it. e.csv is small enough but
    // comes fifth, so it is left out.
    EXPECT_EQ(result.summary, QString("COMPUTED FINDINGS (from the analysis pipeline's output):\nfive tables\n\n"
                              "\nFIGURES rendered by the pipeline \u2014 place them in the document:\n- media/f.SVG\n"
                              "\nTABLE media/b.csv:\nk,v\nb,1\n\n"
                              "\nTABLE media/d.csv (large \u2014 key numbers are in the findings above)\n"));
    // This line counts every table, including those that the summary does not show.
    EXPECT_EQ(lines.last(), "Pipeline finished \u2014 5 tables, 1 figure");
}

TEST_F(StudioScriptEngineRun, WithoutAUsableReplyTheRunFallsBack)
{
    // The closing line tells two situations apart: the endpoint failed and sent no reply, or a
    // reply came but held no script worth running.
    const struct {
        const char* name;
        FakeChatServer::Answer answer;
        QString line;
    } cases[] = {
        {"endpoint error", FakeChatServer::Answer{500, R"({"error":{"message":"overloaded"}})"},
         "The model didn't return a script \u2014 falling back"},
        // 40 characters once cut out of its block.
        {"script too short", FakeChatServer::reply({{"content", "```python\nprint('0123456789012345678901234567890')\n```"}}),
         "No usable script in the reply \u2014 falling back"},
        {"nothing at all", FakeChatServer::reply({{"content", ""}}), "No usable script in the reply \u2014 falling back"},
    };
    for (const auto& c : cases) {
        // The fixture is shared by all the cases, so the lines of the case before must go first.
        lines.clear();
        server.push(c.answer);
        const Result result = run(request({sales()}), options());
        EXPECT_FALSE(result.ok) << c.name;
        // The attempt counts as soon as the model is asked, even though no script ran.
        EXPECT_EQ(result.attempts, 1) << c.name;
        EXPECT_EQ(lines, (QStringList{"Reading the data schemas\u2026", "Writing the analysis script\u2026", c.line}))
            << c.name;
    }
    EXPECT_EQ(scriptRuns, 0);

    // A rewrite the endpoint fails to send ends the run at that attempt.
    lines.clear();
    // The first attempt gets a script that fails, and the request for its rewrite gets the error.
    // Two attempts are counted although one script ran.
    replyWith(kFailing);
    server.push(FakeChatServer::Answer{500, R"({"error":{"message":"overloaded"}})"});
    const Result result = run(request({sales()}), options());
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{"Pipeline failed (attempt 1 of 3) \u2014 exit 1",
                           "Rewriting the script (attempt 2 of 3)\u2026",
                           "The model didn't return a script \u2014 falling back"}));
}

TEST_F(StudioScriptEngineRun, AStoppedRunEndsWithoutALine)
{
    // Stopped before the model is asked.
    Options stopped = options();
    stopped.cancel = CloudLLM::makeCancel();
    // The flag is set before the run starts. The line about the schemas still appears, so the run
    // looks at the flag after that line and before it asks the model.
    stopped.cancel->store(true);
    Result result = run(request({sales()}), stopped);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(lines, QStringList{"Reading the data schemas\u2026"});
    EXPECT_EQ(server.count(), 0);

    // Stopped while the script runs: the failed script is not reported.
    lines.clear();
    replyWith(kFailing);
    Options o = options();
    o.cancel = CloudLLM::makeCancel();
    // A copy of the function is needed, because o.runScript is replaced next; calling it through o
    // would make the new function call itself.
    const RunScript real = o.runScript;
    o.runScript = [&](const QString& s, const QList<PythonRuntime::Dataset>& d, const QString& out, double t,
                      const std::function<void(const QString&)>& onLine) {
        // The flag goes up before the script starts, and the script still runs to its failing end.
        // Its STEP: line is passed on after the stop, but neither the failure line nor a request
        // for a rewrite follows.
        o.cancel->store(true);
        return real(s, d, out, t, onLine);
    };
    result = run(request({sales()}), o);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(lines.last(), "Pipeline: loading the sales");
    EXPECT_EQ(server.count(), 1);
}

TEST_F(StudioScriptEngineRun, TheInstructionNamesWhatTheEnvironmentImports)
{
    // This runs a real script in the environment, with the media folder as its output folder.
    const QStringList found = availablePackages(runner(), media);
    for (const char* name : {"pandas", "matplotlib", "openpyxl"})
        EXPECT_TRUE(found.contains(name)) << name;
    // The known packages with the missing ones removed must equal the answer. This fixes the order
    // as well as the names, and the order matters because the list is written into the system
    // message.
    QStringList inOrder = knownPackages();
    inOrder.removeIf([&](const QString& p) { return !found.contains(p); });
    EXPECT_EQ(found, inOrder);
    // Asking for the packages must leave nothing in the folder, where it could be taken for a
    // result.
    EXPECT_TRUE(mediaFiles().isEmpty());

    // An environment that cannot be asked is described as a whole.
    const RunScript notReady = [](auto&&...) {
        // A run that could not start says nothing about single packages, so the whole known list
        // is the answer.
        return PythonRuntime::RunResult{-1, PythonRuntime::notReadyMessage, {}};
    };
    EXPECT_EQ(availablePackages(notReady, media), knownPackages());

    // Without a list given, the run asks the environment.
    server.push(FakeChatServer::Answer{500, "{}"});
    Options o = options();
    // With no list set, the run has to find the packages itself. The error reply ends it after one
    // request, which is enough to read the system message.
    o.packages.reset();
    run(request({sales()}), o);
    ASSERT_EQ(server.count(), 1);
    EXPECT_EQ(messages(0)[0].second, systemMessage(found));
}

TEST_F(StudioScriptEngineRun, StartedFromTheUiThreadItReportsThere)
{
    replyWith("import os\nprint('STEP: one')\nprint('STEP: two')\n"
              "open(os.path.join(os.environ['KORVANE_OUT'], 't.csv'), 'w').write('a\\n1\\n')\n");
    QObject context;
    QStringList seen;
    std::optional<Result> finished;
    // Set with |= in both callbacks, so a single call on a wrong thread stays visible to the end.
    bool offThread = false;
    // start() returns while the run is still going, and its callbacks hold references to the
    // locals above. Those must live until the finished callback has come, which the wait below
    // sees to. No lock is needed for them, as the callbacks are expected on this very thread.
    start(&context, request({sales()}), options(),
          [&](const QString& line) {
              offThread |= QThread::currentThread() != context.thread();
              seen << line;
          },
          [&](const Result& r) {
              offThread |= QThread::currentThread() != context.thread();
              finished = r;
          });
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }, 120000));
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(finished->ok);
    // All the lines have arrived by the time the result does. The last one uses the singular for
    // one table and the plural for no figures.
    EXPECT_EQ(seen, (QStringList{"Reading the data schemas\u2026", "Writing the analysis script\u2026",
                                 "Running the analysis pipeline\u2026", "Pipeline: one", "Pipeline: two",
                                 "Pipeline finished \u2014 1 table, 0 figures"}));
}
