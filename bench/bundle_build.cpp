// Transfer bundle build throughput: generates a mixed tree (text, binary and
// already compressed files; default 40 MB) and times building a bundle of it
// (copy into staging, manifest, README, settings, zip) beside one
// `tar -c | zstd -T0` of the same files in the same run. No index slice.
//
//   bench_bundle_build [megabytes]
#include "Model/Bundles/BundleJobs.h"
#include "Model/Bundles/PackageItems.h"
#include "bench/MachineLine.h"
#include "bench/MixedTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 40;
    QTemporaryDir tmp;
    const QString tree = tmp.path() + "/tree";
    const qint64 bytes = MixedTree::generate(tree, megabytes, 10, 7);
    QDir().mkpath(tmp.path() + "/out");
    printMachine();

    BundleJobs::TransferInput in;
    in.items = PackageItems::describe({tree}, {}, 0);
    in.includeIndex = false;
    in.enrichFirst = false;
    in.destination = tmp.path() + "/out";
    in.stamp = "bench";
    in.host = "bench";
    in.tempFolder = tmp.path();
    QElapsedTimer t;
    t.start();
    const BundleJobs::TransferResult r = BundleJobs::buildTransfer(in, {});
    const double buildSecs = t.nsecsElapsed() / 1e9;

    t.restart();
    QProcess::execute("/bin/sh", {"-c", QStringLiteral("tar -cf - -C '%1' . | zstd -q -3 -T0 -o '%2/all.tar.zst'")
                                            .arg(tree, tmp.path())});
    const double tarSecs = t.nsecsElapsed() / 1e9;

    std::printf("tree: %.1f MB in %lld files\n", bytes / 1e6, qint64(in.items.size()));
    std::printf("bundle build: %lld copied, %lld failed, %.2f s, %.1f MB/s (%s)\n", r.copied, r.failed, buildSecs,
                bytes / 1e6 / buildSecs, r.message.toUtf8().constData());
    std::printf("tar | zstd -3: %.2f s, %.1f MB/s\n", tarSecs, bytes / 1e6 / tarSecs);
    return r.path ? 0 : 1;
}
