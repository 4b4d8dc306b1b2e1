// Runs a piece of work on a thread of its own that can start no program: the
// kernel refuses every execve and execveat made from that thread and from any
// thread or process it creates (a seccomp filter on that thread alone; the
// rest of the test process is unaffected). Work that reaches a command-line
// tool fails there, so a test can show that a password never reached any
// child's argument list or environment: no child program ran at all.
#pragma once

#include <functional>

namespace NoPrograms {

enum class Outcome { ran, unsupported };

// Runs `work` to its end on the restricted thread and waits for it.
// `unsupported`: this kernel cannot restrict a thread, and `work` did not run.
Outcome run(const std::function<void()>& work);

} // namespace NoPrograms
