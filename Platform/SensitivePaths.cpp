#include "Platform/SensitivePaths.h"

#include "Platform/FolderScope.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace SensitivePaths {
namespace {

// Runs of path components that make a place sensitive wherever they stand
// (any user's home, a mounted backup of one). Matched component by
// component, so ".sshkeys-notes" or "my.aws.txt" are not caught.
const QList<QStringList>& componentRuns()
{
    static const QList<QStringList> runs = {
        {QStringLiteral(".ssh")},
        {QStringLiteral(".gnupg")},
        {QStringLiteral(".aws")},
        {QStringLiteral(".kube")},
        {QStringLiteral(".azure")},
        {QStringLiteral(".docker"), QStringLiteral("config.json")},
        {QStringLiteral(".netrc")},
        {QStringLiteral(".pgpass")},
        {QStringLiteral(".git-credentials")},
        {QStringLiteral(".password-store")},
        {QStringLiteral(".env")},
        {QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("keyrings")},
        {QStringLiteral(".config"), QStringLiteral("gcloud")},
        {QStringLiteral(".mozilla")},
        {QStringLiteral(".thunderbird")},
        {QStringLiteral(".config"), QStringLiteral("google-chrome")},
        {QStringLiteral(".config"), QStringLiteral("google-chrome-beta")},
        {QStringLiteral(".config"), QStringLiteral("google-chrome-unstable")},
        {QStringLiteral(".config"), QStringLiteral("chromium")},
        {QStringLiteral(".config"), QStringLiteral("BraveSoftware")},
        {QStringLiteral(".config"), QStringLiteral("microsoft-edge")},
        {QStringLiteral(".config"), QStringLiteral("vivaldi")},
        {QStringLiteral(".config"), QStringLiteral("opera")},
        {QStringLiteral("snap"), QStringLiteral("firefox")},
        {QStringLiteral("snap"), QStringLiteral("chromium")},
        {QStringLiteral(".var"), QStringLiteral("app"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral(".var"), QStringLiteral("app"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral(".var"), QStringLiteral("app"), QStringLiteral("org.chromium.Chromium")},
    };
    return runs;
}

// Files of the system that hold password hashes.
const QStringList& systemFiles()
{
    static const QStringList files = {
        QStringLiteral("/etc/shadow"),
        QStringLiteral("/etc/gshadow"),
    };
    return files;
}

bool hasRun(const QStringList& parts, const QStringList& run)
{
    if (run.size() > parts.size())
        return false;
    for (qsizetype i = 0; i + run.size() <= parts.size(); ++i) {
        bool all = true;
        for (qsizetype k = 0; k < run.size() && all; ++k)
            all = parts[i + k] == run[k];
        if (all)
            return true;
    }
    return false;
}

} // namespace

bool isSensitiveText(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QStringList& run : componentRuns()) {
        if (hasRun(parts, run))
            return true;
    }
    // ".env.local", ".env.production": the same secrets as ".env".
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1String(".env.")))
            return true;
    }
    for (const QString& f : systemFiles()) {
        if (clean == f)
            return true;
    }
    // Korvane's own data: the index database, its markers, vaults' keys.
    const QString data = Paths::dataFolder();
    return !data.isEmpty() && FolderScope::contains(QDir::cleanPath(data), clean);
}

QString resolved(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString head = QDir::cleanPath(path);
    QString tail;
    // realpath() of the longest existing prefix; the missing rest stays as written.
    for (int guard = 0; guard < 4096 && !head.isEmpty(); ++guard) {
        char buf[PATH_MAX];
        const QByteArray encoded = QFile::encodeName(head);
        if (::realpath(encoded.constData(), buf))
            return QDir::cleanPath(QFile::decodeName(buf) + tail);
        if (errno != ENOENT && errno != ENOTDIR)
            return {};
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return {};
        tail = head.mid(slash) + tail;
        head.truncate(slash);
        if (head.isEmpty())
            return QDir::cleanPath(QStringLiteral("/") + tail);
    }
    return {};
}

bool isSensitive(const QString& path)
{
    if (isSensitiveText(path))
        return true;
    const QString real = resolved(path);
    // A path whose real place cannot be read is not known to be safe.
    if (real.isEmpty())
        return !path.isEmpty();
    return isSensitiveText(real);
}

QStringList places()
{
    QStringList out;
    const QString home = QDir::cleanPath(Paths::homeFolder());
    if (!home.isEmpty() && home != QLatin1String("/")) {
        for (const QStringList& run : componentRuns())
            out << home + QLatin1Char('/') + run.join(QLatin1Char('/'));
        const QStringList envFiles =
            QDir(home).entryList({QStringLiteral(".env.*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString& name : envFiles)
            out << home + QLatin1Char('/') + name;
    }
    out << systemFiles();
    const QString data = Paths::dataFolder();
    if (!data.isEmpty())
        out << QDir::cleanPath(data);
    return out;
}

QStringList describe()
{
    QStringList out;
    for (const QStringList& run : componentRuns())
        out << QStringLiteral("~/") + run.join(QLatin1Char('/'));
    out << systemFiles();
    out << Paths::dataFolder();
    return out;
}

} // namespace SensitivePaths
