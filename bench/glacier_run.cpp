// Cold-archive run throughput: generates a mixed tree (text, binary and
// already compressed files in nested folders; default 40 MB), copies it, and
// times the drive run over one copy (plan, pack, test, list, record, trash)
// beside one `tar -c | zstd -12 --long=27 -T0` of the other copy in the same run.
// Then the way back: one file restored from the largest unit archive (the
// whole archive is read to find it), that unit put back in place, and every
// other unit put back in place from the drive's record.
//
//   bench_glacier_run [megabytes]
#include "Model/Drive/ArchivedFileRestore.h"
#include "Model/Drive/DriveArchives.h"
#include "Model/Drive/DriveGlacierRun.h"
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
    const QString drive = tmp.path() + "/drive";
    const QString plain = tmp.path() + "/plain";
    const qint64 bytes = MixedTree::generate(drive, megabytes, 20, 42);
    QProcess::execute("/bin/cp", {"-a", drive, plain});
    printMachine();

    QElapsedTimer t;
    t.start();
    DriveGlacierRun::Hooks hooks;
    hooks.trash = [](const QString& p) { return QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p); };
    const DriveGlacierRun::Result r = DriveGlacierRun::run(drive, Compressor::Toolbox::system(), hooks);
    const double runSecs = t.nsecsElapsed() / 1e9;

    t.restart();
    QProcess::execute("/bin/sh", {"-c", QStringLiteral("tar -cf - -C '%1' . | zstd -q -12 --long=27 -T0 -o '%2/all.tar.zst'")
                                            .arg(plain, tmp.path())});
    const double tarSecs = t.nsecsElapsed() / 1e9;

    std::printf("tree: %.1f MB in 600 files\n", bytes / 1e6);
    std::printf("drive run: %d units done, %d failed, %.2f s, %.1f MB/s\n", r.done, r.failed, runSecs,
                bytes / 1e6 / runSecs);
    std::printf("tar | zstd, one archive: %.2f s, %.1f MB/s\n", tarSecs, bytes / 1e6 / tarSecs);

    // The largest unit, and its last entry (the worst case for a tar read).
    const DriveManifest::Archive* largest = nullptr;
    for (const DriveManifest::Archive& a : r.manifest.archives)
        if (!largest || a.origBytes > largest->origBytes)
            largest = &a;
    if (!largest || largest->entries.isEmpty())
        return 1;
    const QString archive = drive + "/" + largest->archiveRel;
    const DriveManifest::Entry last = largest->entries.last();
    const qint64 unitBytes = largest->origBytes;
    const qsizetype unitFiles = largest->entries.size();
    const Compressor::Toolbox tools = Compressor::Toolbox::system();

    t.restart();
    const ArchivedFileRestore::Outcome one =
        ArchivedFileRestore::restore(drive + "/" + last.origRel, archive, last.entryPath, drive, tools);
    const double oneSecs = t.nsecsElapsed() / 1e9;

    t.restart();
    const DriveArchives::UnitRestore unit = DriveArchives::restoreUnit(drive, archive, tools);
    const double unitSecs = t.nsecsElapsed() / 1e9;

    t.restart();
    const DriveArchives::DriveRestore rest = DriveArchives::restoreDrive(drive, tools);
    const double restSecs = t.nsecsElapsed() / 1e9;
    int restFiles = 0;
    for (const auto& u : rest.units)
        restFiles += u.files.size();

    std::printf("one file from the largest unit (%.1f MB, %lld files): %s, %.3f s\n", unitBytes / 1e6,
                qlonglong(unitFiles), one.ok ? "ok" : "failed", oneSecs);
    std::printf("that unit back in place: %lld files, %.3f s, %.1f MB/s\n", qlonglong(unit.files.size()), unitSecs,
                unitBytes / 1e6 / unitSecs);
    std::printf("every other unit back in place: %d units, %d files, %.2f s, %.1f MB/s\n", int(rest.units.size()),
                restFiles, restSecs, (bytes - unitBytes) / 1e6 / restSecs);
    return r.failed == 0 && one.ok && unit.ok && rest.ok ? 0 : 1;
}
