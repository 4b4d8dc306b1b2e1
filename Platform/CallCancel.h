// The cancel flag of the call the current thread is serving, for long work
// deep below it (text recognition) to stop at once when its caller has
// gone, not only at its own time limit. Nothing when the thread serves no
// cancellable call.
#pragma once

#include <atomic>

namespace CallCancel {

// The current thread's flag, or null.
const std::atomic<bool>* current();
// Whether the current call was cancelled.
inline bool requested()
{
    const std::atomic<bool>* flag = current();
    return flag && flag->load(std::memory_order_relaxed);
}

// Sets the current thread's flag for the life of the scope.
class Scope {
public:
    explicit Scope(const std::atomic<bool>* flag);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

} // namespace CallCancel
