/*
 * Turns command line options into korvane: links and keeps the desktop able to open them.
 * installedEntryServes() tells whether an installed copy's own entry already does the job, in
 * which case removeUserEntry() clears the user's one. Otherwise installDesktopEntry() has to write
 * the entry before registerSchemeHandler() runs, because the MIME cache is built from the entries
 * found in the folder. The files on disk are the only state, and they are read afresh on each
 * call.
 */
#include "Model/Shell/KorvaneIntents.h"

#include "Model/LoginItem/AutostartLoginItem.h"
#include "Platform/InstallLayout.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace KorvaneIntents {

QString encodeQueryValue(const QString& text)
{
    // Only the unreserved characters stay; "&", "=", "+", "?" and the rest
    // would otherwise end or change the query item on the receiving side.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString route(const QString& host, const QString& text)
{
    return QStringLiteral("korvane://") + host + QStringLiteral("?q=") + encodeQueryValue(text);
}

QStringList linksFromOptions(const QStringList& arguments)
{
    QStringList links;
    // Starts at 1 because the first argument is the program itself.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        for (const char* host : {"ask", "search"}) {
            const QString option = QStringLiteral("--") + QLatin1String(host);
            if (a == option) {
                // A following argument that begins with "--" counts as the next option, not as
                // text: "--ask --search x" gives an ask link with an empty q and a search link for
                // x. Text that itself starts with "--" needs the "=" form.
                const bool hasText = i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"));
                links << route(QLatin1String(host), hasText ? arguments.at(++i) : QString());
            } else if (a.startsWith(option + QLatin1Char('='))) {
                // Cuts at the first "=" only, so "--ask=a=b" asks for "a=b".
                links << route(QLatin1String(host), a.mid(option.size() + 1));
            }
        }
    }
    return links;
}

QString applicationsFolder()
{
    // The folder that holds Korvane's data folder is the data home.
    return QFileInfo(Paths::dataFolder()).path() + QStringLiteral("/applications");
}

QStringList systemDataFolders()
{
    const QStringList set = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return set.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")} : set;
}

QStringList pathFolders() { return qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts); }

bool installedEntryServes(const QString& exeDir, const QStringList& dataFolders, const QStringList& pathFolders)
{
    const QFileInfo entry(InstallLayout::desktopEntry(exeDir));
    if (!entry.isFile())
        return false;
    // Goes up two levels and resolves symbolic links: /usr/share/applications/korvane.desktop
    // gives /usr/share, in the form the data folders are compared in.
    const QString share = QFileInfo(entry.path()).canonicalPath();
    const bool read = std::any_of(dataFolders.begin(), dataFolders.end(), [&share](const QString& folder) {
        // A data folder that does not exist has an empty canonical path and so cannot match.
        return QDir::isAbsolutePath(folder) && QFileInfo(folder).canonicalFilePath() == share;
    });
    if (!read)
        return false;
    // The entry runs "Korvane" from PATH; desktops hide an entry whose
    // program is not found there.
    const QString mine = QFileInfo(InstallLayout::prefix(exeDir) + QStringLiteral("/bin/Korvane")).canonicalFilePath();
    for (const QString& folder : pathFolders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo program(folder + QStringLiteral("/Korvane"));
        // The first executable found decides, as it would when the desktop runs the entry. If it
        // belongs to another copy the answer is no, even when this copy's program comes later in
        // the list.
        if (program.isFile() && program.isExecutable())
            return !mine.isEmpty() && program.canonicalFilePath() == mine;
    }
    return false;
}

bool cacheNamesHandler(const QString& folder)
{
    QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
    if (!cache.open(QIODevice::ReadOnly))
        return false;
    const QByteArray key = "x-scheme-handler/korvane=";
    // A cache line reads key=first.desktop;second.desktop; and is split so that only the exact
    // name counts, not a longer one that contains it. A cache that cannot be opened names nothing.
    for (const QByteArray& line : cache.readAll().split('\n'))
        if (line.startsWith(key) && line.mid(key.size()).split(';').contains("korvane.desktop"))
            return true;
    return false;
}

namespace {
// Rewrites `folder`'s MIME cache with the desktop's own tool, from the
// system's folders only. Empty on success, else why not.
QString updateMimeCache(const QString& folder)
{
    QString tool;
    for (const char* dir : {"/usr/bin", "/bin"}) {
        const QFileInfo candidate(QLatin1String(dir) + QStringLiteral("/update-desktop-database"));
        if (candidate.isFile() && candidate.isExecutable()) {
            tool = candidate.filePath();
            break;
        }
    }
    if (tool.isEmpty())
        return QStringLiteral("update-desktop-database not found (package desktop-file-utils)");
    ProcessRunner::Limits limits;
    limits.timeoutMs = 30 * 1000;
    const ProcessRunner::Result r = ProcessRunner::run({tool, folder}, limits);
    // An empty string means success to the callers, so a failure without error output is described
    // by its status.
    if (r.status != 0)
        return r.err.trimmed().isEmpty() ? QStringLiteral("update-desktop-database ended with status %1").arg(r.status)
                                         : r.err.trimmed();
    return {};
}
} // namespace

bool registerSchemeHandler(const QString& folder)
{
    if (cacheNamesHandler(folder))
        return true;
    QString why = updateMimeCache(folder);
    // The tool can succeed without listing the entry, for example when the entry lacks the
    // scheme's MIME type, so the cache is read again before success is reported.
    if (why.isEmpty() && !cacheNamesHandler(folder))
        why = QStringLiteral("the cache does not name korvane.desktop");
    if (!why.isEmpty()) {
        Log::write(QStringLiteral("Korvane: the korvane: link handler could not be registered in %1 (gio will not "
                                  "open korvane: links): %2")
                       .arg(folder, why));
        return false;
    }
    return true;
}

bool removeUserEntry(const QString& folder)
{
    const QString path = folder + QStringLiteral("/korvane.desktop");
    // The entry and the cache are checked separately: an earlier run may have removed the file and
    // then failed to update the cache, and this call then finishes the job.
    if (!QFileInfo::exists(path) && !cacheNamesHandler(folder))
        return true;
    if (QFileInfo::exists(path)) {
        if (!QFile::remove(path)) {
            Log::write(QStringLiteral("Korvane: the desktop entry of another copy, %1, could not be removed").arg(path));
            return false;
        }
        Log::write(QStringLiteral("Korvane: removed %1, another copy's entry; the installed entry opens korvane: links")
                       .arg(path));
    }
    if (cacheNamesHandler(folder)) {
        const QString why = updateMimeCache(folder);
        if (!why.isEmpty() || cacheNamesHandler(folder)) {
            Log::write(QStringLiteral("Korvane: the MIME cache of %1 still names the removed entry: %2").arg(folder, why));
            return false;
        }
    }
    return true;
}

bool installDesktopEntry(const QString& templateText, const QString& folder, const QString& executable)
{
    if (templateText.isEmpty())
        return false;
    QStringList lines = templateText.split(QLatin1Char('\n'));
    const QString program = AutostartLoginItem::execLine(executable);
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Replaces the program and keeps the arguments from the first space on: "Exec=Korvane %u"
        // becomes the new program followed by " %u". The template's program must therefore contain
        // no space. The entry's actions have Exec lines too, and they change the same way.
        line = QStringLiteral("Exec=") + program + (space < 0 ? QString() : line.mid(space));
    }
    const QByteArray entry = lines.join(QLatin1Char('\n')).toUtf8();
    const QString path = folder + QStringLiteral("/korvane.desktop");
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
            return true;
    }
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and replaces the entry on commit, so a failed write
    // leaves the old entry whole. A folder that could not be created shows up here as a failed
    // open.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
        Log::write(QStringLiteral("Korvane: the desktop entry could not be written: ") + out.errorString());
        return false;
    }
    return true;
}

} // namespace KorvaneIntents
