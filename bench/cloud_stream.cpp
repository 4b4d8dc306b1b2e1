// The cloud engine's streamed answer against an OpenAI-compatible endpoint on
// loopback, beside curl reading the same stream: time to the first piece and
// to the end, median of several runs. Report only: the gap between the two is
// the client's own overhead (network thread, line reading, JSON of each line).
//
//   bench_cloud_stream [pieces [runs]]   (default 2000 pieces, 15 runs)
#include "Model/Engines/CloudLLM.h"
#include "tests/Engines/FakeChatServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The vector is taken by value, so sorting leaves the caller's samples in run order. Fifteen runs
// give v[7], the eighth smallest; an even count gives the upper of the two middle values, so {1,
// 2, 3, 4} yields 3. With no samples the result is 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Builds one event per piece, each data line followed by an empty one because a blank line ends a
// server-sent event. The "content" key appears once per piece, which is what lets curl() count
// pieces by counting that key.
FakeChatServer::Answer answer(int pieces)
{
    QList<QByteArray> lines;
    for (int i = 0; i < pieces; ++i)
        lines << R"(data: {"id":"c","object":"chat.completion.chunk","choices":[{"index":0,"delta":{"content":"word )"
                     + QByteArray::number(i) + R"("}}]})" << "";
    lines << "data: [DONE]";
    return FakeChatServer::events(lines);
}

// Times are milliseconds since the run's clock started. In curl(), a first of 0 also means that no
// piece has been seen yet.
struct Run {
    double first = 0, total = 0;
    int pieces = 0;
};

// The answer is queued before the request goes out. A stream error is printed, but the run is
// still returned and its times enter the medians.
Run client(FakeChatServer& server, int pieces)
{
    server.push(answer(pieces));
    const CloudLLM::Config config{server.base(), "bench", "sk-bench"};
    QElapsedTimer clock;
    Run run;
    clock.start();
    const auto ended = CloudLLM::stream(config, {{"user", "hi", {}}}, {}, [&](const QString&) {
        if (run.pieces++ == 0)
            run.first = clock.nsecsElapsed() / 1e6;
    });
    run.total = clock.nsecsElapsed() / 1e6;
    if (ended)
        std::fprintf(stderr, "stream failed: %s\n", qPrintable(ended->message));
    return run;
}

Run curl(FakeChatServer& server, int pieces, const QString& program)
{
    server.push(answer(pieces));
    QProcess p;
    const QByteArray body = R"({"model":"bench","messages":[{"role":"user","content":"hi"}],"stream":true})";
    Run run;
    QElapsedTimer clock;
    QEventLoop loop;
    // QProcess reports output through signals, so the local event loop has to run for this handler
    // to be called. One read may hold several events: three of them add 3 to pieces, while first
    // is set once.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QByteArray bytes = p.readAllStandardOutput();
        if (run.first == 0 && bytes.contains("\"content\""))
            run.first = clock.nsecsElapsed() / 1e6;
        run.pieces += bytes.count("\"content\"");
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Started before the process, so both times include launching curl.
    clock.start();
    // -N turns off curl's output buffering; with buffering, first would show when a buffer was
    // flushed, not when a piece arrived.
    p.start(program, {"-sN", "-X", "POST", server.base() + "/chat/completions", "-H", "Authorization: Bearer sk-bench",
                      "-H", "Content-Type: application/json", "--data-binary", QString::fromUtf8(body)});
    loop.exec();
    run.total = clock.nsecsElapsed() / 1e6;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pieces = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    FakeChatServer server;
    const QString program = QStandardPaths::findExecutable("curl");

    client(server, 10); // warm-up: the network thread and its first connection
    std::vector<double> cFirst, cTotal, kFirst, kTotal;
    int clientPieces = 0, curlPieces = 0;
    // Both clients run in every round, so a change in machine load during the benchmark falls on
    // both.
    for (int i = 0; i < runs; ++i) {
        const Run c = client(server, pieces);
        cFirst.push_back(c.first);
        cTotal.push_back(c.total);
        // Overwritten each round, so the printed count is the last run's.
        clientPieces = c.pieces;
        if (!program.isEmpty()) {
            const Run k = curl(server, pieces, program);
            kFirst.push_back(k.first);
            kTotal.push_back(k.total);
            curlPieces = k.pieces;
        }
    }
    std::printf("machine: %s, %d cores\n", qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount());
    std::printf("stream of %d pieces, median of %d runs\n", pieces, runs);
    std::printf("  CloudLLM::stream  first piece %7.2f ms   end %7.2f ms   (%d pieces)\n", median(cFirst),
                median(cTotal), clientPieces);
    if (program.isEmpty())
        std::printf("  curl not found: no comparison\n");
    else
        std::printf("  curl -N           first piece %7.2f ms   end %7.2f ms   (%d pieces; includes starting curl)\n",
                    median(kFirst), median(kTotal), curlPieces);
    return 0;
}
