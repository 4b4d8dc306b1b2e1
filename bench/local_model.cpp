// The on-device model runtime: load time, time to the first streamed token
// and generation speed of the tiny random-weight model the tests use, and of
// the user's own model when one is in the models folder (or chosen in
// Settings). Report only: nothing here has a target yet.
//
//   bench_local_model [reply tokens, default 128]
#include "Model/Engines/LlamaModel.h"
#include "tests/support/TinyGguf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

void measure(const char* label, LlamaModel::Config config, int replyTokens)
{
    config.maxReplyTokens = replyTokens;
    config.seed = 42;
    LlamaModel model(config);
    const QString path = model.modelPath();
    std::printf("%s: %s (%.1f MB)\n", label, qPrintable(path), QFileInfo(path).size() / 1e6);
    if (model.availability() != LocalModel::Availability::available) {
        std::printf("  not available: %s\n", qPrintable(LocalModel::message(model.availability())));
        return;
    }
    QElapsedTimer t;
    t.start();
    QString error;
    if (!model.load(&error)) {
        std::printf("  load failed: %s\n", qPrintable(error));
        return;
    }
    std::printf("  load %.0f ms\n", t.nsecsElapsed() / 1e6);

    for (int run = 0; run < 3; ++run) {
        auto session = model.makeSession("You are a helpful assistant.", {}, 0);
        qint64 firstNs = -1;
        int snapshots = 0;
        t.restart();
        const LocalReply reply = session->respond("Write a short note about keeping files tidy.", [&](const QString&) {
            if (firstNs < 0)
                firstNs = t.nsecsElapsed();
            ++snapshots;
        });
        const double totalS = t.nsecsElapsed() / 1e9;
        const double genS = totalS - firstNs / 1e9;
        std::printf("  run %d: first token %.1f ms, %d tokens, %.0f tokens/s after the first (%s)\n", run + 1,
                    firstNs / 1e6, snapshots, snapshots > 1 ? (snapshots - 1) / genS : 0.0,
                    reply.ok() ? "ok" : qPrintable(reply.error));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int replyTokens = argc > 1 ? std::max(1, atoi(argv[1])) : 128;
    std::printf("machine: %s, %d cores\n", qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount());
    if (!LlamaModel::runtimeBuiltIn()) {
        std::printf("built without the llama.cpp runtime (scripts/setup.sh installs it)\n");
        return 0;
    }

    QTemporaryDir dir;
    TinyGguf::write(dir.filePath("tiny.gguf"));
    for (int threads : {1, QThread::idealThreadCount()}) {
        LlamaModel::Config tiny;
        tiny.chosenPath = [] { return QString(); };
        tiny.modelsFolder = dir.path();
        tiny.threads = threads;
        const QByteArray label = "tiny random model, " + QByteArray::number(threads) + " thread(s)";
        measure(label.constData(), tiny, replyTokens);
    }
    // The user's model, with every core.
    measure("installed model", LlamaModel::Config(), replyTokens);
    return 0;
}
