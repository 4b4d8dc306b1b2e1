// vault-tool: seals items into a vault or opens one, from the command line,
// and prints the process's peak resident memory as it ends. The passwords are
// read one a line from standard input or from a file descriptor, never from
// the argument list. Test-only: the memory and kill tests run it.
//
//   vault-tool seal --parent DIR --to VAULT [--name NAME] [--passwords-fd N]
//                   [--stall-after BYTES] NAME...
//   vault-tool open --from VAULT --to DIR [--passwords-fd N]
//
// --stall-after prints "stalled" once the vault has that many bytes and then
// waits for a signal, so a test can kill a seal half way.
#include "Model/Vault/VaultFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

namespace VidaverEraru {
// Fingerprint vaults are not handled here; this stands in for the keyring
// layer's check so the tool links on its own.
__attribute__((weak)) std::optional<QByteArray> biometricKey(KeyStore&, Presence&, const QString&, const QString&)
{
    return std::nullopt;
}
} // namespace VidaverEraru

namespace {

qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QStringList readPasswords(int fd)
{
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (QByteArray line : in.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    }
    return out;
}

int finish(bool ok)
{
    std::printf("%s\npeak-rss-kb %lld\n", ok ? "ok" : "failed", peakKilobytes());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: vault-tool seal --parent DIR --to VAULT [--name NAME] [--passwords-fd N] "
                 "[--stall-after BYTES] NAME...\n"
                 "       vault-tool open --from VAULT --to DIR [--passwords-fd N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    QString parent, to, from, name;
    int passwordsFd = STDIN_FILENO;
    qint64 stallAfter = -1;
    QStringList names;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        const auto value = [&]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (a == QLatin1String("--parent"))
            parent = value();
        else if (a == QLatin1String("--to"))
            to = value();
        else if (a == QLatin1String("--from"))
            from = value();
        else if (a == QLatin1String("--name"))
            name = value();
        else if (a == QLatin1String("--passwords-fd"))
            passwordsFd = value().toInt();
        else if (a == QLatin1String("--stall-after"))
            stallAfter = value().toLongLong();
        else if (a == QLatin1String("--"))
            names += std::exchange(args, {});
        else
            names << a;
    }
    const QStringList passwords = readPasswords(passwordsFd);
    if (passwords.isEmpty()) {
        std::cerr << "no passwords on the input\n";
        return 2;
    }

    if (command == QLatin1String("seal")) {
        if (parent.isEmpty() || to.isEmpty() || names.isEmpty())
            return usage();
        if (name.isEmpty())
            name = QFileInfo(to).completeBaseName();
        VidaverEraru::Method method;
        method.passwords = passwords;
        bool stalled = false;
        const auto progress = [&](qint64 written) {
            if (stallAfter >= 0 && written >= stallAfter && !stalled) {
                stalled = true;
                std::printf("stalled\n");
                std::fflush(stdout);
                for (;;)
                    ::pause();
            }
            return true;
        };
        return finish(VidaverEraru::seal(parent, names, to, method, name, {}, progress));
    }
    if (command == QLatin1String("open")) {
        if (from.isEmpty() || to.isEmpty())
            return usage();
        return finish(VidaverEraru::open(from, passwords, to, {}));
    }
    return usage();
}
