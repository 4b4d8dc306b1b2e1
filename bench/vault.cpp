// Vault sealing and opening throughput: generates a mixed tree (text, binary
// and already compressed files; default 1,000 MB), seals it into a password
// vault and opens it again, and times beside it the plain pipeline
// `tar -c | zstd -12 --long=27 -T0 | openssl enc -aes-256-ctr -pbkdf2` and its
// reverse over the same files in the same run (the password reaches openssl
// through a file descriptor). Checks that the opened tree equals the original.
//
//   bench_vault [megabytes]
#include "Model/Vault/VaultFile.h"
#include "bench/MachineLine.h"
#include "bench/MixedTree.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace VidaverEraru {
// Fingerprint vaults are not benched; this lets the bench link without the
// keyring layer.
__attribute__((weak)) std::optional<QByteArray> biometricKey(KeyStore&, Presence&, const QString&, const QString&)
{
    return std::nullopt;
}
} // namespace VidaverEraru

namespace {

// Relative path → SHA-256 of every file below `root`.
QMap<QString, QByteArray> digest(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (f.open(QIODevice::ReadOnly))
            h.addData(&f);
        out.insert(QDir(root).relativeFilePath(path), h.result());
    }
    return out;
}

double seconds(QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

bool shell(const QString& script)
{
    return QProcess::execute(QStringLiteral("/bin/bash"), {QStringLiteral("-o"), QStringLiteral("pipefail"),
                                                           QStringLiteral("-c"), script})
        == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir tmp;
    qputenv("XDG_CACHE_HOME", (tmp.path() + "/cache").toLocal8Bit());
    const QString tree = tmp.path() + "/tree";
    const qint64 bytes = MixedTree::generate(tree, megabytes, 10, 11);
    const QMap<QString, QByteArray> original = digest(tree); // also brings the files into the page cache
    printMachine();
    const double mib = bytes / 1048576.0;

    const QStringList passwords{QStringLiteral("first-pass"), QStringLiteral("second-pass"), QStringLiteral("third-pass")};
    const QString pwFile = tmp.path() + "/password";
    {
        QFile f(pwFile);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(passwords.join(QChar(0x1F)).toUtf8());
    }

    // The vault.
    VidaverEraru::Method method;
    method.passwords = passwords;
    const QString vault = tmp.path() + "/bench.korvanevault";
    QElapsedTimer t;
    t.start();
    const bool sealed = VidaverEraru::seal(tmp.path(), {QStringLiteral("tree")}, vault, method,
                                           QStringLiteral("bench"), {});
    const double sealSecs = seconds(t);
    t.restart();
    const bool opened = VidaverEraru::open(vault, passwords, tmp.path() + "/opened", {});
    const double openSecs = seconds(t);
    const bool same = opened && digest(tmp.path() + "/opened/tree") == original;

    // The plain pipeline over the same files.
    const QString enc = tmp.path() + "/pipeline.enc";
    t.restart();
    const bool pipeSealed = shell(QStringLiteral("tar -cf - -C '%1' tree | zstd -12 --long=27 -T0 -q -c | "
                                                 "openssl enc -aes-256-ctr -pbkdf2 -pass fd:3 -out '%2' 3<'%3'")
                                      .arg(tmp.path(), enc, pwFile));
    const double pipeSealSecs = seconds(t);
    QDir().mkpath(tmp.path() + "/piped");
    t.restart();
    const bool pipeOpened = shell(QStringLiteral("openssl enc -d -aes-256-ctr -pbkdf2 -pass fd:3 -in '%1' 3<'%2' | "
                                                 "zstd -d --long=27 -q -c | tar -xf - -C '%3'")
                                      .arg(enc, pwFile, tmp.path() + "/piped"));
    const double pipeOpenSecs = seconds(t);
    const bool pipeSame = pipeOpened && digest(tmp.path() + "/piped/tree") == original;

    const double sealRate = mib / sealSecs;
    const double openRate = mib / openSecs;
    const double pipeSealRate = mib / pipeSealSecs;
    const double pipeOpenRate = mib / pipeOpenSecs;
    std::printf("tree: %.1f MiB in %lld files; vault %.1f MiB, pipeline output %.1f MiB\n", mib,
                qint64(original.size()), QFileInfo(vault).size() / 1048576.0, QFileInfo(enc).size() / 1048576.0);
    std::printf("seal: vault %.2f s, %.1f MiB/s (%s) | pipeline %.2f s, %.1f MiB/s (%s) | ratio %.2fx, goal >= 0.8x: %s\n",
                sealSecs, sealRate, sealed ? "ok" : "FAILED", pipeSealSecs, pipeSealRate, pipeSealed ? "ok" : "FAILED",
                sealRate / pipeSealRate, sealRate / pipeSealRate >= 0.8 ? "met" : "missed");
    std::printf("open: vault %.2f s, %.1f MiB/s (%s) | pipeline %.2f s, %.1f MiB/s (%s) | ratio %.2fx, goal >= 0.8x: %s\n",
                openSecs, openRate, same ? "tree equal" : "TREE DIFFERS", pipeOpenSecs, pipeOpenRate,
                pipeSame ? "tree equal" : "TREE DIFFERS", openRate / pipeOpenRate,
                openRate / pipeOpenRate >= 0.8 ? "met" : "missed");
    return sealed && same && pipeSealed && pipeSame ? 0 : 1;
}
