// Transfer bundle build throughput: generates a mixed tree (text, binary and
// already compressed files; default 40 MB) and times building a bundle of it
// (copy into staging, manifest, README, settings, zip) beside one
// `tar -c | zstd -T0` of the same files in the same run. No index slice.
//
//   bench_bundle_build [megabytes]
#include "Model/Bundles/BundleJobs.h"
#include "Model/Bundles/PackageItems.h"
#include "bench/MachineLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// About `megabytes` MB in 300 files, 3 folders of 10 folders of 10 files.
qint64 generate(const QString& root, int megabytes)
{
    QRandomGenerator rng(7);
    const qint64 perFile = qint64(megabytes) * 1000 * 1000 / 300;
    qint64 total = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                QByteArray bytes;
                const QString base = QStringLiteral("%1/top%2/dir%3/file%4").arg(root).arg(a).arg(b).arg(c);
                if (c % 3 == 0) {
                    bytes.resize(perFile);
                    for (qsizetype i = 0; i < bytes.size(); ++i)
                        bytes[i] = char(rng.bounded(256));
                    write(base + ".jpg", bytes);
                } else {
                    while (bytes.size() < perFile)
                        bytes += "row " + QByteArray::number(rng.bounded(1000)) + ",alpha,beta,gamma\n";
                    write(base + (c % 3 == 1 ? ".csv" : ".txt"), bytes);
                }
                total += bytes.size();
            }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 40;
    QTemporaryDir tmp;
    const QString tree = tmp.path() + "/tree";
    const qint64 bytes = generate(tree, megabytes);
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
