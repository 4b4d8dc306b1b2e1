// korvane-mcp as a child process with both standard streams piped, for the
// benches that time it.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class Child {
public:
    explicit Child(const std::string& exe)
    {
        int in[2];
        int out[2];
        // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies on its
        // standard streams do not carry the flag. Otherwise the child would hold a write end of
        // its own stdin and never see it end.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    // Closing the child's stdin comes before the wait, as a child that reads until end of input
    // would otherwise never exit. Its stdout stays open until it has gone.
    ~Child()
    {
        ::close(m_in);
        int status = 0;
        waitpid(m_pid, &status, 0);
        ::close(m_out);
    }
    // Writes one request line and reads one reply line.
    std::string request(const std::string& line)
    {
        const std::string framed = line + "\n";
        if (::write(m_in, framed.data(), framed.size()) != ssize_t(framed.size()))
            std::abort();
        for (;;) {
            // The buffer is searched before reading, since one read may bring part of a line or
            // more than one. With "ab\ncd" buffered, "ab" is returned and "cd" stays for the next
            // call.
            if (const size_t nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string reply = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return reply;
            }
            char buf[65536];
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            // End of stream or a read error gives an empty string, just as a blank reply line
            // does.
            if (n <= 0)
                return {};
            m_buffer.append(buf, size_t(n));
        }
    }

private:
    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};
