/*
 * Packs folders into .tar.zst or .zip archives, checks and lists them, and unpacks them again, by
 * running the external tools zstd, tar, zip and unzip. The suffix of the archive's path decides
 * which tools are used. Packing writes into a scratch folder beside the target and moves the
 * finished file into place. Unpacking lists the members, lets choose refuse or select them,
 * unpacks into a scratch folder and leaves the placing to moveOut. After packing, verifyArchive
 * tests the data and missingFiles compares the listing with what should be inside. Toolbox carries
 * the timeout and the stop flag; Extraction collects what happened.
 */
#include "Model/Drive/KorvaneArchive.h"

#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>

namespace KorvaneArchive {

// Empty when the tool isn't there, which the callers test for. /usr/bin is tried only after
// Compressor::binary finds nothing, and not for zstd: without it archiveDirectory makes a zip
// instead.
QString tool(const QString& name, const Toolbox& tools)
{
    const QString found = Compressor::binary({name}, tools);
    if (!found.isEmpty() || name == QLatin1String("zstd"))
        return found;
    const QFileInfo fixed(QStringLiteral("/usr/bin/") + name);
    return fixed.isFile() && fixed.isExecutable() ? fixed.absoluteFilePath() : QString();
}

namespace {

const QString kTarZst = QStringLiteral(".tar.zst");
const QString kZip = QStringLiteral(".zip");

struct Pipe {
    bool ok = false; // both started and exited with status 0
    QByteArray output; // the second process's standard output, when kept
};

// `first | second`, standard error to the null device. The second process's
// output is kept when `keepOutput`, else it goes to the null device too.
Pipe pipeline(const QString& first, const QStringList& firstArgs, const QString& second,
              const QStringList& secondArgs, bool keepOutput, int timeoutMs, const std::atomic_bool* stop = nullptr)
{
    Pipe result;
    QProcess a;
    QProcess b;
    // No input and no error stream: a tool that reads an answer from its input gets end of file
    // instead of waiting.
    a.setStandardInputFile(QProcess::nullDevice());
    a.setStandardErrorFile(QProcess::nullDevice());
    a.setStandardOutputProcess(&b);
    b.setStandardErrorFile(QProcess::nullDevice());
    if (!keepOutput)
        b.setStandardOutputFile(QProcess::nullDevice());
    // The reader starts first, so when it can't be started nothing of the first process has run
    // yet.
    b.start(second, secondArgs);
    if (!b.waitForStarted())
        return result;
    a.start(first, firstArgs);
    if (!a.waitForStarted()) {
        b.kill();
        b.waitForFinished();
        return result;
    }
    // The second one first: it is the one whose output is read meanwhile.
    const bool bDone = Compressor::waitOrStop(b, timeoutMs, stop);
    if (keepOutput)
        result.output = b.readAllStandardOutput();
    if (!bDone) {
        b.kill();
        a.kill();
        b.waitForFinished();
        a.waitForFinished();
        return result;
    }
    if (!Compressor::waitOrStop(a, timeoutMs, stop)) {
        a.kill();
        a.waitForFinished();
        return result;
    }
    // Both exit codes count: the second process can end well on input that the first one cut short
    // with an error. A stop asked for in the meantime also makes the run a failure.
    result.ok = !(stop && stop->load()) && a.exitStatus() == QProcess::NormalExit && a.exitCode() == 0
        && b.exitStatus() == QProcess::NormalExit && b.exitCode() == 0;
    return result;
}

// Runs one tool and keeps its standard output.
bool capture(const QString& program, const QStringList& args, int timeoutMs, QByteArray* out)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    const bool done = p.waitForFinished(timeoutMs);
    *out = p.readAllStandardOutput();
    if (!done) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Undoes tar's "escape" quoting (\\, \n, \t, ..., \ooo) into the name's bytes.
QByteArray unescape(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        const char n = in[++i];
        // Up to three octal digits make one byte: \303 is 3 * 64 + 0 * 8 + 3 = 195. The loop stops
        // behind the last digit, so `i` steps back one for the outer loop to advance again.
        if (n >= '0' && n <= '7') {
            int v = 0;
            int k = 0;
            for (; k < 3 && i < in.size() && in[i] >= '0' && in[i] <= '7'; ++k, ++i)
                v = v * 8 + (in[i] - '0');
            --i;
            out += char(v);
            continue;
        }
        switch (n) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: out += n; break;
        }
    }
    return out;
}

QString stripSlash(QString path)
{
    // "a/b/" becomes "a/b". A lone "/" stays, so safeMemberPath still sees an absolute path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// One line of `tar -tv --numeric-owner --full-time --quoting-style=escape`.
std::optional<Member> tarLine(const QByteArray& line)
{
    // Captures the type letter, the size and the name. The owner must be one word without spaces,
    // which numeric ids guarantee.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\S)\S* \S+\s+(\S+) \d{4}-\d\d-\d\d \d\d:\d\d(?::\d\d)? (.*)$)"));
    // Latin-1 gives one character per byte, so the position of the third capture is also its byte
    // offset in `line`, and the name can be cut out as raw bytes.
    const auto m = re.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return std::nullopt;
    Member member;
    const QChar type = m.captured(1).at(0);
    QByteArray name = line.mid(m.capturedStart(3));
    if (type == QLatin1Char('-')) {
        member.kind = Member::Kind::file;
    } else if (type == QLatin1Char('d')) {
        member.kind = Member::Kind::folder;
    } else if (type == QLatin1Char('l')) {
        member.kind = Member::Kind::symlink;
        name = name.left(name.indexOf(" -> "));
    } else if (type == QLatin1Char('h')) {
        member.kind = Member::Kind::hardlink;
        name = name.left(name.indexOf(" link to "));
    } else {
        member.kind = Member::Kind::other;
    }
    bool ok = false;
    member.size = m.captured(2).toLongLong(&ok);
    // A device shows two numbers such as 8,0 in the size column, which doesn't parse and counts as
    // 0.
    if (!ok)
        member.size = 0;
    // Unescaped to bytes first and decoded second, because one non-ASCII character can arrive as
    // several octal escapes.
    member.path = stripSlash(QFile::decodeName(unescape(name)));
    return member;
}

// One line of `unzip -Z -l`.
std::optional<Member> zipLine(const QByteArray& line)
{
    // Captures the type letter, the uncompressed size and the name. The headings and totals that
    // unzip prints don't match and yield nothing.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\S)\S*\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+ (.*)$)"));
    const auto m = re.match(QString::fromUtf8(line));
    if (!m.hasMatch())
        return std::nullopt;
    Member member;
    const QChar type = m.captured(1).at(0);
    member.kind = type == QLatin1Char('-') ? Member::Kind::file
        : type == QLatin1Char('d')         ? Member::Kind::folder
        : type == QLatin1Char('l')         ? Member::Kind::symlink
                                           : Member::Kind::other;
    QString name = m.captured(3);
    // Has to look before stripSlash takes the slash away: it marks a folder whatever the type
    // letter says.
    if (name.endsWith(QLatin1Char('/')))
        member.kind = Member::Kind::folder;
    member.size = m.captured(2).toLongLong();
    member.path = stripSlash(name);
    return member;
}

// The suffix alone picks the format, and case counts: "A.ZIP" is neither kind.
bool isTarZst(const QString& path) { return path.endsWith(kTarZst); }
bool isZip(const QString& path) { return path.endsWith(kZip); }

// Creates the folders of `rel` below `root` as real folders; false when one
// of them exists as something else (a file, or a link that could lead out).
bool makeRealFolders(const QString& root, const QString& rel)
{
    QString path = root;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // Asked before exists() and isDir(), which follow links: a link to a folder would
        // otherwise pass for a folder.
        if (info.isSymLink())
            return false;
        if (info.exists()) {
            if (!info.isDir())
                return false;
            continue;
        }
        if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
            return false;
    }
    return true;
}

// Moves everything in `work` into `destination`, never replacing anything.
void moveOut(const QString& work, const QString& destination, Extraction& result)
{
    const QDir base(work);
    // Links are listed but not entered. The files are collected first and moved afterwards, so the
    // walk doesn't run over a tree that is changing.
    QDirIterator it(work, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = base.relativeFilePath(info.filePath());
        if (info.isSymLink() || !(info.isFile() || info.isDir())) {
            result.skipped << rel;
            continue;
        }
        if (info.isDir()) {
            // Folders come along with their files; empty ones are made here.
            if (QDir(info.filePath()).isEmpty() && !makeRealFolders(destination, rel))
                result.error = QStringLiteral("Some folders could not be created.");
            continue;
        }
        files << rel;
    }
    bool allMoved = true;
    for (const QString& rel : files) {
        const QString from = base.filePath(rel);
        const QString parent = QFileInfo(rel).path();
        if (parent != QLatin1String(".") && !makeRealFolders(destination, parent)) {
            allMoved = false;
            continue;
        }
        const QString target = destination + QLatin1Char('/') + rel;
        int error = 0;
        if (SafeMove::move(from, target, &error)) {
            result.placed << target;
            continue;
        }
        // Only a taken name leads to a second try under a numbered name; `conflicts` then records
        // the wanted and the actual path. Other errors leave the file in the work folder.
        if (error == EEXIST) {
            const auto placed = SafeMove::moveToFirstFree(
                from, [&target](int n) { return SafeMove::numberedName(target, n + 1); }, &error);
            if (placed) {
                result.placed << *placed;
                result.conflicts << target + QStringLiteral(" → ") + *placed;
                continue;
            }
        }
        allMoved = false;
    }
    // One failure doesn't stop the rest, so `placed` can hold files although `error` is set.
    // `keptWorkFolder` tells the owner of the folder not to delete it, as the unmoved files are
    // still in it.
    if (!allMoved) {
        result.error = QStringLiteral("Some files could not be moved into place; they are kept in %1.").arg(work);
        result.keptWorkFolder = work;
    }
}

// Refuses an archive whose members could write outside the destination or
// exceed the limits; fills `names` with the file members to extract.
bool choose(const Listing& listing, const std::optional<QString>& only, const QString& destination,
            const Limits& limits, QList<QString>& names, QStringList& folders, Extraction& result)
{
    // An incomplete listing could hide a member from the checks below.
    if (!listing.complete) {
        result.error = QStringLiteral("The archive could not be read.");
        return false;
    }
    qint64 total = 0;
    QSet<QString> kinds;
    for (const Member& m : listing.members) {
        // Comes before the filter on `only`: one bad path refuses the whole archive, even when
        // another entry was asked for.
        if (!safeMemberPath(m.path)) {
            result.error = QStringLiteral("The archive holds a member outside its own folder (%1).").arg(m.path);
            return false;
        }
        if (only && m.path != *only)
            continue;
        switch (m.kind) {
        case Member::Kind::file:
            if (names.contains(m.path)) {
                result.error = QStringLiteral("The archive holds %1 twice.").arg(m.path);
                return false;
            }
            names << m.path;
            total += m.size;
            break;
        case Member::Kind::folder:
            folders << m.path;
            break;
        default:
            result.skipped << m.path;
            break;
        }
    }
    // A name that is both a file and a link would let the link replace the file.
    for (const QString& s : result.skipped)
        if (names.contains(s)) {
            result.error = QStringLiteral("The archive holds %1 twice.").arg(s);
            return false;
        }
    if (only && names.isEmpty()) {
        result.error = QStringLiteral("The archive holds no file %1.").arg(*only);
        return false;
    }
    if (total > limits.maxTotalBytes) {
        result.error = QStringLiteral("The archive would unpack to more than the allowed size.");
        return false;
    }
    // Looks at the volume of `destination`, which extract has tried to create by now. An unknown
    // free space (negative) doesn't block.
    const QStorageInfo volume(destination);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && total > volume.bytesAvailable()) {
        result.error = QStringLiteral("There is not enough free space to unpack the archive.");
        return false;
    }
    return true;
}

// Lists and checks the whole archive before unpacking, so the archive is read twice. The chosen
// files are unpacked into a scratch folder and moved from there, so a failed unpacking leaves no
// half-written file under a final name. With `only`, just that file is taken and the archive's
// empty folders are left out. `ok` means no error was set; skipped members and renamed files don't
// clear it.
Extraction extract(const QString& archive, const std::optional<QString>& only, const QString& destination,
                   const Toolbox& tools, const Limits& limits)
{
    Extraction result;
    const bool tarZst = isTarZst(archive);
    const QString zstd = tool(QStringLiteral("zstd"), tools);
    const QString tar = tool(QStringLiteral("tar"), tools);
    const QString unzip = tool(QStringLiteral("unzip"), tools);
    if ((tarZst && (zstd.isEmpty() || tar.isEmpty())) || (!tarZst && (!isZip(archive) || unzip.isEmpty()))) {
        result.error = QStringLiteral("This kind of archive can't be opened here.");
        return result;
    }
    if (!QFileInfo(archive).isFile()) {
        result.error = QStringLiteral("The archive is missing.");
        return result;
    }
    QDir().mkpath(destination);
    QStringList names;
    QStringList folders;
    if (!choose(listMembers(archive, tools), only, destination, limits, names, folders, result))
        return result;
    if (!tarZst) {
        // unzip is given no list of names and would write these members too, so for a zip a single
        // one ends the extraction. For tar they are just left off the name list.
        for (const QString& s : result.skipped) {
            result.error = QStringLiteral("The archive holds a link or special file (%1).").arg(s);
            return result;
        }
    }

    // Inside the destination, so the files are already on the right volume when they are moved
    // into place.
    Leftovers::ScratchFolder work(destination + QStringLiteral("/.korvane-extract-XXXXXX"));
    if (!work.isValid()) {
        result.error = QStringLiteral("The destination folder can't be written.");
        return result;
    }
    bool ran = false;
    if (tarZst) {
        // Only the chosen file members are named, so links and special files
        // in the archive are never written.
        Leftovers::Claim listClaim; // goes after the file
        QTemporaryFile list(QDir::tempPath() + QStringLiteral("/korvane-names-XXXXXX"));
        if (!list.open()) {
            result.error = QStringLiteral("The destination folder can't be written.");
            return result;
        }
        listClaim = Leftovers::claimExisting(list.fileName());
        // Each name ends in a zero byte, as tar's --null expects, so a name with a line break
        // stays whole.
        for (const QString& n : names)
            list.write(QFile::encodeName(n) + '\0');
        // tar opens this file by name while it is still open here, so the buffered names must be
        // written out first.
        list.flush();
        if (names.isEmpty()) {
            ran = true;
        } else {
            // --no-wildcards and --verbatim-files-from make tar take the names literally, such as
            // "[1].txt" or one that starts with a dash. --long=27 matches the window archiveItems
            // compresses with.
            ran = pipeline(zstd, {QStringLiteral("-dc"), QStringLiteral("--long=27"), QStringLiteral("-q"), archive},
                           tar,
                           {QStringLiteral("-xf"), QStringLiteral("-"), QStringLiteral("-C"), work.path(),
                            QStringLiteral("--no-same-owner"), QStringLiteral("--no-wildcards"),
                            QStringLiteral("--null"), QStringLiteral("--verbatim-files-from"),
                            QStringLiteral("-T"), list.fileName()},
                           false, tools.timeoutMs)
                      .ok;
        }
    } else {
        ran = Compressor::run(unzip, {QStringLiteral("-qq"), QStringLiteral("-n"), archive, QStringLiteral("-d"),
                                      work.path()},
                              tools.timeoutMs);
    }
    if (!ran) {
        result.error = QStringLiteral("The archive could not be unpacked.");
        return result;
    }
    // Naming only files leaves out empty folders, so they are created here for moveOut to find.
    if (tarZst && !only)
        for (const QString& f : folders)
            makeRealFolders(work.path(), f);
    moveOut(work.path(), destination, result);
    // Otherwise the scratch folder would take the unmoved files with it at the end of this
    // function.
    if (!result.keptWorkFolder.isEmpty())
        work.setAutoRemove(false);
    result.ok = result.error.isEmpty();
    return result;
}

} // namespace

// For callers that unpacked into a folder of their own. It doesn't set `ok`; check `error`, and
// keep `work` when `keptWorkFolder` is set.
void placeExtracted(const QString& work, const QString& destination, Extraction& result)
{
    moveOut(work, destination, result);
}

// Works on the text alone. "a..b" passes, while "/a", "../a" and even "a/../b" are refused, though
// the last would stay inside.
bool safeMemberPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString uniqueURL(const QString& folder, const QString& name) { return uniqueURL(folder, name, {}); }

// `alsoTaken` lets a caller rule out names that aren't on disk. The name is only found free, not
// reserved, so the later move must still not replace anything.
QString uniqueURL(const QString& folder, const QString& name, const std::function<bool(const QString&)>& alsoTaken)
{
    const QDir dir(folder);
    const auto taken = [&alsoTaken](const QString& p) {
        const QFileInfo f(p);
        return f.exists() || f.isSymLink() || (alsoTaken && alsoTaken(p));
    };
    QString candidate = dir.filePath(name);
    if (!taken(candidate))
        return candidate;
    QString suffix;
    // Kept together as one suffix: "x.tar.zst" gives "x-1.tar.zst", not "x.tar-1.zst".
    if (name.endsWith(kTarZst)) {
        suffix = kTarZst;
    } else {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot at the start begins no suffix: ".profile" becomes ".profile-1", while "a.txt"
        // becomes "a-1.txt".
        if (dot > 0)
            suffix = name.mid(dot);
    }
    const QString stem = name.left(name.size() - suffix.size());
    for (int n = 1;; ++n) {
        candidate = dir.filePath(stem + QLatin1Char('-') + QString::number(n) + suffix);
        if (!taken(candidate))
            return candidate;
    }
}

// `names` are relative to `parent`, and so are the entries in the archive. An existing target,
// even a dangling link, makes it fail, so pick a free name first, as archiveDirectory does with
// uniqueURL.
bool archiveItems(const QString& parent, const QStringList& names, const QString& archive, const Toolbox& tools)
{
    if (names.isEmpty())
        return false;
    const QString zstd = tool(QStringLiteral("zstd"), tools);
    const QString tar = tool(QStringLiteral("tar"), tools);
    const QFileInfo target(archive);
    if (zstd.isEmpty() || tar.isEmpty() || target.exists() || target.isSymLink())
        return false;
    // Written beside the target, so the finished file is renamed into place.
    Leftovers::ScratchFolder work(target.absolutePath() + QStringLiteral("/.korvane-archive-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString part = work.filePath(target.fileName());
    // --hard-dereference stores each hard link as a full file; extract skips hard-link members and
    // missingFiles doesn't count them. "--" keeps a name that starts with a dash from being read
    // as an option.
    QStringList tarArgs{QStringLiteral("-cf"), QStringLiteral("-"), QStringLiteral("--hard-dereference"),
                        QStringLiteral("-C"), parent, QStringLiteral("--")};
    tarArgs += names;
    const bool ok = pipeline(tar, tarArgs, zstd,
                             {QStringLiteral("-12"), QStringLiteral("--long=27"), QStringLiteral("-T0"),
                              QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-o"), part},
                             false, tools.timeoutMs, tools.stop.get())
                        .ok;
    // Moved only after both tools succeeded, so a half-written archive doesn't appear under the
    // final name.
    return ok && QFileInfo(part).isFile() && SafeMove::move(part, target.absoluteFilePath());
}

// Gives the path of the new archive, or nothing. A failure with zstd present isn't retried as a
// zip. Either way the entries start with the folder's own name.
std::optional<QString> archiveDirectory(const QString& source, const QString& destination, const Toolbox& tools)
{
    const QFileInfo src(source);
    if (!src.isDir())
        return std::nullopt;
    QDir().mkpath(destination);
    const QString name = src.fileName();
    const QString parent = src.absolutePath();
    if (!tool(QStringLiteral("zstd"), tools).isEmpty()) {
        const QString archive = uniqueURL(destination, name + kTarZst);
        if (archiveItems(parent, {name}, archive, tools))
            return archive;
        return std::nullopt;
    }
    // No zstd: a zip that holds the folder itself.
    const QString zip = tool(QStringLiteral("zip"), tools);
    if (zip.isEmpty())
        return std::nullopt;
    const QString archive = uniqueURL(destination, name + kZip);
    Leftovers::ScratchFolder work(QFileInfo(archive).absolutePath() + QStringLiteral("/.korvane-archive-XXXXXX"));
    if (!work.isValid())
        return std::nullopt;
    const QString part = work.filePath(QStringLiteral("part.zip"));
    if (!Compressor::run(zip, {QStringLiteral("-r"), QStringLiteral("-y"), QStringLiteral("-q"), part,
                               QStringLiteral("--"), name},
                         tools.timeoutMs, parent, tools.stop.get())
        || !SafeMove::move(part, archive))
        return std::nullopt;
    return archive;
}

// Tests that the compressed data reads back, not which files are in it; missingFiles answers that.
bool verifyArchive(const QString& archive, const Toolbox& tools)
{
    const QFileInfo info(archive);
    if (!info.isFile() || info.size() <= 0)
        return false;
    if (isTarZst(archive)) {
        const QString zstd = tool(QStringLiteral("zstd"), tools);
        return !zstd.isEmpty()
            && Compressor::run(zstd, {QStringLiteral("-t"), QStringLiteral("--long=27"), QStringLiteral("-q"), archive},
                               tools.timeoutMs);
    }
    if (isZip(archive)) {
        const QString unzip = tool(QStringLiteral("unzip"), tools);
        return !unzip.isEmpty() && Compressor::run(unzip, {QStringLiteral("-tqq"), archive}, tools.timeoutMs);
    }
    return false;
}

Listing listMembers(const QString& archive, const Toolbox& tools)
{
    Listing listing;
    QByteArray out;
    bool ok = false;
    bool tarStyle = true;
    if (isTarZst(archive)) {
        const QString zstd = tool(QStringLiteral("zstd"), tools);
        const QString tar = tool(QStringLiteral("tar"), tools);
        if (zstd.isEmpty() || tar.isEmpty())
            return listing;
        // Escape quoting writes a line break in a name as \n, so each member stays on one line for
        // the split below.
        const Pipe p = pipeline(zstd, {QStringLiteral("-dc"), QStringLiteral("--long=27"), QStringLiteral("-q"), archive},
                                tar,
                                {QStringLiteral("-tvf"), QStringLiteral("-"), QStringLiteral("--numeric-owner"),
                                 QStringLiteral("--full-time"), QStringLiteral("--quoting-style=escape")},
                                true, tools.timeoutMs);
        out = p.output;
        ok = p.ok;
    } else if (isZip(archive)) {
        const QString unzip = tool(QStringLiteral("unzip"), tools);
        if (unzip.isEmpty())
            return listing;
        ok = capture(unzip, {QStringLiteral("-Z"), QStringLiteral("-l"), archive}, tools.timeoutMs, &out);
        tarStyle = false;
    } else {
        return listing;
    }
    bool allParsed = true;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const auto member = tarStyle ? tarLine(line) : zipLine(line);
        // For tar each line is a member, so one that can't be parsed makes the listing incomplete;
        // a zip listing also has heading and total lines, which are passed over.
        if (member)
            listing.members << *member;
        else if (tarStyle)
            allParsed = false;
    }
    listing.complete = ok && allParsed;
    return listing;
}

// Works on whatever was listed, without looking at `complete`, so an empty result can also mean an
// unreadable archive.
QStringList listEntries(const QString& archive, const Toolbox& tools)
{
    QStringList entries;
    if (!isTarZst(archive))
        return entries;
    for (const Member& m : listMembers(archive, tools).members)
        if (m.kind != Member::Kind::folder)
            entries << m.path;
    return entries;
}

QStringList missingFiles(const QString& archive, const QList<QPair<QString, qint64>>& expected,
                         const Toolbox& tools)
{
    return missingFiles(listMembers(archive, tools), expected);
}

// Compares path and size, not contents. An incomplete listing leaves `files` empty, so every
// expected file is missing; a file expected with 10 bytes but listed with 9 is missing too. Both
// paths are cleaned, so "./a" and "a" match.
QStringList missingFiles(const Listing& listing, const QList<QPair<QString, qint64>>& expected)
{
    QStringList missing;
    QHash<QString, qint64> files;
    if (listing.complete)
        for (const Member& m : listing.members)
            if (m.kind == Member::Kind::file)
                files.insert(QDir::cleanPath(m.path), m.size);
    for (const auto& [path, size] : expected) {
        const auto it = files.constFind(QDir::cleanPath(path));
        if (it == files.constEnd() || it.value() != size)
            missing << path;
    }
    return missing;
}

// `entry` must match the listed path exactly; the name of a folder fails as no such file.
Extraction extractEntry(const QString& archive, const QString& entry, const QString& destination,
                        const Toolbox& tools, const Limits& limits)
{
    if (!isTarZst(archive)) {
        Extraction result;
        result.error = QStringLiteral("Single entries come only out of .tar.zst archives.");
        return result;
    }
    return extract(archive, entry, destination, tools, limits);
}

Extraction unarchiveDirectory(const QString& archive, const QString& destination, const Toolbox& tools,
                              const Limits& limits)
{
    return extract(archive, std::nullopt, destination, tools, limits);
}

// Zips the contents of `directory`, not the folder itself: zip runs inside it on ".", so the
// entries carry no leading folder name, unlike those of archiveDirectory.
bool pack(const QString& directory, const QString& zipPath, const Toolbox& tools)
{
    const QString zip = tool(QStringLiteral("zip"), tools);
    const QFileInfo target(zipPath);
    if (zip.isEmpty() || !QFileInfo(directory).isDir() || target.exists() || target.isSymLink())
        return false;
    Leftovers::ScratchFolder work(target.absolutePath() + QStringLiteral("/.korvane-archive-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString part = work.filePath(QStringLiteral("part.zip"));
    // Files that are compressed already are stored as they are: deflating
    // them again costs most of the time and saves nothing.
    static const QString stored = QStringLiteral(
        ".jpg:.jpeg:.png:.gif:.webp:.heic:.heif:.avif:.mp4:.mov:.m4v:.mkv:.webm:.avi:.mp3:.m4a:.aac:.ogg:.opus:"
        ".flac:.zip:.gz:.tgz:.bz2:.xz:.zst:.7z:.rar:.jar:.docx:.xlsx:.pptx:.odt:.ods:.odp:.epub:.parquet:.korvane");
    return Compressor::run(zip, {QStringLiteral("-r"), QStringLiteral("-y"), QStringLiteral("-q"), QStringLiteral("-n"),
                                 stored, part, QStringLiteral(".")},
                           tools.timeoutMs, directory)
        && SafeMove::move(part, target.absoluteFilePath());
}

// Takes only .zip, where unarchiveDirectory takes both kinds.
Extraction unpack(const QString& zip, const QString& destination, const Toolbox& tools, const Limits& limits)
{
    if (!isZip(zip)) {
        Extraction result;
        result.error = QStringLiteral("This kind of archive can't be opened here.");
        return result;
    }
    return extract(zip, std::nullopt, destination, tools, limits);
}

} // namespace KorvaneArchive
