// Running the tools a bench compares with, and find's listing of the entries
// the scan keeps.
//
// Every tool runs as a child of GNU time (`/usr/bin/time -f %M`), which reports
// the peak resident memory of that tool alone, so every tool's memory is read
// the same way. `findWalkedSet` is find's expression for the entries the
// application's walk keeps (FileScanner's skip rules, as find prunes), so a
// bench can time find over the same set of folders the scan walks and check
// the index's files and bytes against it.
#pragma once

#include "Model/Scanning/FileScanner.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct Run {
    double wallSecs = 0;
    long peakKb = 0; // the tool's own peak resident memory, as GNU time reports it
    std::string out;
    bool ok = false;
};

// Runs `argv` under GNU time, which forks it from its own small process and
// reports that child's peak resident set alone ("%M"). (ru_maxrss of a child
// spawned straight from here would start from this process's own resident
// memory, which the child shares until it calls exec.) `onLine` sees every
// line the tool prints.
inline Run runChild(const std::vector<std::string>& tool, const std::function<void(std::string_view)>& onLine = {})
{
    Run r;
    static int serial = 0;
    const std::string peakFile = QDir::tempPath().toStdString() + "/korvane-scan-peak-" + std::to_string(::getpid())
        + "-" + std::to_string(++serial);
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    argv.insert(argv.end(), tool.begin(), tool.end());
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    if (spawned != 0) {
        ::close(pipeFd[0]);
        return r;
    }
    // The listing goes to the pipe and is read here, as a reader of its output
    // would; lines go to `onLine`, and only a small tail is kept.
    char buf[1 << 16];
    std::string partial;
    for (;;) {
        const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        if (onLine) {
            partial.append(buf, size_t(n));
            size_t from = 0;
            for (size_t nl; (nl = partial.find('\n', from)) != std::string::npos; from = nl + 1)
                onLine(std::string_view(partial).substr(from, nl - from));
            partial.erase(0, from);
        }
        r.out.append(buf, size_t(n));
        if (r.out.size() > 4096)
            r.out.erase(0, r.out.size() - 4096);
    }
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.wallSecs = t.nsecsElapsed() / 1e9;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
        // GNU time writes a line of its own first when the tool failed.
        char line[256];
        while (std::fgets(line, sizeof line, f))
            r.peakKb = std::atol(line);
        std::fclose(f);
    }
    std::remove(peakFile.c_str());
    return r;
}

// `find`'s expression for the entries the scan keeps: hidden entries, the
// skipped folder names (and `*.noindex` folders) and the junk file names are
// pruned; a package folder is listed as one entry and not entered.
inline std::vector<std::string> findWalkedSet(const std::string& find, const std::string& tree)
{
    // Names that begin with a dot are pruned by ".*" already: each further
    // name test costs find a pattern match per entry (its optimiser moves
    // name tests ahead of type tests).
    std::vector<std::string> a = {find, tree, "-mindepth", "1", "(", "-name", ".*", "-o", "-type", "d", "("};
    for (const QString& n : FileScanner::junkDirNames)
        if (!n.startsWith(QLatin1Char('.')))
            a.insert(a.end(), {"-name", n.toStdString(), "-o"});
    a.insert(a.end(), {"-name", "*.noindex", ")"});
    for (const QString& n : FileScanner::junkFileNames)
        if (!n.startsWith(QLatin1Char('.')))
            a.insert(a.end(), {"-o", "-name", n.toStdString()});
    a.insert(a.end(), {")", "-prune", "-o", "-type", "d", "("});
    bool firstExt = true;
    for (const QString& e : FileScanner::packageExtensions) {
        if (!firstExt)
            a.push_back("-o");
        firstExt = false;
        a.insert(a.end(), {"-iname", "*." + e.toStdString()});
    }
    // A package is a row of 0 bytes: listed as "p".
    a.insert(a.end(), {")", "-printf", "p 0 %T@ %p\\n", "-prune", "-o", "-printf", "%y %s %T@ %p\\n"});
    return a;
}

// `find` with a plain prune of the folders the scan leaves unentered: hidden
// entries and the skipped folder names (tested on folders only), nothing
// else. It walks the same folders as the scan and is what a user would type
// to list them; unlike `findWalkedSet` it does not tell packages or junk
// file names apart, so it is a timing reference, not a count to compare.
inline std::vector<std::string> findPlainPrune(const std::string& find, const std::string& tree)
{
    std::vector<std::string> a = {find, tree, "-mindepth", "1", "(", "-name", ".*", "-o", "-type", "d", "("};
    bool first = true;
    for (const QString& n : FileScanner::junkDirNames) {
        if (n.startsWith(QLatin1Char('.')))
            continue;
        if (!first)
            a.push_back("-o");
        first = false;
        a.insert(a.end(), {"-name", n.toStdString()});
    }
    a.insert(a.end(), {")", ")", "-prune", "-o", "-printf", "%y %s %T@ %p\\n"});
    return a;
}

// Files (entries other than folders, packages aside) and their bytes in
// `find -printf "%y %s %T@ %p\n"` lines, and the folders' own sizes.
struct FindCount {
    qint64 files = 0, bytes = 0, dirBytes = 0;
    void line(std::string_view l)
    {
        if (l.size() < 3)
            return;
        const qint64 size = std::atoll(std::string(l.substr(2, l.find(' ', 2) - 2)).c_str());
        if (l[0] == 'd') {
            dirBytes += size;
            return;
        }
        ++files;
        bytes += size;
    }
};
