#include "Platform/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace ChildSpawn {

namespace {

void closePipe(int p[2])
{
    for (int i : {0, 1})
        if (p[i] >= 0) {
            ::close(p[i]);
            p[i] = -1;
        }
}

std::vector<char*> pointersTo(QByteArrayList& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(size_t(strings.size()) + 1);
    for (QByteArray& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::optional<Child> start(const Options& options, int* error)
{
    auto fail = [error](int code) -> std::optional<Child> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    if (options.argv.isEmpty())
        return fail(EINVAL);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0
        || (options.pipeErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        const int code = errno;
        closePipe(in);
        closePipe(out);
        closePipe(err);
        return fail(code);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (options.pipeErrors)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!options.workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    QByteArrayList args = options.argv;
    std::vector<char*> argv = pointersTo(args);
    QByteArrayList environment = options.environment.value_or(QByteArrayList());
    std::vector<char*> envp = pointersTo(environment);

    Child child;
    const int rc = ::posix_spawn(&child.pid, argv.front(), &actions, &attr, argv.data(),
                                 options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    if (err[1] >= 0)
        ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        if (err[0] >= 0)
            ::close(err[0]);
        return fail(rc);
    }
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    return child;
}

} // namespace ChildSpawn
